/*
 * Turns text into a form that can be compared, and separately trims text without changing its
 * inside. normalizeWord works on UTF-16 through ICU in a fixed order: compatibility forms, lower
 * case, kana, a second normalisation, then the trim. trimWhiteSpace walks the UTF-8 bytes
 * directly, so what it keeps is byte for byte the input.
 */
#include "host/WordNormalizer.h"

#include "platform/core/Log.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace qh {

namespace {

constexpr UChar32 kKatakanaFirst = 0x30A1; // small a
constexpr UChar32 kKatakanaLast = 0x30F6; // small ke
constexpr UChar32 kKatakanaIterationMark = 0x30FD;
constexpr UChar32 kKatakanaVoicedIterationMark = 0x30FE;
// Distance between the two kana blocks: U+30A2 minus 0x60 is U+3042, the same sound in hiragana.
constexpr UChar32 kKanaOffset = 0x60;

// Characters outside these ranges pass unchanged, among them the long vowel mark U+30FC.
UChar32 foldKana(UChar32 c)
{
    if ((c >= kKatakanaFirst && c <= kKatakanaLast) || c == kKatakanaIterationMark || c == kKatakanaVoicedIterationMark)
        return c - kKanaOffset;
    return c;
}

} // namespace

std::string normalizeWord(std::string_view text)
{
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));

    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance; it must not be deleted.
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    icu::UnicodeString normalized;
    if (U_SUCCESS(status))
        normalized = nfkc->normalize(source, status);
    if (U_FAILURE(status)) {
        // Without normalisation the case and kana folds still make most answers comparable.
        logLine("WordNormalizer: NFKC unavailable (%s); folding case and kana only", u_errorName(status));
        normalized = source;
    }

    normalized.toLower(icu::Locale::getRoot());

    icu::UnicodeString folded;
    for (int32_t i = 0; i < normalized.length();) {
        UChar32 c = normalized.char32At(i);
        folded.append(foldKana(c));
        // A character beyond U+FFFF takes two UTF-16 units, so the step is 1 or 2.
        i += U16_LENGTH(c);
    }
    // Lower-casing can leave marks out of canonical order (U+0130 gains a dot above that must
    // follow a mark below), so the folded text is normalised once more to stay a fixed point.
    if (U_SUCCESS(status)) {
        icu::UnicodeString recomposed = nfkc->normalize(folded, status);
        if (U_SUCCESS(status))
            folded = recomposed;
    }

    int32_t begin = 0;
    int32_t end = folded.length();
    while (begin < end && u_isUWhiteSpace(folded.char32At(begin)))
        begin += U16_LENGTH(folded.char32At(begin));
    while (end > begin) {
        // On the second half of a surrogate pair char32At returns the whole character, so the step
        // back covers both units.
        UChar32 last = folded.char32At(end - 1);
        if (!u_isUWhiteSpace(last))
            break;
        end -= U16_LENGTH(last);
    }

    std::string out;
    folded.tempSubStringBetween(begin, end).toUTF8String(out);
    return out;
}

} // namespace qh

namespace qh {

namespace {

// ICU's macros yield a negative value for ill-formed bytes. Trimming stops there and keeps them.
bool isTrimmed(UChar32 c)
{
    return c >= 0 && (u_isUWhiteSpace(c) || u_iscntrl(c) || c == 0xFEFF);
}

} // namespace

std::string trimWhiteSpace(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (!isTrimmed(c))
            break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        // Moves previous back over one character, not past begin; text of nothing but white space
        // ends up empty.
        U8_PREV(bytes, begin, previous, c);
        if (!isTrimmed(c))
            break;
        end = previous;
    }
    return std::string(text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

} // namespace qh
