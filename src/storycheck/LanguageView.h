#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace qh::storycheck {

// A story folder as the game reads it with a language layer: a temporary folder of hard links to the
// layer's files where the layer has them and to the folder's own files elsewhere, so every check
// runs on it unchanged. The artwork manifest stays the folder's own (the layer's lists only the
// pictures drawn anew for the language).
class LanguageView {
public:
    LanguageView(const std::filesystem::path& contentDir, const std::string& lang);
    ~LanguageView();
    LanguageView(const LanguageView&) = delete;
    LanguageView& operator=(const LanguageView&) = delete;

    // False (with the reason) when the language or its layer is missing or the view cannot be made.
    bool ready(std::string& error) const;
    const std::filesystem::path& root() const { return m_root; }
    // A file of the view named as the writer finds it: "lang/ja/GameData/june.scro" when the
    // layer gives it, else its own name.
    std::string sourceName(const std::string& file) const;

private:
    std::filesystem::path m_root;
    std::string m_prefix;
    std::set<std::string> m_fromLayer;
    std::string m_error;
};

} // namespace qh::storycheck
