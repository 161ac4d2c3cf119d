/*
 * Runs the content server as a child process and checks its answers over loopback HTTP: which
 * files it hands out, how it takes event batches posted to /log.php, and how it copes with stalled
 * clients, bad options and stop requests. The fixture builds a fresh temporary folder for each
 * test, holding the served root, a file just outside it, the SQLite database and the logs.
 * Ordinary requests go through httplib, while malformed, partial or pipelined ones go through raw
 * sockets that send bytes unchanged. Event counts are read from /stats while the server runs;
 * stored rows and the full log are read once it has stopped.
 */
#include "EventDatabase.h"
#include "RawHttp.h"
#include "ServerProcess.h"
#include "support/NestedJson.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <picojson.h>
#include <sys/stat.h>
#include <unicode/ustring.h>

namespace qh {
namespace {

namespace fs = std::filesystem;
using test::rawGet;
using test::ServerProcess;
using test::column;

// Written to secret.txt, one level above the served root; tests search response bodies for this
// text to detect a leak.
const std::string kSecret = "outside-the-root-do-not-serve";
// The length is passed explicitly because the data holds NUL bytes: 8 signature bytes, 4 length
// bytes and the 4 letters IHDR make 16. Without it the string would end at the first NUL, after 8
// bytes.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

// The bytes the game uploads: "log=" and the compact batch, keys in ascending order.
std::string gameBatch(const std::string& uuid, const std::vector<std::string>& events)
{
    // Events are joined verbatim with commas, so each must already be valid JSON unless a test
    // wants a broken batch; an empty list gives "data":[].
    std::string data;
    for (const auto& event : events)
        data += (data.empty() ? "" : ",") + event;
    // The uuid is inserted without JSON escaping, so a quote or backslash in it would break the
    // batch.
    return "log={\"data\":[" + data + "],\"platform\":\"1\",\"title_id\":\"501\",\"uuid\":\"" + uuid + "\"}";
}

// What a browser form would send.
std::string formEncode(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: with a signed char, a byte from 0x80 up would be negative, giving
    // isalnum an invalid argument and the hex table a negative index. For example '{' is 0x7B, so
    // c >> 4 is 7 and c & 15 is 11, which gives %7B.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else
            out += { '%', hex[c >> 4], hex[c & 15] };
    }
    return out;
}

// Checked by ICU, independently of the collector's own decoder.
bool isUtf8(const std::string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // With no destination and capacity 0, ICU only measures the text. Well-formed non-empty input
    // therefore ends in U_BUFFER_OVERFLOW_ERROR and empty input in success, while an ill-formed
    // sequence gives a different error; that is why the overflow counts as a pass below.
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}

// Owns the temporary folder and the helpers that start servers on it. Servers live in local
// variables of the test bodies, so they are destroyed before TearDown removes the folder under
// them.
class ContentServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/qh-content-server-XXXXXX";
        m_dir = ::mkdtemp(pattern);
        write("root/download501/downloaddata.json", "{\"smartbeat\": 3}");
        write("root/download501/banner/qh_banner_a.png", kPng);
        write("root/download501/banner/.hidden.png", kPng);
        write("root/notes.txt", "plain");
        write("secret.txt", kSecret);
        // Two links inside the root: leak.txt points outside and must be refused, inside.txt
        // points back into the root and must be served. Together they show that the decision rests
        // on where a link leads, not on its being a link.
        fs::create_symlink(m_dir + "/secret.txt", m_dir + "/root/download501/leak.txt");
        fs::create_symlink(m_dir + "/root/notes.txt", m_dir + "/root/download501/inside.txt");
        ::mkfifo((m_dir + "/root/download501/stuck.json").c_str(), 0644); // nobody ever writes to it
    }
    // remove_all deletes symbolic links themselves without following them.
    void TearDown() override { fs::remove_all(m_dir); }

    void write(const std::string& name, const std::string& bytes)
    {
        fs::path path = m_dir + "/" + name;
        fs::create_directories(path.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the bytes are on disk before a server starts. Binary mode keeps the PNG bytes unchanged.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Starts a server on the fixture's root and database. The extra options follow the defaults. A
    // failed start is reported but not fatal here, so the caller still gets the object.
    std::unique_ptr<ServerProcess> start(std::vector<std::string> extra = {})
    {
        // Port 0 lets the system pick a free port, which is then read back through port(), so
        // parallel runs don't collide. The database path is the same for each start within a test,
        // so a second server sees what the first one stored.
        std::vector<std::string> args = { "--port", "0", "--root", m_dir + "/root", "--db", m_dir + "/events.sqlite" };
        args.insert(args.end(), extra.begin(), extra.end());
        auto server = std::make_unique<ServerProcess>(args, m_dir + "/server-" + std::to_string(m_started++) + ".log");
        EXPECT_GT(server->port(), 0) << server->firstLine() << server->stderrText();
        return server;
    }
    // Returns a null JSON value when the request fails or the status isn't 200. Tests that check
    // for an object first turn that into a clear failure before reading fields.
    static picojson::value stats(int port)
    {
        httplib::Client client("127.0.0.1", port);
        auto result = client.Get("/stats");
        picojson::value value;
        if (result && result->status == 200)
            picojson::parse(value, result->body);
        return value;
    }
    // A name missing from the group counts as 0, so a wrong count shows up as a plain number
    // mismatch.
    static double count(const picojson::value& stats, const char* group, const char* name)
    {
        const auto& map = stats.get(group);
        return map.contains(name) ? map.get(name).get<double>() : 0;
    }

    std::string m_dir;
    // Numbers the log files, so a second server in the same test doesn't share the first one's
    // log.
    int m_started = 0;
};

TEST_F(ContentServerTest, ServesFilesUnderTheRootWithTheirTypesAndLogsEachRequest)
{
    auto server = start();
    httplib::Client client("127.0.0.1", server->port());
    struct Case {
        std::string path;
        int status;
        std::string type;
        std::string body;
    };
    // For the refused paths only the status is compared; their empty type and body are
    // placeholders.
    const Case cases[] = {
        { "/download501/downloaddata.json", 200, "application/json", "{\"smartbeat\": 3}" },
        { "/download501/banner/qh_banner_a.png", 200, "image/png", kPng },
        { "/notes.txt", 200, "text/plain; charset=utf-8", "plain" },
        { "/download501/inside.txt", 200, "text/plain; charset=utf-8", "plain" }, // a link that stays inside
        { "/download501/banner/missing.png", 404, "", "" },
        { "/download501/banner", 404, "", "" }, // folders are not listed
        { "/download501/banner/.hidden.png", 404, "", "" },
        { "/download501/stuck.json", 403, "", "" }, // a FIFO: opening it to read would wait forever
        { "/", 404, "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto result = client.Get(c.path.c_str());
        // An empty result means that no HTTP answer came at all, so the test must end here before
        // the result is dereferenced.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(result->get_header_value("Content-Type"), c.type);
            EXPECT_EQ(result->body, c.body);
        }
    }
    // Stopping first means the log is complete when the request lines are counted.
    EXPECT_EQ(server->stop(), 0) << server->stderrText();
    std::string log = server->stderrText();
    size_t requestLines = 0;
    for (size_t at = log.find("content-server: GET "); at != std::string::npos; at = log.find("content-server: GET ", at + 1))
        ++requestLines;
    // One line per case, refused ones included: nine requests must give nine lines.
    EXPECT_EQ(requestLines, std::size(cases));
}

TEST_F(ContentServerTest, RefusesEveryPathLeadingOutOfTheRoot)
{
    auto server = start();
    // These cover plain, percent-encoded and mixed-case dots, encoded slashes, a backslash, a
    // doubled slash and an encoded NUL. They go through rawGet because an ordinary client might
    // normalise them before sending.
    const char* targets[] = {
        "/../secret.txt",
        "/download501/../../secret.txt",
        "/%2e%2e/secret.txt",
        "/download501/%2E%2E/%2e%2e/secret.txt",
        "/download501/..%2f..%2fsecret.txt",
        "/download501/leak.txt", // symbolic link to a file outside
        "/..\\secret.txt",
        "//../secret.txt",
        "/%00/../secret.txt",
    };
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        auto response = rawGet(server->port(), target);
        // Either refusal will do here, since a spelling may be rejected as an escape or simply
        // name no file; the body check is what proves that nothing leaked.
        EXPECT_TRUE(response.status == 403 || response.status == 404) << response.status;
        EXPECT_EQ(response.body.find(kSecret), std::string::npos);
    }
    EXPECT_EQ(rawGet(server->port(), "/download501/leak.txt").status, 403);
    EXPECT_EQ(rawGet(server->port(), "/%2e%2e/secret.txt").status, 403);
    // An absolute path names a file below the root, never the system file.
    auto absolute = rawGet(server->port(), m_dir + "/secret.txt");
    // The absolute path is taken relative to the root, where no such file exists, hence 404 and
    // not 403.
    EXPECT_EQ(absolute.status, 404);
    EXPECT_EQ(absolute.body.find(kSecret), std::string::npos);
}

TEST_F(ContentServerTest, StoresRawAndEncodedBatchesAndCountsEventsByType)
{
    auto server = start();
    httplib::Client client("127.0.0.1", server->port());
    // Sent unencoded although the request declares a form type. The answer "a+b %41 & c" is the
    // trap: form decoding would turn the plus into a space and %41 into A, and splitting at &
    // would cut the value.
    std::string raw = gameBatch("device-1",
        { R"({"action":"Make","date":1700000000})",
            R"({"action":"Page","date":1700000001,"param1":"/wall","param2":"","type":"pageview"})",
            R"({"action":"Event","answer":"a+b %41 & c","date":1700000002,"result":true,"riddle":"r1","type":"riddle"})",
            R"({"action":"Page","date":1700000003,"param1":"/personal/Aki","param2":"","type":"pageview"})" });
    auto posted = client.Post("/log.php", raw, "application/x-www-form-urlencoded");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 200) << posted->body;

    // The helper's "log=" prefix is cut off with substr(4) so that only the JSON is encoded and
    // the prefix can be put back in plain form. The uuid tries to end an SQL string and drop the
    // table.
    std::string json = gameBatch("x'); DROP TABLE events; --", { R"({"action":"Progress","date":5,"param1":"game","param2":"100","type":"clear"})" })
                           .substr(4);
    auto encoded = client.Post("/log.php", "log=" + formEncode(json), "application/x-www-form-urlencoded");
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->status, 200) << encoded->body;
    ASSERT_EQ(client.Post("/log.php", gameBatch("device-1", {}), "text/plain")->status, 200); // an empty queue's batch

    picojson::value counts = stats(server->port());
    ASSERT_TRUE(counts.is<picojson::object>());
    // Three posts were accepted, the empty one included, and they carry 4 + 1 + 0 = 5 events.
    EXPECT_EQ(counts.get("batches").get<double>(), 3);
    EXPECT_EQ(counts.get("events").get<double>(), 5);
    EXPECT_EQ(count(counts, "types", "pageview"), 2);
    EXPECT_EQ(count(counts, "types", "riddle"), 1);
    EXPECT_EQ(count(counts, "types", "clear"), 1);
    // The Make event has no type field and is counted under "none".
    EXPECT_EQ(count(counts, "types", "none"), 1);
    EXPECT_EQ(count(counts, "actions", "Make"), 1);

    // Stored as sent: the raw "+" stays, the hostile id is only text.
    server->stop();
    std::string database = m_dir + "/events.sqlite";
    auto riddles = column(database, "SELECT json FROM events WHERE type = 'riddle'");
    ASSERT_EQ(riddles.size(), 1u);
    EXPECT_NE(riddles[0].find("\"answer\":\"a+b %41 & c\""), std::string::npos) << riddles[0];
    // Ordering by id gives the order of arrival, and the row of the empty batch is there too. That
    // this query works at all shows that the hostile uuid was not run as SQL.
    EXPECT_EQ(column(database, "SELECT uuid FROM batches ORDER BY id"),
        (std::vector<std::string> { "device-1", "x'); DROP TABLE events; --", "device-1" }));

    // The database outlives the server.
    auto again = start();
    EXPECT_EQ(stats(again->port()).get("events").get<double>(), 5);
}

TEST_F(ContentServerTest, RefusesMalformedBatchesAndStoresNothingOfThem)
{
    auto server = start();
    httplib::Client client("127.0.0.1", server->port());
    const std::string good = R"({"action":"Make","date":1})";
    // Each body breaks one thing: the prefix, the JSON syntax, a required field, a field's type, a
    // cut percent escape, a number beyond the range of a double, or a second document after the
    // first. Several hold a valid event beside the fault, so storing part of a batch would show up
    // in the counts.
    const char* bodies[] = {
        "",
        "log=",
        R"({"data":[],"platform":"1","title_id":"501","uuid":"u"})", // no log= prefix
        "data=[]",
        "log=not json",
        "log=[1,2,3]",
        R"(log={"data":[{"action":"Make","date":1}],"platform":"1","title_id":"501"})",
        R"(log={"data":[{"action":"Make","date":1}],"platform":"1","title_id":"501","uuid":7})",
        R"(log={"data":{"action":"Make"},"platform":"1","title_id":"501","uuid":"u"})",
        R"(log={"data":[{"action":"Make","date":1},"text"],"platform":"1","title_id":"501","uuid":"u"})",
        R"(log={"data":[{"action":"Make","date":1},{"date":2}],"platform":"1","title_id":"501","uuid":"u"})",
        R"(log={"data":[{"action":"Make","date":"today"}],"platform":"1","title_id":"501","uuid":"u"})",
        R"(log={"data":[{"action":"Page","date":1,"type":4}],"platform":"1","title_id":"501","uuid":"u"})",
        R"(log={"data":[{"action":"Make","date":1}],"platform":"1","title_id":"501","uuid":"u")",
        "log=%7B%22uuid%22%3A%22u%22%2",
        R"(log={"data":[{"action":"Make","date":1e999}],"platform":"1","title_id":"501","uuid":"u"})",
        R"(log={"data":[],"platform":"1","title_id":"501","uuid":"u"}{"data":[{"action":"Make","date":1}],"platform":"1","title_id":"501","uuid":"u"})",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        auto result = client.Post("/log.php", body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(result);
        // Any 4xx passes: the input is at fault, so a 5xx would mean the server failed on it.
        EXPECT_GE(result->status, 400);
        EXPECT_LT(result->status, 500);
    }
    // The upload address answers only to POST; a GET is treated like a file that doesn't exist.
    EXPECT_EQ(client.Get("/log.php")->status, 404);
    picojson::value counts = stats(server->port());
    EXPECT_EQ(counts.get("batches").get<double>(), 0);
    EXPECT_EQ(counts.get("events").get<double>(), 0);
}

TEST_F(ContentServerTest, StoresAndEchoesBrokenUtf8AsValidJson)
{
    auto server = start();
    httplib::Client client("127.0.0.1", server->port());
    // A stray byte, a cut sequence, an encoded surrogate and an overlong slash, in names and values.
    std::string body = "log={\"data\":[{\"action\":\"Ev\xc3(\",\"date\":1,\"type\":\"page\xff\"},"
                       "{\"action\":\"Event\",\"answer\":\"\xed\xa0\x80\xc0\xaf\xe8\xac\x8e\",\"date\":2,\"k\xfe\":1,\"type\":\"riddle\"}],"
                       "\"platform\":\"1\",\"title_id\":\"501\",\"uuid\":\"dev\x80\"}";
    auto posted = client.Post("/log.php", body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 200) << posted->body;

    auto result = client.Get("/stats");
    ASSERT_TRUE(result);
    // The body is checked before parsing, because a parser may let invalid bytes through and hide
    // the problem.
    EXPECT_TRUE(isUtf8(result->body)) << result->body;
    picojson::value counts;
    // picojson returns its error text, so an empty string means success.
    ASSERT_EQ(picojson::parse(counts, result->body), "");
    // EF BF BD is U+FFFD, the replacement character. The stray FF after "page" becomes one of
    // them; in the action below, the cut lead byte C3 is replaced but the "(" after it survives.
    EXPECT_EQ(count(counts, "types", "page\xef\xbf\xbd"), 1);
    EXPECT_EQ(count(counts, "actions", "Ev\xef\xbf\xbd("), 1);
    server->stop();

    std::string database = m_dir + "/events.sqlite";
    // These columns come from different parts of the batch, so the repair has to cover the event
    // JSON, the type and the uuid alike.
    for (const char* sql : { "SELECT json FROM events", "SELECT type FROM events", "SELECT uuid FROM batches" }) {
        for (const auto& value : column(database, sql)) {
            SCOPED_TRACE(value);
            EXPECT_TRUE(isUtf8(value));
        }
    }
    auto riddle = column(database, "SELECT json FROM events WHERE type = 'riddle'");
    ASSERT_EQ(riddle.size(), 1u);
    EXPECT_NE(riddle[0].find("\xe8\xac\x8e"), std::string::npos) << riddle[0]; // the well-formed part is kept
    // The batch is accepted, yet the repair is noted in the log.
    EXPECT_NE(server->stderrText().find("not UTF-8"), std::string::npos);
}

TEST_F(ContentServerTest, RefusesDeeplyNestedBatchesAndKeepsServing)
{
    auto server = start();
    httplib::Client client("127.0.0.1", server->port());
    const std::string objects = test::nestedJson("{\"a\":", "}", test::kStackBreakingDepth);
    // The nesting comes as bare objects, bare arrays, form-encoded objects, and objects inside an
    // otherwise valid event. Encoding grows one level, {"a": with its }, from 6 to 16 bytes, so a
    // quarter of the depth still keeps that body smaller than the raw one.
    const std::string bodies[] = {
        "log=" + objects,
        "log=" + test::nestedJson("[", "]", test::kStackBreakingDepth),
        "log=" + formEncode(test::nestedJson("{\"a\":", "}", test::kStackBreakingDepth / 4)),
        gameBatch("u", { R"({"action":"Event","date":1,"deep":)" + objects + "}" }),
    };
    // Both content types are tried, so the depth limit has to hold whichever way the body is read.
    for (const char* type : { "text/plain", "application/x-www-form-urlencoded" }) {
        for (const auto& body : bodies) {
            SCOPED_TRACE(std::string(type) + " " + body.substr(0, 40));
            auto result = client.Post("/log.php", body, type);
            // A crash from stack overflow would show up here as a missing answer, and again in the
            // next request to the same process.
            ASSERT_TRUE(result) << "the collector stopped answering";
            EXPECT_EQ(result->status, 400);
            EXPECT_NE(result->body.find("nested deeper than"), std::string::npos) << result->body.substr(0, 200);
        }
    }
    picojson::value counts = stats(server->port());
    ASSERT_TRUE(counts.is<picojson::object>());
    EXPECT_EQ(counts.get("events").get<double>(), 0);
    EXPECT_EQ(server->stop(), 0) << server->stderrText();
}

TEST_F(ContentServerTest, KeepsServingOthersWhileConnectionsStall)
{
    auto server = start();
    // Far more stalled clients than workers: heads cut off, bodies announced and never sent.
    std::vector<std::unique_ptr<test::RawConnection>> stalled;
    for (int i = 0; i < 40; ++i) {
        auto connection = std::make_unique<test::RawConnection>(server->port());
        ASSERT_TRUE(connection->connected());
        // Every fourth connection, 10 of the 40, sends a full POST head announcing 5000 bytes but
        // only 5 of them. The other 30 send a GET head without its closing blank line.
        ASSERT_TRUE(connection->send(i % 4 ? "GET /notes.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                           : "POST /log.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5000\r\n\r\nlog={"));
        // Keeping the connections in the vector holds their sockets open for the rest of the test;
        // destroying one would close it and end the stall.
        stalled.push_back(std::move(connection));
    }
    httplib::Client client("127.0.0.1", server->port());
    client.set_read_timeout(3, 0); // a stalled server would keep us waiting far longer
    for (int i = 0; i < 5; ++i) {
        auto file = client.Get("/notes.txt");
        ASSERT_TRUE(file) << "no answer while " << stalled.size() << " connections stall";
        EXPECT_EQ(file->body, "plain");
        // Five batches of their own (a batch posted again is stored once).
        auto posted = client.Post("/log.php", gameBatch("u", { R"({"action":"Make","date":)" + std::to_string(i + 1) + "}" }),
            "application/x-www-form-urlencoded");
        ASSERT_TRUE(posted);
        EXPECT_EQ(posted->status, 200);
    }
    // Two requests sent in one go are both answered, in order.
    test::RawConnection pipelined(server->port());
    // Only the second request asks for the connection to be closed. That lets the first be
    // answered on a connection that stays open, and lets readUntilClosed finish without running
    // into its bound.
    ASSERT_TRUE(pipelined.send("GET /notes.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                               "GET /download501/downloaddata.json HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    bool timedOut = false;
    std::string answers = pipelined.readUntilClosed(5000, timedOut);
    EXPECT_FALSE(timedOut);
    // The blank line before "plain" ties the match to the start of a body. Searching for the
    // second answer from this position then proves the order as well.
    size_t first = answers.find("\r\n\r\nplain");
    EXPECT_NE(first, std::string::npos) << answers;
    EXPECT_NE(answers.find("{\"smartbeat\": 3}", first), std::string::npos) << answers;
    // Five posts of one event each; the stalled uploads add nothing.
    EXPECT_EQ(stats(server->port()).get("events").get<double>(), 5);
}

TEST_F(ContentServerTest, AnswersARequestThatDoesNotArriveInTimeWith408AndCloses)
{
    auto server = start({ "--request-timeout-ms", "300" });
    test::RawConnection slow(server->port());
    // The head breaks off in the middle of the Host value, so the server can only wait for more
    // until its limit of 300 ms runs out.
    ASSERT_TRUE(slow.send("GET /notes.txt HTTP/1.1\r\nHost: 127.0.0"));
    bool timedOut = false;
    // The bound is far above the server's limit, so a slow machine doesn't fail the test, while a
    // connection left open still does.
    std::string answer = slow.readUntilClosed(10000, timedOut);
    EXPECT_FALSE(timedOut) << "the server kept a stalled request open";
    // rfind from position 0 matches only at the very start, so this checks how the answer begins.
    EXPECT_EQ(answer.rfind("HTTP/1.1 408", 0), 0u) << answer;
    EXPECT_EQ(server->stop(), 0) << server->stderrText();
    EXPECT_NE(server->stderrText().find("did not arrive whole in time"), std::string::npos);
}

TEST_F(ContentServerTest, ARequestWithTwoContentLengthsIsAnswered400AtOnce)
{
    // The default time limit, which a request waiting for a body it will never get would meet.
    auto server = start();
    // Short then long, long then short with a lower-case name, and two equal values: a repeated
    // header is refused even when both agree. The 5 body bytes sent satisfy the smaller length, so
    // a server that picked the larger one would sit waiting.
    for (const char* lengths : { "Content-Length: 5\r\nContent-Length: 500\r\n", "Content-Length: 500\r\ncontent-length: 5\r\n",
             "Content-Length: 5\r\nContent-Length: 5\r\n" }) {
        SCOPED_TRACE(lengths);
        test::RawConnection connection(server->port());
        ASSERT_TRUE(connection.send(std::string("POST /log.php HTTP/1.1\r\nHost: 127.0.0.1\r\n") + lengths + "\r\nlog={"));
        bool timedOut = false;
        const auto began = std::chrono::steady_clock::now();
        std::string answer = connection.readUntilClosed(5000, timedOut);
        EXPECT_FALSE(timedOut);
        // readUntilClosed applies its bound to each wait separately, so the clock is needed to
        // limit the whole exchange.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
        EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << answer;
        EXPECT_NE(answer.find("two Content-Length headers"), std::string::npos) << answer;
    }
    EXPECT_EQ(stats(server->port()).get("events").get<double>(), 0);
    EXPECT_EQ(server->stop(), 0) << server->stderrText();
}

// Every way to stop ends in a clean exit, also two at once (a script that closes the pipe and
// sends SIGTERM): each stop is taken exactly once and nothing calls into the server as it goes.
TEST_F(ContentServerTest, StopsCleanlyOnASignalOrTheEndOfItsInput)
{
    struct Case {
        int signal; // 0: none
        bool closeInput;
        const char* line;
    };
    // In the last case either cause may win the race, so only the word common to the messages is
    // expected.
    const Case cases[] = {
        { SIGTERM, false, "stopping on signal 15" },
        { SIGINT, false, "stopping on signal 2" },
        { 0, true, "standard input closed, stopping" },
        { SIGTERM, true, "stopping" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto server = start();
        // A served file proves that the server is fully running, so the stop doesn't land during
        // start-up.
        ASSERT_EQ(rawGet(server->port(), "/notes.txt").body, "plain");
        if (c.signal)
            server->sendSignal(c.signal);
        // Without closeInput the test only waits for the exit, so the signal alone has to end the
        // process; otherwise stop() follows directly on any signal.
        int status = c.closeInput ? server->stop() : server->waitForExit();
        std::string log = server->stderrText();
        EXPECT_EQ(status, 0) << log;
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        // Looks for a second "stopping" after the first one; finding it would mean both causes
        // were acted on.
        EXPECT_EQ(log.find("stopping", log.find("stopping") + 1), std::string::npos) << "stopped twice:\n" << log;
    }
}

TEST_F(ContentServerTest, DelayAndFailureFlagsShapeEveryAnswer)
{
    {
        // Each block's server is destroyed at its closing brace, before the next one starts on the
        // same database.
        auto slow = start({ "--delay-ms", "300" });
        httplib::Client client("127.0.0.1", slow->port());
        auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(client.Get("/notes.txt")->status, 200);
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    }
    {
        // A rate of 1 fails each request, and the POST shows that the flag covers uploads as well
        // as files.
        auto broken = start({ "--fail-rate", "1" });
        httplib::Client client("127.0.0.1", broken->port());
        EXPECT_EQ(client.Get("/notes.txt")->status, 503);
        EXPECT_EQ(client.Post("/log.php", gameBatch("u", {}), "text/plain")->status, 503);
    }
    // Each call starts a new server with seed 7 and sends 40 requests one after another, giving a
    // string such as "oxxo" with one letter per answer. Sending them in sequence matters, as
    // concurrent requests could take the random values in a different order.
    auto pattern = [&] {
        auto flaky = start({ "--fail-rate", "0.5", "--seed", "7" });
        httplib::Client client("127.0.0.1", flaky->port());
        std::string answers;
        for (int i = 0; i < 40; ++i)
            answers += client.Get("/notes.txt")->status == 200 ? 'o' : 'x';
        return answers;
    };
    std::string first = pattern();
    // Both letters must occur; otherwise the comparison of the two runs would also pass for a
    // server that ignored the rate.
    EXPECT_NE(first.find('o'), std::string::npos);
    EXPECT_NE(first.find('x'), std::string::npos);
    EXPECT_EQ(pattern(), first); // the same seed fails the same requests
}

TEST_F(ContentServerTest, BadOptionsExitWithAnErrorInsteadOfServing)
{
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 2 stands for options that are wrong in themselves: out of range, not a number,
    // unknown, or --db together with --store. Status 1 stands for well-formed options whose folder
    // or database server can't be reached at start-up.
    const Case cases[] = {
        { { "--port", "70000" }, 2 },
        { { "--fail-rate", "1.5" }, 2 },
        { { "--request-timeout-ms", "5" }, 2 },
        { { "--delay-ms", "soon" }, 2 },
        { { "--colour", "blue" }, 2 },
        { { "--root", "/no/such/folder" }, 1 },
        { { "--db", "events.sqlite", "--store", "postgresql:///events" }, 2 },
        { { "--store", "events.sqlite" }, 2 },
        { { "--store", "postgresql:///events?host=/no/such/socket/folder" }, 1 }, // no server there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        // Port 0 comes first, so a case that got past its bad option would not clash with a port
        // in use. The 70000 case therefore passes --port twice.
        std::vector<std::string> args = { "--port", "0" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        ServerProcess server(args, m_dir + "/bad.log");
        // A port of 0 means that the process never reported one, so it did not begin to serve.
        EXPECT_EQ(server.port(), 0);
        EXPECT_EQ(server.stop(), c.status);
    }
}

TEST_F(ContentServerTest, ShippedStartFileHasTheFormTheGameReads)
{
    // Serves the content folder of the source tree instead of the fixture's files, so an edit that
    // breaks the shipped file fails here.
    ServerProcess server({ "--port", "0", "--root", std::string(QH_SOURCE_ROOT) + "/content/server" }, m_dir + "/shipped.log");
    ASSERT_GT(server.port(), 0);
    httplib::Client client("127.0.0.1", server.port());
    auto result = client.Get("/download501/downloaddata.json");
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200);
    picojson::value start;
    ASSERT_EQ(picojson::parse(start, result->body), "");
    ASSERT_TRUE(start.get("smartbeat").is<double>());
    const auto& banners = start.get("banner");
    ASSERT_TRUE(banners.is<picojson::array>());
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(banners.get<picojson::array>().empty());
    for (const auto& banner : banners.get<picojson::array>()) {
        // picojson gives a null value for a missing key, so an absent field fails the string check
        // just like one of the wrong type, and the message names the key.
        for (const char* key : { "id", "file", "ios", "android", "text" })
            EXPECT_TRUE(banner.get(key).is<std::string>()) << key;
    }
}

} // namespace
} // namespace qh
