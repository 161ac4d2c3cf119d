/*
 * Routes log lines to a file, to standard error or to a mere count. install() makes a new
 * Destination, which current() and the log sink share; the sink writes or counts under its mutex,
 * and takeHiddenCount() reads and resets the count under the same one.
 */
#include "EngineLog.h"

#include "platform/core/Log.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace qh::story {

namespace {

struct Destination {
    EngineLog::Target target = EngineLog::Target::Hidden;
    std::FILE* file = nullptr;
    size_t hidden = 0;
    std::mutex mutex;
    ~Destination()
    {
        if (file)
            std::fclose(file);
    }
};

std::shared_ptr<Destination>& current()
{
    static auto destination = std::make_shared<Destination>();
    return destination;
}

} // namespace

bool EngineLog::install(Target target, const std::string& path)
{
    auto destination = std::make_shared<Destination>();
    destination->target = target;
    bool opened = true;
    if (target == Target::File) {
        destination->file = std::fopen(path.c_str(), "a");
        if (!destination->file) {
            // Falling back to counting keeps the sink from writing to a null file.
            destination->target = Target::Hidden;
            opened = false;
        }
    }
    current() = destination;
    // The captured pointer keeps the file open while the sink exists, even once current() has
    // moved on.
    setLogSink([destination](std::string_view line) {
        std::lock_guard lock(destination->mutex);
        if (destination->target == Target::File) {
            std::fprintf(destination->file, "%.*s\n", static_cast<int>(line.size()), line.data());
            std::fflush(destination->file);
        } else if (destination->target == Target::StandardError) {
            // Flushing standard output first keeps both streams in order when they share a
            // terminal.
            std::fflush(stdout);
            std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        } else {
            ++destination->hidden;
        }
    });
    return opened;
}

size_t EngineLog::takeHiddenCount()
{
    std::lock_guard lock(current()->mutex);
    size_t count = current()->hidden;
    current()->hidden = 0;
    return count;
}

} // namespace qh::story
