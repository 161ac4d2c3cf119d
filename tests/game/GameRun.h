#pragma once

// The game executable played by a script on a data folder of its own, and what the tests read
// back from such a run: its output, the game time its script took, the pixels of its pictures.

#include "platform/stage/ImageDecoder.h"
#include "support/RunCommand.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qh::test {

inline std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string transcript(const CommandRun& run)
{
    std::string text;
    for (const auto& line : run.lines)
        text += line + "\n";
    return text;
}

// The script without its last "quit", so a test can go on where it ends.
inline std::string withoutFinalQuit(std::string script)
{
    size_t end = script.find_last_not_of(" \t\r\n");
    if (end != std::string::npos && end >= 3 && script.compare(end - 3, 4, "quit") == 0)
        script.erase(end - 3);
    return script;
}

// Whole seconds of game time a headless run of script takes: frames of 1/60 s, each moving the
// story clock by 16,667 microseconds; a tap takes one frame, a wait and a drag their length.
inline int64_t gameSeconds(const std::string& script)
{
    std::istringstream lines(script);
    int64_t frames = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        double seconds = 0;
        if (command == "tap") {
            frames += 1;
        } else if (command == "wait" && (words >> seconds)) {
            frames += std::llround(seconds * 60);
        } else if (command == "drag") {
            double x1, y1, x2, y2;
            if (words >> x1 >> y1 >> x2 >> y2 >> seconds)
                frames += std::llround(seconds * 60);
        }
    }
    return frames * 16667 / 1000000;
}

// A folder of its own for the runs of one test, with data/ inside; removed afterwards.
struct GameFolder {
    GameFolder()
    {
        char pattern[] = "/tmp/qh-game-run-XXXXXX";
        path = ::mkdtemp(pattern);
        std::filesystem::create_directories(path + "/data");
    }
    ~GameFolder() { std::filesystem::remove_all(path); }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;
    std::string path;
};

// Plays script headless on root/data with the game's own content and the server at url, the story
// clock starting at now and running speed times as fast; the log (standard error) is part of the
// lines.
inline CommandRun playGame(const std::string& root, const std::string& url, const std::string& script, const std::string& name,
    int64_t now, int speed = 1)
{
    const std::string path = root + "/" + name + ".txt";
    std::ofstream(path) << script;
    return runCommand("TZ=UTC '" + std::string(QH_GAME_PATH) + "' --headless --speed " + std::to_string(speed) + " --now "
        + std::to_string(now) + " --data '" + root + "/data' --server '" + url + "' --script '" + path + "' 2>&1");
}

// Whether two pictures agree pixel for pixel inside rect (screenshot coordinates).
inline bool samePixels(const std::string& a, const std::string& b, SDL_Rect rect, std::string& why)
{
    SurfacePtr first = ImageDecoder::decodeFile(a);
    SurfacePtr second = ImageDecoder::decodeFile(b);
    if (!first || !second) {
        why = "a picture could not be read";
        return false;
    }
    if (first->w != second->w || first->h != second->h || first->format->format != second->format->format) {
        why = "the pictures differ in size or format";
        return false;
    }
    const int bytes = first->format->BytesPerPixel;
    for (int y = rect.y; y < rect.y + rect.h && y < first->h; ++y) {
        const auto* rowA = static_cast<const uint8_t*>(first->pixels) + y * first->pitch + rect.x * bytes;
        const auto* rowB = static_cast<const uint8_t*>(second->pixels) + y * second->pitch + rect.x * bytes;
        if (std::memcmp(rowA, rowB, size_t(std::min(rect.w, first->w - rect.x) * bytes)) != 0) {
            why = "the pictures differ in row " + std::to_string(y);
            return false;
        }
    }
    return true;
}

} // namespace qh::test
