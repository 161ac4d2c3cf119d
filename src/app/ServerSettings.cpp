/*
 * Keeps two address overrides behind one mutex and works out the effective addresses on each read.
 * An empty override means the default, so a changed content server also moves the graph endpoint
 * while that has no override.
 */
#include "app/ServerSettings.h"

#include "BuildConfig.h"

#include <mutex>

namespace qh {

namespace {

std::mutex s_mutex;
std::string s_contentServerUrl;
std::string s_graphEndpoint;

std::string withoutTrailingSlashes(std::string_view url)
{
    while (!url.empty() && url.back() == '/')
        url.remove_suffix(1);
    return std::string(url);
}

// The caller must hold s_mutex. graphEndpoint uses this form because locking the non-recursive
// mutex twice on one thread is undefined.
std::string contentServerUrlLocked()
{
    return s_contentServerUrl.empty() ? withoutTrailingSlashes(build::kContentServerUrl) : s_contentServerUrl;
}

} // namespace

std::string ServerSettings::contentServerUrl()
{
    std::lock_guard lock(s_mutex);
    return contentServerUrlLocked();
}

void ServerSettings::setContentServerUrl(std::string_view url)
{
    std::lock_guard lock(s_mutex);
    // An address of slashes alone becomes empty and so restores the default too.
    s_contentServerUrl = withoutTrailingSlashes(url);
}

std::string ServerSettings::contentFolderUrl()
{
    return contentServerUrl() + "/download" + std::to_string(kContentFolderNumber) + "/";
}

std::string ServerSettings::graphEndpoint()
{
    std::lock_guard lock(s_mutex);
    return s_graphEndpoint.empty() ? contentServerUrlLocked() + "/graph/" : s_graphEndpoint;
}

void ServerSettings::setGraphEndpoint(std::string_view url)
{
    std::lock_guard lock(s_mutex);
    s_graphEndpoint = std::string(url);
    if (!s_graphEndpoint.empty() && s_graphEndpoint.back() != '/')
        s_graphEndpoint += '/';
}

} // namespace qh
