/*
 * Names, lists and parses the files of a save folder, and offers a view of the folder as it stands
 * once an interrupted save is completed. LoadedSave comes first: its constructor looks for a
 * journal or staged files and, if it finds either, runs the engine's recovery on a temporary copy.
 * Its dir() is then the folder to hand to SaveFolder::list() and read(), and it is good only while
 * the LoadedSave lives, since the destructor deletes the copy. The SaveFolder functions keep no
 * state between calls.
 */
#include "SaveFolder.h"

#include "engine/SaveStore.h"
#include "foundation/DictionaryText.h"

#include <algorithm>
#include <cstdlib>

namespace qh::saveinspector {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBackup = ".bak";

} // namespace

bool SaveFolder::isSaveName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.front() == '.')
        return false;
    bool plain = std::all_of(name.begin(), name.end(), [](unsigned char c) {
        // Slashes, backslashes, colons and spaces are not in this set, so a name that passes is a
        // single path component. Bytes from 0x80 up admit UTF-8 names.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c >= 0x80;
    });
    // Takes off one ".bak" at most: "june.svd.bak" is judged as "june.svd", while
    // "june.svd.bak.bak" leaves "june.svd.bak" and is refused.
    std::string stem = name.ends_with(kBackup) ? name.substr(0, name.size() - kBackup.size()) : name;
    return plain && stem.size() > std::string_view(kSuffix).size() && stem.ends_with(kSuffix);
}

std::string SaveFolder::characterOf(const std::string& name)
{
    std::string stem = name.ends_with(kBackup) ? name.substr(0, name.size() - kBackup.size()) : name;
    // The backup ending is already off, so "profile.svd.bak" gives "" just as the profile does,
    // and "june.svd.bak" gives "june".
    if (stem == kProfile || !stem.ends_with(kSuffix))
        return "";
    return stem.substr(0, stem.size() - std::string_view(kSuffix).size());
}

std::vector<std::string> SaveFolder::list(const fs::path& dir, Backups backups)
{
    std::vector<std::string> characters;
    bool profile = false;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Backups fail the suffix test and are looked up below beside their main file, so a backup
        // whose main file is gone is not listed.
        if (!it->is_regular_file(ec) || !name.ends_with(kSuffix) || !isSaveName(name))
            continue;
        if (name == kProfile)
            profile = true;
        else
            characters.push_back(name);
    }
    // Directory order is unspecified, so the names are sorted; the profile goes in afterwards to
    // stay in front of names such as "june.svd".
    std::sort(characters.begin(), characters.end());
    if (profile)
        characters.insert(characters.begin(), kProfile);
    std::vector<std::string> out;
    for (const std::string& name : characters) {
        out.push_back(name);
        if (backups == Backups::Include && fs::is_regular_file(dir / (name + std::string(kBackup)), ec))
            out.push_back(name + std::string(kBackup));
    }
    return out;
}

bool SaveFolder::read(const fs::path& dir, const std::string& name, SaveFile& out, std::string& why)
{
    std::optional<std::string> plain = SaveStore::readScrambled((dir / name).string());
    if (!plain) {
        why = "cannot be read or is empty";
        return false;
    }
    RefPtr<Object> parsed = JSONObjectWithString(*plain);
    RefPtr<Dictionary> data(objectCast<Dictionary>(parsed.get()));
    if (!data) {
        // A null parse result means the text was not readable at all; a non-null one that fails
        // the cast is some other kind of JSON.
        why = parsed ? "holds JSON that is not a dictionary" : "does not unscramble to the save text format (damaged, or scrambled with another key)";
        return false;
    }
    // out is filled only from here on, so a failed read leaves it as it was.
    out.name = name;
    out.plain = std::move(*plain);
    out.data = data;
    std::string again;
    outputDictionary(*data, again);
    // Compares with out.plain because the local text has been moved from.
    out.canonical = again == out.plain;
    return true;
}

bool SaveFolder::hasInterruptedSave(const fs::path& dir)
{
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().find(SaveStore::kStagedSuffix) != std::string::npos)
            return true;
    }
    return false;
}

LoadedSave::LoadedSave(const fs::path& dir)
    : m_dir(dir)
{
    std::error_code ec;
    // symlink_status does not follow links, so a journal that is a dangling link still counts as
    // present.
    const bool journal = fs::exists(fs::symlink_status(dir / SaveStore::kJournalName, ec));
    if (!journal && !SaveFolder::hasInterruptedSave(dir))
        return;
    std::string pattern = (fs::temp_directory_path(ec) / "quietholm-save-XXXXXX").string();
    // mkdtemp creates the directory and writes its real name over the X's in pattern, which is why
    // the path is taken from pattern afterwards.
    if (!::mkdtemp(pattern.data())) {
        m_problem = "no room for a copy to complete";
        return;
    }
    fs::path copy = pattern;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Matches ".svd" anywhere in the name, so names with something after it, such as
        // "june.svd.bak", are copied too.
        if (it->is_regular_file(ec) && (name.find(SaveFolder::kSuffix) != std::string::npos || name == SaveStore::kJournalName))
            fs::copy_file(it->path(), copy / name, ec);
        if (ec) {
            m_problem = "cannot copy " + name + ": " + ec.message();
            fs::remove_all(copy, ec);
            return;
        }
    }
    // The engine's own recovery, on the copy.
    SaveStore store(copy.string() + "/");
    store.recover();
    // A journal still there after recover() means it was not applied. The copy is dropped, and
    // dir() falls back to the original folder.
    if (fs::exists(copy / SaveStore::kJournalName, ec)) {
        m_problem = "the save journal cannot be completed (damaged, or another user's)";
        fs::remove_all(copy, ec);
        return;
    }
    // Set last, because a non-empty m_copy is what makes dir() and completed() report the copy and
    // the destructor delete it. The failure paths above return before this, so they remove the
    // copy themselves.
    m_copy = copy;
}

LoadedSave::~LoadedSave()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!m_copy.empty())
        fs::remove_all(m_copy, ec);
}

} // namespace qh::saveinspector
