/*
 * Builds the ordered list of folders that resources are looked up in. Each content folder goes
 * through one helper, which offers its language folder first and the folder itself second; another
 * helper drops a folder already listed under a different spelling. The list runs from topmost to
 * lowest, so the order of these calls decides which layer comes out on top.
 */
#include "platform/storage/ContentLayers.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace qh {

namespace {

std::string withSlash(std::string path)
{
    // An empty path stays empty here, so it never turns into the root folder "/".
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    return path;
}

bool isDirectory(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The same folder named two ways ("content" and "/src/content/") is one layer.
std::string identity(const std::string& path)
{
    char resolved[PATH_MAX];
    // realpath needs an existing path; a missing folder is compared by its spelling instead.
    if (::realpath(path.c_str(), resolved))
        return withSlash(resolved);
    return withSlash(path);
}

} // namespace

std::string languageLayerOf(const std::string& contentDir, const std::string& lang)
{
    return withSlash(contentDir) + "lang/" + lang + "/";
}

bool isValidLanguageTag(const std::string& lang)
{
    if (lang.empty() || lang.size() > 16)
        return false;
    return std::all_of(lang.begin(), lang.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::vector<std::string> contentLayerRoots(const std::string& storyDir, const std::string& gameDir, const std::string& lang)
{
    std::vector<std::string> roots;
    std::vector<std::string> seen;
    auto push = [&](std::string layer) {
        std::string id = identity(layer);
        if (std::find(seen.begin(), seen.end(), id) != seen.end())
            return;
        seen.push_back(std::move(id));
        roots.push_back(std::move(layer));
    };
    auto add = [&](const std::string& dir) {
        if (dir.empty())
            return;
        // Checked before the tag becomes part of a path: "../x" fails at its first dot, and only
        // the plain folder is added.
        if (!lang.empty() && isValidLanguageTag(lang)) {
            std::string layer = languageLayerOf(dir, lang);
            if (isDirectory(layer))
                push(layer);
        }
        push(withSlash(dir));
    };
    add(storyDir);
    add(gameDir);
    return roots;
}

} // namespace qh
