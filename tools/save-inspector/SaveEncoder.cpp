/*
 * Turns a readable JSON document back into scrambled save files in two passes. The first checks
 * each member and renders it to text in memory, and the second writes those texts. A bad member
 * therefore leaves the folder untouched, while a failed write can leave some files replaced,
 * namely those listed in written.
 */
#include "SaveEncoder.h"

#include "ReadableJson.h"
#include "SaveFolder.h"

#include "engine/SaveStore.h"
#include "foundation/DictionaryText.h"
#include "platform/core/Array.h"
#include "platform/json/Document.h"

namespace qh::saveinspector {

namespace {

// The game stores every value as text; numbers and true/false read back, but are not its form.
bool holdsNonText(const Object& value)
{
    switch (value.kind()) {
    case ObjectKind::String:
        return false;
    case ObjectKind::Dictionary:
        for (const auto& entry : static_cast<const Dictionary&>(value)) {
            if (holdsNonText(*entry.value))
                return true;
        }
        return false;
    case ObjectKind::Array:
        for (const auto& item : static_cast<const Array&>(value)) {
            if (item && holdsNonText(*item))
                return true;
        }
        return false;
    // Everything that is neither text nor a container counts as non-text, and one such value at
    // any depth is enough.
    default:
        return true;
    }
}

} // namespace

SaveEncoder::Result SaveEncoder::encode(const std::string& document, const std::filesystem::path& saveDir)
{
    Result result;
    // This parse supplies the error description; the dictionaries used below come from
    // JSONObjectWithString.
    json::Document parsed = json::Document::parse(document);
    if (!parsed.ok()) {
        result.error = "not valid JSON: " + parsed.error()->describe();
        return result;
    }
    RefPtr<Object> root = JSONObjectWithString(document);
    auto* files = objectCast<Dictionary>(root.get());
    if (!files) {
        result.error = "the document must be an object of save files, {\"profile.svd\": {...}, ...}";
        return result;
    }
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& entry : *files) {
        // dropNotes works inside each member, so notes at the top level are skipped here, before
        // they could fail the file name test.
        if (std::string_view(entry.key).starts_with("//"))
            continue;
        if (!SaveFolder::isSaveName(entry.key)) {
            result.error = "\"" + entry.key + "\" is not a save file name (a plain name ending in .svd or .svd.bak)";
            return result;
        }
        auto* data = objectCast<Dictionary>(entry.value.get());
        if (!data) {
            result.error = "\"" + entry.key + "\" must hold an object";
            return result;
        }
        // Has to come before the next two steps: a note holding a number would otherwise cause a
        // remark, and notes would end up in the saved text.
        dropNotes(*data);
        if (holdsNonText(*data))
            result.notes.push_back(entry.key + " holds numbers or true/false where the game writes text; the game reads them and writes text at its next save");
        std::string text;
        outputDictionary(*data, text);
        texts.emplace_back(entry.key, std::move(text));
    }
    std::error_code ec;
    // This form reports through ec instead of throwing, and a folder that already exists is no
    // error.
    std::filesystem::create_directories(saveDir, ec);
    for (const auto& [name, text] : texts) {
        if (!SaveStore::writeScrambled((saveDir / name).string(), text)) {
            result.error = "cannot write " + (saveDir / name).string();
            return result;
        }
        result.written.push_back(name);
    }
    // Reached only when every write succeeded. A document without any save members also gets here,
    // with written empty.
    result.ok = true;
    return result;
}

} // namespace qh::saveinspector
