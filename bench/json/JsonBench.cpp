// The JSON reader and the dictionary text format on a save-like document, each next to a
// well-known library doing the same job on the same data in the same run.
#include "SaveLikeDocument.h"
#include "support/HeapPolicy.h"
#include "support/Interleave.h"

#include "foundation/DictionaryText.h"
#include "platform/json/Document.h"

#include <benchmark/benchmark.h>
#include <picojson.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const qh::bench::SaveLikeDocument& document()
{
    static const qh::bench::SaveLikeDocument doc = [] {
        auto made = qh::bench::makeSaveLikeDocument();
        size_t lineFeeds = 0;
        size_t nonAscii = 0;
        for (unsigned char c : made.rawText) {
            lineFeeds += c == '\n';
            nonAscii += c >= 0x80;
        }
        std::fprintf(stderr, "save-like document: %zu bytes, %zu raw line feeds, %.1f%% non-ASCII bytes\n", made.rawText.size(),
            lineFeeds, 100.0 * static_cast<double>(nonAscii) / static_cast<double>(made.rawText.size()));
        return made;
    }();
    return doc;
}

void setBytes(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Reader to node tree.
void readWithOurs(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        auto parsed = qh::json::Document::parse(text);
        if (!parsed.ok())
            std::abort();
        benchmark::DoNotOptimize(parsed.root().size());
    }
    setBytes(state, text.size());
}

void BM_Reader_Ours_RawText(benchmark::State& state)
{
    readWithOurs(state, document().rawText);
}

void BM_Reader_Ours_EscapedText(benchmark::State& state)
{
    readWithOurs(state, document().escapedText);
}

void BM_Reader_RapidJson_EscapedText(benchmark::State& state)
{
    const std::string& text = document().escapedText;
    for (auto _ : state) {
        rapidjson::Document parsed;
        parsed.Parse(text.data(), text.size());
        if (parsed.HasParseError())
            std::abort();
        benchmark::DoNotOptimize(parsed.MemberCount());
    }
    setBytes(state, text.size());
}

// RapidJSON's fastest tree: parsed in place, strings left in the (copied) text. The copy into
// a writable buffer is not timed; a loader would read the file into such a buffer anyway.
void BM_Reader_RapidJson_InSitu_EscapedText(benchmark::State& state)
{
    const std::string& text = document().escapedText;
    std::vector<char> buffer(text.size() + 1);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
        state.ResumeTiming();
        rapidjson::Document parsed;
        parsed.ParseInsitu(buffer.data());
        if (parsed.HasParseError())
            std::abort();
        benchmark::DoNotOptimize(parsed.MemberCount());
    }
    setBytes(state, text.size());
}

// simdjson's DOM (its tape of the whole document) with one parser kept across runs, as its
// documentation advises; the padded copy of the text is made once.
void BM_Reader_Simdjson_EscapedText(benchmark::State& state)
{
    const std::string& text = document().escapedText;
    simdjson::padded_string padded(text);
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) != simdjson::SUCCESS)
            std::abort();
        benchmark::DoNotOptimize(root);
    }
    setBytes(state, text.size());
}

// Text to engine objects.
void BM_ToObjects_JSONObjectWithString_RawText(benchmark::State& state)
{
    const std::string& text = document().rawText;
    for (auto _ : state) {
        auto object = qh::JSONObjectWithString(text);
        if (!object)
            std::abort();
        benchmark::DoNotOptimize(object.get());
    }
    setBytes(state, text.size());
}

void BM_ToObjects_Picojson_EscapedText(benchmark::State& state)
{
    const std::string& text = document().escapedText;
    for (auto _ : state) {
        picojson::value value;
        std::string error = picojson::parse(value, text);
        if (!error.empty())
            std::abort();
        benchmark::DoNotOptimize(&value);
    }
    setBytes(state, text.size());
}

// Writers.
void BM_Writer_OutputDictionary(benchmark::State& state)
{
    const auto& dictionary = *document().dictionary;
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out;
        qh::outputDictionary(dictionary, out);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state, bytes);
}

void BM_Writer_RapidJson(benchmark::State& state)
{
    rapidjson::Document data;
    data.Parse(document().escapedText.data(), document().escapedText.size());
    size_t bytes = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        data.Accept(writer);
        bytes = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    setBytes(state, bytes);
}

// Heap work between two saves: blocks of many sizes made, touched and freed, half of them first,
// more than the caches hold, so a writer called next meets a cold cache and a used heap.
void otherHeapWork()
{
    std::vector<std::unique_ptr<std::string>> blocks;
    blocks.reserve(60000);
    for (int i = 0; i < 60000; ++i)
        blocks.push_back(std::make_unique<std::string>(size_t(48 + (i * 37) % 240), char('a' + i % 26)));
    for (size_t i = 0; i < blocks.size(); i += 2)
        blocks[i].reset();
    benchmark::DoNotOptimize(blocks.data());
}

// Each writer called once per round, as a save calls it, after other heap work; the two take
// turns at going first. ratio: our time over RapidJSON's (below 1: ours is faster); speedup: its
// inverse, the median of the rounds'.
void BM_Ratio_WriterColdCall_OursVsRapidJson(benchmark::State& state)
{
    const auto& dictionary = *document().dictionary;
    rapidjson::Document data;
    data.Parse(document().escapedText.data(), document().escapedText.size());
    std::vector<double> speedups;
    qh::bench::interleave(
        state,
        [&] {
            otherHeapWork();
            return qh::bench::seconds([&] {
                rapidjson::StringBuffer buffer;
                rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
                data.Accept(writer);
                benchmark::DoNotOptimize(buffer.GetString());
            });
        },
        [&] {
            otherHeapWork();
            return qh::bench::seconds([&] {
                std::string out;
                qh::outputDictionary(dictionary, out);
                benchmark::DoNotOptimize(out.data());
            });
        });
    if (state.counters.count("ratio")) {
        state.counters["speedup"] = 1 / state.counters["ratio"];
        state.counters["speedup_min"] = 1 / state.counters["ratio_max"];
        state.counters["speedup_max"] = 1 / state.counters["ratio_min"];
    }
}

// Raw copy of the same bytes: the floor every reader and writer stands on.
void BM_Baseline_CopyBytes(benchmark::State& state)
{
    const std::string& text = document().rawText;
    for (auto _ : state) {
        std::string copy(text);
        benchmark::DoNotOptimize(copy.data());
    }
    setBytes(state, text.size());
}

} // namespace

BENCHMARK(BM_Baseline_CopyBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reader_Ours_RawText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reader_Ours_EscapedText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reader_RapidJson_EscapedText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reader_RapidJson_InSitu_EscapedText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reader_Simdjson_EscapedText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToObjects_JSONObjectWithString_RawText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToObjects_Picojson_EscapedText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Writer_OutputDictionary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Writer_RapidJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ratio_WriterColdCall_OursVsRapidJson)->Iterations(41)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return qh::bench::HeapPolicy::runBenchmarks(argc, argv);
}
