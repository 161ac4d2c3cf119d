/*
 * Turns the body of one analytics upload into a checked batch, or into a reason why it is refused.
 * The payload after "log=" is parsed as JSON, as it stands or after form decoding, and broken
 * UTF-8 is then repaired in place. Only after that are the required members looked up, the batch's
 * key formed and the events copied out. One bad event refuses the whole batch, so a caller never
 * gets part of one.
 */
#include "AnalyticsBatch.h"

#include "platform/json/OutsideJson.h"
#include "platform/text/Utf8Decoder.h"

#include <sodium.h>

namespace qh::contentserver {

namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit, which formDecode takes as a reason to
// give up.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Undoes form encoding: '+' becomes a space and %XX one byte, so "%7B" gives 7 * 16 + 11 = 123,
// which is '{'. An incomplete or non-hex escape yields nothing at all.
std::optional<std::string> formDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must lie inside the text: "%7B" has i + 2 = 2 with size 3 and passes,
            // "%7" has size 2 and does not.
            if (i + 2 >= text.size())
                return std::nullopt;
            int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Repairs the value and everything below it in place and returns how many texts were changed;
// member names count as well as values.
size_t repairText(picojson::value& value)
{
    if (value.is<std::string>()) {
        std::string& text = value.get<std::string>();
        if (Utf8Decoder::isWellFormed(text))
            return 0;
        text = Utf8Decoder::repaired(text);
        return 1;
    }
    size_t repaired = 0;
    if (value.is<picojson::array>()) {
        for (auto& element : value.get<picojson::array>())
            repaired += repairText(element);
    } else if (value.is<picojson::object>()) {
        auto& object = value.get<picojson::object>();
        bool namesBroken = false;
        for (auto& [name, element] : object) {
            repaired += repairText(element);
            namesBroken |= !Utf8Decoder::isWellFormed(name);
        }
        // The names are the map's keys and cannot be changed in place, so the object is rebuilt.
        // If two names become equal after repair, emplace keeps the first.
        if (namesBroken) {
            picojson::object renamed;
            for (auto& [name, element] : object) {
                bool broken = !Utf8Decoder::isWellFormed(name);
                repaired += broken;
                renamed.emplace(broken ? Utf8Decoder::repaired(name) : name, std::move(element));
            }
            object = std::move(renamed);
        }
    }
    return repaired;
}

bool isText(const picojson::object& object, const char* key)
{
    auto found = object.find(key);
    return found != object.end() && found->second.is<std::string>();
}

// 128 bits of BLAKE2b over the batch as re-serialised (members in key order), so that the raw and
// the url-encoded form of one batch are one batch.
std::string digestKey(const picojson::value& root)
{
    // The static runs sodium_init once, before the first hash, even when several threads get here
    // together.
    static const bool ready = sodium_init() >= 0;
    (void)ready;
    std::string text = root.serialize();
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
    static const char* hex = "0123456789abcdef";
    // The 16 digest bytes become 32 hex digits, high half first: a byte 0xA7 adds "a7".
    std::string key = "digest:";
    for (unsigned char byte : digest)
        key += { hex[byte >> 4], hex[byte & 15] };
    return key;
}

} // namespace

std::optional<AnalyticsBatch> AnalyticsBatch::parseBody(std::string_view body, std::string& error)
{
    constexpr std::string_view prefix = "log=";
    // substr shortens to what is there, so a body of fewer than four bytes simply does not match.
    if (body.substr(0, prefix.size()) != prefix) {
        error = "body does not start with log=";
        return std::nullopt;
    }
    std::string_view payload = body.substr(prefix.size());
    // The game sends the JSON as it is; a browser-style form sends it url-encoded. Raw first:
    // an encoded batch starts with "%7B" and never parses as JSON.
    picojson::value root;
    std::string reason = json::OutsideJson::parse(payload, root);
    if (!reason.empty()) {
        // If the payload cannot be form-decoded either, the reason from the first parse is the one
        // reported.
        if (auto decoded = formDecode(payload))
            reason = json::OutsideJson::parse(*decoded, root);
        if (!reason.empty()) {
            error = "log is not JSON: " + reason;
            return std::nullopt;
        }
    }
    if (!root.is<picojson::object>()) {
        error = "batch is not an object";
        return std::nullopt;
    }
    // This has to come before the digest and before any text is copied, so that key and stored
    // texts agree on the repaired form.
    size_t repairedTexts = repairText(root); // nesting is bounded above, so is this recursion
    const auto& object = root.get<picojson::object>();
    for (const char* key : { "uuid", "title_id", "platform" }) {
        if (!isText(object, key)) {
            error = std::string("batch has no text \"") + key + "\"";
            return std::nullopt;
        }
    }
    auto data = object.find("data");
    if (data == object.end() || !data->second.is<picojson::array>()) {
        error = "batch has no \"data\" array";
        return std::nullopt;
    }
    AnalyticsBatch batch;
    batch.repairedTexts = repairedTexts;
    batch.uuid = object.at("uuid").get<std::string>();
    batch.titleId = object.at("title_id").get<std::string>();
    batch.platform = object.at("platform").get<std::string>();
    auto named = object.find("batch_id");
    if (named != object.end()) {
        if (!named->second.is<std::string>() || named->second.get<std::string>().empty()) {
            error = "batch has a \"batch_id\" that is not a non-empty text";
            return std::nullopt;
        }
        // Scoped by the device: two devices naming their batches alike are not one.
        batch.batchKey = "id:" + std::to_string(batch.uuid.size()) + ":" + batch.uuid + ":" + named->second.get<std::string>();
    } else {
        batch.batchKey = digestKey(root);
    }
    size_t index = 0;
    for (const auto& element : data->second.get<picojson::array>()) {
        // Events are counted from 0 in the messages.
        std::string where = "event " + std::to_string(index++);
        if (!element.is<picojson::object>()) {
            error = where + " is not an object";
            return std::nullopt;
        }
        const auto& event = element.get<picojson::object>();
        auto date = event.find("date");
        if (!isText(event, "action") || date == event.end() || !date->second.is<double>()) {
            error = where + " lacks a text \"action\" or a number \"date\"";
            return std::nullopt;
        }
        auto type = event.find("type");
        if (type != event.end() && !type->second.is<std::string>()) {
            error = where + " has a \"type\" that is not text";
            return std::nullopt;
        }
        Event stored;
        stored.type = type != event.end() ? type->second.get<std::string>() : std::string();
        stored.action = event.at("action").get<std::string>();
        stored.date = date->second.get<double>();
        // The whole event is kept here, including members that are not picked out above.
        stored.json = element.serialize();
        batch.events.push_back(std::move(stored));
    }
    return batch;
}

} // namespace qh::contentserver
