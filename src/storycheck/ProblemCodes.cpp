/*
 * Holds the fixed table of problem codes and the lookups into it. A row ties a code to its printed
 * name, its severity, its rank and a one-line explanation. codeInfo() goes from code to row by
 * using the code's number as the index, and findCode() goes from a name to its row by searching.
 * The index only works while the rows stand in the order of the enum, so two compile-time asserts
 * check that order and the number of rows.
 */
#include "ProblemCodes.h"

#include <array>
#include <cstddef>

namespace qh::storycheck {

namespace {

using enum Code;
using enum Severity;
using enum Rank;

// In the order of the enum, so that a code is its own index.
constexpr CodeInfo kCodes[] = {
    {FileUnreadable, "file-unreadable", Error, Root, "a content file exists but cannot be read"},
    {JsonSyntax, "json-syntax", Error, Root, "a file is not valid JSON; nothing else in it is checked"},
    {MissingFile, "missing-file", Error, Root, "a data file the game needs is missing"},
    {MissingCharacterFile, "missing-character-file", Error, Root, "the scenario list names a character whose scenario file does not exist"},
    {UnlistedCharacter, "unlisted-character", Warning, Root, "a scenario file is not in the scenario list, so the game never loads it"},
    {WrongType, "wrong-type", Error, Local, "a value has the wrong JSON type; the game reads it as the default"},
    {DuplicateKey, "duplicate-key", Warning, Local, "an object has the same key twice; the game keeps the last one"},
    {UnknownKey, "unknown-key", Warning, Local, "a key the game does not read; it is ignored"},
    {MisspeltKey, "misspelt-key", Error, Local, "a key the game does not read that is close to one it does: almost certainly a typo"},
    {PresenceKey, "presence-key", Warning, Local, "\"wall\", \"end\" or \"stop\" set to false or 0 still counts: the key's presence is what the game reads"},
    {DuplicateCharacter, "duplicate-character", Warning, Local, "the scenario list names a character twice"},
    {NoTutorial, "no-tutorial", Error, Local, "the scenario list has no \"Tutorial\" character, which every new story starts with"},
    {ScenarioIdMismatch, "scenario-id-mismatch", Error, Local, "a profile's \"scenario\" differs from the id the scenario list uses"},
    {SharedCidx, "shared-cidx", Warning, Local, "two characters share a \"cidx\", so they share a notification slot and are befriended together"},
    {NoName, "no-name", Warning, Local, "a profile without a \"name\""},
    {BadChf, "bad-chf", Warning, Local, "a \"chf\" other than 1 or 2 never opens the character by flags"},
    {NoMessages, "no-messages", Warning, Local, "a character without messages"},
    {NoIdx, "no-idx", Warning, Local, "a message without \"idx\" can be reached only by a jump to its label"},
    {BadIdx, "bad-idx", Error, Local, "a negative \"idx\""},
    {DuplicateIdx, "duplicate-idx", Error, Root, "two messages of a character share an \"idx\"; the story does not load until each has its own"},
    {FirstIdxNotZero, "first-idx-not-zero", Error, Local, "a character's first message must have idx 0"},
    {DuplicateLabel, "duplicate-label", Error, Local, "two messages of a character share a label; jumps land on the first"},
    {UnknownLabel, "unknown-label", Error, Local, "a jump names a label no message of the character has"},
    {UnknownCharacter, "unknown-character", Error, Local, "a key names a character that is not in the scenario list"},
    {UnknownFriend, "unknown-friend", Warning, Local, "\"friend\" names a character that is not in the scenario list"},
    {FlagOutOfRange, "flag-out-of-range", Error, Local, "a flag number outside 1..499"},
    {TooManyFlags, "too-many-flags", Warning, Local, "\"fg\" or \"lfg\" lists more than three flags; only the first three count"},
    {FixedFlag, "fixed-flag", Warning, Local, "a message sets a flag with a fixed role (112 share, 113-117 always set)"},
    {BadGateMode, "bad-gate-mode", Error, Local, "\"lfgcon\" is not 0, 1 or 2"},
    {EmptyFlagGate, "empty-flag-gate", Error, Local, "\"lfgcon\" 1 without flags: the message is never delivered"},
    {GateAlwaysOpen, "gate-always-open", Warning, Local, "\"lfgcon\" 2 without flags: the gate always opens"},
    {ChkidsWithoutFlag, "chkids-without-flag", Error, Local, "\"chkids\" run only when the message sets a flag (\"labelno\")"},
    {EventGateWording, "event-gate-wording", Warning, Local, "an event gate's counter or comparison is not one of the documented words"},
    {IgnoredKey, "ignored-key", Warning, Local, "a key the game reads only together with another key, which is missing"},
    {NegativeValue, "negative-value", Warning, Local, "a wait, delay or count below zero"},
    {InvalidUtf8, "invalid-utf8", Error, Local, "a text is not valid UTF-8"},
    {UnknownPlaceholder, "unknown-placeholder", Warning, Local, "a placeholder in braces other than {player_name} and {event_points}"},
    {EmptyMessage, "empty-message", Warning, Local, "a visible message without text or photo shows an empty bubble"},
    {InvisiblePost, "invisible-post", Warning, Local, "an invisible wall post has options, answers or comments nobody sees"},
    {OpenWallPost, "open-wall-post", Warning, Local, "any comment on this wall post moves the story on"},
    {WrongChannel, "wrong-channel", Warning, Local, "a key that works only on wall posts (or only in chats) is on the other kind"},
    {BadLike, "bad-like", Warning, Local, "the like counter's span is negative"},
    {SharetextWithoutPhoto, "sharetext-without-photo", Warning, Local, "\"sharetext\" is offered from a photo, and the message has none"},
    {EmptySelect, "empty-select", Error, Local, "\"select\" without options: nothing can be chosen"},
    {TooManyOptions, "too-many-options", Warning, Local, "more than three options; only the first three are shown"},
    {OptionsLeadNowhere, "options-lead-nowhere", Warning, Local, "options on a stop or end message only add points"},
    {OptionsNeverChosen, "options-never-chosen", Warning, Local, "the chat takes no reply to a message with a wait, so its options are never offered"},
    {OptionsHideAnswers, "options-hide-answers", Warning, Local, "options and typed answers on one message: the answers are never checked"},
    {OptionWithoutReply, "option-without-reply", Warning, Local, "an option without \"reply\" is not shown"},
    {Label2SameChannel, "label2-same-channel", Warning, Local, "\"label\" and \"label2\" continue the same channel; the second replaces the first"},
    {BadAnswerMode, "bad-answer-mode", Warning, Local, "a \"dinputcon\" other than 0..4 is checked like 0"},
    {NoAcceptedAnswer, "no-accepted-answer", Error, Local, "no accepted answer can ever match"},
    {AnswersNeverChecked, "answers-never-checked", Warning, Local, "typed answers on a message with a wait, stop or end are never checked"},
    {EmptyAnswer, "empty-answer", Error, Local, "an empty accepted answer never matches"},
    {UntypableAnswer, "untypable-answer", Error, Local, "an accepted answer has a character the text box of its answer mode refuses or drops"},
    {AnswerTooLong, "answer-too-long", Error, Local, "an accepted answer is longer than the 40 characters the text box takes"},
    {AnswerSpaces, "answer-spaces", Warning, Local, "an accepted answer with surrounding spaces; typed text is trimmed"},
    {AnswerNotNumber, "answer-not-number", Warning, Local, "answer mode 1 opens a number keyboard for an answer that is not a number"},
    {DuplicateAnswer, "duplicate-answer", Warning, Local, "an accepted answer is listed twice"},
    {AnswerNormalisesToNothing, "answer-normalises-to-nothing", Error, Local, "an accepted answer is only spaces: trimmed and normalised it is empty and never matches"},
    {HintGroupTooSmall, "hint-group-too-small", Error, Local, "a chat hint group needs at least two messages"},
    {BadHintMessage, "bad-hint-message", Error, Local, "a chat hint message that closes the chat or sits on the wall"},
    {HintAnswersDiffer, "hint-answers-differ", Error, Local, "a hint message does not repeat its riddle's answers or options"},
    {HintChainEnds, "hint-chain-ends", Warning, Local, "a hint message without the group's \"hint\": no further hint can be asked"},
    {UnusedHintGroup, "unused-hint-group", Warning, Local, "messages of a hint group that no riddle offers"},
    {TooManyComments, "too-many-comments", Warning, Local, "more than 60 crowd comments; only the first 60 are considered"},
    {CrowdCommenter, "crowd-commenter", Warning, Local, "a crowd comment without a name or icon"},
    {HintClosesPost, "hint-closes-post", Warning, Local, "a wall hint on a post with a wait, stop or end closes the post for good"},
    {CrowdKind, "crowd-kind", Warning, Local, "a crowd comment's kind can never show on this post"},
    {HintKindGap, "hint-kind-gap", Warning, Local, "wall hint kinds must run 101, 102, ... without gaps"},
    {UnknownImage, "unknown-image", Error, Local, "an image that is neither in the artwork manifest nor drawn under GameImages"},
    {PhotoHeightMissing, "photo-height-missing", Error, Local, "a landscape photo missing from imginfo.json gets a portrait-sized space"},
    {PhotoNotListed, "photo-not-listed", Warning, Local, "a photo not listed in imginfo.json gets height 450"},
    {PhotoHeightMismatch, "photo-height-mismatch", Error, Local, "imginfo.json lists a photo under the wrong height, or under both"},
    {BadArtEntry, "bad-art-entry", Error, Local, "an artwork manifest entry is incomplete or inconsistent"},
    {ArtNoPalette, "art-no-palette", Warning, Local, "an artwork manifest entry without a palette"},
    {UnusedArt, "unused-art", Warning, Story, "an artwork manifest entry no content file uses"},
    {MissingManifest, "missing-manifest", Warning, Root, "no artwork manifest; only images already drawn count"},
    {PictureNotDrawn, "picture-not-drawn", Error, Local, "a picture the story uses is in the artwork manifest but not drawn: the game shows nothing there"},
    {CreditsFormat, "credits-format", Warning, Local, "a credits line the credits roll will not draw as meant"},
    {NeverOpens, "never-opens", Error, Story, "a character that never opens, whatever the player does"},
    {GateNeverOpens, "gate-never-opens", Error, Story, "a label-flag gate whose flags are never set"},
    {EventGateNeverHolds, "event-gate-never-holds", Error, Story, "an event gate the character's points can never satisfy"},
    {UnreachableMessage, "unreachable-message", Warning, Story, "a message no continuation, jump, choice, answer or hint leads to"},
    {ReadlabelNeverSet, "readlabel-never-set", Warning, Story, "a \"readlabel\" flag that is never set: the answer stays \"Unread\""},
    {EndingNeedsShare, "ending-needs-share", Error, Story, "flag 109 or 110 is reached only after sharing"},
    {NoEnding, "no-ending", Error, Story, "flag 109 (end of tutorial) or 110 (story cleared) is never set"},
    {TutorialFlow, "tutorial-flow", Error, Story, "the tutorial does not follow the steps the screens expect"},
    {ChecksSkipped, "checks-skipped", Note, Story, "checks of the whole story wait until every file can be read"},
    {GatedPostTime, "gated-post-time", Warning, Local, "a post held by another character's flag shows dated at its old due time, with all its crowd comments at once"},
    {HiddenWithUnread, "hidden-with-unread", Warning, Local, "flag 120 takes the tutorial character off the lists while its chat may hold unread messages: the badge never clears"},
    {FromGameContent, "from-game-content", Note, Root, "a data file the story folder lacks comes from the game's own content"},
};

// Compares each row's code with the row's position. FileUnreadable stands first and has to be 0,
// JsonSyntax second and has to be 1. If the rows of JsonSyntax and MissingFile changed places,
// position 1 would hold the value 2 and the result would be false. The assert below runs it in the
// compiler, so the check costs nothing when the program runs.
constexpr bool inEnumOrder()
{
    for (size_t i = 0; i < std::size(kCodes); ++i) {
        // The first mismatch is enough to stop: a row left out in the middle makes the codes after
        // it one more than their positions.
        if (static_cast<size_t>(kCodes[i].code) != i)
            return false;
    }
    // Reaching the end says that the rows present are in order from 0, not that there are enough
    // of them: a table that lacked its last row would pass too. The count is the second assert's
    // task.
    return true;
}
// A failure here means that a row was added, removed or moved without the same change in the enum,
// or the other way round. Without this stop the program would still build, and codeInfo() would
// give one problem the name and severity of another.
static_assert(inEnumOrder(), "kCodes must list the codes in the order of the enum");
// The codes count from 0, so the last code's value plus one is the number of rows needed. With the
// rows in order, this leaves no code up to FromGameContent without a row. The assert names the
// last code itself: a code added after FromGameContent has to take its place here, or the count
// would be measured against the wrong end.
static_assert(std::size(kCodes) == static_cast<size_t>(FromGameContent) + 1, "every code needs an entry");

} // namespace

// Takes the row straight from the table, without a search. The reference is to constant data that
// lasts as long as the program, so a caller may keep it.
const CodeInfo& codeInfo(Code code)
{
    // No range check is made: the two asserts cover the codes of the enum, so code must be one of
    // them and not a number cast from elsewhere. Code::MissingFile, for example, has the value 2
    // and reads the third row, missing-file, with severity Error and rank Root.
    return kCodes[static_cast<size_t>(code)];
}

// Gives the whole table in enum order, for callers that go through the codes. The span is a view
// and not a copy; it may be kept, as the rows behind it are never freed or changed.
std::span<const CodeInfo> allCodes()
{
    return kCodes;
}

// The way back from a printed name to its row. The text must equal the name in the table exactly,
// in lower case and with hyphens: json-syntax finds the second row, while JSON-syntax and
// json_syntax find none.
const CodeInfo* findCode(std::string_view name)
{
    // The rows are ordered by code and not by name, so they are tried one after another. If two
    // rows had the same name, only the first could be found; the asserts do not look at names, so
    // a new row needs a name of its own.
    for (const CodeInfo& info : kCodes) {
        if (info.name == name)
            return &info;
    }
    // Null is the answer for a name not in the table, so the result has to be tested before it is
    // used. A name with a small typo ends here too, as no nearest match is sought.
    return nullptr;
}

// The words are string literals, so a caller may keep the pointer without copying and must not
// free it.
const char* severityName(Severity severity)
{
    switch (severity) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    case Severity::Note:
        return "note";
    }
    // Follows the switch for a value that is none of the three. It is named as the gravest
    // severity, so such a problem does not pass for a mere note.
    return "error";
}

} // namespace qh::storycheck
