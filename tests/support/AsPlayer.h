#pragma once

// Runs part of a test as a user that file permissions apply to, as a player's account is. Root
// ignores permissions, so a suite running as root (as CI does) hands the test's folder to
// "nobody" and becomes nobody in a child process; any other user runs the child as itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace qh::test {

// Whether this process is root, where a damaged folder has to be prepared as another user's.
inline bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// In a child process: prepare() as the user the test runs as (files it makes belong to that user
// and, as root, are another user's to the player), then body() as the player, whose files are
// everything below folder. True when body() added no failure; the child prints its own failures.
inline bool runAsPlayer(const std::string& folder, const std::function<void()>& prepare, const std::function<void()>& body)
{
    const bool hadFailure = ::testing::Test::HasFailure();
    std::fflush(stdout);
    pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (runningAsRoot()) {
            const passwd* nobody = ::getpwnam("nobody");
            const uid_t uid = nobody ? nobody->pw_uid : 65534;
            const gid_t gid = nobody ? nobody->pw_gid : 65534;
            std::error_code error;
            if (::chown(folder.c_str(), uid, gid) != 0)
                ::_exit(3);
            for (auto it = std::filesystem::recursive_directory_iterator(folder, error); !error && it != std::filesystem::end(it);
                 it.increment(error)) {
                if (::lchown(it->path().c_str(), uid, gid) != 0)
                    ::_exit(3);
            }
            prepare();
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(4);
        } else {
            prepare();
        }
        body();
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() && !hadFailure ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace qh::test
