/*
 * Looks up interface texts in a table that is read from JSON on the first request and kept in one
 * static Table. Translations and untranslated keys live in separate maps, so a lookup can return a
 * reference in both cases. Reloading only marks the table as unread; the next lookup reads the
 * file.
 */
#include "foundation/UiText.h"

#include "foundation/TextUtils.h"
#include "platform/core/Log.h"
#include "platform/json/Document.h"
#include "platform/storage/FileUtils.h"

#include <map>
#include <string>

namespace qh {

namespace {

constexpr const char* kTableFile = "uitext.json";

struct Table {
    bool loaded = false;
    std::map<std::string, std::string, std::less<>> texts;
    // Keys looked up but not in the table, kept so the reference stays valid.
    std::map<std::string, std::string, std::less<>> fallbacks;
};

Table& table()
{
    static Table t;
    return t;
}

void load(Table& t)
{
    // Set before any early return, so a missing or malformed file is not tried again at every
    // lookup.
    t.loaded = true;
    t.texts.clear();
    FileUtils& files = FileUtils::instance();
    std::string path = files.fullPathForFilename(kTableFile);
    if (path.empty() || !files.isFileExist(path))
        return; // no language layer: the English texts
    // The document points into the text, which must outlive it.
    const std::string text = files.getStringFromFile(path).value_or("");
    json::Document document = json::Document::parse(text);
    if (!document.ok() || !document.root().isObject()) {
        logLine("UiText: %s is not a JSON object of texts; the interface stays in English", path.c_str());
        return;
    }
    for (const json::Node& member : document.root().children()) {
        // An empty or non-string translation is left out, so the English text is shown for it.
        if (member.isString() && !member.stringValue().empty())
            t.texts[std::string(member.name())] = std::string(member.stringValue());
    }
}

} // namespace

const std::string& uiText(std::string_view english)
{
    Table& t = table();
    if (!t.loaded)
        load(t);
    if (auto it = t.texts.find(english); it != t.texts.end())
        return it->second;
    auto it = t.fallbacks.find(english);
    if (it == t.fallbacks.end())
        it = t.fallbacks.emplace(std::string(english), std::string(english)).first;
    return it->second;
}

std::string uiText(std::string_view english, long long n)
{
    std::string text = uiText(english);
    replaceString(text, "{n}", std::to_string(n));
    return text;
}

void reloadUiTexts()
{
    Table& t = table();
    t.loaded = false;
    // References to translations returned earlier end here; those into fallbacks stay valid.
    t.texts.clear();
}

} // namespace qh
