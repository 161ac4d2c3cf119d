/*
 * Reads the rest of an "expect" line into a condition and later tests it against the running
 * story. parse settles one kind and its number, id or text; failure asks found for the plain
 * condition and applies "not" only to its answer. Flags, friends and armed entries are read from
 * the engine at the moment of the check, while a text is looked up through the transcript of
 * arrivals. text turns the condition back into script form.
 */
#include "Expectation.h"

#include "ArmedEntries.h"
#include "LoadProblems.h"
#include "ScriptLine.h"
#include "StoryTranscript.h"
#include "engine/LmSenario.h"
#include "platform/core/Clock.h"

namespace qh::story {

namespace {

// A backslash goes before each quote and backslash, so the text can stand inside double quotes in
// a script: say "hi" becomes "say \"hi\"".
std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// What is armed, for the failure of "nothing-due".
std::string armedText(const LmSenario& engine)
{
    // One reading of the clock serves the whole list, so the waits of its entries can be compared.
    const int32_t now = Clock::current().now();
    std::string text;
    ArmedEntries entries(engine);
    for (const auto& armed : entries.entries()) {
        if (!text.empty())
            text += "; ";
        text += StoryTranscript::nameOf(engine, armed.aid) + "'s " + (armed.wall ? "wall post " : "message ") + armed.aid + ":"
            + std::to_string(armed.idx);
        // The gate comes first, because a due time says nothing about an entry that cannot arrive.
        // Otherwise, with now at 1000, an entry due at 1300 reads "due in 300 s" and one due at
        // 1000 "due now". The subtraction is done in long long, since the difference of two
        // int32_t values may not fit in one.
        if (!armed.canArrive)
            text += " (held back by its flag gate)";
        else if (armed.due > now)
            text += " (due in " + std::to_string(static_cast<long long>(armed.due) - now) + " s)";
        else
            text += " (due now)";
    }
    return text;
}

} // namespace

std::optional<Expectation> Expectation::parse(ScriptLine& line, std::string& error)
{
    Expectation e;
    std::string_view kind = line.word();
    // One "not" is taken. In "not not flag 5" the second one becomes the kind and is refused
    // below.
    if (kind == "not") {
        e.m_negated = true;
        kind = line.word();
    }
    auto needNumber = [&](const char* what) {
        auto value = ScriptLine::integer(line.word());
        if (!value)
            error = std::string("\"expect ") + std::string(kind) + "\" needs " + what;
        else
            e.m_number = *value;
        return value.has_value();
    };
    if (kind == "flag") {
        e.m_kind = Kind::Flag;
        if (!needNumber("a flag number"))
            return std::nullopt;
    } else if (kind == "tutorial") {
        e.m_kind = Kind::Tutorial;
        if (!needNumber("a tutorial step"))
            return std::nullopt;
    } else if (kind == "friend") {
        e.m_kind = Kind::Friend;
        e.m_id = std::string(line.word());
        if (e.m_id.empty()) {
            error = "\"expect friend\" needs a character id";
            return std::nullopt;
        }
    } else if (kind == "text") {
        e.m_kind = Kind::Text;
        // The character is optional. A quote straight away leaves m_id empty, which found treats
        // as the newest arrival from anyone.
        if (!line.rest().starts_with('"'))
            e.m_id = std::string(line.word());
        auto text = line.quoted();
        if (!text) {
            error = "\"expect text\" needs a text in double quotes (\\\" for a quote inside)";
            return std::nullopt;
        }
        e.m_text = std::move(*text);
    } else if (kind == "nothing-due") {
        e.m_kind = Kind::NothingDue;
    } else {
        error = kind.empty() ? "\"expect\" needs what to expect: flag, friend, text, tutorial or nothing-due"
                             : "\"expect " + std::string(kind) + "\" is not an expectation (flag, friend, text, tutorial, nothing-due)";
        return std::nullopt;
    }
    // Leftover words are an error, so "flag 5 6" is refused instead of being read as "flag 5".
    if (!line.atEnd()) {
        error = "\"expect " + std::string(kind) + "\" takes no more arguments";
        return std::nullopt;
    }
    return e;
}

std::string Expectation::text() const
{
    std::string text = m_negated ? "expect not " : "expect ";
    switch (m_kind) {
    case Kind::Flag: return text + "flag " + std::to_string(m_number);
    case Kind::Tutorial: return text + "tutorial " + std::to_string(m_number);
    case Kind::Friend: return text + "friend " + m_id;
    case Kind::Text: return text + "text " + (m_id.empty() ? "" : m_id + " ") + quoted(m_text);
    case Kind::NothingDue: return text + "nothing-due";
    }
    return text;
}

// holds is set for the condition without "not", and the returned phrase says what is there in
// either case, so failure can use it for both forms.
std::string Expectation::found(const LmSenario& engine, const StoryTranscript& seen, bool& holds) const
{
    switch (m_kind) {
    case Kind::Flag:
        holds = engine.checkLabelFlag(m_number);
        return "flag " + std::to_string(m_number) + (holds ? " is set" : " is not set");
    case Kind::Tutorial:
        holds = _tutorialProgress_ == m_number;
        return "the tutorial step is " + std::to_string(_tutorialProgress_);
    case Kind::Friend: {
        LmAvatar* avatar = engine.getAvatar(m_id);
        holds = avatar && avatar->isFriend;
        return !avatar ? noCharacter(m_id) : m_id + (holds ? " is a friend" : " is not a friend");
    }
    case Kind::Text: {
        // Three lookups can come up empty: the arrival, its character and its message. Each passes
        // null on to the next, so the one test of message covers them all.
        const StoryTranscript::Arrival* arrival = seen.newest(m_id);
        LmAvatar* avatar = arrival ? engine.getAvatar(arrival->entry->aid) : nullptr;
        const LmMessage* message = avatar ? avatar->getMessage(arrival->entry->idx) : nullptr;
        if (!message) {
            holds = false;
            return m_id.empty() ? "nothing has arrived yet" : "nothing has arrived from " + m_id + " yet";
        }
        std::string text = StoryTranscript::shown(message->message, arrival->entry.get());
        // A case-sensitive search in the text as shown, so a part of the message is enough.
        holds = text.find(m_text) != std::string::npos;
        return "the newest arrival" + (m_id.empty() ? "" : " of " + m_id) + " is " + StoryTranscript::reference(*arrival->entry) + ": "
            + quoted(text);
    }
    case Kind::NothingDue: {
        std::string armed = armedText(engine);
        // Entries due later or held back by a gate count as well: this holds only when the list is
        // empty.
        holds = armed.empty();
        return holds ? "nothing is armed" : "armed: " + armed;
    }
    }
    holds = false;
    return {};
}

std::string Expectation::failure(const LmSenario& engine, const StoryTranscript& seen) const
{
    bool holds = false;
    std::string what = found(engine, seen, holds);
    // The two differ exactly when the line is met. For "expect not flag 5" with flag 5 set, both
    // are true, so "flag 5 is set" comes back as the failure.
    return holds != m_negated ? std::string() : what;
}

} // namespace qh::story
