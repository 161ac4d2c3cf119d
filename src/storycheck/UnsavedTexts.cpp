/*
 * Keeps a single borrowed pointer to the editor's texts and looks paths up by their absolute,
 * normalised form, so keys must be stored in that same form.
 */
#include "UnsavedTexts.h"

namespace qh::storycheck {

namespace {

const UnsavedTexts* g_texts = nullptr;

} // namespace

void setUnsavedTexts(const UnsavedTexts* texts)
{
    g_texts = texts;
}

const std::string* unsavedText(const std::filesystem::path& path)
{
    // Returns before any path work when there is nothing to find.
    if (!g_texts || g_texts->empty())
        return nullptr;
    std::error_code ec;
    std::filesystem::path key = std::filesystem::absolute(path, ec).lexically_normal();
    auto it = g_texts->find(key);
    return it == g_texts->end() ? nullptr : &it->second;
}

} // namespace qh::storycheck
