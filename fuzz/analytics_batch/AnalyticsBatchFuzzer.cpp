// Arbitrary bytes as the body of an analytics upload. The collector must refuse or accept it
// without throwing; an accepted body is one whole batch, its events read back from their stored
// JSON as parsed (broken UTF-8 repaired), and the same batch sent url-encoded, as a browser form
// would, reads the same.
#include "FuzzCheck.h"
#include "AnalyticsBatch.h"
#include "platform/text/Utf8Decoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <picojson.h>
#include <string>

using qh::contentserver::AnalyticsBatch;

namespace {


std::string formEncode(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.')
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else
            out += { '%', kHex[c >> 4], kHex[c & 15] };
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::optional<std::string> formDecode(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0)
                return std::nullopt;
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The value when text is exactly one JSON value, white space around it allowed.
std::optional<picojson::value> parseWhole(const std::string& text)
{
    picojson::value value;
    std::string error;
    auto end = picojson::parse(value, text.begin(), text.end(), &error);
    if (!error.empty() || text.find_first_not_of(" \t\r\n", static_cast<size_t>(end - text.begin())) != std::string::npos)
        return std::nullopt;
    return value;
}

bool sameBatch(const AnalyticsBatch& a, const AnalyticsBatch& b)
{
    if (a.uuid != b.uuid || a.titleId != b.titleId || a.platform != b.platform || a.events.size() != b.events.size())
        return false;
    for (size_t i = 0; i < a.events.size(); ++i) {
        const auto& x = a.events[i];
        const auto& y = b.events[i];
        if (x.type != y.type || x.action != y.action || x.date != y.date || x.json != y.json)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<AnalyticsBatch> batch;
    try {
        batch = AnalyticsBatch::parseBody(body, error);
    } catch (...) {
        check(false); // an exception would turn a bad upload into a server error
    }
    if (!batch) {
        check(!error.empty());
        return 0;
    }
    check(body.rfind("log=", 0) == 0);
    const std::string payload = body.substr(4);
    std::optional<picojson::value> whole = parseWhole(payload);
    if (!whole) {
        // Accepted only because it decodes to JSON: then the decoded form must be whole.
        if (auto decoded = formDecode(payload))
            whole = parseWhole(*decoded);
    }
    check(whole && whole->is<picojson::object>());
    // Texts are kept as sent, each broken UTF-8 sequence replaced: nothing stored is invalid JSON.
    check(qh::Utf8Decoder::repaired(whole->get("uuid").get<std::string>()) == batch->uuid);
    check(whole->get("data").get<picojson::array>().size() == batch->events.size());

    for (const auto& event : batch->events) {
        check(qh::Utf8Decoder::isWellFormed(event.json));
        std::optional<picojson::value> stored = parseWhole(event.json);
        check(stored && stored->is<picojson::object>());
        check(stored->get("action").get<std::string>() == event.action);
        check(stored->get("date").get<double>() == event.date);
        check(stored->contains("type") ? stored->get("type").get<std::string>() == event.type : event.type.empty());
    }

    if (parseWhole(payload)) {
        std::string encodedError;
        auto encoded = AnalyticsBatch::parseBody("log=" + formEncode(payload), encodedError);
        check(encoded && sameBatch(*batch, *encoded));
    }
    return 0;
}
