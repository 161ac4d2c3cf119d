#pragma once

#include <string_view>

namespace qh {

// Starts the crash-report service on a sampled share of installations. No state of its own:
// the sampling number lives in the settings store under "SMARTBEAT_RANDOM".
class ZAVOSmartBeatManager {
public:
    static constexpr const char* kPlatformClass = "zavo/smartbeat/SmartBeatManager";
    static constexpr const char* kRandomKey = "SMARTBEAT_RANDOM";

    static ZAVOSmartBeatManager& getInstance();

    // divisor <= 0 keeps reporting off without touching the store; otherwise the number drawn
    // once per installation decides, so a device is always or never in the sample.
    void startSmartBeat(std::string_view key, int divisor);
    // Nothing happens when the platform method is missing.
    void initSmartBeat(std::string_view key);

private:
    ZAVOSmartBeatManager() = default;
};

} // namespace qh
