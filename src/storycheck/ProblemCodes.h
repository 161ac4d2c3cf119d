#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qh::storycheck {

enum class Severity : uint8_t { Error, Warning, Note };

// How a problem is ordered: root causes (a file that cannot be used) before problems in one place,
// and those before conclusions about the whole story (what can never be reached).
enum class Rank : uint8_t { Root, Local, Story };

// Every kind of problem the checker reports. The names are stable: writers look them up in the
// checker's guide and scripts filter on them, so a code is never renamed or reused.
enum class Code : uint8_t {
    // files
    FileUnreadable,
    JsonSyntax,
    MissingFile,
    MissingCharacterFile,
    UnlistedCharacter,
    WrongType,
    DuplicateKey,
    UnknownKey,
    MisspeltKey,
    PresenceKey,
    // the scenario list and profiles
    DuplicateCharacter,
    NoTutorial,
    ScenarioIdMismatch,
    SharedCidx,
    NoName,
    BadChf,
    NoMessages,
    // ids and references
    NoIdx,
    BadIdx,
    DuplicateIdx,
    FirstIdxNotZero,
    DuplicateLabel,
    UnknownLabel,
    UnknownCharacter,
    UnknownFriend,
    // flags and gates
    FlagOutOfRange,
    TooManyFlags,
    FixedFlag,
    BadGateMode,
    EmptyFlagGate,
    GateAlwaysOpen,
    ChkidsWithoutFlag,
    EventGateWording,
    IgnoredKey,
    NegativeValue,
    // messages
    InvalidUtf8,
    UnknownPlaceholder,
    EmptyMessage,
    InvisiblePost,
    OpenWallPost,
    WrongChannel,
    BadLike,
    SharetextWithoutPhoto,
    // options
    EmptySelect,
    TooManyOptions,
    OptionsLeadNowhere,
    OptionsNeverChosen,
    OptionsHideAnswers,
    OptionWithoutReply,
    Label2SameChannel,
    // typed answers
    BadAnswerMode,
    NoAcceptedAnswer,
    AnswersNeverChecked,
    EmptyAnswer,
    UntypableAnswer,
    AnswerTooLong,
    AnswerSpaces,
    AnswerNotNumber,
    DuplicateAnswer,
    AnswerNormalisesToNothing,
    // hints and crowd comments
    HintGroupTooSmall,
    BadHintMessage,
    HintAnswersDiffer,
    HintChainEnds,
    UnusedHintGroup,
    TooManyComments,
    CrowdCommenter,
    HintClosesPost,
    CrowdKind,
    HintKindGap,
    // images and data files
    UnknownImage,
    PhotoHeightMissing,
    PhotoNotListed,
    PhotoHeightMismatch,
    BadArtEntry,
    ArtNoPalette,
    UnusedArt,
    MissingManifest,
    PictureNotDrawn,
    CreditsFormat,
    // the story as a whole
    NeverOpens,
    GateNeverOpens,
    EventGateNeverHolds,
    UnreachableMessage,
    ReadlabelNeverSet,
    EndingNeedsShare,
    NoEnding,
    TutorialFlow,
    ChecksSkipped,
    // checks added later, kept at the end
    GatedPostTime,
    HiddenWithUnread,
    FromGameContent,
};

struct CodeInfo {
    Code code;
    std::string_view name;
    Severity severity;
    Rank rank;
    std::string_view summary; // one line, for --explain and the guide
};

const CodeInfo& codeInfo(Code code);
std::span<const CodeInfo> allCodes();
// nullptr when no code has this name.
const CodeInfo* findCode(std::string_view name);
const char* severityName(Severity severity);

} // namespace qh::storycheck
