/*
 * Fits text into a column width for printing, counting UTF-8 characters instead of bytes. wrapText
 * splits at line feeds and hands each paragraph to wrapParagraph, which appends the finished lines
 * to one shared vector. indentedText builds on that and joins the lines again behind a prefix.
 */
#include "TextWrap.h"

#include "foundation/TextUtils.h"

#include <algorithm>

namespace qh::story {

namespace {

// Wraps one paragraph (no line feeds) into lines.
void wrapParagraph(std::string_view paragraph, int width, std::vector<std::string>& lines)
{
    if (width <= 0 || utf8_strlen(paragraph) <= width) {
        lines.emplace_back(paragraph);
        return;
    }
    // lineLength counts characters while line.size() would count bytes, so both must change
    // together.
    std::string line;
    int lineLength = 0;
    size_t at = 0;
    while (at < paragraph.size()) {
        size_t space = paragraph.find(' ', at);
        std::string_view word = paragraph.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at);
        at = space == std::string_view::npos ? paragraph.size() : space + 1;
        int wordLength = utf8_strlen(word);
        if (lineLength > 0 && lineLength + 1 + wordLength > width) {
            lines.push_back(std::move(line));
            line.clear();
            lineLength = 0;
        }
        // A word longer than a whole line is cut into pieces (the line is empty here).
        while (wordLength > width) {
            // piece.size() is in bytes, wordLength in characters. With width 4, "abcdefghij" gives
            // the lines "abcd" and "efgh", and "ij" starts the next one.
            std::string piece = getStringInLength(word, 0, width);
            word.remove_prefix(piece.size());
            wordLength -= width;
            lines.push_back(std::move(piece));
        }
        if (lineLength > 0) {
            line += ' ';
            ++lineLength;
        }
        line += word;
        lineLength += wordLength;
    }
    lines.push_back(std::move(line));
}

} // namespace

std::vector<std::string> wrapText(std::string_view text, int width)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t feed = text.find('\n', start);
        wrapParagraph(text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start), width, lines);
        // The paragraph is added before this test, so empty text gives one empty line and a
        // closing line feed gives an empty last line.
        if (feed == std::string_view::npos)
            break;
        start = feed + 1;
    }
    return lines;
}

std::string counted(long long n, std::string_view one, std::string_view many)
{
    std::string word(n == 1 ? one : many.empty() ? std::string(one) + "s" : many);
    return std::to_string(n) + " " + word;
}

std::string indentedText(std::string_view firstPrefix, std::string_view text, int width)
{
    const int indent = utf8_strlen(firstPrefix);
    // At least 20 columns stay for the text: width 30 with a prefix of 15 wraps at 20, so lines
    // may reach column 35.
    std::vector<std::string> lines = wrapText(text, width > 0 ? std::max(width - indent, 20) : 0);
    std::string out(firstPrefix);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            out += "\n" + std::string(static_cast<size_t>(indent), ' ');
        out += lines[i];
    }
    return out;
}

} // namespace qh::story
