#pragma once

// Runs quietholm-story as a writer would: on a folder of the source tree, with a script written
// to a fresh temporary folder, or at a prompt on a pseudo terminal.

#include "support/RunCommand.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qh::test {

struct ToolRun {
    int status = -1;
    std::vector<std::string> lines;
    std::string errors;

    std::string text() const
    {
        std::string all;
        for (const auto& line : lines)
            all += line + "\n";
        return all;
    }
};

class StoryRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qh-story-XXXXXX";
        m_root = ::mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    static std::string source(const std::string& relative) { return std::string(QH_SOURCE_DIR) + "/" + relative; }
    static std::string fixtureText(const std::string& relative)
    {
        std::ifstream in(source(relative));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // quietholm-story with these arguments (already quoted as needed) and an environment prefix.
    ToolRun runTool(const std::string& arguments, const std::string& environment = "")
    {
        std::string command = environment + "'" + std::string(QH_STORY_PLAYER) + "' " + arguments + " 2>'" + m_root + "/errors.txt'";
        CommandRun output = runCommand(command);
        ToolRun run { output.status, std::move(output.lines), {} };
        std::ifstream errors(m_root + "/errors.txt");
        run.errors.assign(std::istreambuf_iterator<char>(errors), {});
        return run;
    }

    // Plays script on the content folder (relative to the source tree) with a fresh save.
    ToolRun player(const std::string& content, const std::string& script, const std::string& extra = "", const std::string& environment = "")
    {
        std::string scriptPath = m_root + "/script.txt";
        std::ofstream(scriptPath) << script;
        return runTool("--content '" + source(content) + "' --script '" + scriptPath + "' " + extra, environment);
    }

    // Starts the player at a prompt on a pseudo terminal, waits for the first prompt, types every
    // key of keys at once (the editor reads them in order) and returns all it wrote.
    std::string interactive(const std::string& content, std::initializer_list<const char*> keys)
    {
        int terminal = -1;
        pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        if (child == 0) {
            std::string folder = source(content);
            ::execl(QH_STORY_PLAYER, "quietholm-story", "--content", folder.c_str(), "--now", "1718452800", "--width", "0", nullptr);
            ::_exit(127);
        }
        EXPECT_GT(child, 0);
        std::string out;
        auto readSome = [&] {
            char buffer[4096];
            ssize_t got = ::read(terminal, buffer, sizeof buffer);
            if (got > 0)
                out.append(buffer, static_cast<size_t>(got));
            return got > 0 || (got < 0 && errno == EINTR);
        };
        while (out.find("> ") == std::string::npos && readSome()) {
        }
        std::string typed;
        for (const char* key : keys)
            typed += key;
        EXPECT_EQ(::write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        while (readSome()) {
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(terminal);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
        return out;
    }

    std::string m_root;
};

} // namespace qh::test
