#pragma once

#include "BranchExplorer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qh::story {

// "quietholm-story explore": the command line of the branch explorer, the run on a fresh save
// in a temporary folder, the progress bar, the report and the exit status.
class ExploreCommand {
public:
    enum class Output { Text, Json };

    struct Options {
        std::string contentDir;
        std::string lang;
        std::optional<int32_t> start;
        std::string timezone;
        Output output = Output::Text;
        // "" prints the quickest path to the ending with the report; otherwise it goes to this file.
        std::string scriptPath;
        bool progress = true;
        bool verbose = false;
        std::string logFile;
        BranchExplorer::Options explorer;
    };

    // Exit status: 0 clean, 1 a soft lock or an unreachable message, 2 a bad command line,
    // 3 stopped at the state limit without finding either.
    static int run(const std::vector<std::string>& args);

    static std::optional<Options> parse(const std::vector<std::string>& args, std::string& error, bool& help);
    static std::string helpText();
};

} // namespace qh::story
