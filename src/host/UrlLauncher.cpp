/*
 * Checks an address, starts the opener program on it and returns without waiting for it. The
 * process ids are kept so that later launches and the destructor can collect the exit status of
 * finished openers; otherwise they would stay as zombies.
 */
#include "host/UrlLauncher.h"

#include "platform/core/Log.h"
#include "platform/storage/PathCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace qh {

namespace {

// Folds ASCII letters of text alone, so prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

UrlLauncher::UrlLauncher(std::string opener)
    : m_opener(std::move(opener))
{
}

UrlLauncher::~UrlLauncher()
{
    reapFinished();
}

bool UrlLauncher::isAllowed(std::string_view url)
{
    size_t schemeLength = startsWithNoCase(url, "https://") ? 8 : startsWithNoCase(url, "http://") ? 7 : 0;
    if (schemeLength == 0 || url.size() == schemeLength || url[schemeLength] == '/')
        return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
        // characters without this cast.
        auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
}

UrlLauncher::Outcome UrlLauncher::launch(std::string_view url)
{
    reapFinished();
    if (!isAllowed(url)) {
        logLine("UrlLauncher: refused to open \"%s\": only http and https addresses are opened", printableForLog(url, 120).c_str());
        return Outcome::Refused;
    }
    // argv needs writable, null-terminated strings, which a string_view does not give.
    std::string opener = m_opener;
    std::string address(url);
    char* argv[] = { opener.data(), address.data(), nullptr };
    pid_t pid = -1;
    // Searches PATH for the opener and returns the error number instead of setting errno.
    int error = posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        logLine("UrlLauncher: cannot start %s: %s", opener.c_str(), std::strerror(error));
        return Outcome::Failed;
    }
    m_children.push_back(pid);
    return Outcome::Started;
}

void UrlLauncher::reapFinished()
{
    std::erase_if(m_children, [](pid_t pid) {
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        // A running child gives 0 and stays listed; ECHILD means there is nothing left to collect.
        return done == pid || (done < 0 && errno == ECHILD);
    });
}

void UrlLauncher::waitForChildren()
{
    for (pid_t pid : m_children) {
        int status = 0;
        // A signal can interrupt the wait, so EINTR tries again.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    m_children.clear();
}

} // namespace qh
