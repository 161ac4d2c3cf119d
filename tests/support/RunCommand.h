#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace qh::test {

struct CommandRun {
    int status = -1; // exit status, -1 when the command did not exit normally
    std::vector<std::string> lines; // standard output, split at line feeds
};

// Runs a shell command line as a user would and collects its standard output.
inline CommandRun runCommand(const std::string& command)
{
    CommandRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::string out;
    char buffer[1 << 16];
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, got);
    int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        run.lines.push_back(out.substr(start, end - start));
    return run;
}

} // namespace qh::test
