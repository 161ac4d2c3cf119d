/*
 * Runs the story player, the collectors and the report tool as real processes, and compares the
 * counts the players keep of themselves with what was stored and reported. The first tests use an
 * SQLite store and faulty command lines; the PostgresRun tests share one large run through two
 * collectors on one database. Posting a seed's players again must add nothing, which is also why
 * the shared tests can run in either order and still find the same figures.
 */
#include "AnalyticsRun.h"
#include "platform/storage/TempDir.h"
#include "support/HeadlessChromium.h"
#include "support/PostgresServer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <thread>

namespace qh {
namespace {

using namespace test;

// A seed plays the same players in one process or in several; a run posted again is
// recognised batch by batch and stores nothing twice; another seed plays other players.
TEST(SimulatedPlayers, AreTheSameForASeedAndEveryEventTheySendIsStoredOnce)
{
    TempDir dir;
    // The folder is declared first, so it outlives the collector, which is stopped when its
    // pointer goes away and has its database and log in there.
    auto server = startCollector({ "--db", dir.file("events.sqlite") }, dir.file("server.log"));
    ASSERT_GT(server->port(), 0) << server->stderrText();

    Simulation one = simulate({ baseUrl(*server) }, 40, 5, 1, dir.file("one.json"));
    ASSERT_EQ(one.run.status, 0) << one.run.lines.size();
    ASSERT_FALSE(one.run.lines.empty());
    const double events = number(one.counts, "events");
    // A lower bound only, an average of more than ten events a player, so that the equalities
    // below do not compare runs in which almost nothing happened.
    EXPECT_GT(events, 40 * 10);
    EXPECT_EQ(one.run.lines.back(), "sent " + std::to_string(static_cast<long long>(events)) + " events from 40 players");
    // The player's own count must equal what the collector says it has stored.
    EXPECT_EQ(number(getJson(server->port(), "/stats"), "events"), events);
    const auto& riddles = one.counts.get("riddles").get<picojson::object>();
    EXPECT_GE(riddles.size(), 5u);
    double wrong = 0, hints = 0;
    for (const auto& [name, riddle] : riddles) {
        EXPECT_LE(number(riddle, "solved"), number(riddle, "players")) << name;
        // With one right answer taken off for each solver, the remaining attempts are the wrong
        // ones: 9 attempts with 4 solved would leave 5.
        wrong += number(riddle, "attempts") - number(riddle, "solved");
        hints += number(riddle, "hints");
    }
    EXPECT_GT(wrong, 0);
    EXPECT_GT(hints, 0);
    EXPECT_GT(number(one.counts, "finished"), 0);
    EXPECT_LT(number(one.counts, "finished"), 40) << "some players give up";

    Simulation again = simulate({ baseUrl(*server) }, 40, 5, 3, dir.file("again.json"));
    ASSERT_EQ(again.run.status, 0);
    // Objects keep their keys sorted, so equal counts give equal text, however three jobs shared
    // out the players.
    EXPECT_EQ(again.counts.serialize(), one.counts.serialize());
    EXPECT_EQ(again.run.lines.back(), one.run.lines.back());
    EXPECT_EQ(number(getJson(server->port(), "/stats"), "events"), events) << "a batch posted again is stored once";

    Simulation other = simulate({ baseUrl(*server) }, 40, 6, 2, dir.file("other.json"));
    ASSERT_EQ(other.run.status, 0);
    EXPECT_NE(other.counts.serialize(), one.counts.serialize());
    // Seed 6 must add its full number of events. If its batches were mistaken for those of seed 5,
    // the total would fall short.
    EXPECT_EQ(number(getJson(server->port(), "/stats"), "events"), events + number(other.counts, "events"));
}

TEST(SimulatedPlayers, ABadCommandLineSaysWhatIsWrongAndPlaysNobody)
{
    struct Case {
        std::string arguments;
        std::string says;
    };
    const std::string content = " --content " + kContentRoot;
    // No server is started here: each command has to be refused before a player posts anything.
    // The last one is well formed and fails only when the content folder is read.
    const Case cases[] = {
        { content + " --players 3", "needs --content DIR, --server URL and --players N" },
        { content + " --server http://127.0.0.1:1 --players 0", "--players needs a whole number from 1" },
        { content + " --server ftp://127.0.0.1 --players 3", "--server needs an http:// address" },
        { content + " --server http://127.0.0.1:1 --players 3 --jobs 0", "--jobs needs a whole number from 1" },
        { content + " --server http://127.0.0.1:1 --players 3 --colour blue", "unknown option --colour" },
        { " --content /no/such/folder --server http://127.0.0.1:1 --players 3", "no scenario list" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        CommandRun run = runCommand(std::string(QH_STORY_PLAYER) + " simulate" + c.arguments + " 2>&1");
        EXPECT_EQ(run.status, 2);
        // One line alone means the complaint is not followed by a usage text or a summary of
        // players sent.
        ASSERT_EQ(run.lines.size(), 1u);
        EXPECT_NE(run.lines[0].find(c.says), std::string::npos) << run.lines[0];
    }
}

// quietholm-report refuses what it cannot read, and never makes or changes a store on the way.
TEST(ReportTool, RefusesABadCommandLineAndStoresItCannotReadWithoutTouchingThem)
{
    TempDir dir;
    const std::string tool = std::string(QH_REPORT_TOOL);
    struct Case {
        std::string arguments;
        int status;
        std::string says;
    };
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the tool runs.
    std::ofstream(dir.file("not-a-database")) << "plain text";
    // Status 2 stands for arguments the tool refuses, a path with no database included; status 1
    // for a store it tried to open and could not. The xml case names an unreadable file too, yet
    // gets 2 for its format, so the format is checked before the store is opened. The quotes in
    // the last case keep the shell from treating the question mark as a wildcard.
    const Case cases[] = {
        { "", 2, "give the store" },
        { " --db " + dir.file("missing.sqlite"), 2, "there is no database" },
        { " --store " + dir.file("x.sqlite"), 2, "--store wants a postgresql:// URI" },
        { " --db " + dir.file("not-a-database") + " --format xml", 2, "--format wants" },
        { " --db " + dir.file("not-a-database"), 1, "cannot open" },
        { " --store 'postgresql:///x?host=/no/such/folder'", 1, "cannot open" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        CommandRun run = runCommand(tool + c.arguments + " --content " + kContentRoot + " 2>&1");
        EXPECT_EQ(run.status, c.status);
        ASSERT_FALSE(run.lines.empty());
        EXPECT_NE(run.lines[0].find(c.says), std::string::npos) << run.lines[0];
    }
    // SQLite by default creates a missing file when it opens one, so a plain open would leave an
    // empty database behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.sqlite")));
    EXPECT_EQ(readFile(dir.file("not-a-database")), "plain text");
}

// A run of a few thousand players through two collectors on one PostgreSQL database, the
// players taking the collectors in turn; shared by the tests below.
class PostgresRun : public ::testing::Test {
protected:
#ifdef QH_SLOW_UNDER_SANITIZERS
    // Sanitizers slow every process down, so fewer players take part. Expected values are worked
    // out from kPlayers or from the counts, never from a fixed total.
    static constexpr int kPlayers = 400;
#else
    static constexpr int kPlayers = 2000;
#endif
    // The repeated run below must use this same seed, or its batches would be new ones.
    static constexpr int kSeed = 11;

    // Members are destroyed in reverse order, so both collectors stop before the folder with their
    // logs and the database they write to go away.
    struct Run {
        PostgresServer database;
        TempDir dir;
        std::string uri;
        std::unique_ptr<ServerProcess> a, b;
        Simulation simulation;
    };
    // Built by the first test that asks and kept until the program ends. The pointer is set before
    // anything can fail, so a failed start is not tried again for each test. Without a database, a
    // and b stay null.
    static Run& run()
    {
        static std::unique_ptr<Run> made;
        if (!made) {
            made = std::make_unique<Run>();
            Run& r = *made;
            if (!r.database.error().empty())
                return r;
            r.uri = r.database.uri("players");
            r.a = startCollector({ "--store", r.uri }, r.dir.file("a.log"));
            r.b = startCollector({ "--store", r.uri }, r.dir.file("b.log"));
            if (r.a->port() > 0 && r.b->port() > 0)
                r.simulation = simulate({ baseUrl(*r.a), baseUrl(*r.b) }, kPlayers, kSeed, 3, r.dir.file("counts.json"));
        }
        return *made;
    }
    static void TearDownTestSuite() { }

    // The order matters: a and b are null when the database failed, so its error has to stop the
    // test before they are used. A collector that did not start explains itself in its log.
    void SetUp() override
    {
        Run& r = run();
        ASSERT_EQ(r.database.error(), "");
        ASSERT_GT(r.a->port(), 0) << r.a->stderrText();
        ASSERT_GT(r.b->port(), 0) << r.b->stderrText();
        ASSERT_EQ(r.simulation.run.status, 0) << (r.simulation.run.lines.empty() ? "" : r.simulation.run.lines.back());
    }
    static const picojson::value& counts() { return run().simulation.counts; }
};

TEST_F(PostgresRun, TwoCollectorsStoreEveryEventOnceEvenWhenTheRunIsPostedAgain)
{
    Run& r = run();
    const double events = number(counts(), "events");
    EXPECT_EQ(r.simulation.run.lines.back(), "sent " + std::to_string(static_cast<long long>(events)) + " events from " + std::to_string(kPlayers) + " players");
    // Collector a took only part of the batches, but it reports the total because both write to
    // one database.
    EXPECT_EQ(number(getJson(r.a->port(), "/stats"), "events"), events);
    // The players' total alone would also be right if one collector had taken everything, so each
    // log must show an accepted post.
    EXPECT_NE(r.a->stderrText().find("POST /log.php -> 200"), std::string::npos);
    EXPECT_NE(r.b->stderrText().find("POST /log.php -> 200"), std::string::npos) << "both collectors take batches";

    // The first players once more, now each through the other collector: their batches are
    // those already stored, so nothing is added.
    Simulation again = simulate({ baseUrl(*r.b), baseUrl(*r.a) }, 200, kSeed, 2, r.dir.file("again.json"));
    ASSERT_EQ(again.run.status, 0);
    // Shows that the second run really sent events, so the unchanged total below comes from
    // recognising them.
    EXPECT_GT(number(again.counts, "events"), 0);
    EXPECT_EQ(number(getJson(r.b->port(), "/stats"), "events"), events);
    // Asks the database itself, past the collectors' own statistics. Columns come back as text, so
    // the sum is compared as a string.
    EXPECT_EQ(r.database.column("SELECT sum(event_count) FROM batches", "players"),
        std::vector<std::string> { std::to_string(static_cast<long long>(events)) });
}

// The numbers the page shows in its tables, by figure and key, as the browser has them.
std::map<std::pair<std::string, std::string>, std::string> figuresShown(const std::string& dom)
{
    // The ampersand comes last: text that was escaped from &lt; reads &amp;lt; and has to become
    // &lt; again. Turned round, the new ampersand would form an entity and end up as a bare angle
    // bracket.
    auto unescape = [](std::string text) {
        for (auto [from, to] : { std::pair { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&#39;", "'" }, { "&amp;", "&" } }) {
            for (size_t at; (at = text.find(from)) != std::string::npos;)
                text.replace(at, std::string(from).size(), to);
        }
        return text;
    };
    std::map<std::pair<std::string, std::string>, std::string> shown;
    // The key is optional, and a cell without one is filed under an empty key, as the totals are.
    // The raw string needs its own delimiter because the pattern itself contains a bracket
    // followed by a quote.
    static const std::regex cell(R"re(data-figure="([a-z-]+)"(?: data-key="([^"]*)")?>([^<]*)<)re");
    for (auto it = std::sregex_iterator(dom.begin(), dom.end(), cell); it != std::sregex_iterator(); ++it)
        shown[{ (*it)[1].str(), unescape((*it)[2].str()) }] = unescape((*it)[3].str());
    return shown;
}

// Drops the fraction a double would print, so 2000 does not become 2000.000000. A missing count
// arrives as -1 and matches no figure on the page.
std::string whole(double value)
{
    return std::to_string(static_cast<long long>(value));
}

// The page of the run, rendered by a real browser: every number it shows is the one the players
// counted themselves; and quietholm-report prints the same figures from the database alone.
TEST_F(PostgresRun, TheReportPageShowsInABrowserWhatThePlayersDid)
{
    ASSERT_TRUE(HeadlessChromium::available()) << "Debian's chromium is not installed (scripts/install-deps.sh installs it)";
    Run& r = run();
    const std::string url = baseUrl(*r.a) + "/report";
    CommandRun dom = HeadlessChromium::dumpDom(url);
    ASSERT_EQ(dom.status, 0);
    std::string page;
    for (const auto& line : dom.lines)
        page += line + "\n";
    ASSERT_NE(page.find("<svg"), std::string::npos) << page.substr(0, 2000);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    auto shown = figuresShown(page);
    // A figure the page lacks comes back as an empty string, which fails the comparison with its
    // name in the trace.
    auto at = [&](const std::string& figure, const std::string& key) { return shown[{ figure, key }]; };

    const picojson::value& c = counts();
    EXPECT_EQ(at("players", ""), whole(number(c, "players")));
    EXPECT_EQ(at("finished", ""), whole(number(c, "finished")));
    EXPECT_EQ(at("events", ""), whole(number(c, "events")));
    EXPECT_EQ(at("shares", ""), whole(number(c, "shares")));
    EXPECT_EQ(at("login-players", ""), whole(number(c, "logins")));

    const picojson::value report = getJson(r.a->port(), "/report.json");
    const auto& riddles = c.get("riddles").get<picojson::object>();
    ASSERT_GE(riddles.size(), 7u);
    for (const auto& [name, riddle] : riddles) {
        SCOPED_TRACE(name);
        EXPECT_EQ(at("reached", name), whole(number(riddle, "players")));
        EXPECT_EQ(at("solved", name), whole(number(riddle, "solved")));
        // The players keep no count of giving up; it is those who met the riddle less those who
        // solved it.
        EXPECT_EQ(at("gave-up", name), whole(number(riddle, "players") - number(riddle, "solved")));
        EXPECT_EQ(at("attempts", name), whole(number(riddle, "attempts")));
        EXPECT_EQ(at("wrong-before-right", name), whole(number(riddle, "wrong_before_right")));
        EXPECT_EQ(at("hints", name), whole(number(riddle, "hints")));
        EXPECT_EQ(at("hints-helped", name), whole(number(riddle, "hints_followed_by_right")));

        // The wrong answers as typed, and the counts the page shows for them once normalised:
        // normalising only merges answers, so the most frequent shown is at least the most
        // frequent typed, and what is shown adds up to no more than all wrong answers.
        long long typedMost = 0, typedAll = 0;
        // The typed answers merged by ASCII case only. Bytes from 0x80 up belong to UTF-8
        // sequences and stay as they are.
        std::map<std::string, long long> lowered;
        for (const auto& [answer, n] : riddle.get("wrong_answers").get<picojson::object>()) {
            const long long times = static_cast<long long>(n.get<double>());
            typedMost = std::max(typedMost, times);
            typedAll += times;
            std::string lower = answer;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return ch < 0x80 ? std::tolower(ch) : ch; });
            lowered[lower] += times;
        }
        long long shownMost = 0, shownAll = 0;
        for (const auto& [key, value] : shown) {
            // Keys of wrong answers start with the riddle's name and a bar. The bar keeps a riddle
            // from picking up the answers of another whose name merely begins the same way.
            if (key.first == "wrong-answer" && key.second.rfind(name + "|", 0) == 0) {
                shownMost = std::max(shownMost, std::atoll(value.c_str()));
                shownAll += std::atoll(value.c_str());
            }
        }
        EXPECT_GE(shownMost, typedMost);
        EXPECT_LE(shownAll, typedAll);
        EXPECT_GT(shownAll, 0);
        // A riddle that ignores only ASCII case groups exactly as lower-casing does.
        for (const auto& entry : report.get("riddles").get<picojson::array>()) {
            if (entry.get("riddle").get<std::string>() != name || number(entry, "mode") != 2)
                continue;
            long long loweredMost = 0;
            for (const auto& [answer, times] : lowered)
                loweredMost = std::max(loweredMost, times);
            // If Auk was typed 3 times and AUK twice, the most frequent as typed is 3, but merged
            // it is 5, and the page must show 5.
            EXPECT_EQ(shownMost, loweredMost);
            EXPECT_EQ(number(entry, "wrong_answers_total"), typedAll);
        }
    }

    // The picture for the README.
    const char* out = std::getenv("QH_SCREENS_OUT");
    // Without the variable, or with it empty, the picture goes into the run's temporary folder.
    const std::string png = out && *out ? std::string(out) + "/report.png" : r.dir.file("report.png");
    ASSERT_EQ(HeadlessChromium::screenshot(url, png, 1060, 1300).status, 0);
    std::error_code ignored;
    EXPECT_GT(std::filesystem::file_size(png, ignored), 20000u);
    // The fixed signature of a PNG file, which shows that the browser wrote an image.
    EXPECT_EQ(readFile(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    // The same figures without a server.
    const std::string tool = std::string(QH_REPORT_TOOL) + " --store '" + r.uri + "' --content " + kContentRoot;
    // Standard error is left out here, as a message mixed into the output would spoil the JSON.
    CommandRun json = runCommand(tool + " --format json");
    ASSERT_EQ(json.status, 0);
    std::string jsonText;
    for (const auto& line : json.lines)
        jsonText += line + "\n";
    // Both sides go through the same parser and writer, so spacing and line breaks do not matter,
    // only the values.
    EXPECT_EQ(parseJson(jsonText).serialize(), report.serialize());
    CommandRun csv = runCommand(tool + " --format csv");
    ASSERT_EQ(csv.status, 0);
    ASSERT_FALSE(csv.lines.empty());
    EXPECT_EQ(csv.lines[0], "section,name,figure,value");
    // Looks for a whole line per riddle, so both the name and the number have to match exactly.
    for (const auto& [name, riddle] : riddles)
        EXPECT_NE(std::find(csv.lines.begin(), csv.lines.end(), "riddle," + name + ",reached," + whole(number(riddle, "players"))), csv.lines.end())
            << name;
    CommandRun text = runCommand(tool);
    ASSERT_EQ(text.status, 0);
    ASSERT_FALSE(text.lines.empty());
    // Without --format the tool prints text. Only the start of its first line is compared, so what
    // follows the finished count may vary.
    EXPECT_EQ(text.lines[0].rfind("Players: " + whole(number(c, "players")) + " (" + whole(number(c, "finished")) + " finished", 0), 0u) << text.lines[0];
}

} // namespace
} // namespace qh
