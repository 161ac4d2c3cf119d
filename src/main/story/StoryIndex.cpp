/*
 * Turns a checked story into lookup tables of labels, flag uses and photo names, and answers an
 * editor's questions from them. update() rebuilds the tables and the other methods only read them.
 * Flag uses are kept under the character that has them, so a question about a flag walks through
 * all characters. Pointers handed out point into m_characters and must not be kept past the next
 * update().
 */
#include "StoryIndex.h"

#include "ProblemReport.h"
#include "StoryLoader.h"

#include "engine/LabelFlags.h"

#include <algorithm>
#include <set>

namespace qh::story {

namespace fs = std::filesystem;
using storycheck::Character;
using storycheck::Message;

namespace {

CharacterEntry entryOf(const Character& c)
{
    CharacterEntry entry;
    entry.id = c.id;
    entry.name = c.profile.name;
    entry.place = {c.file, c.profile.place.at};
    auto use = [&](int flag, bool sets, std::string where, storycheck::SourcePos pos) {
        // Zero and negative numbers mean no flag here, so they never reach flagUses() or flags().
        if (flag > 0)
            entry.flags.push_back({flag, sets, c.id, std::move(where), {c.file, pos}});
    };
    // Profile flags are recorded only where the profile has an fg member, because that member
    // gives the position stored with them.
    if (c.profile.place.members.contains("fg")) {
        for (int flag : c.profile.fg)
            use(flag, false, "profile fg", c.profile.place.value("fg"));
    }
    for (const Message& m : c.messages) {
        std::string where = storycheck::messageWhere(m.idx, m.position);
        if (!m.label.empty())
            entry.labels.push_back({m.label, where, {c.file, m.place.value("label")}});
        // Of the flag fields collected here only labelno sets a flag; the others are recorded as
        // reads.
        use(m.labelno, true, where + " labelno", m.place.value("labelno"));
        // The lfg list counts as a gate only with lfgcon above 0. With lfgcon 0 its flags are not
        // recorded, even if the list names some.
        if (m.lfgcon > 0) {
            for (int flag : m.lfg)
                use(flag, false, where + " lfg", m.place.value("lfg"));
        }
        use(m.readlabel, false, where + " readlabel", m.place.value("readlabel"));
    }
    return entry;
}

// Photo names from the height table ({"300": [names], ...}) and the artwork manifest.
void addPhotos(const fs::path& contentDir, std::set<std::string>& photos)
{
    if (fs::path table = storycheck::findContentFile(contentDir, "imginfo.json"); !table.empty()) {
        // The document's strings point into the text: it is kept while they are read.
        const std::string text = storycheck::readWholeFile(table).value_or("");
        json::Document document = json::Document::parse(text);
        for (const json::Node& height : document.root().children()) {
            // The keys of the table are not used: {"300": ["a", "b"]} adds just a and b.
            for (const json::Node& name : height.children()) {
                if (name.isString())
                    photos.insert(std::string(name.stringValue()));
            }
        }
    }
    const std::string manifest = storycheck::readWholeFile(contentDir / "art" / "story-art.json").value_or("");
    json::Document document = json::Document::parse(manifest);
    for (const json::Node& entry : document.root().children()) {
        const json::Node* kind = entry.find("kind");
        const json::Node* file = entry.find("file");
        if (kind && file && kind->stringValue() == "photo" && file->isString())
            photos.insert(std::string(file->stringValue()));
    }
}

} // namespace

void StoryIndex::update(const storycheck::Story& story, const fs::path& contentDir)
{
    // The new map is built beside the old one because characters that are unusable now are still
    // taken from the old one.
    std::map<std::string, CharacterEntry> next;
    // If two characters share an id, the later one replaces the earlier.
    for (const Character& c : story.characters)
        next[c.id] = entryOf(c);
    for (const storycheck::UnusableCharacter& u : story.unusable) {
        // An unusable character that had no entry before stays absent. Moving out of the old entry
        // is fine because the whole old map is replaced right after the loop.
        if (auto old = m_characters.find(u.id); old != m_characters.end())
            next[u.id] = std::move(old->second);
    }
    m_characters = std::move(next);
    std::set<std::string> photos;
    addPhotos(contentDir, photos);
    // Coming from a set, the names are sorted, and one that both sources list appears once.
    m_photos.assign(photos.begin(), photos.end());
}

const CharacterEntry* StoryIndex::character(const std::string& id) const
{
    auto it = m_characters.find(id);
    return it == m_characters.end() ? nullptr : &it->second;
}

const CharacterEntry* StoryIndex::characterOfFile(const std::string& file) const
{
    // The name has to match the stored content-relative one exactly. If several characters came
    // from one file, the first by id is returned.
    for (const auto& [id, entry] : m_characters) {
        if (entry.place.file == file)
            return &entry;
    }
    return nullptr;
}

std::vector<const LabelDefinition*> StoryIndex::labels(const std::string& characterId, const std::string& label) const
{
    // A label may stand on several messages; all of them are returned, in the order of the
    // messages.
    std::vector<const LabelDefinition*> found;
    if (const CharacterEntry* c = character(characterId)) {
        for (const LabelDefinition& definition : c->labels) {
            if (definition.label == label)
                found.push_back(&definition);
        }
    }
    return found;
}

std::vector<FlagUse> StoryIndex::flagUses(int flag) const
{
    // The uses come ordered by character id and then as entryOf() collected them, so a caller that
    // shows only the first setter gets the same one each time.
    std::vector<FlagUse> uses;
    for (const auto& [id, entry] : m_characters) {
        for (const FlagUse& use : entry.flags) {
            if (use.flag == flag)
                uses.push_back(use);
        }
    }
    return uses;
}

std::vector<int> StoryIndex::flags() const
{
    std::set<int> all;
    // This takes the whole span between the two constants, both ends included. A flag with a fixed
    // role outside that span would have to be added here as well.
    for (int flag = FLAG_ID_TUTORIAL_END; flag <= FLAG_ID_DISABLE_SCENARIO; ++flag)
        all.insert(flag);
    for (const auto& [id, entry] : m_characters) {
        for (const FlagUse& use : entry.flags)
            all.insert(use.flag);
    }
    return {all.begin(), all.end()};
}

std::optional<std::string> StoryIndex::fixedRole(int flag)
{
    // The held range is tested first, so it wins over the cases below; both of its ends belong to
    // it.
    if (flag >= kHeldFlagFirst && flag <= kHeldFlagLast)
        return "always set";
    switch (flag) {
    case FLAG_ID_TUTORIAL_END: return "the tutorial is finished";
    case FLAG_ID_CONGRATULATION: return "the story is cleared";
    case FLAG_ID_WITHOUT_NOTICE: return "deliver silently (no notice, no badge)";
    case FLAG_ID_SHARE: return "the player shared the game";
    case FLAG_ID_RED_DISP_START: return "the red screen goes on";
    case FLAG_ID_RED_DISP_END: return "the red screen goes off";
    case FLAG_ID_DISABLE_SCENARIO: return "hides the \"Tutorial\" character";
    default: return std::nullopt;
    }
}

} // namespace qh::story
