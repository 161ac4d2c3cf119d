/*
 * Reads and writes length-prefixed messages on two C streams. read collects header lines until a
 * blank line follows a usable length, then takes exactly that many bytes; write sends the same
 * frame and flushes it.
 */
#include "LspTransport.h"

#include <cctype>
#include <cstdlib>
#include <strings.h>

namespace qh::story {

namespace {

// Far above any story file; a larger frame is a broken client, not a document.
constexpr unsigned long long kLargestMessage = 64ull << 20;

} // namespace

LspTransport::LspTransport(std::FILE* in, std::FILE* out)
    : m_in(in)
    , m_out(out)
{
}

std::optional<std::string> LspTransport::read()
{
    std::optional<size_t> length;
    for (;;) {
        std::string line;
        int c;
        while ((c = std::fgetc(m_in)) != EOF && c != '\n')
            line += static_cast<char>(c);
        // The end of the input inside a header line drops the partial line.
        if (c == EOF)
            return std::nullopt;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            if (length)
                break;
            continue; // stray blank lines between frames
        }
        constexpr char kLength[] = "content-length:";
        // The header name is matched without regard to case, and other headers are passed over.
        // The sizeof counts the terminating zero, hence the - 1.
        if (line.size() > sizeof kLength - 1 && ::strncasecmp(line.c_str(), kLength, sizeof kLength - 1) == 0) {
            char* end = nullptr;
            unsigned long long value = std::strtoull(line.c_str() + sizeof kLength - 1, &end, 10);
            // The number must run to the end of the line, so "12x" does not set a length.
            if (end && *end == '\0' && value <= kLargestMessage)
                length = static_cast<size_t>(value);
        }
    }
    std::string body(*length, '\0');
    if (*length && std::fread(body.data(), 1, *length, m_in) != *length)
        return std::nullopt;
    return body;
}

void LspTransport::write(const std::string& body)
{
    // The length is in bytes, not characters, as body.size() gives it.
    std::fprintf(m_out, "Content-Length: %zu\r\n\r\n", body.size());
    std::fwrite(body.data(), 1, body.size(), m_out);
    // Without the flush a reply could stay in the stream's buffer while the client waits for it.
    std::fflush(m_out);
}

} // namespace qh::story
