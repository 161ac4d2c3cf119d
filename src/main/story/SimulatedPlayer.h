#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qh {
class VirtualClock;
}

namespace qh::story {

// What the simulated players did, counted by the players themselves (not read back from the
// log), so that a report made from the collected events can be checked against it.
struct SimulationCounts {
    struct Riddle {
        long long players = 0; // answered it at least once
        long long solved = 0;
        long long attempts = 0; // answers sent, right ones included
        long long wrongBeforeRight = 0; // summed over the players who solved it
        long long hints = 0;
        long long hintsFollowedByRight = 0; // the first answer after the hint was right
        std::map<std::string, long long> wrongAnswers; // as typed
    };
    long long players = 0;
    long long finished = 0; // reached the end of the story
    long long events = 0; // queued in the players' event logs
    long long undelivered = 0; // batch files left unsent at the end
    long long shares = 0;
    long long logins = 0;
    std::map<std::string, Riddle> riddles; // by the name the event log gives it

    void add(const SimulationCounts& other);
    std::string json() const;
    static bool parseJson(const std::string& text, SimulationCounts& out);
};

// One player, from a fresh save to the end of the story or the moment they give up, on a
// virtual clock of their own: the choices, answers and hints the screens offer, drawn at
// random; each reported to the game's event log as the screens report it, and the log's
// batches uploaded through the game's HTTP client to `server`, waiting for each answer.
class SimulatedPlayer {
public:
    struct Setup {
        int index = 0;
        uint64_t seed = 1;
        int32_t start = 0;
        std::string server; // the collector's base address, ending with "/"
        std::string dataDir; // a fresh folder for this player's save and batch files
        // Accepted answers of every riddle in the story: a player sometimes types another's.
        const std::vector<std::string>* otherAnswers = nullptr;
    };

    explicit SimulatedPlayer(Setup setup);
    // Plays and uploads; what happened is added to counts.
    void play(SimulationCounts& counts);

private:
    struct Target;
    bool step(SimulationCounts& counts);
    void answer(const Target& target, SimulationCounts& counts);
    void choose(const Target& target);
    double chance() { return std::uniform_real_distribution<double>(0.0, 1.0)(m_random); }
    size_t pick(size_t count) { return count ? std::uniform_int_distribution<size_t>(0, count - 1)(m_random) : 0; }
    std::string wrongAnswer(const std::vector<std::string>& accepted);
    void viewPage(const std::string& page, const std::string& extra);
    void settle();

    Setup m_setup;
    std::mt19937_64 m_random;
    VirtualClock* m_clock = nullptr;
    bool m_willShare = false;
    std::set<std::string> m_attempted;
    std::string m_name;
    double m_skill = 0.5;
    bool m_gaveUp = false;
    bool m_shared = false;
    std::string m_lastPage;
    std::vector<std::string> m_left; // posts the story goes on without, left unanswered
    std::map<std::string, int> m_failures; // wrong answers so far, by riddle
    std::map<std::string, int> m_hintsPending; // hints taken since the last answer sent
};

} // namespace qh::story
