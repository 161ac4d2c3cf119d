/*
 * Builds the benchmark input in one chain: a fixed-seed generator picks words, sentence() mixes
 * them into two-script text, and makeSaveLikeDocument() fills the entries, serialises the tree and
 * derives the escaped text from that output. One generator is passed by reference through the
 * sentence() calls, so adding, removing or reordering a draw changes the text that follows.
 */
#include "SaveLikeDocument.h"

#include "foundation/DictionaryText.h"
#include "platform/core/Array.h"
#include "platform/core/String.h"

#include <cstdint>
#include <vector>

namespace qh::bench {

namespace {

class Lcg {
public:
    uint32_t next()
    {
        // Unsigned overflow wraps modulo 2^64, which serves as the generator's modulus. The shift
        // keeps the top 31 bits, because the low bits of such a generator repeat with short
        // periods.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(m_state >> 33);
    }
    // n must not be zero, as it is the divisor.
    size_t below(size_t n) { return next() % n; }

private:
    uint64_t m_state = 0x5eed;
};

const std::vector<std::string> kJapaneseWords = {
    "\xE3\x81\x8A\xE3\x81\xAF\xE3\x82\x88\xE3\x81\x86",             // greeting
    "\xE4\xBB\x8A\xE6\x97\xA5\xE3\x81\xAF",                           // today
    "\xE9\x9B\xA8\xE3\x81\x8C\xE9\x99\x8D\xE3\x81\xA3\xE3\x81\x9F",   // it rained
    "\xE7\xAA\x93\xE3\x81\xAE\xE5\xA4\x96",                           // outside the window
    "\xE5\x85\x89\xE3\x81\x8C\xE8\xA6\x8B\xE3\x81\x88\xE3\x82\x8B",   // a light is seen
    "\xE3\x81\xA9\xE3\x81\x86\xE3\x81\x97\xE3\x81\xA6\xEF\xBC\x9F",   // why?
    "\xE6\xB9\x96\xE3\x81\xAE\xE5\xB2\xB8",                           // the lake shore
    "\xE5\xA4\x9C\xE4\xB8\xAD",                                       // midnight
};

const std::vector<std::string> kEnglishWords = {
    "the", "lighthouse", "keeper", "saw", "a", "boat", "near", "Quietholm", "again", "tonight", "with", "no", "lamp", "\"maybe\"",
    "path\\to", "rain", "harbour", "map", "letter",
};

std::string sentence(Lcg& random, size_t japaneseBytes, size_t asciiBytes, int lineFeeds)
{
    std::string text;
    std::string japanese;
    // Whole words are appended, so the byte counts are minimums: asking for 80 gives 81 to 93, the
    // words being 3-byte characters and at most 15 bytes long.
    while (japanese.size() < japaneseBytes)
        japanese += kJapaneseWords[random.below(kJapaneseWords.size())];
    std::string english;
    while (english.size() < asciiBytes) {
        if (!english.empty())
            english += ' ';
        english += kEnglishWords[random.below(kEnglishWords.size())];
    }
    // Interleave the two halves with the line feeds between them.
    size_t jHalf = japanese.size() / 2;
    // Moves the cut past UTF-8 continuation bytes so that no character is split: of 81 bytes the
    // middle is 40, inside a character, and the cut moves to 42.
    while (jHalf < japanese.size() && (static_cast<unsigned char>(japanese[jHalf]) & 0xC0) == 0x80)
        ++jHalf;
    // The English half may end inside a word, but ASCII can be cut at any byte.
    text = english.substr(0, english.size() / 2) + japanese.substr(0, jHalf);
    if (lineFeeds > 0)
        text += '\n';
    text += english.substr(english.size() / 2);
    if (lineFeeds > 1)
        text += '\n';
    text += japanese.substr(jHalf);
    return text;
}

} // namespace

SaveLikeDocument makeSaveLikeDocument()
{
    Lcg random;
    auto feed = Array::createWithCapacity(5000);
    for (int i = 0; i < 5000; ++i) {
        auto entry = Dictionary::create();
        entry->setString("aid", "char" + std::to_string(i % 12));
        entry->setString("idx", std::to_string(100000 + i * 7));
        entry->setString("srt", std::to_string(i));
        entry->setString("time", std::to_string(1700000000 + i * 61));
        entry->setString("readime", "1");
        entry->setString("type", std::to_string(i % 4));
        entry->setString("gaya", std::to_string(i % 5));
        entry->setString("text", sentence(random, 80, 88, 2));
        entry->setString("comment", sentence(random, 36, 48, 0));
        entry->setString("photo", "photo_" + std::to_string(i % 40) + ".png");
        feed->addObject(entry);
    }
    SaveLikeDocument document;
    document.dictionary = Dictionary::create();
    // The key comes last here, unlike in setString.
    document.dictionary->setObject(feed, "newsfeed");
    outputDictionary(*document.dictionary, document.rawText);
    // Two line feeds in each of 5,000 texts add 10,000 bytes when escaped, within the spare
    // 20,000.
    document.escapedText.reserve(document.rawText.size() + 20000);
    for (char c : document.rawText) {
        if (c == '\n')
            document.escapedText += "\\n";
        else
            document.escapedText += c;
    }
    return document;
}

} // namespace qh::bench
