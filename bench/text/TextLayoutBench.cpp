// Laying out the feed's texts: a warm layout (labels redrawn, heights measured again) should cost
// about as much as summing the glyph advances from a flat table, the least any layout can do.

#include "platform/text/TextLayout.h"
#include "platform/text/Utf8Decoder.h"
#include "support/HeapPolicy.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr float kFontSize = 26;
constexpr float kWrapWidth = 560;
constexpr int kEntries = 1000;

const char* const kEnglishWords[] = { "the", "lantern", "by", "the", "harbour", "went", "out", "again", "tonight",
    "and", "nobody", "saw", "who", "climbed", "the", "tower", "I", "keep", "finding", "notes", "under", "my", "door",
    "does", "anyone", "remember", "the", "ferry", "schedule", "from", "last", "winter?", "Meet", "me", "at",
    "the", "old", "mill,", "seven", "sharp.", "Someone", "moved", "the", "stones", "in", "the", "garden." };

const char* const kJapaneseWords[] = { "今日は", "港の", "灯りが", "また", "消えていた。", "誰も", "塔に", "登った人を",
    "見ていない", "みたい", "だね。", "ドアの下に", "メモが", "挟まって", "いる", "の。", "去年の冬の", "フェリーの",
    "時刻表を", "覚えてる？", "七時に", "古い", "水車小屋で", "待ってる", "から", "ね！", "庭の石が", "動かされていた。" };

// English and Japanese posts of typical lengths, a few with line feeds.
std::vector<std::string> makeEntries()
{
    std::mt19937 random(20240611);
    std::vector<std::string> entries;
    entries.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        std::string text;
        bool japanese = i % 2 == 1;
        std::size_t target = japanese ? 30 + random() % 90 : 50 + random() % 200; // bytes / 3 for Japanese
        if (japanese)
            target *= 3;
        while (text.size() < target) {
            if (japanese) {
                text += kJapaneseWords[random() % std::size(kJapaneseWords)];
            } else {
                if (!text.empty())
                    text += ' ';
                text += kEnglishWords[random() % std::size(kEnglishWords)];
            }
            if (random() % 40 == 0)
                text += '\n';
        }
        entries.push_back(std::move(text));
    }
    return entries;
}

const std::vector<std::string>& entries()
{
    static const std::vector<std::string> all = makeEntries();
    return all;
}

std::size_t countCodePoints()
{
    std::size_t count = 0;
    std::vector<char32_t> decoded;
    for (const std::string& entry : entries()) {
        qh::Utf8Decoder::decode(entry, decoded);
        count += decoded.size();
    }
    return count;
}

void setCounters(benchmark::State& state)
{
    static const std::size_t glyphs = countCodePoints();
    state.counters["glyphs"] = static_cast<double>(glyphs);
    state.counters["ns_per_glyph"] = benchmark::Counter(static_cast<double>(glyphs) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Baseline: the advance of every code point from a flat table, summed per entry.
void BM_FlatAdvanceTable(benchmark::State& state)
{
    std::vector<std::vector<char32_t>> decoded(entries().size());
    for (std::size_t i = 0; i < entries().size(); ++i)
        qh::Utf8Decoder::decode(entries()[i], decoded[i]);
    std::vector<float> advances(0x10000);
    for (std::size_t c = 0; c < advances.size(); ++c)
        advances[c] = c < 0x2E80 ? 15.6f : 26.0f;
    for (auto _ : state) {
        for (const auto& entry : decoded) {
            float width = 0;
            for (char32_t c : entry)
                width += advances[c & 0xFFFF];
            benchmark::DoNotOptimize(width);
        }
    }
    setCounters(state);
}
BENCHMARK(BM_FlatAdvanceTable);

void BM_LayoutWarm(benchmark::State& state)
{
    qh::TextLayout layout;
    qh::TextStyle style { "Courier New", kFontSize };
    for (const std::string& entry : entries())
        layout.layout(entry, style, kWrapWidth);
    for (auto _ : state) {
        for (const std::string& entry : entries())
            benchmark::DoNotOptimize(layout.layout(entry, style, kWrapWidth).get());
    }
    setCounters(state);
}
BENCHMARK(BM_LayoutWarm);

// Same through measure(), the engine's call for cell heights.
void BM_MeasureWarm(benchmark::State& state)
{
    qh::TextLayout layout;
    for (const std::string& entry : entries())
        layout.measure(entry, "Courier New", kFontSize, kWrapWidth);
    for (auto _ : state) {
        for (const std::string& entry : entries())
            benchmark::DoNotOptimize(layout.measure(entry, "Courier New", kFontSize, kWrapWidth));
    }
    setCounters(state);
}
BENCHMARK(BM_MeasureWarm);

// First layout with empty layout and glyph caches (faces already open).
void BM_LayoutCold(benchmark::State& state)
{
    qh::TextLayout layout;
    qh::TextStyle style { "Courier New", kFontSize };
    layout.measure("warm up the faces: あ", "Courier New", kFontSize, 0);
    for (auto _ : state) {
        state.PauseTiming();
        layout.clearCaches();
        state.ResumeTiming();
        for (const std::string& entry : entries())
            benchmark::DoNotOptimize(layout.layout(entry, style, kWrapWidth).get());
    }
    setCounters(state);
}
BENCHMARK(BM_LayoutCold)->Unit(benchmark::kMillisecond);

// Layout itself, with no layout cache (the code point lookups kept): decoding, breaking and
// placing, as for every text shown for the first time.
void BM_LayoutUncached(benchmark::State& state)
{
    qh::TextLayout layout;
    layout.setLayoutCacheCapacity(0);
    qh::TextStyle style { "Courier New", kFontSize };
    for (const std::string& entry : entries())
        layout.layout(entry, style, kWrapWidth);
    for (auto _ : state) {
        for (const std::string& entry : entries())
            benchmark::DoNotOptimize(layout.layout(entry, style, kWrapWidth).get());
    }
    setCounters(state);
}
BENCHMARK(BM_LayoutUncached)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return qh::bench::HeapPolicy::runBenchmarks(argc, argv);
}
