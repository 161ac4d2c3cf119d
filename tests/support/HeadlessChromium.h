#pragma once

#include "support/RunCommand.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace qh::test {

// Debian's Chromium without a window, a profile of its own in a fresh folder each time, and
// nothing fetched but the page asked for.
class HeadlessChromium {
public:
    static constexpr const char* kPath = "/usr/bin/chromium";

    static bool available() { return ::access(kPath, X_OK) == 0; }

    // The page's DOM after loading, as the browser serialises it.
    static CommandRun dumpDom(const std::string& url) { return run("--dump-dom " + quoted(url)); }
    // A picture of the page's top, width by height pixels.
    static CommandRun screenshot(const std::string& url, const std::string& png, int width, int height)
    {
        return run("--hide-scrollbars --window-size=" + std::to_string(width) + "," + std::to_string(height) + " --screenshot=" + quoted(png) + " "
            + quoted(url));
    }

private:
    static std::string quoted(const std::string& text) { return "'" + text + "'"; }
    static CommandRun run(const std::string& arguments)
    {
        char pattern[] = "/tmp/qh-chromium-XXXXXX";
        if (!::mkdtemp(pattern))
            return {};
        // The sandbox needs user namespaces that root in a container does not get.
        std::string command = std::string("timeout 180 ") + kPath
            + " --headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update --disable-sync"
            + " --user-data-dir=" + pattern + (::geteuid() == 0 ? " --no-sandbox " : " ") + arguments + " 2>/dev/null";
        CommandRun result = runCommand(command);
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
        return result;
    }
};

} // namespace qh::test
