#pragma once

#include "RiddleBook.h"

#include <map>
#include <string>
#include <vector>

namespace qh::report {

// What the collected events say about a story's players, figured device by device. Events are
// fed in the order each device sent them, one device after another (add()), then finish().
class ReportFigures {
public:
    struct Answer {
        std::string text; // normalised as the riddle's mode compares answers
        long long count = 0;
    };
    struct Riddle {
        std::string name;
        int mode = 0;
        bool inStory = false; // found in the content folder
        long long reached = 0; // players who answered it at least once
        long long solved = 0;
        long long gaveUp = 0; // answered, never right
        long long attempts = 0;
        long long wrongBeforeRight = 0; // summed over the players who solved it
        // Players who solved it by the number of wrong answers before (the last counts 4 or more).
        std::vector<long long> wrongBeforeRightShare = std::vector<long long>(5, 0);
        long long hints = 0;
        long long hintsHelped = 0; // the first answer after the hint was right
        std::vector<Answer> wrongAnswers; // most frequent first
        double order = 0;
    };
    struct Step {
        std::string name; // "june 3", "tutorial 5", "cleared"
        long long players = 0; // who went on to a next step
        double medianSeconds = 0; // story time from this step to the next
        double reachedAt = 0; // median story time since the player's first event
    };

    explicit ReportFigures(const RiddleBook* book = nullptr);

    void add(const std::string& device, const std::string& eventJson);
    void finish();

    long long players = 0;
    long long events = 0;
    long long unreadable = 0; // stored events that are not JSON objects
    long long finished = 0; // players who cleared the story
    long long shares = 0;
    std::map<std::string, long long> sharesByKind;
    long long loginPlayers = 0; // devices that showed the login screen
    long long loginViews = 0;
    std::vector<Riddle> riddles; // in story order
    std::vector<Step> steps; // in the order players reach them

private:
    void closeDevice();

    const RiddleBook* m_book;
    std::string m_device;
    bool m_open = false;
    std::map<std::string, Riddle> m_riddles;
    std::map<std::string, std::map<std::string, long long>> m_wrong;
    std::map<std::string, std::vector<double>> m_riddleFirstSeen;
    std::map<std::string, std::vector<double>> m_stepDurations;
    std::map<std::string, std::vector<double>> m_stepReached;
    // The device being read.
    struct Device {
        double firstDate = -1;
        bool login = false;
        bool cleared = false;
        std::map<std::string, int> wrongSoFar;
        std::map<std::string, bool> solved;
        std::map<std::string, int> hintsWaiting;
        std::string lastStep;
        double lastStepDate = 0;
    } m_current;
};

} // namespace qh::report
