#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace qh {

// One queued download. The worker, the writer threads and the main thread all read and write
// entries (under the manager's lock), so they are plain values, not engine objects: an engine
// object's count is not atomic.
struct ImageDownloadFile {
    enum class State {
        Waiting = 0, // queued, in flight or being written
        Done = 1, // a body arrived and the writer has finished with it
        Failed = 2, // no body
    };

    std::string baseUrl; // the content folder address, ending in "/"
    std::string relativePath; // below the content folder and below the download directory
    std::string absolutePath; // download directory, "/", relative path
    State state = State::Waiting;
};

// The queue the main thread and the worker share; guarded by the manager's mutex.
struct ThreadData {
    std::deque<ImageDownloadFile> queue; // arrival order; only the head is ever worked on
    ImageDownloadFile* current = nullptr; // the head while it downloads or is written, else null
    bool active = true; // the app is in the foreground: the worker takes steps
};

// The one write record, reused for every file: filled under the lock on the main thread, then
// read by the writer thread alone (only one download is ever in flight).
struct ThreadWriteData {
    std::string path;
    std::vector<uint8_t> data;
};

} // namespace qh
