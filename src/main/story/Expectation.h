#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qh {
class LmSenario;
}

namespace qh::story {

class ScriptLine;
class StoryTranscript;

// One "expect" line of a script: a condition on the story that must hold at that point.
class Expectation {
public:
    enum class Kind { Flag, Friend, Text, Tutorial, NothingDue };

    // Reads what follows "expect"; nullopt, with the reason in error, when it is not one.
    static std::optional<Expectation> parse(ScriptLine& line, std::string& error);

    // "" when the expectation holds, otherwise what was found instead.
    std::string failure(const LmSenario& engine, const StoryTranscript& seen) const;
    // The expectation as a script would write it.
    std::string text() const;

private:
    std::string found(const LmSenario& engine, const StoryTranscript& seen, bool& holds) const;

    Kind m_kind = Kind::Flag;
    bool m_negated = false;
    int32_t m_number = 0;
    std::string m_id;
    std::string m_text;
};

} // namespace qh::story
