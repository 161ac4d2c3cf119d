/*
 * Feeds a table of words to qh::normalizeWord and compares each answer with its expected form. A
 * row becomes a test of its own, named after the folding rule it covers. The expected text is then
 * normalized again, so folding has to be idempotent.
 */
#include "host/WordNormalizer.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    const char* input;
    const char* expected;
};

class WordNormalizer : public ::testing::TestWithParam<Case> { };

TEST_P(WordNormalizer, FoldsToOneComparableForm)
{
    EXPECT_EQ(qh::normalizeWord(GetParam().input), GetParam().expected);
    // A stored converted answer must still match the same answer converted again.
    EXPECT_EQ(qh::normalizeWord(GetParam().expected), GetParam().expected);
}

// Hiragana sits 0x60 below katakana: U+30A1 gives U+3041 and U+30F6 gives U+3096, the two ends of
// the shifted range. In the dot-above row U+0130 lower-cases to i plus U+0307, and the below mark
// must sort ahead of it, so marks are ordered after case mapping.
const Case kCases[] = {
    { "Empty", "", "" },
    { "OnlyWhiteSpace", " \t\u3000\n", "" },
    { "FullWidthLatinAndDigits", "\uFF21\uFF42\uFF43\uFF11\uFF12", "abc12" },
    { "MixedCase", "HeLLo World", "hello world" },
    { "FullCaseMappingOfCapitalSharpS", "STRASSE \u1E9E", "strasse \u00DF" },
    { "FullCaseMappingKnowsFinalSigma", "\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2" },
    { "KatakanaToHiragana", "\u30AB\u30BF\u30AB\u30CA", "\u304B\u305F\u304B\u306A" },
    { "KatakanaRangeEnds", "\u30A1\u30F6", "\u3041\u3096" },
    { "KatakanaOutsideRangeKept", "\u30F7\u30FB\u30FC", "\u30F7\u30FB\u30FC" },
    { "KatakanaIterationMarks", "\u30BF\u30FD\u30FE", "\u305F\u309D\u309E" },
    { "HalfWidthKatakanaWithVoicingMark", "\uFF76\uFF9E\uFF78\uFF7E\uFF72", "\u304C\u304F\u305B\u3044" },
    { "HiraganaUnchanged", "\u3072\u3089\u304C\u306A", "\u3072\u3089\u304C\u306A" },
    { "IdeographicSpaceTrimmedOutsideOnly", "\u3000\u3042 \u3044\u3000", "\u3042 \u3044" },
    { "InnerIdeographicSpaceBecomesAsciiSpace", "\u3042\u3000\u3044", "\u3042 \u3044" },
    { "NoBreakAndEmSpacesTrimmed", "\u00A0\u2003Answer\u2003\u00A0", "answer" },
    { "LigatureAndCircledDigitExpanded", "\uFB01\u2460", "fi1" },
    { "LowerCaseDotAboveFollowsMarkBelow", "\u0130\u031F", "i\u031F\u0307" },
    { "IllFormedBytesBecomeReplacement", "a\xFF" "b", "a\uFFFD" "b" },
};

// GoogleTest takes this string as part of the test name, so row names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WordNormalizer, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
