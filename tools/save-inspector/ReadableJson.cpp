/*
 * Writes decoded save files as indented JSON and strips the explanatory notes from a dictionary
 * again. appendValue, appendDictionary and appendArray call each other down the tree, passing on
 * the indent and a oneLine flag that, once true, stays true for everything nested below. Notes are
 * ordinary keys starting with "//", which withNotes puts in a copy and dropNotes removes.
 */
#include "ReadableJson.h"

#include "platform/bridge/RecordingBridge.h"
#include "platform/core/Array.h"
#include "platform/core/Bool.h"
#include "platform/core/Float.h"
#include "platform/core/String.h"

#include <charconv>
#include <cmath>

namespace qh::saveinspector {

namespace {

constexpr std::string_view kNote = "//";

void appendNumber(std::string& out, double value)
{
    // JSON has no infinity or NaN, and to_chars would write them as "inf" or "nan".
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The shortest form that reads back to the same double takes at most 24 characters, as in
    // -2.2250738585072014e-308, so 32 are enough and the error code needs no test.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

bool isFlat(const Object& object)
{
    return object.kind() != ObjectKind::Dictionary && object.kind() != ObjectKind::Array;
}

void appendValue(std::string& out, const Object& value, int indent, bool oneLine);

// indent is the column of the line that holds the opening brace: members go two columns deeper and
// the closing brace returns to it. A file's dictionary starts at indent 2, so its members stand at
// column 4. With oneLine the indent has no effect.
void appendDictionary(std::string& out, const Dictionary& dictionary, int indent, bool oneLine)
{
    if (dictionary.empty()) {
        out += "{}";
        return;
    }
    std::string pad(static_cast<size_t>(indent + 2), ' ');
    out += oneLine ? "{" : "{\n";
    bool first = true;
    for (const auto& entry : dictionary) {
        if (!first)
            out += oneLine ? ", " : ",\n";
        first = false;
        if (!oneLine)
            out += pad;
        appendJsonString(out, entry.key);
        out += ": ";
        appendValue(out, *entry.value, indent + 2, oneLine);
    }
    if (!oneLine)
        out += "\n" + std::string(static_cast<size_t>(indent), ' ');
    out += "}";
}

void appendArray(std::string& out, const Array& array, int indent, bool oneLine)
{
    // Flat means that no item is null, a dictionary or an array. ["a", "b"] stays on one line and
    // a list of dictionaries gets a line per item. Unless oneLine is set, a single null also
    // selects the longer form, where that item is skipped.
    bool flat = true;
    for (const auto& item : array)
        flat = flat && item && isFlat(*item);
    if (array.count() == 0 || flat || oneLine) {
        // Lists of ids sit on one line; so does everything inside an entry.
        out += "[";
        bool first = true;
        for (const auto& item : array) {
            if (!item)
                continue;
            // Tracks the first written item rather than index 0, since a skipped null at the front
            // would otherwise leave a leading comma.
            if (!first)
                out += ", ";
            first = false;
            appendValue(out, *item, indent, true);
        }
        out += "]";
        return;
    }
    // Lists of entries: one entry a line, so that a story reads top to bottom.
    std::string pad(static_cast<size_t>(indent + 2), ' ');
    out += "[\n";
    bool first = true;
    for (const auto& item : array) {
        if (!item)
            continue;
        if (!first)
            out += ",\n";
        first = false;
        out += pad;
        appendValue(out, *item, indent + 2, true);
    }
    out += "\n" + std::string(static_cast<size_t>(indent), ' ') + "]";
}

void appendValue(std::string& out, const Object& value, int indent, bool oneLine)
{
    switch (value.kind()) {
    case ObjectKind::String:
        appendJsonString(out, static_cast<const String&>(value).value());
        break;
    case ObjectKind::Float:
        appendNumber(out, static_cast<const Float&>(value).doubleValue());
        break;
    case ObjectKind::Bool:
        out += static_cast<const Bool&>(value).value() ? "true" : "false";
        break;
    case ObjectKind::Dictionary:
        appendDictionary(out, static_cast<const Dictionary&>(value), indent, oneLine);
        break;
    case ObjectKind::Array:
        appendArray(out, static_cast<const Array&>(value), indent, oneLine);
        break;
    case ObjectKind::Other:
        out += "null";
        break;
    }
}

// The profile with a note beside "lfg" naming the flags it sets.
RefPtr<Dictionary> withNotes(const SaveFile& file)
{
    // Files other than the profile are passed through as they are. The note goes into a new
    // dictionary so that the loaded save does not gain a key.
    if (file.name != SaveFolder::kProfile)
        return file.data;
    RefPtr<Dictionary> copy = Dictionary::create();
    for (const auto& entry : *file.data) {
        if (entry.key == "lfg" && entry.value->kind() == ObjectKind::String)
            copy->setString("// flags set", flagSummary(static_cast<const String&>(*entry.value).value()));
        copy->setObject(entry.value, entry.key);
    }
    return copy;
}

} // namespace

// Lists the positions that hold '1', treating any other character as clear. Position 0 is skipped,
// so a position is the flag's number. Three or more in a row become a range and two stay separate:
// "0111010" gives "1-3 5" and "0110" gives "1 2".
std::string flagSummary(const std::string& flags)
{
    std::string out;
    size_t i = 1;
    while (i < flags.size()) {
        if (flags[i] != '1') {
            ++i;
            continue;
        }
        size_t run = i;
        while (run + 1 < flags.size() && flags[run + 1] == '1')
            ++run;
        out += (out.empty() ? "" : " ") + std::to_string(i);
        if (run > i + 1)
            out += "-" + std::to_string(run);
        else if (run == i + 1)
            out += " " + std::to_string(run);
        i = run + 1;
    }
    return out.empty() ? "none" : out;
}

std::string readableJson(const std::vector<SaveFile>& files)
{
    std::string out = "{\n";
    for (size_t i = 0; i < files.size(); ++i) {
        out += "  ";
        appendJsonString(out, files[i].name);
        out += ": ";
        // The temporary returned by withNotes lives until the end of this statement, which keeps
        // the annotated copy alive while it is written.
        appendDictionary(out, *withNotes(files[i]), 2, false);
        out += i + 1 < files.size() ? ",\n" : "\n";
    }
    out += "}\n";
    return out;
}

void dropNotes(Dictionary& dictionary)
{
    // Goes through the key list instead of the dictionary because entries are removed inside the
    // loop.
    for (const std::string& key : dictionary.allKeys()) {
        Object* value = dictionary.objectForKey(key);
        // The key is tested before the value is looked into, so a removed value is not touched
        // afterwards.
        if (std::string_view(key).starts_with(kNote)) {
            dictionary.removeObjectForKey(key);
        } else if (auto* nested = objectCast<Dictionary>(value)) {
            dropNotes(*nested);
        } else if (auto* array = objectCast<Array>(value)) {
            for (const auto& item : *array) {
                if (auto* element = objectCast<Dictionary>(item.get()))
                    dropNotes(*element);
            }
        }
    }
}

} // namespace qh::saveinspector
