#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qh::story {

// quietholm-story simulate: many players through the story, their analytics posted to a
// collector as real devices post them.
class SimulateCommand {
public:
    struct Options {
        std::string contentDir;
        std::vector<std::string> servers; // players take them in turn
        long long players = 0;
        uint64_t seed = 1;
        int jobs = 1;
        int32_t start = 1718452800; // fixed, so that a seed always plays the same
        std::string countsPath;
    };

    static std::optional<Options> parse(const std::vector<std::string>& args, std::string& error, bool& help);
    static std::string helpText();
    static int run(const std::vector<std::string>& args);
};

} // namespace qh::story
