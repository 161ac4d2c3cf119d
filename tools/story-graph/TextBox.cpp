/*
 * Measures, cuts and wraps UTF-8 text against a cairo context. The chosen font lives in that
 * context, so use() must run before any measuring, and a later font change there alters the
 * results. wrap() builds lines word by word through width() and hands what is too wide to fit().
 */
#include "TextBox.h"

#include <fontconfig/fontconfig.h>

namespace qh::storygraph {

namespace {

const char* const kFamily = "DejaVu Sans";
const std::string kEllipsis = "\u2026";

// Drops the last UTF-8 character.
void popCharacter(std::string& text)
{
    // Continuation bytes look like 10xxxxxx: for C3 A9 the loop drops A9, then the last pop drops
    // C3.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    if (!text.empty())
        text.pop_back();
}

} // namespace

TextBox::TextBox(cairo_t* cr)
    : m_cr(cr)
{
}

void TextBox::use(double size, Weight weight)
{
    cairo_select_font_face(m_cr, kFamily, CAIRO_FONT_SLANT_NORMAL, weight == Weight::Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(m_cr, size);
}

double TextBox::width(const std::string& text)
{
    cairo_text_extents_t extents;
    cairo_text_extents(m_cr, text.c_str(), &extents);
    return extents.x_advance;
}

std::string TextBox::fit(const std::string& text, double maxWidth)
{
    // Text that fits comes back unchanged; if even the ellipsis is too wide, it is still returned
    // alone.
    if (width(text) <= maxWidth)
        return text;
    std::string cut = text;
    while (!cut.empty() && width(cut + kEllipsis) > maxWidth)
        popCharacter(cut);
    while (!cut.empty() && cut.back() == ' ')
        cut.pop_back();
    return cut + kEllipsis;
}

std::vector<std::string> TextBox::wrap(const std::string& text, double maxWidth, size_t maxLines)
{
    std::vector<std::string> lines;
    std::string line;
    bool truncated = false;
    size_t i = 0;
    auto flush = [&] {
        lines.push_back(line);
        line.clear();
    };
    while (i < text.size()) {
        if (lines.size() == maxLines) {
            truncated = true;
            break;
        }
        if (text[i] == '\n') {
            flush();
            ++i;
            continue;
        }
        size_t end = text.find_first_of(" \n", i);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(i, end - i);
        std::string candidate = line.empty() ? word : line + " " + word;
        // An empty line takes its word even when too wide, cut by fit(); otherwise blank lines
        // would pile up to maxLines.
        if (width(candidate) <= maxWidth || line.empty()) {
            line = width(candidate) <= maxWidth ? candidate : fit(candidate, maxWidth);
            i = end < text.size() && text[end] == ' ' ? end + 1 : end;
        } else {
            // i stays put, so the same word is tried again on the new line.
            flush();
        }
    }
    if (!line.empty() && lines.size() < maxLines)
        flush();
    else if (!line.empty())
        truncated = true;
    if (truncated && !lines.empty())
        lines.back() = fit(lines.back() + kEllipsis, maxWidth);
    return lines;
}

void releaseFontCaches()
{
    // Cairo's caches hold fontconfig objects, so they go first.
    cairo_debug_reset_static_data();
    FcFini();
}

} // namespace qh::storygraph
