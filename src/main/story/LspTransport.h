#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace qh::story {

// Messages framed as the editor protocol frames them: "Content-Length: N" and a blank line
// before N bytes of JSON.
class LspTransport {
public:
    LspTransport(std::FILE* in, std::FILE* out);

    // The next message's body; nothing at the end of the input or on a frame that cannot be read.
    std::optional<std::string> read();
    void write(const std::string& body);

private:
    std::FILE* m_in;
    std::FILE* m_out;
};

} // namespace qh::story
