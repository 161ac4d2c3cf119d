// Live while writing, on the sample story: how long the language server takes from a keystroke
// (a whole-text change of one file) to its diagnostics, against the checker alone on the files as
// saved. The watcher's round adds the explorer, which ExploreBench measures.

#include "main/story/StoryLanguageServer.h"

#include "StoryChecker.h"
#include "StoryLoader.h"

#include "platform/bridge/RecordingBridge.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace qh::bench {
namespace {

const std::filesystem::path kContent = std::filesystem::path(QH_SOURCE_DIR) / "content";

void BM_CheckSampleStory(benchmark::State& state)
{
    size_t problems = 0;
    for (auto _ : state) {
        storycheck::CheckResult result = storycheck::checkStory({kContent, {}});
        problems = result.report.problems().size();
        benchmark::DoNotOptimize(problems);
    }
    state.counters["problems"] = static_cast<double>(problems);
}
BENCHMARK(BM_CheckSampleStory)->Unit(benchmark::kMillisecond);

// A didChange of june.scro, alternating between its text and a misspelt label, with the
// publishing of every file's diagnostics.
void BM_LanguageServerKeystroke(benchmark::State& state)
{
    size_t published = 0;
    story::StoryLanguageServer server(kContent, [&](const std::string& body) { published += body.size(); });
    const std::filesystem::path file = kContent / "GameData/june.scro";
    const std::string text = storycheck::readWholeFile(file).value_or("");
    std::string typo = text;
    if (size_t at = typo.find("\"j_help\""); at != std::string::npos)
        typo.replace(at, 8, "\"j_hlep\"");
    auto change = [&](const std::string& content, int version) {
        std::string body = "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/didChange\",\"params\":{\"textDocument\":{\"uri\":";
        appendJsonString(body, story::uriOfPath(file));
        body += ",\"version\":" + std::to_string(version) + "},\"contentChanges\":[{\"text\":";
        appendJsonString(body, content);
        body += "}]}}";
        return body;
    };
    const std::string changes[] = {change(typo, 2), change(text, 3)};
    std::string open = "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/didOpen\",\"params\":{\"textDocument\":{\"uri\":";
    appendJsonString(open, story::uriOfPath(file));
    open += ",\"languageId\":\"json\",\"version\":1,\"text\":";
    appendJsonString(open, text);
    open += "}}}";
    server.handle(open);
    size_t i = 0;
    for (auto _ : state)
        server.handle(changes[i++ % 2]);
    state.counters["published_bytes_per_change"] = static_cast<double>(published) / static_cast<double>(i + 1);
}
BENCHMARK(BM_LanguageServerKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh::bench

BENCHMARK_MAIN();
