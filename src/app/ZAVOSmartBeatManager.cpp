/*
 * Samples installations for crash reporting: startSmartBeat takes a number from the settings
 * store, drawing and saving one when none is there, and calls initSmartBeat when the divisor
 * divides it evenly.
 */
#include "app/ZAVOSmartBeatManager.h"

#include "app/BridgeCall.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/storage/SettingsStore.h"

#include <cstdint>
#include <string>

namespace qh {

ZAVOSmartBeatManager& ZAVOSmartBeatManager::getInstance()
{
    static ZAVOSmartBeatManager instance;
    return instance;
}

void ZAVOSmartBeatManager::startSmartBeat(std::string_view key, int divisor)
{
    if (divisor <= 0)
        return;
    SettingsStore& settings = SettingsStore::instance();
    int number = settings.getIntegerForKey(kRandomKey, 0);
    if (number == 0) {
        number = static_cast<int32_t>(Random::current().next());
        settings.setIntegerForKey(kRandomKey, number);
        if (!settings.flush())
            logLine("ZAVOSmartBeatManager: could not store the sampling number");
    }
    // A divisor of 1 takes in every device. Negative numbers work too: with 10, -30 leaves 0 and
    // starts reporting, -37 leaves -7 and does not.
    if (number % divisor == 0)
        initSmartBeat(key);
}

void ZAVOSmartBeatManager::initSmartBeat(std::string_view key)
{
    BridgeCall::callVoid(kPlatformClass, "initSmartBeat", "(Ljava/lang/String;)V", { std::string(key) });
}

} // namespace qh
