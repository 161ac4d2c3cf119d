/*
 * Starts one opener process for each accepted address and collects its exit status later without
 * blocking the game. launch checks the address, spawns the opener and records the child; a timer
 * node in the overlay then polls through reapFinished until no child is left. finished turns a bad
 * status into a log line and a handler call. The handler may call launch, which changes
 * m_children, so it must not run while that list is being walked.
 */
#include "host/UrlLauncher.h"

#include "platform/core/Log.h"
#include "platform/stage/Director.h"
#include "platform/stage/Node.h"
#include "platform/storage/PathCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qh {

namespace {

// Only text is folded, and only its ASCII letters, so prefix has to be given in lower case.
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
    // The timer's callback holds this, so the node has to leave the overlay before the launcher
    // goes.
    if (m_watcher)
        m_watcher->removeFromParent();
    // Collects openers that have already ended, without reporting them; those still running are
    // not waited for.
    std::erase_if(m_children, [](const Child& child) {
        int status = 0;
        pid_t done = ::waitpid(child.pid, &status, WNOHANG);
        return done == child.pid || (done < 0 && errno == ECHILD);
    });
}

bool UrlLauncher::isAllowed(std::string_view url)
{
    size_t schemeLength = startsWithNoCase(url, "https://") ? 8 : startsWithNoCase(url, "http://") ? 7 : 0;
    if (schemeLength == 0 || url.size() == schemeLength || url[schemeLength] == '/')
        return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Plain char may be signed, and a UTF-8 byte above 0x7f would then be negative and pass
        // for a control character.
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
    // argv needs writable, null-terminated strings, which a string_view does not promise.
    std::string opener = m_opener;
    std::string address(url);
    char* argv[] = { opener.data(), address.data(), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int error = posix_spawnp(&pid, opener.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number instead of setting errno. The handler runs here before
    // launch returns; a refused address does not reach it.
    if (error != 0) {
        logLine("UrlLauncher: cannot start %s: %s", opener.c_str(), std::strerror(error));
        if (m_failed)
            m_failed(address);
        return Outcome::Failed;
    }
    m_children.push_back({ pid, std::move(address) });
    watch();
    return Outcome::Started;
}

void UrlLauncher::watch()
{
    // Again after a director reset, which takes the overlay and its timers away.
    if (m_watcher && m_watcher->parent())
        return;
    m_watcher = Node::create();
    m_watcher->schedule("openers", [this](float) { reapFinished(); }, kWatchInterval);
    Director::instance().overlay().addChild(m_watcher);
}

void UrlLauncher::finished(const Child& child, int status)
{
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return;
    // waitpid is called without WUNTRACED, so a child that did not exit was ended by a signal.
    logLine("UrlLauncher: %s could not open %s (%s %d)", m_opener.c_str(), printableForLog(child.url, 120).c_str(),
        WIFEXITED(status) ? "exit status" : "signal", WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    if (m_failed)
        m_failed(child.url);
}

void UrlLauncher::reapFinished()
{
    std::vector<std::pair<Child, int>> ended;
    std::erase_if(m_children, [&](const Child& child) {
        int status = 0;
        // With WNOHANG the result is 0 for a child still running, which stays listed. ECHILD means
        // there is no status left to collect, so that entry is dropped without a report.
        pid_t done = ::waitpid(child.pid, &status, WNOHANG);
        if (done == child.pid) {
            ended.emplace_back(child, status);
            return true;
        }
        return done < 0 && errno == ECHILD;
    });
    if (m_children.empty() && m_watcher) {
        m_watcher->removeFromParent();
        m_watcher = nullptr;
    }
    // Reported after the list is settled: the handler may open another address.
    for (const auto& [child, status] : ended)
        finished(child, status);
}

void UrlLauncher::waitForChildren()
{
    std::vector<Child> children = std::move(m_children);
    // A moved-from vector has no promised content, so it is emptied before a handler can add to
    // it.
    m_children.clear();
    for (const Child& child : children) {
        int status = 0;
        pid_t done;
        // A signal can interrupt the wait with EINTR, and only then is it tried again.
        while ((done = ::waitpid(child.pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (done == child.pid)
            finished(child, status);
    }
    if (m_watcher) {
        m_watcher->removeFromParent();
        m_watcher = nullptr;
    }
}

} // namespace qh
