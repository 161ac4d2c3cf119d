/*
 * Turns one writable directory into the host's folder paths, and the kernel's random bytes into
 * hex text and a stored UUID. The constructor makes the directory end with a slash;
 * downloadDirectory() appends to it and mkdirs() compares against it, so both depend on that.
 * Folder failures go to the log rather than out as filesystem exceptions.
 */
#include "host/HostDevice.h"

#include "platform/core/Log.h"
#include "platform/storage/SettingsStore.h"

#include <filesystem>
#include <sys/random.h>
#include <system_error>
#include <vector>

namespace qh {

namespace {

std::vector<uint8_t> randomBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    size_t filled = 0;
    while (filled < count) {
        // getrandom may deliver fewer bytes than asked for, so each pass asks for the rest; a call
        // interrupted by a signal is tried again.
        ssize_t got = ::getrandom(bytes.data() + filled, count - filled, 0);
        if (got > 0)
            filled += static_cast<size_t>(got);
        else if (got < 0 && errno != EINTR)
            break;
    }
    return bytes;
}

std::string hex(const std::vector<uint8_t>& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

} // namespace

HostDevice::HostDevice(std::string writableDirectory)
    : m_writable(std::move(writableDirectory))
{
    if (m_writable.empty() || m_writable.back() != '/')
        m_writable += '/';
}

std::string HostDevice::randomHex(size_t count)
{
    return hex(randomBytes(count));
}

std::string HostDevice::uuid() const
{
    SettingsStore& settings = SettingsStore::instance();
    std::string stored = settings.getStringForKey(kUuidKey);
    if (!stored.empty())
        return stored;
    std::vector<uint8_t> bytes = randomBytes(16);
    // Only the top bits are fixed, the rest stay random: 0xb7 becomes 0x47 here, and 0xe5 becomes
    // 0xa5 on the next line. In the text they are the first digits of the third and fourth groups.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    std::string digits = hex(bytes);
    std::string id = digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" + digits.substr(16, 4) + "-"
        + digits.substr(20);
    settings.setStringForKey(kUuidKey, id);
    settings.flush();
    return id;
}

std::string HostDevice::downloadDirectory() const
{
    std::string directory = m_writable + kDownloadFolder;
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error)
        logLine("HostDevice: cannot create %s: %s", directory.c_str(), error.message().c_str());
    return directory;
}

bool HostDevice::mkdirs(std::string_view path) const
{
    std::filesystem::path wanted(path);
    std::string_view root(m_writable.data(), m_writable.size() - 1); // without its "/"
    // With the root "/data/q/", both "/data/q" and "/data/q/a" pass but "/data/qa" does not,
    // because the compared prefix includes the slash.
    bool inside = path == root || path.starts_with(m_writable);
    for (const auto& component : wanted) {
        if (component == "..")
            inside = false;
    }
    if (!inside) {
        logLine("HostDevice: refused to create \"%.200s\": outside the writable directory", std::string(path).c_str());
        return false;
    }
    std::error_code error;
    // A directory that already exists is no error, so success is judged by the error code and not
    // by the call's return value.
    std::filesystem::create_directories(wanted, error);
    if (error) {
        logLine("HostDevice: cannot create %.200s: %s", std::string(path).c_str(), error.message().c_str());
        return false;
    }
    return true;
}

} // namespace qh
