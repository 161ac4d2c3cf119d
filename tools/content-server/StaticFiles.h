#pragma once

#include <string>
#include <string_view>

namespace qh::contentserver {

// Read-only access to the files of one folder: nothing outside it is ever opened, whatever the
// request path says (.., encoded dots, absolute paths, symbolic links leading out).
class StaticFiles {
public:
    // NotRegular: a FIFO, socket or device under the root, never opened for reading.
    enum class Outcome { Found, NotFound, Refused, NotRegular };
    struct Result {
        Outcome outcome = Outcome::NotFound;
        std::string bytes;
        std::string contentType;
    };

    // False when the folder does not exist.
    bool setRoot(const std::string& root);
    const std::string& root() const { return m_root; }
    // requestPath is the decoded URL path, starting with "/".
    Result read(std::string_view requestPath) const;
    static std::string contentTypeFor(std::string_view path);

private:
    std::string m_root; // real path, no trailing "/"
};

} // namespace qh::contentserver
