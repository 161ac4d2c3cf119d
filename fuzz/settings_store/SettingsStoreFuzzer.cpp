// Arbitrary bytes as the settings file. The store must read them or set the file aside, never
// crash; every key of the file reads the same as text, number and flag before and after a flush
// and reload, and a second flush writes the same bytes as the first.
#include "FuzzCheck.h"
#include "platform/core/Log.h"
#include "platform/json/OutsideJson.h"
#include "platform/storage/SettingsStore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_dir;


std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Reading {
    std::string text;
    int number;
    bool flagDefaultTrue;
    bool flagDefaultFalse;
    bool operator==(const Reading&) const = default;
};

Reading readKey(qh::SettingsStore& store, const std::string& key)
{
    return { store.getStringForKey(key, "\x01unset"), store.getIntegerForKey(key, -7919), store.getBoolForKey(key, true),
        store.getBoolForKey(key, false) };
}

// Keys the file names, as the store's reader of outside text sees them; the engine's own keys are always probed.
std::vector<std::string> keysOf(const std::string& bytes)
{
    std::vector<std::string> keys { "UUID", "LAST_LAUNCH_TIME", "ZAVO_KPI_WRITE_COUNT", "ZAVO_KPI_READ_COUNT", "" };
    picojson::value root;
    if (qh::json::OutsideJson::parse(bytes, root).empty() && root.is<picojson::object>()) {
        for (const auto& entry : root.get<picojson::object>())
            keys.push_back(entry.first);
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/dev/shm/qh-fuzz-settings-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    g_dir = made ? made : "/tmp";
    qh::setLogSink([](std::string_view) {});
    if (made)
        std::atexit([] { std::filesystem::remove_all(g_dir); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = g_dir + "/settings.json";
    std::filesystem::remove(path + ".corrupt");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    qh::SettingsStore& store = qh::SettingsStore::instance();
    store.setFilePath(path);
    const bool setAside = std::filesystem::exists(path + ".corrupt");
    if (setAside) {
        // Nothing is lost: the damaged file is kept as it was.
        check(!std::filesystem::exists(path));
        check(readFile(path + ".corrupt") == bytes);
    }

    const std::vector<std::string> keys = keysOf(bytes);
    std::vector<Reading> before;
    for (const std::string& key : keys) {
        before.push_back(readKey(store, key));
        if (setAside)
            check(before.back().text == "\x01unset");
    }

    check(store.flush());
    const std::string written = readFile(path);
    store.reload();
    for (size_t i = 0; i < keys.size(); ++i)
        check(readKey(store, keys[i]) == before[i]);
    check(store.flush());
    check(readFile(path) == written);
    return 0;
}
