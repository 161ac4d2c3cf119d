// Arbitrary bytes through the shared text helpers. The first six bytes are two character counts
// and the length of a search text; the rest is split into the search text, its replacement and
// the text itself. Cuts stay inside the text and compose, split pieces join back to the text,
// url encoding round-trips, and replacing terminates with what a plain left-to-right scan gives.
#include "FuzzCheck.h"
#include "foundation/TextUtils.h"
#include "platform/core/Log.h"
#include "platform/core/String.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {


int16_t int16At(const uint8_t* data)
{
    return static_cast<int16_t>(data[0] | (data[1] << 8));
}

std::string replacedByScan(std::string_view text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return std::string(text);
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, from.size(), from) == 0) {
            out += to;
            i += from.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

void checkCuts(std::string_view text, int start, int count)
{
    const std::string piece = qh::getStringInLength(text, start, count);
    check(piece.size() <= text.size() && (piece.empty() || text.find(piece) != std::string_view::npos));
    if (count <= 0)
        check(piece.empty());
    if (start >= 0 && count > 0) {
        // Cutting [0, start) and [start, start + count) gives the cut [0, start + count).
        const std::string head = qh::getStringInLength(text, 0, start);
        check(head + piece == qh::getStringInLength(text, 0, start + count));
        std::string prefix(text);
        qh::utf8_substr(prefix, start + count);
        check(prefix == head + piece);
    }
    std::string whole(text);
    qh::utf8_substr(whole, qh::utf8_strlen(text));
    check(whole == text);
    check(qh::utf8_strlen(text) <= static_cast<int>(text.size()));
}

void checkSplit(std::string_view text)
{
    auto pieces = qh::splitString(text);
    check(pieces != nullptr);
    std::string joined;
    for (size_t i = 0; i < pieces->count(); ++i) {
        auto* piece = qh::objectCast<qh::String>(pieces->objectAtIndex(i));
        check(piece && piece->value().find(',') == std::string::npos);
        joined += (i ? "," : "") + piece->value();
    }
    if (!text.empty() && text.back() == ',')
        joined += ',';
    check(joined == text);
}

void checkUrl(std::string_view text)
{
    const std::string encoded = qh::urlEncode(text);
    check(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%") == std::string::npos);
    if (text.find_first_of("\r\n") == std::string_view::npos)
        check(qh::urlDecode(encoded) == text);
    const std::string decoded = qh::urlDecode(text);
    if (text.find_first_of("%+") == std::string_view::npos)
        check(decoded == text);
    for (size_t i = 0; i < text.size() && i < 8; ++i) {
        size_t lineBreak = qh::isLF(text, i);
        check(lineBreak == 0 || lineBreak == 3 || lineBreak == 6);
        check(i + lineBreak <= text.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qh::setLogSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    const int start = int16At(data);
    const int count = int16At(data + 2);
    const std::string_view rest(reinterpret_cast<const char*>(data + 6), size - 6);
    const size_t fromLength = std::min<size_t>(data[4] % 8, rest.size());
    const size_t toLength = std::min<size_t>(data[5] % 8, rest.size() - fromLength);
    const std::string_view from = rest.substr(0, fromLength);
    const std::string_view to = rest.substr(fromLength, toLength);
    const std::string_view text = rest.substr(fromLength + toLength);

    checkCuts(text, start, count);
    checkSplit(text);
    checkUrl(text);
    // Plain ASCII is always accepted by text input.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    check(!(ascii && qh::isEmoji(text)));

    std::string replaced(text);
    qh::replaceString(replaced, from, to);
    check(replaced == replacedByScan(text, from, to));

    std::string points(text);
    // Counters near the int limits: their sum must not overflow.
    qh::replaceEventPoint(points, static_cast<int>(static_cast<uint32_t>(start) << 16 | static_cast<uint16_t>(count)),
        static_cast<int>(static_cast<uint32_t>(count) << 16 | static_cast<uint16_t>(start)));
    check(points.find("{event_points}") == std::string::npos);
    std::string named(text);
    qh::replacePlayerName(named, to);
    check(named == replacedByScan(text, "{player_name}", to));
    return 0;
}
