/*
 * Builds a temporary folder that holds a story with one language layer laid over it, and removes
 * it again at the end. The constructor links the story's tree and then the layer's, so the layer's
 * files replace those of the same name. ready() tells how that went and has to be asked before
 * root() is used. sourceName() leads a file in the view back to where it came from.
 */
#include "LanguageView.h"

#include <cstdlib>
#include <unistd.h>

namespace qh::storycheck {

namespace fs = std::filesystem;

namespace {

// The tag becomes a folder name below lang, so it must not hold dots or slashes: ja and pt-BR
// pass, ../art does not.
bool validTag(const std::string& lang)
{
    if (lang.empty() || lang.size() > 35)
        return false;
    for (char c : lang) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

// Links every file below from into to, keeping the folders; returns the names linked.
bool linkTree(const fs::path& from, const fs::path& to, bool topLevel, std::set<std::string>* names, std::string& error)
{
    std::error_code ec;
    // A folder comes before its contents, so a file's target folder exists by the time the file is
    // linked.
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        fs::path rel = fs::relative(it->path(), from, ec);
        std::string first = rel.begin() == rel.end() ? "" : rel.begin()->string();
        // The folder's own layers are not part of its story, nor is a layer's manifest the checker's.
        if ((topLevel && first == "lang") || (!topLevel && first == "art")) {
            if (it->is_directory(ec))
                it.disable_recursion_pending();
            continue;
        }
        fs::path target = to / rel;
        if (it->is_directory(ec)) {
            fs::create_directories(target, ec);
        } else {
            // In the second pass the name may already be linked to the story's own file. Removing
            // it frees the name for the layer's file and leaves the original in place.
            fs::remove(target, ec);
            // Hard links (a copy across file systems): a link would be resolved back out of the view.
            fs::create_hard_link(it->path(), target, ec);
            if (ec) {
                // Cleared so that the test below sees only how the copy went.
                ec.clear();
                fs::copy_file(it->path(), target, ec);
            }
            if (ec) {
                error = "cannot make the language view: " + ec.message();
                return false;
            }
            if (names)
                names->insert(rel.generic_string());
        }
        if (ec) {
            error = "cannot make the language view: " + ec.message();
            return false;
        }
    }
    if (ec) {
        error = "cannot read " + from.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace

LanguageView::LanguageView(const fs::path& contentDir, const std::string& lang)
{
    if (!validTag(lang)) {
        m_error = "\"" + lang + "\" is no language tag (letters, digits, '-' or '_')";
        return;
    }
    fs::path layer = contentDir / "lang" / lang;
    std::error_code ec;
    if (!fs::is_directory(layer, ec)) {
        m_error = "no language layer " + layer.string() + " for --lang " + lang;
        return;
    }
    m_prefix = "lang/" + lang + "/";
    std::string pattern = (fs::temp_directory_path() / "qh-story-check-XXXXXX").string();
    // mkdtemp() writes the real name over the X's in pattern. m_root is set only after that
    // succeeds, so the destructor has nothing to remove when it fails.
    if (!::mkdtemp(pattern.data())) {
        m_error = "cannot make a temporary folder for the language view";
        return;
    }
    m_root = pattern;
    // A failure in either pass leaves m_root set, so a half-built view is still removed by the
    // destructor.
    if (linkTree(contentDir, m_root, true, nullptr, m_error))
        linkTree(layer, m_root, false, &m_fromLayer, m_error);
}

LanguageView::~LanguageView()
{
    if (!m_root.empty()) {
        std::error_code ec;
        fs::remove_all(m_root, ec); // removes the links, never the files they share
    }
}

bool LanguageView::ready(std::string& error) const
{
    error = m_error;
    return m_error.empty();
}

std::string LanguageView::sourceName(const std::string& file) const
{
    return m_fromLayer.count(file) ? m_prefix + file : file;
}

} // namespace qh::storycheck
