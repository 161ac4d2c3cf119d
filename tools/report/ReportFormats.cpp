/*
 * Writes finished figures out as plain text, CSV, HTML or JSON. formatNamed() turns a name into a
 * Format and render() hands the figures to the matching writer, which builds the whole report in
 * memory and returns it as one string. The writers only read the figures and keep the order they
 * find, so ReportFigures::finish() has to run first or the riddles and steps are empty. Escaping
 * belongs to the output: csvField() for CSV, escapeHtml() for HTML and SVG, picojson for JSON.
 */
#include "ReportFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <picojson.h>

namespace qh::report {

namespace {

// The text and HTML reports stop at the first limit, JSON and CSV at the second. The answers come
// most frequent first, so a cut drops the rarest.
constexpr size_t kWrongAnswersShown = 5;
constexpr size_t kWrongAnswersListed = 50;

// Works in one pass over the input, so an ampersand it writes is not escaped a second time. Both
// kinds of quote are covered because cell() also puts the result inside an attribute. Bytes of
// multi-byte UTF-8 characters pass through unchanged.
std::string escapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Quotes a field only when a comma, a quote or a line break would otherwise split it, and doubles
// the quotes inside: a, "b" becomes "a, ""b""".
std::string csvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

std::string fixed(double value, int decimals)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A zero whole gives a dash, which keeps the division defined and tells "nobody" apart from 0.0%.
// 3 of 8 gives 37.5%.
std::string percent(long long part, long long whole)
{
    return whole > 0 ? fixed(100.0 * static_cast<double>(part) / static_cast<double>(whole), 1) + "%" : "-";
}

std::string duration(double seconds)
{
    // Rounding comes before the unit is chosen, so 59.6 seconds becomes 60 and prints as 1m 00s,
    // not 60s. From an hour up the seconds are dropped: 3725 prints as 1h 02m.
    long long s = std::llround(seconds);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lldh %02lldm", s / 3600, s / 60 % 60);
    else if (s >= 60)
        std::snprintf(text, sizeof text, "%lldm %02llds", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%llds", s);
    return text;
}

// Averages over the players who solved the riddle; the wrong answers of those who gave up are not
// in wrongBeforeRight. 0 when nobody solved it, which avoids dividing by zero.
double meanWrong(const ReportFigures::Riddle& riddle)
{
    return riddle.solved > 0 ? static_cast<double>(riddle.wrongBeforeRight) / static_cast<double>(riddle.solved) : 0;
}

// A short label for a riddle: its picture's name without the extension, after the character.
std::string shortName(const std::string& name)
{
    std::string shown = name;
    // With the marker present, "abc/謎/box.png" becomes "abc: box"; a name without it is shown
    // whole. The marker's length is taken from the string because it counts bytes, not characters.
    // Only the last dot cuts, so "a.b.png" keeps "a.b".
    size_t mark = shown.find("/謎/");
    if (mark != std::string::npos) {
        std::string picture = shown.substr(mark + std::string("/謎/").size());
        size_t dot = picture.rfind('.');
        if (dot != std::string::npos)
            picture.resize(dot);
        shown = shown.substr(0, mark) + ": " + (picture.empty() ? "(no picture)" : picture);
    }
    return shown;
}

// Goes into the page's style element as it stands, unescaped. The raw string ends at the first
// closing parenthesis directly followed by a double quote, so the rules must not contain that
// pair.
const char* kStyle = R"(body{font-family:"Liberation Sans",Arial,sans-serif;margin:24px auto;max-width:980px;color:#222;background:#fbfaf7}
h1{font-size:26px;margin:0 0 4px}h2{font-size:19px;margin:30px 0 6px;border-bottom:1px solid #ccc;padding-bottom:3px}
p.lead{color:#555;margin:0 0 10px}table{border-collapse:collapse;font-size:13px;margin:6px 0}
td,th{padding:2px 8px;text-align:right;border-bottom:1px solid #e4e1da}th{background:#efece5}td.name,th.name{text-align:left}
svg{display:block;margin:6px 0}.note{color:#666;font-size:12px})";

// One horizontal bar chart: a label per row and up to three stacked parts.
struct Bar {
    std::string label;
    // Drawn left to right, each part starting where the one before ended, in the unit of
    // barChart()'s scaleTo. The chart takes as many parts as it is given; the attempts chart
    // passes five.
    std::vector<double> parts;
    std::string caption;
};

// Returns one SVG element to embed in the page. Colours are picked by index and wrap round, so
// colours must not be empty once there is a legend or a part to draw. Labels, legend and captions
// are escaped here; callers pass plain text, as escaping it beforehand would show the escapes.
std::string barChart(const std::vector<Bar>& bars, const std::vector<std::string>& colours, const std::vector<std::string>& legend,
    double scaleTo)
{
    // The labels get 240 units, the bars 500 and the captions 200, so the picture is 940 wide. A
    // legend takes 24 units at the top: with one, three bars make a height of 24 + 66 + 6 = 96.
    const int labelWidth = 240, chartWidth = 500, row = 22, top = legend.empty() ? 4 : 24;
    const int height = top + row * static_cast<int>(bars.size()) + 6;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(labelWidth + chartWidth + 200) + "\" height=\""
        + std::to_string(height) + "\" font-family=\"Liberation Sans, Arial, sans-serif\" font-size=\"12\">";
    int x = labelWidth;
    for (size_t i = 0; i < legend.size(); ++i) {
        svg += "<rect x=\"" + std::to_string(x) + "\" y=\"6\" width=\"12\" height=\"12\" fill=\"" + colours[i % colours.size()] + "\"/>";
        svg += "<text x=\"" + std::to_string(x + 16) + "\" y=\"16\">" + escapeHtml(legend[i]) + "</text>";
        // SVG text is not measured here, so the next legend entry is placed by an estimate of 7
        // units a byte plus 24 for the box and gaps: "solved" moves x from 240 to 306.
        x += 24 + 7 * static_cast<int>(legend[i].size());
    }
    // scaleTo is the value that fills the full 500 units: at scaleTo 20, a part of 5 is 125 wide.
    // A scaleTo of 0 or less gives scale 0, and then only labels and captions are drawn.
    const double scale = scaleTo > 0 ? chartWidth / scaleTo : 0;
    for (size_t r = 0; r < bars.size(); ++r) {
        const int y = top + row * static_cast<int>(r);
        svg += "<text x=\"" + std::to_string(labelWidth - 8) + "\" y=\"" + std::to_string(y + 15) + "\" text-anchor=\"end\">"
            + escapeHtml(bars[r].label) + "</text>";
        double at = labelWidth;
        // An empty part is skipped without moving the position, yet the later parts keep their own
        // colours because these follow p and not the number drawn. The caption then sits 6 units
        // after the last part.
        for (size_t p = 0; p < bars[r].parts.size(); ++p) {
            double width = bars[r].parts[p] * scale;
            if (width <= 0)
                continue;
            svg += "<rect x=\"" + fixed(at, 1) + "\" y=\"" + std::to_string(y + 3) + "\" width=\"" + fixed(width, 1)
                + "\" height=\"16\" fill=\"" + colours[p % colours.size()] + "\"/>";
            at += width;
        }
        svg += "<text x=\"" + fixed(at + 6, 1) + "\" y=\"" + std::to_string(y + 15) + "\" fill=\"#444\">" + escapeHtml(bars[r].caption)
            + "</text>";
    }
    return svg + "</svg>\n";
}

// The data attributes name the figure and the row it belongs to, so a value can be found without
// reading the layout. The key is the full riddle name, since two riddles may share a short label.
// figure is written unescaped and must be a plain literal; an empty key leaves data-key out.
std::string cell(const std::string& figure, const std::string& key, const std::string& value)
{
    return "<td data-figure=\"" + figure + "\"" + (key.empty() ? "" : " data-key=\"" + escapeHtml(key) + "\"") + ">" + escapeHtml(value) + "</td>";
}

std::string count(long long n)
{
    return std::to_string(n);
}

} // namespace

// The match is exact, case included: "CSV" gives nullopt, and the caller decides what that means.
std::optional<Format> formatNamed(std::string_view name)
{
    if (name == "text")
        return Format::Text;
    if (name == "csv")
        return Format::Csv;
    if (name == "html")
        return Format::Html;
    if (name == "json")
        return Format::Json;
    return std::nullopt;
}

std::string render(const ReportFigures& figures, Format format)
{
    switch (format) {
    case Format::Text: return textReport(figures);
    case Format::Csv: return csvReport(figures);
    case Format::Html: return htmlReport(figures);
    case Format::Json: return jsonReport(figures);
    }
    // Reached only by a value that matches no case; without it such a value would run off the end
    // of the function, which is undefined behaviour.
    return {};
}

std::string jsonReport(const ReportFigures& figures)
{
    // JSON numbers are built from doubles here, so counts stay exact up to 2 to the power 53.
    // picojson::object is a sorted map: keys come out in alphabetical order, whatever order they
    // are set in, while the riddles and steps are arrays and keep theirs.
    auto number = [](double n) { return picojson::value(n); };
    picojson::object root;
    root["players"] = number(static_cast<double>(figures.players));
    root["events"] = number(static_cast<double>(figures.events));
    root["unreadable_events"] = number(static_cast<double>(figures.unreadable));
    root["finished"] = number(static_cast<double>(figures.finished));
    picojson::array riddles;
    for (const auto& riddle : figures.riddles) {
        picojson::object r;
        r["riddle"] = picojson::value(riddle.name);
        r["mode"] = number(riddle.mode);
        r["in_story"] = picojson::value(riddle.inStory);
        r["reached"] = number(static_cast<double>(riddle.reached));
        r["solved"] = number(static_cast<double>(riddle.solved));
        r["gave_up"] = number(static_cast<double>(riddle.gaveUp));
        r["attempts"] = number(static_cast<double>(riddle.attempts));
        r["wrong_before_right"] = number(static_cast<double>(riddle.wrongBeforeRight));
        r["mean_wrong_before_right"] = number(meanWrong(riddle));
        picojson::array share;
        // Five entries, for 0, 1, 2, 3 and 4 or more wrong answers; together they add up to
        // solved.
        for (long long n : riddle.wrongBeforeRightShare)
            share.push_back(number(static_cast<double>(n)));
        r["solvers_by_wrong_answers"] = picojson::value(share);
        r["hints"] = number(static_cast<double>(riddle.hints));
        r["hints_helped"] = number(static_cast<double>(riddle.hintsHelped));
        picojson::array wrong;
        for (size_t i = 0; i < riddle.wrongAnswers.size() && i < kWrongAnswersListed; ++i) {
            picojson::object answer;
            answer["answer"] = picojson::value(riddle.wrongAnswers[i].text);
            answer["count"] = number(static_cast<double>(riddle.wrongAnswers[i].count));
            wrong.push_back(picojson::value(answer));
        }
        r["wrong_answers"] = picojson::value(wrong);
        // This count and the total below cover the full list, not just the entries written above:
        // with 70 different wrong answers the array holds 50 and this says 70, so a reader can
        // tell that it was cut.
        r["distinct_wrong_answers"] = number(static_cast<double>(riddle.wrongAnswers.size()));
        long long wrongTotal = 0;
        for (const auto& answer : riddle.wrongAnswers)
            wrongTotal += answer.count;
        r["wrong_answers_total"] = number(static_cast<double>(wrongTotal));
        riddles.push_back(picojson::value(r));
    }
    root["riddles"] = picojson::value(riddles);
    picojson::array steps;
    for (const auto& step : figures.steps) {
        picojson::object s;
        s["step"] = picojson::value(step.name);
        s["players_going_on"] = number(static_cast<double>(step.players));
        s["median_seconds_to_next"] = number(step.medianSeconds);
        s["median_story_seconds_reached"] = number(step.reachedAt);
        steps.push_back(picojson::value(s));
    }
    root["steps"] = picojson::value(steps);
    picojson::object shares;
    shares["total"] = number(static_cast<double>(figures.shares));
    picojson::object kinds;
    for (const auto& [kind, n] : figures.sharesByKind)
        kinds[kind] = number(static_cast<double>(n));
    shares["by_kind"] = picojson::value(kinds);
    root["shares"] = picojson::value(shares);
    picojson::object logins;
    logins["players"] = number(static_cast<double>(figures.loginPlayers));
    logins["views"] = number(static_cast<double>(figures.loginViews));
    root["logins"] = picojson::value(logins);
    return picojson::value(root).serialize(true);
}

// One figure to a row, so a riddle fills several rows that repeat its name, and a new figure needs
// no new column. Summary, total and login rows leave the name empty; wrong_answer rows carry the
// answer itself in the figure column.
std::string csvReport(const ReportFigures& figures)
{
    std::string out = "section,name,figure,value\n";
    // The section goes out without csvField(), so it must be a literal free of commas and quotes.
    // The other three columns are quoted where they need it.
    auto line = [&](const char* section, const std::string& name, const std::string& figure, const std::string& value) {
        out += std::string(section) + "," + csvField(name) + "," + csvField(figure) + "," + csvField(value) + "\n";
    };
    line("summary", "", "players", count(figures.players));
    line("summary", "", "events", count(figures.events));
    line("summary", "", "finished", count(figures.finished));
    for (const auto& riddle : figures.riddles) {
        line("riddle", riddle.name, "reached", count(riddle.reached));
        line("riddle", riddle.name, "solved", count(riddle.solved));
        line("riddle", riddle.name, "gave_up", count(riddle.gaveUp));
        line("riddle", riddle.name, "attempts", count(riddle.attempts));
        line("riddle", riddle.name, "mean_wrong_before_right", fixed(meanWrong(riddle), 3));
        line("riddle", riddle.name, "hints", count(riddle.hints));
        line("riddle", riddle.name, "hints_helped", count(riddle.hintsHelped));
        for (size_t i = 0; i < riddle.wrongAnswers.size() && i < kWrongAnswersListed; ++i)
            line("wrong_answer", riddle.name, riddle.wrongAnswers[i].text, count(riddle.wrongAnswers[i].count));
    }
    // Steps nobody went on from are listed too, with 0 players and 0.0 seconds; the player count
    // tells such a row from a real median of zero.
    for (const auto& step : figures.steps) {
        line("step", step.name, "players_going_on", count(step.players));
        line("step", step.name, "median_seconds_to_next", fixed(step.medianSeconds, 1));
    }
    line("shares", "", "total", count(figures.shares));
    for (const auto& [kind, n] : figures.sharesByKind)
        line("shares", "kind " + kind, "count", count(n));
    line("logins", "", "players", count(figures.loginPlayers));
    line("logins", "", "views", count(figures.loginViews));
    return out;
}

std::string textReport(const ReportFigures& figures)
{
    std::string out = "Players: " + count(figures.players) + " (" + count(figures.finished) + " finished the story), events: " + count(figures.events)
        + "\n\nRiddles (players who answered, solved, gave up; answers; mean wrong answers before the right one; hints, helped):\n";
    // Shared by the riddle and step rows. snprintf stops at its size, so a long name shortens the
    // row instead of overrunning the buffer. Wrong answers are appended to the string directly and
    // do not pass through it.
    char line[512];
    for (const auto& riddle : figures.riddles) {
        // The strings behind the c_str() calls are temporaries that live until this statement
        // ends, long enough for snprintf. The width of 40 pads by bytes and does not cut longer
        // names.
        std::snprintf(line, sizeof line, "  %-40s %6lld %6lld %6lld %7lld %6s %5lld %5lld\n", shortName(riddle.name).c_str(), riddle.reached,
            riddle.solved, riddle.gaveUp, riddle.attempts, fixed(meanWrong(riddle), 2).c_str(), riddle.hints, riddle.hintsHelped);
        out += line;
        for (size_t i = 0; i < riddle.wrongAnswers.size() && i < kWrongAnswersShown; ++i)
            out += "      \"" + riddle.wrongAnswers[i].text + "\" x" + count(riddle.wrongAnswers[i].count) + "\n";
    }
    out += "\nStory time from each step to the next (median):\n";
    for (const auto& step : figures.steps) {
        // A step nobody left has no time to a next one; its median of 0 would read as a measured
        // time.
        if (step.players == 0)
            continue;
        std::snprintf(line, sizeof line, "  %-30s %10s  (%lld players)\n", step.name.c_str(), duration(step.medianSeconds).c_str(), step.players);
        out += line;
    }
    out += "\nShares: " + count(figures.shares);
    for (const auto& [kind, n] : figures.sharesByKind)
        out += ", kind " + kind + ": " + count(n);
    out += "\nLogin screen: " + count(figures.loginPlayers) + " players, " + count(figures.loginViews) + " views\n";
    return out;
}

// Builds a page that needs no other file: the style and the charts are inline. Most sections find
// the largest value, draw the chart against it and repeat the exact numbers in a table. bars is
// one vector used by all the charts, so it has to be cleared before a section fills it again.
std::string htmlReport(const ReportFigures& figures)
{
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>What players do</title><style>";
    page += kStyle;
    page += "</style></head><body>\n<h1>What players do</h1>\n<p class=\"lead\"><span data-figure=\"players\">" + count(figures.players)
        + "</span> players, <span data-figure=\"finished\">" + count(figures.finished) + "</span> of them to the end of the story; <span data-figure=\"events\">"
        + count(figures.events) + "</span> events.</p>\n";

    // The funnel.
    long long most = 1;
    // Starting from 1 keeps the scale positive when there are no riddles or no answers. solved and
    // gaveUp add up to reached, so the riddle most players reached fills the chart: with most at
    // 40, one reached by 10 is 125 units wide.
    for (const auto& riddle : figures.riddles)
        most = std::max(most, riddle.reached);
    std::vector<Bar> bars;
    for (const auto& riddle : figures.riddles)
        bars.push_back({ shortName(riddle.name), { static_cast<double>(riddle.solved), static_cast<double>(riddle.gaveUp) },
            count(riddle.reached) + " reached, " + percent(riddle.solved, riddle.reached) + " solved" });
    page += "<h2 id=\"funnel\">The funnel</h2>\n<p class=\"note\">Each riddle in story order: the players who answered it at least once, those who "
            "solved it and those who never did.</p>\n";
    page += barChart(bars, { "#3c8d5a", "#c8553d" }, { "solved", "gave up" }, static_cast<double>(most));
    page += "<table><tr><th class=\"name\">riddle</th><th>reached</th><th>solved</th><th>gave up</th></tr>\n";
    for (const auto& riddle : figures.riddles)
        page += "<tr><td class=\"name\">" + escapeHtml(shortName(riddle.name)) + "</td>" + cell("reached", riddle.name, count(riddle.reached))
            + cell("solved", riddle.name, count(riddle.solved)) + cell("gave-up", riddle.name, count(riddle.gaveUp)) + "</tr>\n";
    page += "</table>\n";

    // Attempts.
    bars.clear();
    long long solvers = 1;
    for (const auto& riddle : figures.riddles)
        solvers = std::max(solvers, riddle.solved);
    for (const auto& riddle : figures.riddles) {
        Bar bar { shortName(riddle.name), {}, "mean " + fixed(meanWrong(riddle), 2) + " wrong first" };
        // The parts follow the slots of wrongBeforeRightShare, so the five colours and five legend
        // texts below must stay in the same order and number. Their sum is solved, which is why
        // the chart is scaled to the largest solver count.
        for (long long n : riddle.wrongBeforeRightShare)
            bar.parts.push_back(static_cast<double>(n));
        bars.push_back(bar);
    }
    page += "<h2 id=\"attempts\">Attempts before the right answer</h2>\n<p class=\"note\">The players who solved each riddle, by the number of "
            "wrong answers they sent first.</p>\n";
    page += barChart(bars, { "#2f6f9f", "#5b97c4", "#8fbbdc", "#c3dbee", "#e5eff8" }, { "right at once", "1 wrong", "2", "3", "4 or more" },
        static_cast<double>(solvers));
    page += "<table><tr><th class=\"name\">riddle</th><th>answers sent</th><th>wrong before right</th><th>mean</th></tr>\n";
    for (const auto& riddle : figures.riddles)
        page += "<tr><td class=\"name\">" + escapeHtml(shortName(riddle.name)) + "</td>" + cell("attempts", riddle.name, count(riddle.attempts))
            + cell("wrong-before-right", riddle.name, count(riddle.wrongBeforeRight)) + cell("mean-wrong", riddle.name, fixed(meanWrong(riddle), 2))
            + "</tr>\n";
    page += "</table>\n";

    // Wrong answers.
    page += "<h2 id=\"wrong-answers\">The most frequent wrong answers</h2>\n<p class=\"note\">Counted as each riddle compares answers: what it cannot tell "
            "apart counts once.</p>\n";
    for (const auto& riddle : figures.riddles) {
        if (riddle.wrongAnswers.empty())
            continue;
        bars.clear();
        for (size_t i = 0; i < riddle.wrongAnswers.size() && i < kWrongAnswersShown; ++i)
            bars.push_back({ "\u201c" + riddle.wrongAnswers[i].text + "\u201d", { static_cast<double>(riddle.wrongAnswers[i].count) },
                count(riddle.wrongAnswers[i].count) });
        page += "<h3 style=\"font-size:14px;margin:12px 0 0\">" + escapeHtml(shortName(riddle.name)) + "</h3>\n";
        // The list is sorted, so its first answer has the highest count and fills the width: after
        // a first answer sent 8 times, one sent 2 times is 125 units wide. front() needs the check
        // for an empty list above.
        page += barChart(bars, { "#b07a2a" }, {}, static_cast<double>(riddle.wrongAnswers.front().count));
        page += "<table><tr><th class=\"name\">answer</th><th>times</th></tr>\n";
        // The key joins riddle and answer because the same wrong answer can turn up under several
        // riddles.
        for (size_t i = 0; i < riddle.wrongAnswers.size() && i < kWrongAnswersShown; ++i)
            page += "<tr><td class=\"name\">" + escapeHtml(riddle.wrongAnswers[i].text) + "</td>"
                + cell("wrong-answer", riddle.name + "|" + riddle.wrongAnswers[i].text, count(riddle.wrongAnswers[i].count)) + "</tr>\n";
        page += "</table>\n";
    }

    // Hints.
    bars.clear();
    long long hints = 1;
    for (const auto& riddle : figures.riddles)
        hints = std::max(hints, riddle.hints);
    // hintsHelped cannot pass hints, as each hint is settled at most once, so the second part is
    // not negative. It also holds the hints no answer followed.
    for (const auto& riddle : figures.riddles)
        bars.push_back({ shortName(riddle.name), { static_cast<double>(riddle.hintsHelped), static_cast<double>(riddle.hints - riddle.hintsHelped) },
            count(riddle.hints) + " taken, " + percent(riddle.hintsHelped, riddle.hints) + " helped" });
    page += "<h2 id=\"hints\">Hints</h2>\n<p class=\"note\">A hint helped when the first answer after it was right.</p>\n";
    page += barChart(bars, { "#6a4c93", "#cdb8e6" }, { "helped", "did not" }, static_cast<double>(hints));
    page += "<table><tr><th class=\"name\">riddle</th><th>hints taken</th><th>helped</th></tr>\n";
    for (const auto& riddle : figures.riddles)
        page += "<tr><td class=\"name\">" + escapeHtml(shortName(riddle.name)) + "</td>" + cell("hints", riddle.name, count(riddle.hints))
            + cell("hints-helped", riddle.name, count(riddle.hintsHelped)) + "</tr>\n";
    page += "</table>\n";

    // Steps.
    bars.clear();
    double longest = 1;
    // The floor of one second keeps the scale positive. Steps nobody left are passed over before
    // they can add an empty bar, and the rest keep the order of figures.steps.
    for (const auto& step : figures.steps) {
        if (step.players == 0)
            continue;
        longest = std::max(longest, step.medianSeconds);
        bars.push_back({ step.name, { step.medianSeconds }, duration(step.medianSeconds) + " (" + count(step.players) + ")" });
    }
    page += "<h2 id=\"steps\">Story time from one step to the next</h2>\n<p class=\"note\">The median over the players who went on, in the order "
            "players reach the steps (how many in brackets).</p>\n";
    page += barChart(bars, { "#4a7c7e" }, {}, longest);

    // Shares and logins.
    page += "<h2 id=\"shares\">Shares and logins</h2>\n<table><tr><th class=\"name\">what</th><th>count</th></tr>\n";
    page += "<tr><td class=\"name\">shares</td>" + cell("shares", "", count(figures.shares)) + "</tr>\n";
    // The kinds come from a sorted map, so rows appear in the order of their text. The kind is
    // data from the events, so it is escaped both in the label and, by cell(), in the key.
    for (const auto& [kind, n] : figures.sharesByKind)
        page += "<tr><td class=\"name\">shares of kind " + escapeHtml(kind) + "</td>" + cell("shares-kind", kind, count(n)) + "</tr>\n";
    page += "<tr><td class=\"name\">players at the login screen</td>" + cell("login-players", "", count(figures.loginPlayers)) + "</tr>\n";
    page += "<tr><td class=\"name\">login screen views</td>" + cell("login-views", "", count(figures.loginViews)) + "</tr>\n";
    page += "</table>\n</body></html>\n";
    return page;
}

} // namespace qh::report
