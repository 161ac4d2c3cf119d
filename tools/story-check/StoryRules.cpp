/*
 * Checks a loaded story against the rules the engine plays by and writes its findings to a
 * ProblemReport; the story itself is only read. The check starts with rules that span characters,
 * then takes each character's profile, ids and messages, and passes each message through one
 * method per feature. The small helpers for images, labels and characters ignore empty names, so
 * callers hand them optional members without a test. Image checks also mark artwork as used in the
 * AssetCatalog, so a run leaves state behind there.
 */
#include "StoryRules.h"

#include "TextRules.h"

#include <map>
#include <set>

namespace qh::storycheck {

namespace {

std::string inQuotes(const std::string& s)
{
    return "\"" + s + "\"";
}

// Counts the bytes that are not continuation bytes (binary 10xxxxxx), which for valid UTF-8 is the
// number of code points. The two bytes 0xC3 0xA9 form one letter: the first is counted, the second
// is not, giving 1.
size_t utf8Length(const std::string& s)
{
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// Modes above 2 make a riddle even with an empty dinput; in the lower modes only accepted answers
// do. Message::haltsChain() uses the same condition, so a change here has to be made there too.
bool hasTypedRiddle(const Message& m)
{
    return !m.dinput.empty() || m.dinputcon > 2;
}

const char* channelName(bool wall)
{
    return wall ? "wall" : "private";
}

} // namespace

// Zero fails the test, so callers whose member uses 0 for "no flag" must rule that out first.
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

void StoryRules::check()
{
    checkCharacterList();
    for (const Character& c : m_story.characters) {
        checkProfile(c);
        checkIdentity(c);
        for (const Message& m : c.messages)
            checkMessage(c, m);
        // All hints are collected before the next loop starts, because a group's member may come
        // earlier in the file than the message that offers the group. Empty hints land in the set
        // as well, but empty hintids are skipped below, so they match nothing.
        std::set<std::string> offered;
        for (const Message& m : c.messages)
            offered.insert(m.hint);
        std::set<std::string> reported;
        for (const Message& m : c.messages) {
            // The insert comes last and succeeds only once per group, so a group of three messages
            // that is never offered gives one warning, placed at its first member.
            if (!m.hintid.empty() && !offered.count(m.hintid) && reported.insert(m.hintid).second)
                m_report.warning(c.file, messageWhere(m.idx, m.position), "hint group " + inQuotes(m.hintid) + " is never offered: no message has \"hint\": " + inQuotes(m.hintid));
        }
    }
}

void StoryRules::checkCharacterList()
{
    // The lookup compares the profile's scenario, so an entry in the scenario list alone does not
    // satisfy this rule.
    if (!m_story.character("Tutorial"))
        m_report.error(m_story.scenarioListFile, "", "no character \"Tutorial\": a new story starts by befriending it");
    std::map<int, std::string> cidxOwner;
    for (const Character& c : m_story.characters) {
        // emplace leaves an existing entry untouched, so the map keeps the first owner. If A, B
        // and C share cidx 7, B and C are both reported against A. The default 0 is treated like
        // any other value, so two profiles left at 0 collide.
        auto [it, fresh] = cidxOwner.emplace(c.profile.cidx, c.id);
        if (!fresh)
            m_report.warning(c.file, "profile", "cidx " + std::to_string(c.profile.cidx) + " is also used by " + inQuotes(it->second)
                    + ": they share a notification slot and befriending one befriends the other");
    }
}

void StoryRules::checkProfile(const Character& c)
{
    const Profile& p = c.profile;
    // Story::character() searches by scenario, so after a mismatch the listed id is not found,
    // unless another profile carries it, and references to it elsewhere in the story are reported
    // too.
    if (p.scenario != c.id)
        m_report.error(c.file, "profile", "\"scenario\" is " + inQuotes(p.scenario) + " but the scenario list names " + inQuotes(c.id));
    if (p.name.empty())
        m_report.warning(c.file, "profile", "no \"name\": the friend list shows a default icon and an empty name");
    // The pairs hold pointers into the profile, so no string is copied. Only the first pair has to
    // spell out its type; the others take it over.
    for (const auto& [key, value] : {std::pair<const char*, const std::string*>{"name", &p.name}, {"age", &p.age},
             {"profinfo", &p.profinfo}, {"profile", &p.profile}, {"sex", &p.sex}, {"extraparam1", &p.extraparam1}})
        checkText(c.file, "profile", key, *value);
    checkImage(c.file, "profile", "proficon", p.proficon);
    checkImage(c.file, "profile", "messageBg", p.messageBg);
    checkImage(c.file, "profile", "profileBg", p.profileBg);
    // Tutorial is exempt because a new story befriends it directly, without waiting for flags.
    if (p.chf != 1 && p.chf != 2 && c.id != "Tutorial")
        m_report.warning(c.file, "profile", "chf " + std::to_string(p.chf) + " never opens this character by flags (use 1 = any flag, 2 = all flags)");
    // A 0 marks an unused slot of the fixed array of three and is skipped.
    for (int flag : p.fg) {
        if (flag != 0 && !validFlag(flag))
            m_report.error(c.file, "profile", "fg flag " + std::to_string(flag) + " is outside 1..499 and can never be set");
    }
    if (p.wait < 0)
        m_report.warning(c.file, "profile", "negative \"wait\"");
    if (c.messages.empty())
        m_report.warning(c.file, "body", "the character has no messages");
}

void StoryRules::checkIdentity(const Character& c)
{
    // Both maps go from a value to the position of its first user, and a failed emplace keeps that
    // position. If body[2] and body[5] both have idx 4, the error is placed at body[5] and names
    // body[2], the one that byIdx() returns.
    std::map<int, size_t> ids;
    std::map<std::string, size_t> labels;
    for (const Message& m : c.messages) {
        std::string where = messageWhere(m.idx, m.position);
        // Tested before the sign, because a missing idx keeps the default -1 and would otherwise
        // be reported as a negative id.
        if (!m.hasIdx)
            m_report.warning(c.file, where, "no \"idx\": only a jump by label can reach this message");
        else if (m.idx < 0)
            m_report.error(c.file, where, "idx must be 0 or more");
        else if (!ids.emplace(m.idx, m.position).second)
            m_report.error(c.file, where, "idx " + std::to_string(m.idx) + " is used twice; lookups by id find body["
                    + std::to_string(ids[m.idx]) + "] only");
        if (!m.label.empty() && !labels.emplace(m.label, m.position).second)
            m_report.error(c.file, where, "label " + inQuotes(m.label) + " is used twice; jumps land on body[" + std::to_string(labels[m.label]) + "] only");
    }
    // A first message without an idx is caught here as well, since its default -1 is not 0.
    if (!c.messages.empty() && c.messages.front().idx != 0 && c.id != "Tutorial")
        m_report.error(c.file, messageWhere(c.messages.front().idx, 0),
            "the first message must have idx 0: a character opened by a flag is only advanced while an armed id is 0");
}

// Finds where an option leads: its own label wins, then the message's nextto, then the next id.
// From idx 4 with both names empty it looks for idx 5, wherever that message stands in the file.
// An unknown label gives null and does not fall through to the next rule; requireLabel() reports
// it separately.
const Message* StoryRules::target(const Character& c, const Message& from, const std::string& label) const
{
    if (!label.empty())
        return c.byLabel(label);
    if (!from.nextto.empty())
        return c.byLabel(from.nextto);
    return c.byIdx(from.idx + 1);
}

// Labels are local to a character: only the messages of c are searched, so the same label in
// another character's file does not count.
void StoryRules::requireLabel(const Character& c, const std::string& where, const std::string& key, const std::string& label)
{
    if (!label.empty() && !c.byLabel(label))
        m_report.error(c.file, where, inQuotes(key) + " names label " + inQuotes(label) + ", which no message of " + inQuotes(c.id) + " has");
}

void StoryRules::requireCharacter(const Character& c, const std::string& where, const std::string& key, const std::string& id)
{
    if (!id.empty() && !m_story.character(id))
        m_report.error(c.file, where, inQuotes(key) + " names character " + inQuotes(id) + ", which is not in the scenario list");
}

void StoryRules::checkText(const std::string& file, const std::string& where, const std::string& key, const std::string& text)
{
    // Malformed text gets this one error and is not searched for placeholders, as that search
    // works on the decoded shape of the text.
    if (!isValidUtf8(text)) {
        m_report.error(file, where, inQuotes(key) + " is not valid UTF-8");
        return;
    }
    for (const std::string& p : unknownPlaceholders(text))
        m_report.warning(file, where, inQuotes(key) + " has unknown placeholder " + p + " (the game fills {player_name} and {event_points})");
}

void StoryRules::checkImage(const std::string& file, const std::string& where, const std::string& key, const std::string& name)
{
    if (name.empty())
        return;
    // Marked before the lookup, so a name the story mentions counts as used even if no such image
    // is known.
    m_assets.markUsed(name);
    if (!m_assets.imageKnown(name))
        m_report.error(file, where, inQuotes(key) + " image " + inQuotes(name) + " is neither in the artwork manifest nor drawn under GameImages");
}

void StoryRules::checkPhoto(const Character& c, const Message& m, const std::string& where)
{
    if (m.photo.empty()) {
        if (!m.sharetext.empty())
            m_report.warning(c.file, where, "\"sharetext\" is offered only from a photo, and this message has none");
        return;
    }
    checkImage(c.file, where, "photo", m.photo);
    // A photo with a listed height needs nothing more. For the others the manifest decides how
    // serious it is: a photo known to be 300 high would get the wrong space, which is an error,
    // while one with another height, or with no manifest entry at all (null), gets the warning.
    if (!m_assets.listedPhotoHeight(m.photo)) {
        const ArtEntry* a = m_assets.art(m.photo);
        if (a && a->kind == "photo" && a->height == 300)
            m_report.error(c.file, where, "landscape photo " + inQuotes(m.photo) + " is missing from " + m_assets.imginfoFile() + " and would get a 450-high space");
        else
            m_report.warning(c.file, where, "photo " + inQuotes(m.photo) + " is not listed in " + m_assets.imginfoFile() + "; it gets height 450");
    }
}

void StoryRules::checkMessage(const Character& c, const Message& m)
{
    std::string where = messageWhere(m.idx, m.position);
    checkText(c.file, where, "message", m.text);
    checkText(c.file, where, "sharetext", m.sharetext);
    checkText(c.file, where, "d_name", m.dName);
    // Without text and photo, a message is invisible only if its wait is above 0 or end is set. A
    // stop alone does not hide it, so it is reported here.
    if (m.text.empty() && m.photo.empty() && !m.isInvisible())
        m_report.warning(c.file, where, "no text and no photo: an empty bubble is shown (give it a wait or end to make it invisible)");
    if (m.wall && m.isInvisible() && (m.hasSelect || m.hasDinput || m.hasGaya))
        m_report.warning(c.file, where, "invisible wall post: it is never shown, so its options, answers and comments are unused");
    if (m.wait < 0)
        m_report.warning(c.file, where, "negative \"wait\"");
    checkFlags(c, m, where);
    checkJumps(c, m, where);
    checkOptions(c, m, where);
    checkTypedAnswers(c, m, where);
    checkChatHints(c, m, where);
    checkCrowdComments(c, m, where);
    checkPhoto(c, m, where);
    checkImage(c.file, where, "d_icon", m.dIcon);
    requireCharacter(c, where, "d_label", m.dLabel);
    requireCharacter(c, where, "e_point_target", m.ePointTarget);
    if (m.hasEPointTargetKey && m.ePoint == 0)
        m_report.warning(c.file, where, "\"e_point_target\" is ignored while \"e_point\" is 0");
    if (!m.friendId.empty() && !m_story.character(m.friendId))
        m_report.warning(c.file, where, "\"friend\" names " + inQuotes(m.friendId) + ", which is not a character");
    // The size test must come first, as it guards the indexing. With values 0, 50, 20, 5 the span
    // is 20 - 50 = -30; equal values give a span of 0 and pass.
    if (m.hasLike && m.like.size() >= 4 && m.like[2] < m.like[1])
        m_report.warning(c.file, where, "\"like\": the third value is below the second, so the like span is negative");
    if (m.hasLike && !m.wall)
        m_report.warning(c.file, where, "\"like\" is shown only on wall posts");
    // Each excluded feature governs how or whether the story goes on from the post, so the warning
    // is left for plain visible posts. hasTypedRiddle() is used instead of a look at dinput
    // because modes above 2 need no entry there.
    if (m.wall && m.wait == 0 && !m.stop && !m.end && !m.hasSelect && !hasTypedRiddle(m) && !m.isInvisible())
        m_report.warning(c.file, where, "any comment on this post continues the story: give it a wait, options, answers, stop or end");
}

void StoryRules::checkFlags(const Character& c, const Message& m, const std::string& where)
{
    if (m.labelno != 0 && !validFlag(m.labelno))
        m_report.error(c.file, where, "labelno " + std::to_string(m.labelno) + " is outside 1..499 and sets nothing");
    if (m.labelno >= 113 && m.labelno <= 117)
        m_report.warning(c.file, where, "labelno " + std::to_string(m.labelno) + " is already set in every story");
    if (m.labelno == 112)
        m_report.warning(c.file, where, "labelno 112 is the share flag: it unlocks share-locked characters without a share");
    if (m.lfgcon < 0 || m.lfgcon > 2)
        m_report.error(c.file, where, "lfgcon " + std::to_string(m.lfgcon) + " is not 0, 1 or 2");
    bool anyFlag = false;
    for (int flag : m.lfg) {
        // Flags outside the range count as given too, so a lone 600 with lfgcon 1 yields only the
        // range error below and not a second one about missing flags.
        anyFlag |= flag != 0;
        if (flag != 0 && !validFlag(flag))
            m_report.error(c.file, where, "lfg flag " + std::to_string(flag) + " is outside 1..499 and is never set");
    }
    if (m.lfgcon == 1 && !anyFlag)
        m_report.error(c.file, where, "lfgcon 1 without flags in \"lfg\": the message is never delivered");
    if (m.lfgcon == 2 && !anyFlag)
        m_report.warning(c.file, where, "lfgcon 2 without flags in \"lfg\": the gate always opens");
    if (m.lfgcon == 0 && anyFlag)
        m_report.warning(c.file, where, "\"lfg\" is ignored while lfgcon is 0");
    if (m.readlabel != 0 && !validFlag(m.readlabel))
        m_report.error(c.file, where, "readlabel " + std::to_string(m.readlabel) + " is outside 1..499: the answer stays unread");
    if (m.read < -1)
        m_report.warning(c.file, where, "\"read\" below -1");
    for (const std::string& id : m.chkids)
        requireCharacter(c, where, "chkids", id);
    // Any labelno other than 0 satisfies this rule; one outside the range has already been
    // reported above.
    if (!m.chkids.empty() && m.labelno == 0)
        m_report.error(c.file, where, "\"chkids\" run only when the message sets a flag: give it a labelno");
    // The raw strings are checked because the parsed counter and atLeast cannot show a
    // misspelling: an unknown counter name ends up as the sum, and an unknown comparison as "at
    // most".
    if (m.hasEvent) {
        const EventGate& e = m.event;
        if (e.counterName != "wparam" && e.counterName != "mparam" && e.counterName != "total")
            m_report.warning(c.file, where, "event counter " + inQuotes(e.counterName) + " is neither wparam nor mparam: the gate uses their sum (write \"total\" to say so)");
        if (e.comparison != "gt" && e.comparison != "le")
            m_report.warning(c.file, where, "event comparison " + inQuotes(e.comparison) + " means \"at most\"; only \"gt\" means \"at least\" (write \"le\" to say so)");
    }
}

void StoryRules::checkJumps(const Character& c, const Message& m, const std::string& where)
{
    requireLabel(c, where, "nextto", m.nextto);
    requireLabel(c, where, "dilabel", m.dilabel);
    requireLabel(c, where, "dilabel2", m.dilabel2);
    // This flag stands for keys that were given but ignored, not for a filled dilabel, so it can
    // be true while the three checks above had nothing to look up.
    if (m.hasDilabelKeys)
        m_report.warning(c.file, where, "dilabel, dilabel2 and dintime are read only when \"dinput\" is present");
}

void StoryRules::checkOptions(const Character& c, const Message& m, const std::string& where)
{
    // Presence decides, not the number of options: an empty "select" still halts the chain in
    // Message::haltsChain(), so it has to get past this line to be reported.
    if (!m.hasSelect)
        return;
    if (m.select.empty())
        m_report.warning(c.file, where, "\"select\" is empty: no option can be chosen and the story waits here");
    if (m.select.size() > 3)
        m_report.warning(c.file, where, "only the first three options are shown");
    if (m.stop || m.end)
        m_report.warning(c.file, where, "options on a stop or end message lead nowhere; a choice only adds points");
    if (m.wait > 0 && !m.wall)
        m_report.warning(c.file, where, "the chat takes no reply to a message with a wait; these options can never be chosen");
    if (!m.dinput.empty())
        m_report.warning(c.file, where, "options take precedence over typed answers; \"dinput\" is never checked");
    // All options are checked, also those after the third, and the index in the reported place
    // counts from 0.
    for (size_t i = 0; i < m.select.size(); ++i) {
        const ReplyOption& o = m.select[i];
        std::string ow = where + " option " + std::to_string(i);
        checkText(c.file, ow, "reply", o.reply);
        checkText(c.file, ow, "disprep", o.disprep);
        if (o.reply.empty())
            m_report.warning(c.file, ow, "an option without \"reply\" is not shown");
        requireCharacter(c, ow, "point_target", o.pointTarget);
        requireLabel(c, ow, "label", o.label);
        requireLabel(c, ow, "label2", o.label2);
        if (o.hasTime2 && !o.hasLabel2)
            m_report.warning(c.file, ow, "\"time2\" is ignored without \"label2\"");
        if (m.wait > 0 && (!o.label.empty() || o.time != 0 || o.hasLabel2))
            m_report.warning(c.file, ow, "with a wait the story goes on by itself; this option's label and times are ignored");
        // Two continuations can run side by side only on different channels. Take a message with
        // idx 4, no nextto and an option without label: first is the message with idx 5. If that
        // one and the label2 target are both private, the warning appears; if one is a wall post,
        // it does not. A target that was not found ends the comparison.
        if (o.hasLabel2) {
            const Message* first = target(c, m, o.label);
            const Message* second = c.byLabel(o.label2);
            if (first && second && first->wall == second->wall)
                m_report.warning(c.file, ow, std::string("label and label2 both continue the ") + channelName(first->wall)
                        + " channel: the second replaces the first");
        }
    }
}

void StoryRules::checkTypedAnswers(const Character& c, const Message& m, const std::string& where)
{
    if (m.dinputcon < 0 || m.dinputcon > 4)
        m_report.warning(c.file, where, "answer mode " + std::to_string(m.dinputcon) + " is checked like mode 0");
    if (m.dinputnum < 0)
        m_report.warning(c.file, where, "negative \"dinputnum\"");
    // Past this block either dinput has at least one entry or the mode is above 2, which the
    // checks below build on.
    if (!hasTypedRiddle(m)) {
        if (m.dinputnum > 0)
            m_report.warning(c.file, where, "\"dinputnum\" without accepted answers (\"dinput\") has no riddle to count");
        if (m.hasDinput && m.dinputcon <= 2)
            m_report.error(c.file, where, "\"dinput\" holds no accepted answer: a correct answer is impossible");
        return;
    }
    if (m.wait > 0)
        m_report.warning(c.file, where, "with a wait a typed answer is only a comment; the accepted answers are never checked");
    if (m.stop || m.end)
        m_report.warning(c.file, where, "typed answers on a stop or end message are never checked");
    // Modes 3 and 4 work without accepted answers, but the dilabel keys are read only next to a
    // "dinput", so an entry is needed just to make them count.
    if (m.dinputcon >= 3 && !m.hasDinput && (m.hasDilabelKeys))
        m_report.warning(c.file, where, "give \"dinput\" an entry (it is not compared in this mode) so that dilabel and dilabel2 are read");
    if (m.dinputcon == 3)
        return; // today's date: the accepted answers are not compared
    // Mode 4 counts as answerable from the start; other modes reaching this point need at least
    // one non-empty entry. A mode of 5 with an empty dinput is a riddle by hasTypedRiddle(), so it
    // ends in the error after the loop.
    bool anyUsable = m.dinputcon == 4;
    std::set<std::string> seen;
    for (const std::string& answer : m.dinput) {
        if (answer.empty()) {
            m_report.warning(c.file, where, "an empty accepted answer never matches");
            continue;
        }
        // Set before the remaining tests, so an answer that is too long or cannot be typed gets
        // its own error and does not also trigger the general one at the end.
        anyUsable = true;
        std::string shown = inQuotes(answer);
        if (hasUntypableCharacter(answer))
            m_report.error(c.file, where, "accepted answer " + shown + " has a character the text box refuses; nobody can type it");
        // The limit is in characters, not bytes: 25 letters of two bytes each take 50 bytes but
        // count as 25 and pass.
        if (utf8Length(answer) > 40)
            m_report.error(c.file, where, "accepted answer " + shown + " is longer than the 40 characters the text box takes");
        if (trimSpaces(answer) != answer)
            m_report.warning(c.file, where, "accepted answer " + shown + " has surrounding spaces; typed text is trimmed");
        // Only the set of characters is tested: "12.5" and "-3" pass, while "12a" is reported
        // because of the letter.
        if (m.dinputcon == 1 && answer.find_first_not_of("0123456789.,-") != std::string::npos)
            m_report.warning(c.file, where, "answer mode 1 opens a number keyboard, but " + shown + " is not a number");
        // The set holds the lowerAscii() form, so entries that become equal in that form are
        // duplicates. Of three equal entries the second and third are reported.
        if (!seen.insert(lowerAscii(answer)).second)
            m_report.warning(c.file, where, "accepted answer " + shown + " is listed twice");
    }
    if (!anyUsable)
        m_report.error(c.file, where, "no accepted answer can ever match: the correct branch is unreachable");
}

void StoryRules::checkChatHints(const Character& c, const Message& m, const std::string& where)
{
    if (m.hint.empty())
        return;
    if (m.wall) {
        m_report.warning(c.file, where, "\"hint\" is not used on wall posts; wall hints are crowd comments of kinds 101 and up");
        return;
    }
    // The group consists of the messages whose hintid equals this message's hint. Its size is
    // tested before the hintid return below, so hint messages that offer a further hint go through
    // the size test as well.
    std::vector<const Message*> group = c.hintGroup(m.hint);
    if (group.size() < 2) {
        m_report.error(c.file, where, "hint group " + inQuotes(m.hint) + " has " + std::to_string(group.size())
                + " message(s); a chat hint needs at least two");
        return;
    }
    if (!m.hintid.empty())
        return; // the members are checked from the riddle that offers them
    // This message is never in its own group here: its hintid is empty, while the group name is
    // not. Each h is therefore a separate hint message, compared with the riddle m.
    for (const Message* h : group) {
        std::string hw = messageWhere(h->idx, h->position);
        if (h->wall) {
            m_report.error(c.file, hw, "hint message of group " + inQuotes(m.hint) + " must be private, not a wall post");
            continue;
        }
        if (h->wait > 0 || h->stop)
            m_report.error(c.file, hw, "after this hint the chat stays closed (it has a wait or stop), so the riddle cannot be answered");
        // Once a hint is shown, the player's answer is judged by the hint message, so it must
        // repeat the riddle's answer members exactly, including the order of dinput. A riddle
        // accepting "rome" with a hint whose dinput is empty is reported.
        if (hasTypedRiddle(m)) {
            bool same = h->dinputcon == m.dinputcon && h->dinput == m.dinput && h->dilabel == m.dilabel
                && h->dilabel2 == m.dilabel2 && h->dinputnum == m.dinputnum;
            if (!same)
                m_report.error(c.file, hw, "answers typed after this hint are checked against this message, whose dinput, dinputcon, dinputnum or dilabels differ from " + where);
        }
        // Only the presence of options is compared, not their texts or labels.
        if (m.hasSelect && !h->hasSelect)
            m_report.error(c.file, hw, "after this hint the player replies to this message, which has none of the options of " + where);
        // The next hint is asked for from the hint message, so it must name the group again to
        // keep the series going.
        if (h->hint != m.hint)
            m_report.warning(c.file, hw, "hint message lacks \"hint\": " + inQuotes(m.hint) + ", so no further hint can be asked after it");
    }
}

void StoryRules::checkCrowdComments(const Character& c, const Message& m, const std::string& where)
{
    if (!m.hasGaya)
        return;
    if (!m.wall) {
        m_report.warning(c.file, where, "crowd comments are shown only under wall posts");
        return;
    }
    if (m.gaya.size() > 60)
        m_report.warning(c.file, where, "only the first 60 crowd comments are considered");
    std::set<int> hintKinds;
    for (const CrowdComment& g : m.gaya) {
        std::string gw = where + " gaya " + std::to_string(g.position);
        checkText(c.file, gw, "text", g.text);
        // An icon comes either from a character of that name or from extra, a number counted from
        // 1. With 12 entries in the catalog, 1 to 12 pass for an unknown commenter, while 0 and 13
        // are reported.
        if (g.commenter.empty())
            m_report.warning(c.file, gw, "no commenter name");
        else if (!m_story.character(g.commenter) && (g.extra < 1 || static_cast<size_t>(g.extra) > m_assets.crowdCommenterCount()))
            m_report.warning(c.file, gw, "commenter " + inQuotes(g.commenter) + " is not a character and icon number " + std::to_string(g.extra)
                    + " is not an entry of gayainfo.json: no icon is shown");
        if (g.delay < 0)
            m_report.warning(c.file, gw, "negative delay");
        // The kind decides when a comment appears, and each band below checks that the post can
        // bring that moment about. Kind 0, the default, falls in no band and is not reported.
        int k = g.kind;
        if (k >= 101 && k <= 200) {
            // Recorded even if the post's wait, stop or end draws a warning, so the check for gaps
            // after the loop sees all hint kinds.
            hintKinds.insert(k);
            if (m.wait > 0 || m.stop || m.end)
                m_report.warning(c.file, gw, "asking for a hint on a post with a wait, stop or end closes the post for good");
        } else if (k == 1) {
            // Options take precedence over typed answers, so a post with both never gets a correct
            // typed answer.
            if (!hasTypedRiddle(m) || m.hasSelect)
                m_report.warning(c.file, gw, "kind 1 shows after a correct typed answer, which this post cannot get");
        } else if (k >= 2 && k <= 100) {
            if (m.hasSelect)
                m_report.warning(c.file, gw, "kind " + std::to_string(k) + " follows typed answers, but this post takes options");
        } else if (k >= 201 && k <= 203) {
            // Kind 201 belongs to option 0 and 203 to option 2. On a post with two options, 203
            // gives 2 >= 2 and is reported. The band starts at 201, so the difference is never
            // negative before the cast.
            if (static_cast<size_t>(k - 201) >= m.select.size())
                m_report.warning(c.file, gw, "kind " + std::to_string(k) + " needs option " + std::to_string(k - 201) + ", which this post does not have");
        } else if (k == 204) {
            if (m.select.empty())
                m_report.warning(c.file, gw, "kind 204 follows a chosen option, but this post has none");
        } else if (k > 204) {
            m_report.warning(c.file, gw, "kind " + std::to_string(k) + " is never shown");
        }
    }
    // The set is sorted and holds each kind once, so several comments may share a kind. With 101
    // and 103, the first matches and expected becomes 102; 103 differs, so hint 102 - 100 = 2 is
    // reported. The loop stops there, because after one gap every later kind would differ as well.
    int expected = 101;
    for (int k : hintKinds) {
        if (k != expected) {
            m_report.warning(c.file, where, "hint kinds must run 101, 102, ... without gaps: hint " + std::to_string(expected - 100) + " would show nothing");
            break;
        }
        ++expected;
    }
}

} // namespace qh::storycheck
