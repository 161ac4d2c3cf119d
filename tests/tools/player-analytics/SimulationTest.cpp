#include "AnalyticsRun.h"
#include "platform/storage/TempDir.h"
#include "support/PostgresServer.h"

#include <gtest/gtest.h>
#include <thread>

namespace qh {
namespace {

using namespace test;

// A seed plays the same players in one process or in several; a run posted again is
// recognised batch by batch and stores nothing twice; another seed plays other players.
TEST(SimulatedPlayers, AreTheSameForASeedAndEveryEventTheySendIsStoredOnce)
{
    TempDir dir;
    auto server = startCollector({ "--db", dir.file("events.sqlite") }, dir.file("server.log"));
    ASSERT_GT(server->port(), 0) << server->stderrText();

    Simulation one = simulate({ baseUrl(*server) }, 40, 5, 1, dir.file("one.json"));
    ASSERT_EQ(one.run.status, 0) << one.run.lines.size();
    ASSERT_FALSE(one.run.lines.empty());
    const double events = number(one.counts, "events");
    EXPECT_GT(events, 40 * 10);
    EXPECT_EQ(one.run.lines.back(), "sent " + std::to_string(static_cast<long long>(events)) + " events from 40 players");
    EXPECT_EQ(number(getJson(server->port(), "/stats"), "events"), events);
    const auto& riddles = one.counts.get("riddles").get<picojson::object>();
    EXPECT_GE(riddles.size(), 5u);
    double wrong = 0, hints = 0;
    for (const auto& [name, riddle] : riddles) {
        EXPECT_LE(number(riddle, "solved"), number(riddle, "players")) << name;
        wrong += number(riddle, "attempts") - number(riddle, "solved");
        hints += number(riddle, "hints");
    }
    EXPECT_GT(wrong, 0);
    EXPECT_GT(hints, 0);
    EXPECT_GT(number(one.counts, "finished"), 0);
    EXPECT_LT(number(one.counts, "finished"), 40) << "some players give up";

    Simulation again = simulate({ baseUrl(*server) }, 40, 5, 3, dir.file("again.json"));
    ASSERT_EQ(again.run.status, 0);
    EXPECT_EQ(again.counts.serialize(), one.counts.serialize());
    EXPECT_EQ(again.run.lines.back(), one.run.lines.back());
    EXPECT_EQ(number(getJson(server->port(), "/stats"), "events"), events) << "a batch posted again is stored once";

    Simulation other = simulate({ baseUrl(*server) }, 40, 6, 2, dir.file("other.json"));
    ASSERT_EQ(other.run.status, 0);
    EXPECT_NE(other.counts.serialize(), one.counts.serialize());
    EXPECT_EQ(number(getJson(server->port(), "/stats"), "events"), events + number(other.counts, "events"));
}

// The same run through two collectors on one PostgreSQL database, players taking them in turn,
// and then once more through both: every event is stored once.
TEST(SimulatedPlayers, ThroughTwoCollectorsOnOnePostgresStoreEveryEventOnce)
{
    PostgresServer database;
    ASSERT_EQ(database.error(), "");
    TempDir dir;
    const std::string uri = database.uri("two_collectors");
    auto a = startCollector({ "--store", uri }, dir.file("a.log"));
    auto b = startCollector({ "--store", uri }, dir.file("b.log"));
    ASSERT_GT(a->port(), 0) << a->stderrText();
    ASSERT_GT(b->port(), 0) << b->stderrText();

    Simulation run = simulate({ baseUrl(*a), baseUrl(*b) }, 300, 11, 3, dir.file("counts.json"));
    ASSERT_EQ(run.run.status, 0) << (run.run.lines.empty() ? "" : run.run.lines.back());
    const double events = number(run.counts, "events");
    EXPECT_EQ(number(getJson(a->port(), "/stats"), "events"), events);
    EXPECT_NE(a->stderrText().find("POST /log.php -> 200"), std::string::npos);
    EXPECT_NE(b->stderrText().find("POST /log.php -> 200"), std::string::npos) << "both collectors take batches";

    Simulation swapped = simulate({ baseUrl(*b), baseUrl(*a) }, 300, 11, 2, dir.file("swapped.json"));
    ASSERT_EQ(swapped.run.status, 0);
    EXPECT_EQ(number(getJson(b->port(), "/stats"), "events"), events);
    EXPECT_EQ(database.column("SELECT sum(event_count) FROM batches", "two_collectors"),
        std::vector<std::string> { std::to_string(static_cast<long long>(events)) });
}

} // namespace
} // namespace qh
