/*
 * Turns a stream of stored events into figures per riddle and per story step. add() gathers one
 * device's state in m_current and running totals in the private maps; when the device id changes,
 * closeDevice() folds that state into the public counts and the riddles. finish() folds in the
 * last device and builds the sorted riddles and steps, which stay empty until then. A device's
 * events must arrive in one run: an id that comes back after another device counts as a new
 * player.
 */
#include "ReportFigures.h"

#include "platform/json/OutsideJson.h"

#include <algorithm>

namespace qh::report {

namespace {

// A missing key and a value that is not a string both give an empty string, so callers see no
// difference between them.
std::string text(const picojson::object& event, const char* key)
{
    auto found = event.find(key);
    return found != event.end() && found->second.is<std::string>() ? found->second.get<std::string>() : std::string();
}

// Takes a copy because sorting reorders it. An even count averages the two middle values: 1, 3, 10
// and 20 give 6.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

ReportFigures::ReportFigures(const RiddleBook* book)
    : m_book(book)
{
}

void ReportFigures::closeDevice()
{
    if (!m_open)
        return;
    ++players;
    loginPlayers += m_current.login;
    finished += m_current.cleared;
    // wrongSoFar has an entry for each riddle the device answered, even with no wrong answer, so a
    // riddle it only took hints for is not reached.
    for (const auto& [name, wrong] : m_current.wrongSoFar) {
        Riddle& riddle = m_riddles[name];
        ++riddle.reached;
        if (m_current.solved[name]) {
            ++riddle.solved;
        } else {
            ++riddle.gaveUp;
        }
    }
    m_current = Device {};
    m_open = false;
}

void ReportFigures::add(const std::string& device, const std::string& eventJson)
{
    // m_device starts empty, so m_open is what lets a first device with an empty id begin.
    if (!m_open || device != m_device) {
        closeDevice();
        m_device = device;
        m_open = true;
    }
    ++events;
    picojson::value parsed;
    if (!json::OutsideJson::parse(eventJson, parsed).empty() || !parsed.is<picojson::object>()) {
        ++unreadable;
        return;
    }
    const auto& event = parsed.get<picojson::object>();
    auto dateValue = event.find("date");
    const double date = dateValue != event.end() && dateValue->second.is<double>() ? dateValue->second.get<double>() : 0;
    if (m_current.firstDate < 0)
        m_current.firstDate = date;
    const double storyTime = date - m_current.firstDate;
    const std::string type = text(event, "type");

    if (type == "riddle") {
        const std::string name = text(event, "riddle");
        auto result = event.find("result");
        const bool right = result != event.end() && result->second.is<bool>() && result->second.get<bool>();
        Riddle& riddle = m_riddles[name];
        ++riddle.attempts;
        auto [seen, first] = m_current.wrongSoFar.emplace(name, 0);
        if (first)
            m_riddleFirstSeen[name].push_back(storyTime);
        // Hints taken since the last answer are judged together: two hints and then a right answer
        // add 2 to hintsHelped, a wrong answer adds 0, and both clear the count.
        if (int& waiting = m_current.hintsWaiting[name]; waiting > 0) {
            riddle.hintsHelped += right ? waiting : 0;
            waiting = 0;
        }
        bool& solved = m_current.solved[name];
        if (solved)
            return; // answers after the riddle is solved change nothing
        if (right) {
            solved = true;
            riddle.wrongBeforeRight += seen->second;
            // Slots 0 to 3 hold exact counts; 7 wrong answers land in slot 4.
            ++riddle.wrongBeforeRightShare[static_cast<size_t>(std::min(seen->second, 4))];
        } else {
            ++seen->second;
            const std::string answer = text(event, "answer");
            ++m_wrong[name][m_book ? m_book->normalise(name, answer) : RiddleBook().normalise(name, answer)];
        }
    } else if (type == "hint") {
        const std::string name = text(event, "riddle");
        ++m_riddles[name].hints;
        ++m_current.hintsWaiting[name];
    } else if (type == "share") {
        ++shares;
        ++sharesByKind[text(event, "param1")];
    } else if (type == "pageview") {
        if (text(event, "param1") == "/login") {
            ++loginViews;
            m_current.login = true;
        }
    } else if (type == "progress" || type == "tutorial" || type == "clear") {
        std::string step = type == "clear" ? "cleared" : text(event, "param1") + " " + text(event, "param2");
        if (type == "clear")
            m_current.cleared = true;
        // Repeats of the current step are passed over, so its time runs from the first sighting:
        // june 3 at 100 and 130, then june 4 at 160, records 60 for june 3.
        if (!m_current.lastStep.empty() && step != m_current.lastStep)
            m_stepDurations[m_current.lastStep].push_back(date - m_current.lastStepDate);
        if (step != m_current.lastStep) {
            m_stepReached[step].push_back(storyTime);
            m_current.lastStep = step;
            m_current.lastStepDate = date;
        }
    }
}

void ReportFigures::finish()
{
    closeDevice();
    riddles.clear();
    for (auto& [name, riddle] : m_riddles) {
        riddle.name = name;
        // A riddle the book lacks stays in the report with mode 0; the 1e9 puts it behind known
        // riddles of smaller order.
        const RiddleBook::Riddle* known = m_book ? m_book->find(name) : nullptr;
        riddle.inStory = known != nullptr;
        riddle.mode = known ? known->mode : 0;
        // Story order when the content is known; otherwise when players first met it.
        riddle.order = known ? known->order : 1e9 + median(m_riddleFirstSeen[name]);
        for (const auto& [answer, count] : m_wrong[name])
            riddle.wrongAnswers.push_back({ answer, count });
        std::stable_sort(riddle.wrongAnswers.begin(), riddle.wrongAnswers.end(),
            [](const Answer& a, const Answer& b) { return a.count > b.count; });
        riddles.push_back(riddle);
    }
    std::stable_sort(riddles.begin(), riddles.end(), [](const Riddle& a, const Riddle& b) { return a.order < b.order; });
    steps.clear();
    for (const auto& [name, reached] : m_stepReached) {
        Step step;
        step.name = name;
        auto durations = m_stepDurations.find(name);
        if (durations != m_stepDurations.end()) {
            step.players = static_cast<long long>(durations->second.size());
            step.medianSeconds = median(durations->second);
        }
        step.reachedAt = median(reached);
        steps.push_back(step);
    }
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.reachedAt < b.reachedAt; });
}

} // namespace qh::report
