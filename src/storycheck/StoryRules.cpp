/*
 * Checks a loaded story against the rules its content must keep and adds the breaches it finds to
 * the report. check() takes the character list first, then for each character its profile, its ids
 * and labels, its messages one by one and finally its hint groups. checkMessage names the place
 * once and hands that name to the checks for flags, jumps, options, typed answers, hints and
 * comments. These share a few helpers for texts, images, labels and characters; the one for
 * characters keeps quiet about ids whose trouble is reported elsewhere.
 */
#include "StoryRules.h"

#include "Suggestion.h"
#include "TextRules.h"

#include <algorithm>
#include <map>
#include <set>

namespace qh::storycheck {

namespace {

// Counts characters rather than bytes by skipping UTF-8 continuation bytes, whose top two bits are
// 10. "né" is the three bytes 6E C3 A9 and counts as 2.
size_t utf8Length(const std::string& s)
{
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// Modes above 2 make a riddle even with no listed answer. That includes modes above 4, which
// checkTypedAnswers reports separately.
bool hasTypedRiddle(const Message& m)
{
    return !m.dinput.empty() || m.dinputcon > 2;
}

const char* channelName(bool wall)
{
    return wall ? "wall" : "private";
}

} // namespace

// 0 is not a valid flag but stands for an unused field or slot, so the callers test for 0 before
// they report a flag as out of range.
bool validFlag(int flag)
{
    return flag >= 1 && flag <= 499;
}

StoryRules::StoryRules(const Story& story, AssetCatalog& assets, ProblemReport& report)
    : m_story(story)
    , m_assets(assets)
    , m_report(report)
{
}

void StoryRules::add(Code code, const Character& c, SourcePos pos, const std::string& where, std::string text)
{
    m_report.add(code, c.file, pos, where, std::move(text));
}

void StoryRules::check()
{
    checkCharacterList();
    for (const Character& c : m_story.characters) {
        checkProfile(c);
        checkIdentity(c);
        for (const Message& m : c.messages)
            checkMessage(c, m);
        checkHintGroups(c);
    }
}

void StoryRules::checkCharacterList()
{
    // A Tutorial that is listed but unusable has its own problem from loading, so it is not
    // reported as missing too.
    if (!m_story.character("Tutorial") && !m_story.isUnusable("Tutorial"))
        m_report.add(Code::NoTutorial, m_story.scenarioListFile, SourcePos{1, 1}, "", "no character \"Tutorial\": a new story starts by befriending it");
    std::map<int, std::string> cidxOwner;
    for (const Character& c : m_story.characters) {
        // emplace keeps the first owner of a cidx, so with three characters on cidx 105 the second
        // and the third are both reported against the first. 0 is compared like other values.
        auto [it, fresh] = cidxOwner.emplace(c.profile.cidx, c.id);
        if (!fresh)
            add(Code::SharedCidx, c, c.profile.place.value("cidx"), "profile", "cidx " + std::to_string(c.profile.cidx) + " is also used by "
                    + inQuotes(it->second) + ": they share a notification slot and befriending one befriends the other");
    }
}

void StoryRules::checkProfile(const Character& c)
{
    const Profile& p = c.profile;
    const Place& at = p.place;
    // character() finds a character by its "scenario", so a mismatch makes references to the
    // listed id miss. It is reported here once, and requireCharacter passes over such references.
    if (p.scenario != c.id)
        add(Code::ScenarioIdMismatch, c, at.value("scenario"), "profile",
            "\"scenario\" is " + inQuotes(p.scenario) + " but the scenario list names " + inQuotes(c.id));
    if (p.name.empty())
        add(Code::NoName, c, at.at, "profile", "no \"name\": the friend list shows a default icon and an empty name");
    for (const auto& [key, value] : {std::pair<const char*, const std::string*>{"name", &p.name}, {"age", &p.age},
             {"profinfo", &p.profinfo}, {"profile", &p.profile}, {"sex", &p.sex}, {"extraparam1", &p.extraparam1}})
        checkText(c, at.value(key), "profile", key, *value);
    checkImage(c, at.value("proficon"), "profile", "proficon", p.proficon);
    checkImage(c, at.value("messageBg"), "profile", "messageBg", p.messageBg);
    checkImage(c, at.value("profileBg"), "profile", "profileBg", p.profileBg);
    if (p.chf != 1 && p.chf != 2 && c.id != "Tutorial")
        add(Code::BadChf, c, at.value("chf"), "profile", "chf " + std::to_string(p.chf) + " never opens this character by flags (use 1 = any flag, 2 = all flags)");
    for (int flag : p.fg) {
        if (flag != 0 && !validFlag(flag))
            add(Code::FlagOutOfRange, c, at.value("fg"), "profile", "fg flag " + std::to_string(flag) + " is outside 1..499 and can never be set");
    }
    if (p.wait < 0)
        add(Code::NegativeValue, c, at.value("wait"), "profile", "negative \"wait\"");
    if (c.messages.empty())
        add(Code::NoMessages, c, at.at, "profile", "the character has no messages");
}

// Shared by checkIdentity and storyLoadProblems, so that the full check and the preflight agree on
// what a duplicate is. The map keeps the first message with an idx and later ones are compared
// with it: idx 7 used three times gives two problems, both naming the line of the first.
void checkDuplicateIds(const Character& c, ProblemReport& report)
{
    std::map<int, const Message*> ids;
    for (const Message& m : c.messages) {
        // Messages with no idx hold -1 and would collide with one another; checkIdentity reports
        // missing and negative ids under their own codes.
        if (!m.hasIdx || m.idx < 0)
            continue;
        if (auto [it, fresh] = ids.emplace(m.idx, &m); !fresh)
            report.add(Code::DuplicateIdx, c.file, m.place.value("idx"), messageWhere(m.idx, m.position),
                "idx " + std::to_string(m.idx) + " is also used on line " + std::to_string(it->second->place.at.line)
                    + " (\"" + it->second->text.substr(0, 40) + "\"): the game would answer one with the other's replies; give each message its own idx");
    }
}

void StoryRules::checkIdentity(const Character& c)
{
    checkDuplicateIds(c, m_report);
    std::map<std::string, const Message*> labels;
    auto line = [](const Message* m) { return std::to_string(m->place.at.line); };
    for (const Message& m : c.messages) {
        std::string where = messageWhere(m.idx, m.position);
        if (!m.hasIdx)
            add(Code::NoIdx, c, m.place.at, where, "no \"idx\": only a jump by label can reach this message");
        else if (m.idx < 0)
            add(Code::BadIdx, c, m.place.value("idx"), where, "idx must be 0 or more");
        if (!m.label.empty()) {
            // The first message keeps the label in the map, as byLabel also finds the first, so
            // the message named in the problem is the one where jumps land.
            if (auto [it, fresh] = labels.emplace(m.label, &m); !fresh)
                add(Code::DuplicateLabel, c, m.place.value("label"), where, "label " + inQuotes(m.label) + " is also used on line "
                        + line(it->second) + " (" + messageWhere(it->second->idx, it->second->position) + "); jumps land there only");
        }
    }
    // A first message without an idx holds -1 and is reported here as well; its position then
    // falls back to the object's opening brace.
    if (!c.messages.empty() && c.messages.front().idx != 0 && c.id != "Tutorial") {
        const Message& first = c.messages.front();
        add(Code::FirstIdxNotZero, c, first.place.value("idx"), messageWhere(first.idx, 0),
            "the first message must have idx 0: a character opened by a flag is only advanced while an armed id is 0");
    }
}

void StoryRules::checkHintGroups(const Character& c)
{
    std::set<std::string> offered;
    for (const Message& m : c.messages)
        offered.insert(m.hint);
    std::set<std::string> reported;
    for (const Message& m : c.messages) {
        // The insert comes last so that it runs for unoffered groups alone, and its result limits
        // the report to the first member: a group of three gives one problem.
        if (!m.hintid.empty() && !offered.count(m.hintid) && reported.insert(m.hintid).second)
            add(Code::UnusedHintGroup, c, m.place.value("hintid"), messageWhere(m.idx, m.position),
                "hint group " + inQuotes(m.hintid) + " is never offered: no message has \"hint\": " + inQuotes(m.hintid));
    }
}

// Finds the message an option continues with: its own label first, then the message's nextto, then
// the next idx, so 4 leads to 5. A label that no message has gives null and does not fall through
// to the next choice, because a misspelt jump must not be taken for the default path.
const Message* StoryRules::target(const Character& c, const Message& from, const std::string& label) const
{
    if (!label.empty())
        return c.byLabel(label);
    if (!from.nextto.empty())
        return c.byLabel(from.nextto);
    return c.byIdx(from.idx + 1);
}

void StoryRules::requireLabel(const Character& c, SourcePos pos, const std::string& where, const std::string& key, const std::string& label)
{
    if (label.empty() || c.byLabel(label))
        return;
    std::string text = inQuotes(key) + " names label " + inQuotes(label) + ", which no message of " + inQuotes(c.id) + " has";
    // A close spelling within the same character wins. The other characters are searched only when
    // there is none, and the first one that has the exact label is named.
    if (std::optional<std::string> guess = c.closestLabel(label)) {
        text += didYouMean(guess);
    } else {
        for (const Character& other : m_story.characters) {
            if (&other != &c && other.byLabel(label)) {
                text += " (" + inQuotes(other.id) + " has it, but a jump stays within its own character)";
                break;
            }
        }
    }
    add(Code::UnknownLabel, c, pos, where, text);
}

void StoryRules::requireCharacter(const Character& c, SourcePos pos, const std::string& where, const std::string& key, const std::string& id)
{
    if (id.empty() || m_story.character(id))
        return;
    // A character whose own file is the problem has been reported there already, and so has one
    // whose "scenario" differs from its listed id.
    if (m_story.isUnusable(id) || m_story.listedAs(id))
        return;
    // Loaded and unusable characters have returned above, so this holds only for a file that
    // exists without being listed. It raises m_namesUnlisted instead of adding a problem for each
    // reference.
    if (m_story.isWritten(id)) {
        m_namesUnlisted = true;
        return;
    }
    add(Code::UnknownCharacter, c, pos, where, inQuotes(key) + " names character " + inQuotes(id) + ", which is not in the scenario list"
            + didYouMean(m_story.closestId(id)));
}

void StoryRules::checkText(const Character& c, SourcePos pos, const std::string& where, const std::string& key, const std::string& text)
{
    if (!isValidUtf8(text)) {
        add(Code::InvalidUtf8, c, pos, where, inQuotes(key) + " is not valid UTF-8");
        return;
    }
    for (const std::string& p : unknownPlaceholders(text)) {
        const std::vector<std::string> names = {"player_name", "event_points"};
        // Takes off the surrounding braces, so "{points}" is compared as "points".
        std::string word = p.substr(1, p.size() - 2);
        std::optional<std::string> guess = closestMatch(word, names);
        // Tries the shortenings only when the spelling gave no guess, and stops at the first name
        // that contains the word: "points" finds event_points. Words under four letters are left
        // out, since "e" alone is contained in both names.
        for (size_t i = 0; !guess && i < names.size(); ++i) {
            // "{player}" and "{points}" are the usual shortenings.
            if (word.size() >= 4 && names[i].find(lowerAscii(word)) != std::string::npos)
                guess = names[i];
        }
        add(Code::UnknownPlaceholder, c, pos, where, inQuotes(key) + " has unknown placeholder " + p
                + (guess ? "; did you mean {" + *guess + "}?" : " (the game fills {player_name} and {event_points})"));
    }
}

void StoryRules::checkImage(const Character& c, SourcePos pos, const std::string& where, const std::string& key, const std::string& name)
{
    if (name.empty())
        return;
    // Marked before the lookup, so a name counts as used even when the image turns out to be
    // unknown.
    m_assets.markUsed(name);
    if (!m_assets.imageKnown(name))
        add(Code::UnknownImage, c, pos, where, inQuotes(key) + " image " + inQuotes(name)
                + " is neither in the artwork manifest nor drawn under GameImages" + didYouMean(m_assets.closestImage(name)));
}

void StoryRules::checkPhoto(const Character& c, const Message& m, const std::string& where)
{
    if (m.photo.empty()) {
        if (!m.sharetext.empty())
            add(Code::SharetextWithoutPhoto, c, m.place.key("sharetext"), where, "\"sharetext\" is offered only from a photo, and this message has none");
        return;
    }
    SourcePos pos = m.place.value("photo");
    checkImage(c, pos, where, "photo", m.photo);
    // Without a usable height list a photo could not be told from an unlisted one, so the height
    // checks are dropped; a listed photo needs no more checks.
    if (!m_assets.photoHeightsUsable() || m_assets.listedPhotoHeight(m.photo))
        return;
    const ArtEntry* a = m_assets.art(m.photo);
    // At most one of the two is reported: a 300-high manifest photo gets the sharper message,
    // another known image the general one. An unknown image gets neither, because checkImage has
    // just reported it.
    if (a && a->kind == "photo" && a->height == 300)
        add(Code::PhotoHeightMissing, c, pos, where, "landscape photo " + inQuotes(m.photo) + " is missing from " + m_assets.imginfoFile() + " and would get a 450-high space");
    else if (m_assets.imageKnown(m.photo))
        add(Code::PhotoNotListed, c, pos, where, "photo " + inQuotes(m.photo) + " is not listed in " + m_assets.imginfoFile() + "; it gets height 450");
}

void StoryRules::checkMessage(const Character& c, const Message& m)
{
    std::string where = messageWhere(m.idx, m.position);
    const Place& at = m.place;
    checkText(c, at.value("message"), where, "message", m.text);
    checkText(c, at.value("sharetext"), where, "sharetext", m.sharetext);
    checkText(c, at.value("d_name"), where, "d_name", m.dName);
    if (m.text.empty() && m.photo.empty() && !m.isInvisible())
        add(Code::EmptyMessage, c, at.at, where, "no text and no photo: an empty bubble is shown (give it a wait or end to make it invisible)");
    // Tests for the presence of the keys, not their contents, so an empty list on such a post is
    // reported too.
    if (m.wall && m.isInvisible() && (m.hasSelect || m.hasDinput || m.hasGaya))
        add(Code::InvisiblePost, c, at.at, where, "invisible wall post: it is never shown, so its options, answers and comments are unused");
    if (m.wait < 0)
        add(Code::NegativeValue, c, at.value("wait"), where, "negative \"wait\"");
    checkFlags(c, m, where);
    checkJumps(c, m, where);
    checkOptions(c, m, where);
    checkTypedAnswers(c, m, where);
    checkChatHints(c, m, where);
    checkCrowdComments(c, m, where);
    checkGatedTime(c, m, where);
    checkHiddenUnread(c, m, where);
    checkPhoto(c, m, where);
    checkImage(c, at.value("d_icon"), where, "d_icon", m.dIcon);
    requireCharacter(c, at.value("d_label"), where, "d_label", m.dLabel);
    requireCharacter(c, at.value("e_point_target"), where, "e_point_target", m.ePointTarget);
    if (m.hasEPointTargetKey && m.ePoint == 0)
        add(Code::IgnoredKey, c, at.key("e_point_target"), where, "\"e_point_target\" is ignored while \"e_point\" is 0");
    // Goes by isWritten instead of requireCharacter, so a character whose file exists but is not
    // listed is accepted as a friend without raising m_namesUnlisted.
    if (!m.friendId.empty() && !m_story.isWritten(m.friendId))
        add(Code::UnknownFriend, c, at.value("friend"), where, "\"friend\" names " + inQuotes(m.friendId) + ", which is not a character"
                + didYouMean(m_story.closestId(m.friendId)));
    // The list must have four entries before the second and third are compared, so a shorter one
    // passes: 0, 50, 20, 5 is reported because 20 is below 50.
    if (m.hasLike && m.like.size() >= 4 && m.like[2] < m.like[1])
        add(Code::BadLike, c, at.value("like"), where, "\"like\": the third value is below the second, so the like span is negative");
    if (m.hasLike && !m.wall)
        add(Code::WrongChannel, c, at.key("like"), where, "\"like\" is shown only on wall posts");
    // The conditions rule out whatever would otherwise hold or steer the story at this post. A
    // negative wait does not get here, as it has its own problem.
    if (m.wall && m.wait == 0 && !m.stop && !m.end && !m.hasSelect && !hasTypedRiddle(m) && !m.isInvisible())
        add(Code::OpenWallPost, c, at.at, where, "any comment on this post continues the story: give it a wait, options, answers, stop or end");
}

void StoryRules::checkFlags(const Character& c, const Message& m, const std::string& where)
{
    const Place& at = m.place;
    if (m.labelno != 0 && !validFlag(m.labelno))
        add(Code::FlagOutOfRange, c, at.value("labelno"), where, "labelno " + std::to_string(m.labelno) + " is outside 1..499 and sets nothing");
    if (m.labelno >= 113 && m.labelno <= 117)
        add(Code::FixedFlag, c, at.value("labelno"), where, "labelno " + std::to_string(m.labelno) + " is already set in every story");
    if (m.labelno == 112)
        add(Code::FixedFlag, c, at.value("labelno"), where, "labelno 112 is the share flag: it unlocks share-locked characters without a share");
    if (m.lfgcon < 0 || m.lfgcon > 2)
        add(Code::BadGateMode, c, at.value("lfgcon"), where, "lfgcon " + std::to_string(m.lfgcon) + " is not 0, 1 or 2");
    // Counts a non-zero entry even when it is out of range: lfg 600, 0, 0 with lfgcon 1 gives the
    // range problem but not an empty gate on top.
    bool anyFlag = false;
    for (int flag : m.lfg) {
        anyFlag |= flag != 0;
        if (flag != 0 && !validFlag(flag))
            add(Code::FlagOutOfRange, c, at.value("lfg"), where, "lfg flag " + std::to_string(flag) + " is outside 1..499 and is never set");
    }
    if (m.lfgcon == 1 && !anyFlag)
        add(Code::EmptyFlagGate, c, at.value("lfgcon"), where, "lfgcon 1 without flags in \"lfg\": the message is never delivered");
    if (m.lfgcon == 2 && !anyFlag)
        add(Code::GateAlwaysOpen, c, at.value("lfgcon"), where, "lfgcon 2 without flags in \"lfg\": the gate always opens");
    if (m.lfgcon == 0 && anyFlag)
        add(Code::IgnoredKey, c, at.key("lfg"), where, "\"lfg\" is ignored while lfgcon is 0");
    if (m.readlabel != 0 && !validFlag(m.readlabel))
        add(Code::FlagOutOfRange, c, at.value("readlabel"), where, "readlabel " + std::to_string(m.readlabel) + " is outside 1..499: the answer stays unread");
    if (m.read < -1)
        add(Code::NegativeValue, c, at.value("read"), where, "\"read\" below -1");
    for (const std::string& id : m.chkids)
        requireCharacter(c, at.value("chkids"), where, "chkids", id);
    if (!m.chkids.empty() && m.labelno == 0)
        add(Code::ChkidsWithoutFlag, c, at.key("chkids"), where, "\"chkids\" run only when the message sets a flag: give it a labelno");
    if (m.hasEvent) {
        const EventGate& e = m.event;
        SourcePos pos = at.value("event");
        if (e.counterName != "wparam" && e.counterName != "mparam" && e.counterName != "total")
            add(Code::EventGateWording, c, pos, where, "event counter " + inQuotes(e.counterName)
                    + " is neither wparam nor mparam: the gate uses their sum (write \"total\" to say so)");
        if (e.comparison != "gt" && e.comparison != "le")
            add(Code::EventGateWording, c, pos, where, "event comparison " + inQuotes(e.comparison)
                    + " means \"at most\"; only \"gt\" means \"at least\" (write \"le\" to say so)");
    }
}

void StoryRules::checkJumps(const Character& c, const Message& m, const std::string& where)
{
    requireLabel(c, m.place.value("nextto"), where, "nextto", m.nextto);
    requireLabel(c, m.place.value("dilabel"), where, "dilabel", m.dilabel);
    requireLabel(c, m.place.value("dilabel2"), where, "dilabel2", m.dilabel2);
    // Points at the first of the three keys that is present, in the order dilabel, dilabel2,
    // dintime. Modes 3 and 4 are not reported here; checkTypedAnswers covers them.
    if (m.hasDilabelKeys && m.dinputcon < 3)
        add(Code::IgnoredKey, c, m.place.key(m.place.members.count("dilabel") ? "dilabel" : m.place.members.count("dilabel2") ? "dilabel2" : "dintime"),
            where, "dilabel, dilabel2 and dintime are read only when \"dinput\" is present");
}

void StoryRules::checkOptions(const Character& c, const Message& m, const std::string& where)
{
    if (!m.hasSelect)
        return;
    SourcePos pos = m.place.key("select");
    if (m.select.empty())
        add(Code::EmptySelect, c, pos, where, "\"select\" is empty: no option can be chosen and the story waits here");
    if (m.select.size() > 3)
        add(Code::TooManyOptions, c, pos, where, "only the first three options are shown");
    if (m.stop || m.end)
        add(Code::OptionsLeadNowhere, c, pos, where, "options on a stop or end message lead nowhere; a choice only adds points");
    if (m.wait > 0 && !m.wall)
        add(Code::OptionsNeverChosen, c, pos, where, "the chat takes no reply to a message with a wait; these options can never be chosen");
    if (!m.dinput.empty())
        add(Code::OptionsHideAnswers, c, m.place.key("dinput"), where, "options take precedence over typed answers; \"dinput\" is never checked");
    for (size_t i = 0; i < m.select.size(); ++i) {
        const ReplyOption& o = m.select[i];
        const Place& at = o.place;
        std::string ow = where + " option " + std::to_string(i);
        checkText(c, at.value("reply"), ow, "reply", o.reply);
        checkText(c, at.value("disprep"), ow, "disprep", o.disprep);
        if (o.reply.empty())
            add(Code::OptionWithoutReply, c, at.at, ow, "an option without \"reply\" is not shown");
        requireCharacter(c, at.value("point_target"), ow, "point_target", o.pointTarget);
        requireLabel(c, at.value("label"), ow, "label", o.label);
        requireLabel(c, at.value("label2"), ow, "label2", o.label2);
        if (o.hasTime2 && !o.hasLabel2)
            add(Code::IgnoredKey, c, at.key("time2"), ow, "\"time2\" is ignored without \"label2\"");
        // An empty label and a time of 0 are the defaults and count as not set, while label2 goes
        // by presence. One problem covers them together.
        if (m.wait > 0 && (!o.label.empty() || o.time != 0 || o.hasLabel2))
            add(Code::IgnoredKey, c, at.at, ow, "with a wait the story goes on by itself; this option's label and times are ignored");
        if (o.hasLabel2) {
            // The first target goes through target() because an option without a label follows
            // nextto or the next idx. With either one missing there is nothing to compare, and
            // requireLabel has reported a misspelt label. For a message with idx 4 and neither
            // label nor nextto, the channel of idx 5 is compared with that of label2.
            const Message* first = target(c, m, o.label);
            const Message* second = c.byLabel(o.label2);
            if (first && second && first->wall == second->wall)
                add(Code::Label2SameChannel, c, at.value("label2"), ow, std::string("label and label2 both continue the ") + channelName(first->wall)
                        + " channel: the second replaces the first");
        }
    }
}

void StoryRules::checkTypedAnswers(const Character& c, const Message& m, const std::string& where)
{
    const Place& at = m.place;
    if (m.dinputcon < 0 || m.dinputcon > 4)
        add(Code::BadAnswerMode, c, at.value("dinputcon"), where, "answer mode " + std::to_string(m.dinputcon) + " is checked like mode 0");
    if (m.dinputnum < 0)
        add(Code::NegativeValue, c, at.value("dinputnum"), where, "negative \"dinputnum\"");
    if (!hasTypedRiddle(m)) {
        if (m.dinputnum > 0)
            add(Code::IgnoredKey, c, at.key("dinputnum"), where, "\"dinputnum\" without accepted answers (\"dinput\") has no riddle to count");
        if (m.hasDinput && m.dinputcon <= 2)
            add(Code::NoAcceptedAnswer, c, at.value("dinput"), where, "\"dinput\" holds no accepted answer: a correct answer is impossible");
        return;
    }
    SourcePos pos = at.value("dinput");
    if (m.wait > 0)
        add(Code::AnswersNeverChecked, c, pos, where, "with a wait a typed answer is only a comment; the accepted answers are never checked");
    if (m.stop || m.end)
        add(Code::AnswersNeverChecked, c, pos, where, "typed answers on a stop or end message are never checked");
    if (m.dinputcon >= 3 && !m.hasDinput && m.hasDilabelKeys)
        add(Code::IgnoredKey, c, at.key("dinputcon"), where, "give \"dinput\" an entry (it is not compared in this mode) so that dilabel and dilabel2 are read");
    if (m.dinputcon == 3)
        return; // today's date: the accepted answers are not compared
    // Mode 4 starts as usable, so a list of nothing but empty or blank answers does not lead to
    // the closing problem there.
    bool anyUsable = m.dinputcon == 4;
    std::set<std::string> seen;
    for (const std::string& answer : m.dinput) {
        // Empty and blank answers skip the rest of the loop and leave anyUsable alone: in mode 0 a
        // list of "" and "  " gives two problems and then the closing one.
        if (answer.empty()) {
            add(Code::EmptyAnswer, c, pos, where, "an empty accepted answer never matches");
            continue;
        }
        std::string shown = inQuotes(answer);
        if (isBlank(answer)) {
            add(Code::AnswerNormalisesToNothing, c, pos, where, "accepted answer " + shown + " is only spaces: typed text is trimmed, so it never matches");
            continue;
        }
        // Set before the checks below, so an answer the text box refuses has its own problem and
        // does not also lead to the closing one.
        anyUsable = true;
        std::string refusal = boxRefusal(m.dinputcon, answer);
        if (hasUntypableCharacter(answer))
            add(Code::UntypableAnswer, c, pos, where, "accepted answer " + shown + " has a character the text box refuses; nobody can type it");
        else if (!refusal.empty())
            add(Code::UntypableAnswer, c, pos, where, "accepted answer " + shown + " cannot be typed in answer mode " + std::to_string(m.dinputcon) + ": " + refusal);
        if (utf8Length(answer) > 40)
            add(Code::AnswerTooLong, c, pos, where, "accepted answer " + shown + " is longer than the 40 characters the text box takes");
        if (trimSpaces(answer) != answer)
            add(Code::AnswerSpaces, c, pos, where, "accepted answer " + shown + " has surrounding spaces; typed text is trimmed");
        // Looks at the characters alone and not at their order, so "-3.5" and "1-2" both pass
        // while "12a" does not. An answer already refused by the box is not reported again.
        if (m.dinputcon == 1 && refusal.empty() && answer.find_first_not_of("0123456789.,-") != std::string::npos)
            add(Code::AnswerNotNumber, c, pos, where, "answer mode 1 opens a number keyboard, but " + shown + " is not a number");
        // Compares in lower case but untrimmed, so "Yes" and "yes" are duplicates while " yes" is
        // not.
        if (!seen.insert(lowerAscii(answer)).second)
            add(Code::DuplicateAnswer, c, pos, where, "accepted answer " + shown + " is listed twice");
    }
    if (!anyUsable)
        add(Code::NoAcceptedAnswer, c, pos, where, "no accepted answer can ever match: the correct branch is unreachable");
}

void StoryRules::checkChatHints(const Character& c, const Message& m, const std::string& where)
{
    if (m.hint.empty())
        return;
    if (m.wall) {
        add(Code::WrongChannel, c, m.place.key("hint"), where, "\"hint\" is not used on wall posts; wall hints are crowd comments of kinds 101 and up");
        return;
    }
    std::vector<const Message*> group = c.hintGroup(m.hint);
    // Suggests a name only for a group with no members; a group with one member is spelt right and
    // merely too small.
    if (group.size() < 2) {
        std::vector<std::string> groups;
        for (const Message& other : c.messages) {
            if (!other.hintid.empty())
                groups.push_back(other.hintid);
        }
        std::optional<std::string> guess = group.empty() ? closestMatch(m.hint, groups) : std::nullopt;
        add(Code::HintGroupTooSmall, c, m.place.value("hint"), where, "hint group " + inQuotes(m.hint) + " has " + std::to_string(group.size())
                + " message(s) with \"hintid\": " + inQuotes(m.hint) + "; a chat hint needs at least two" + didYouMean(guess));
        return;
    }
    if (!m.hintid.empty())
        return; // the members are checked from the riddle that offers them
    for (const Message* h : group) {
        std::string hw = messageWhere(h->idx, h->position);
        SourcePos hpos = h->place.at;
        if (h->wall) {
            add(Code::BadHintMessage, c, hpos, hw, "hint message of group " + inQuotes(m.hint) + " must be private, not a wall post");
            continue;
        }
        if (h->wait > 0 || h->stop)
            add(Code::BadHintMessage, c, hpos, hw, "after this hint the chat stays closed (it has a wait or stop), so the riddle cannot be answered");
        if (hasTypedRiddle(m)) {
            // The comparison of dinput includes the order of the answers, so the same words listed
            // differently count as a difference.
            bool same = h->dinputcon == m.dinputcon && h->dinput == m.dinput && h->dilabel == m.dilabel && h->dilabel2 == m.dilabel2
                && h->dinputnum == m.dinputnum;
            if (!same)
                add(Code::HintAnswersDiffer, c, hpos, hw, "answers typed after this hint are checked against this message, whose dinput, dinputcon, dinputnum or dilabels differ from " + where
                        + " (line " + std::to_string(m.place.at.line) + ")");
        }
        if (m.hasSelect && !h->hasSelect)
            add(Code::HintAnswersDiffer, c, hpos, hw, "after this hint the player replies to this message, which has none of the options of " + where);
        // Each hint must offer the group again to let the player ask for the next one; the last
        // member is held to this as well.
        if (h->hint != m.hint)
            add(Code::HintChainEnds, c, hpos, hw, "hint message lacks \"hint\": " + inQuotes(m.hint) + ", so no further hint can be asked after it");
    }
}

void StoryRules::checkGatedTime(const Character& c, const Message& m, const std::string& where)
{
    if (!m.wall || (m.text.empty() && m.photo.empty()) || (m.lfgcon != 1 && m.lfgcon != 2))
        return;
    // A closed gate leaves the post armed with its old due time; it is delivered, and dated,
    // with that time once another character sets the flag.
    std::string others;
    // Leaves out flags that this character sets itself, as well as flags that no message sets. For
    // the others the first setter in list order is named: flag 30 set by "A" and "B" reads 30 (set
    // by "A").
    for (int flag : m.lfg) {
        if (flag == 0)
            continue;
        bool own = false;
        std::string setter;
        for (const Character& other : m_story.characters) {
            for (const Message& o : other.messages) {
                if (o.labelno != flag)
                    continue;
                if (&other == &c)
                    own = true;
                else if (setter.empty())
                    setter = other.id;
            }
        }
        if (!own && !setter.empty())
            others += (others.empty() ? "" : ", ") + std::to_string(flag) + " (set by " + inQuotes(setter) + ")";
    }
    if (!others.empty())
        add(Code::GatedPostTime, c, m.place.value("lfg"), where, "this post waits for flag " + others
                + ": once it opens, the post shows dated at its old due time, above the post that released it, with all its crowd comments at once;"
                  " gate an invisible pause before it instead (no text, a wait, the gate) and let the post follow it");
}

// Walks the message chain backwards from the one that sets the flag, collecting visible chat
// messages that come in without a player's action in between. With 7 setting the flag, 5 and 6
// following on by themselves and 4 waiting for a choice, the list holds 7, 6 and 5.
void StoryRules::checkHiddenUnread(const Character& c, const Message& m, const std::string& where)
{
    constexpr int kHideTutorial = 120;
    if (m.labelno != kHideTutorial || c.id != "Tutorial")
        return;
    // The chat messages that arrive by themselves up to this one: none asks the player to open
    // the chat, so each may still be unread when the flag takes the character off the lists.
    std::vector<const Message*> unread;
    // Starting with m itself keeps a chain that loops back from being walked for ever and from
    // listing m twice.
    std::set<const Message*> seen{&m};
    std::vector<const Message*> work{&m};
    if (!m.wall && !m.isInvisible() && !(m.text.empty() && m.photo.empty()))
        unread.push_back(&m);
    while (!work.empty()) {
        const Message* to = work.back();
        work.pop_back();
        for (const Message& p : c.messages) {
            // A halting message is where the automatic chain stops, so the walk does not go back
            // through it.
            if (p.haltsChain() || seen.count(&p))
                continue;
            // The same order as in target() without an option label: nextto before the next idx.
            // The links run forward only, so predecessors are found by asking each message whether
            // it leads here.
            const Message* next = p.nextto.empty() ? c.byIdx(p.idx + 1) : c.byLabel(p.nextto);
            if (next != to)
                continue;
            seen.insert(&p);
            work.push_back(&p);
            // Wall posts and silent pauses are walked through but not listed, since they leave
            // nothing unread in the chat.
            if (!p.wall && !(p.text.empty() && p.photo.empty()))
                unread.push_back(&p);
        }
    }
    if (unread.empty())
        return;
    std::string list;
    for (const Message* u : unread)
        list += (list.empty() ? "" : ", ") + messageWhere(u->idx, u->position);
    add(Code::HiddenWithUnread, c, m.place.value("labelno"), where, "flag 120 takes \"Tutorial\" off the lists while its chat message(s) " + list
            + " may still be unread: no row is left to open them and the Chats badge never clears; let the player answer in the chat before the flag is set");
}

// Sorts each comment by its kind number, which decides what it belongs to: typed answers for 1 to
// 100, hints for 101 to 200, options for 201 to 204. Kinds of 0 or below depend on none of these
// and bring no kind problem.
void StoryRules::checkCrowdComments(const Character& c, const Message& m, const std::string& where)
{
    if (!m.hasGaya)
        return;
    if (!m.wall) {
        add(Code::WrongChannel, c, m.place.key("gaya"), where, "crowd comments are shown only under wall posts");
        return;
    }
    if (m.gaya.size() > 60)
        add(Code::TooManyComments, c, m.place.key("gaya"), where, "only the first 60 crowd comments are considered");
    std::set<int> hintKinds;
    for (const CrowdComment& g : m.gaya) {
        std::string gw = where + " gaya " + std::to_string(g.position);
        checkText(c, g.pos, gw, "text", g.text);
        if (g.commenter.empty())
            add(Code::CrowdCommenter, c, g.pos, gw, "no commenter name");
        else if (!m_story.isWritten(g.commenter) && m_assets.crowdCommentersUsable()
            && (g.extra < 1 || static_cast<size_t>(g.extra) > m_assets.crowdCommenterCount()))
            add(Code::CrowdCommenter, c, g.pos, gw, "commenter " + inQuotes(g.commenter) + " is not a character and icon number " + std::to_string(g.extra)
                    + " is not an entry of gayainfo.json: no icon is shown" + didYouMean(m_story.closestId(g.commenter)));
        if (g.delay < 0)
            add(Code::NegativeValue, c, g.pos, gw, "negative delay");
        int k = g.kind;
        if (k >= 101 && k <= 200) {
            // The set drops repeated kinds and sorts them, which the search for gaps after the
            // loop needs.
            hintKinds.insert(k);
            if (m.wait > 0 || m.stop || m.end)
                add(Code::HintClosesPost, c, g.pos, gw, "asking for a hint on a post with a wait, stop or end closes the post for good");
        } else if (k == 1) {
            if (!hasTypedRiddle(m) || m.hasSelect)
                add(Code::CrowdKind, c, g.pos, gw, "kind 1 shows after a correct typed answer, which this post cannot get");
        } else if (k >= 2 && k <= 100) {
            if (m.hasSelect)
                add(Code::CrowdKind, c, g.pos, gw, "kind " + std::to_string(k) + " follows typed answers, but this post takes options");
        } else if (k >= 201 && k <= 203) {
            // Kind 201 belongs to option 0, so kind 203 needs index 2 and is reported on a post
            // with two options.
            if (static_cast<size_t>(k - 201) >= m.select.size())
                add(Code::CrowdKind, c, g.pos, gw, "kind " + std::to_string(k) + " needs option " + std::to_string(k - 201) + ", which this post does not have");
        } else if (k == 204) {
            if (m.select.empty())
                add(Code::CrowdKind, c, g.pos, gw, "kind 204 follows a chosen option, but this post has none");
        } else if (k > 204) {
            add(Code::CrowdKind, c, g.pos, gw, "kind " + std::to_string(k) + " is never shown");
        }
    }
    // Walks the sorted kinds beside a counter from 101. For 101, 102, 104 the counter stands at
    // 103 when 104 comes up, so hint 3 is reported and the loop stops at this first gap.
    int expected = 101;
    for (int k : hintKinds) {
        if (k != expected) {
            add(Code::HintKindGap, c, m.place.key("gaya"), where, "hint kinds must run 101, 102, ... without gaps: hint " + std::to_string(expected - 100) + " would show nothing");
            break;
        }
        ++expected;
    }
}

} // namespace qh::storycheck
