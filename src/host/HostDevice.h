#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qh {

// The device side of the desktop host: identity, folders and random credentials.
class HostDevice {
public:
    // Settings key of the installation's identifier (the app keeps its own copy under "UUID").
    static constexpr const char* kUuidKey = "host_device_uuid";
    static constexpr const char* kDownloadFolder = "download";

    explicit HostDevice(std::string writableDirectory);

    // A random version-4 UUID, drawn once and kept in the settings store.
    std::string uuid() const;
    // The download folder in the writable directory (created); no trailing "/".
    std::string downloadDirectory() const;
    // Creates the directory and its missing parents; a path outside the writable directory or
    // with a ".." component is refused with one log line. False when it was not made.
    bool mkdirs(std::string_view path) const;
    const std::string& writableDirectory() const { return m_writable; }

    // count bytes from the operating system's generator, as lower-case hex.
    static std::string randomHex(size_t count);

private:
    std::string m_writable; // ends with "/"
};

} // namespace qh
