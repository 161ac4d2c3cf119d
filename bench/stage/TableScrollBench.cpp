// A table of 20 visible cells (5 labels and 3 sprites each) scrolled for 300 frames in the
// headless renderer, against a baseline that issues the very same SDL draw calls directly
// (recorded from one stage run, then replayed). The stage run must stay within 1.5x of the
// baseline, and once warm it must neither lay out text nor rasterise glyphs.

#include "platform/stage/ColorLayer.h"
#include "platform/stage/Director.h"
#include "platform/stage/GlyphAtlas.h"
#include "platform/stage/Label.h"
#include "platform/stage/Scene.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/TableView.h"
#include "platform/stage/backends/HeadlessBackend.h"
#include "platform/text/TextLayout.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace qh;

namespace {
constexpr int kFrames = 300;
constexpr int kRows = 60;
constexpr float kRowHeight = 48; // 20 rows in the 960-point view
constexpr float kStep = 12; // points per frame

float offsetForFrame(int frame, float minOffset)
{
    // Back and forth over the whole list.
    float range = -minOffset;
    float travel = std::fmod(frame * kStep, 2 * range);
    float down = travel <= range ? travel : 2 * range - travel;
    return minOffset + down;
}

RefPtr<Texture> iconTexture(uint32_t colour)
{
    auto surface = ImageDecoder::createSurface(90, 90);
    for (int y = 0; y < 90; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < 90; ++x) {
            float d = std::hypot(x - 44.5f, y - 44.5f);
            uint32_t alpha = d > 44 ? 0 : (d > 40 ? 128 : 255);
            row[x] = alpha << 24 | (colour & 0xFFFFFF);
        }
    }
    return Texture::create(std::move(surface));
}

// Rows are made once and kept, so a row that scrolls back in is shown as it was.
class Rows final : public TableViewDataSource {
public:
    Rows()
    {
        for (uint32_t c : { 0xC0392Bu, 0x2E86C1u, 0x27AE60u })
            m_icons.push_back(iconTexture(c));
    }
    size_t numberOfCells(TableView&) override { return kRows; }
    Size cellSizeForIndex(TableView&, size_t) override { return Size(640, kRowHeight); }
    RefPtr<TableViewCell> cellAtIndex(TableView&, size_t index) override
    {
        auto it = m_cells.find(index);
        if (it != m_cells.end())
            return it->second;
        auto cell = TableViewCell::create();
        cell->addChild(ColorLayer::create(Color4B { 250, 250, 252, 230 }, Size(640, kRowHeight)));
        for (int i = 0; i < 3; ++i) {
            auto icon = Sprite::createWithTexture(m_icons[static_cast<size_t>(i)]);
            icon->scaleToSize(Size(40, 40));
            icon->setPosition(30 + i * 46.0f, kRowHeight / 2);
            cell->addChild(icon);
        }
        std::string number = "#";
        number += std::to_string(index);
        std::string time = "12:0";
        time += std::to_string(index % 10);
        const std::string texts[5] = { "Mira", number, time, "Read", index % 2 ? "harbour" : "灯台" };
        for (int i = 0; i < 5; ++i) {
            auto label = Label::create(texts[i], i == 0 ? "CourierNewPS-BoldMT" : "Courier New", 18);
            label->setColor(Color3B { 20, 20, 30 });
            label->setAnchorPoint(Vec2(0, 0.5f));
            label->setPosition(170 + i * 92.0f, kRowHeight / 2);
            cell->addChild(label);
        }
        m_cells.emplace(index, cell);
        return cell;
    }

private:
    std::vector<RefPtr<Texture>> m_icons;
    std::map<size_t, RefPtr<TableViewCell>> m_cells;
};

// One SDL call as the stage's renderer would issue it.
struct Command {
    enum class Kind { Copy, Fill, Geometry, Clip };
    explicit Command(Kind k, SDL_Rect clipRect = {})
        : kind(k)
        , clip(clipRect)
    {
    }
    Kind kind;
    SDL_Texture* texture = nullptr;
    SDL_Rect source {};
    SDL_FRect target {};
    SDL_Color colour {};
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_Rect clip {};
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

// Records what the stage draws, translated to SDL calls exactly as SdlRenderer does.
class Recorder final : public Renderer {
public:
    Recorder(SDL_Renderer* sdl, const Viewport& viewport, std::vector<Command>& out)
        : m_sdl(sdl)
        , m_viewport(viewport)
        , m_out(out)
    {
        Rect area = viewport.pixelRect();
        m_clips.push_back(SDL_Rect { static_cast<int>(area.minX()), static_cast<int>(area.minY()),
            static_cast<int>(area.size.width), static_cast<int>(area.size.height) });
        m_out.emplace_back(Command::Kind::Clip, m_clips.back());
    }
    void drawTexture(Texture& texture, const Rect& source, const Transform& world, const Rect& local, Color4B m) override
    {
        SDL_FRect dst = pixels(world.apply(local));
        if (m.a == 0 || outside(dst))
            return;
        Command c(Command::Kind::Copy);
        c.texture = texture.handleFor(m_sdl);
        c.source = SDL_Rect { static_cast<int>(source.minX()), static_cast<int>(source.minY()),
            static_cast<int>(source.size.width), static_cast<int>(source.size.height) };
        c.target = dst;
        c.colour = SDL_Color { m.r, m.g, m.b, m.a };
        c.blend = m.a < 255 || texture.hasAlpha() ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
        m_out.push_back(std::move(c));
    }
    void fillRect(const Transform& world, const Rect& local, Color4B colour) override
    {
        SDL_FRect dst = pixels(world.apply(local));
        if (colour.a == 0 || outside(dst))
            return;
        Command c(Command::Kind::Fill);
        c.target = dst;
        c.colour = SDL_Color { colour.r, colour.g, colour.b, colour.a };
        c.blend = colour.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
        m_out.push_back(std::move(c));
    }
    void drawTriangles(Texture*, const Vertex*, size_t, const int*, size_t) override { }
    void drawGlyphRun(Texture& atlas, const GlyphQuad* quads, size_t count, const Transform& world, Vec2 topLeft,
        float rasterScale, Color4B colour) override
    {
        Vec2 corner = m_viewport.designToPixel(world.apply(topLeft));
        float ox = std::round(corner.x), oy = std::round(corner.y);
        float kx = world.sx * m_viewport.scale() / rasterScale, ky = world.sy * m_viewport.scale() / rasterScale;
        const SDL_Rect& clip = m_clips.back();
        Command c(Command::Kind::Geometry);
        SDL_Color v { colour.r, colour.g, colour.b, colour.a };
        for (size_t i = 0; i < count; ++i) {
            const GlyphQuad& q = quads[i];
            float x0 = ox + q.x * kx, y0 = oy + q.y * ky, x1 = x0 + q.w * kx, y1 = y0 + q.h * ky;
            if (x1 <= clip.x || y1 <= clip.y || x0 >= clip.x + clip.w || y0 >= clip.y + clip.h)
                continue;
            int base = static_cast<int>(c.vertices.size());
            c.vertices.push_back({ { x0, y0 }, v, { q.u0, q.v0 } });
            c.vertices.push_back({ { x1, y0 }, v, { q.u1, q.v0 } });
            c.vertices.push_back({ { x1, y1 }, v, { q.u1, q.v1 } });
            c.vertices.push_back({ { x0, y1 }, v, { q.u0, q.v1 } });
            for (int k : { 0, 1, 2, 0, 2, 3 })
                c.indices.push_back(base + k);
        }
        if (c.vertices.empty())
            return;
        c.texture = atlas.handleFor(m_sdl);
        m_out.push_back(std::move(c));
    }
    float pixelScale() const override { return m_viewport.scale(); }
    void pushClip(const Rect& design) override
    {
        SDL_FRect p = pixels(design);
        SDL_Rect wanted { static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)),
            static_cast<int>(std::ceil(p.x + p.w) - std::floor(p.x)), static_cast<int>(std::ceil(p.y + p.h) - std::floor(p.y)) };
        SDL_Rect clipped;
        if (!SDL_IntersectRect(&wanted, &m_clips.back(), &clipped))
            clipped = SDL_Rect { wanted.x, wanted.y, 0, 0 };
        m_clips.push_back(clipped);
        m_out.emplace_back(Command::Kind::Clip, clipped);
    }
    void popClip() override
    {
        m_clips.pop_back();
        m_out.emplace_back(Command::Kind::Clip, m_clips.back());
    }
    Rect clipRect() const override { return Rect(Vec2(), m_viewport.designSize()); }

private:
    SDL_FRect pixels(const Rect& design) const
    {
        Rect p = m_viewport.designToPixel(design);
        return { p.minX(), p.minY(), p.size.width, p.size.height };
    }
    bool outside(const SDL_FRect& p) const
    {
        const SDL_Rect& clip = m_clips.back();
        return p.w <= 0 || p.h <= 0 || p.x >= clip.x + clip.w || p.y >= clip.y + clip.h || p.x + p.w <= clip.x || p.y + p.h <= clip.y;
    }
    SDL_Renderer* m_sdl;
    Viewport m_viewport;
    std::vector<Command>& m_out;
    std::vector<SDL_Rect> m_clips;
};

// The scene, shared by both benchmarks.
struct Fixture {
    Fixture()
    {
        auto& director = Director::instance();
        director.reset();
        auto backend = std::make_unique<HeadlessBackend>(Size(640, 960));
        headless = backend.get();
        director.setBackend(std::move(backend));
        rows = std::make_unique<Rows>();
        auto scene = Scene::create();
        table = TableView::create(rows.get(), Size(640, 960));
        table->setBounce(Bounce::Off);
        scene->addChild(ColorLayer::create(Color4B { 230, 233, 238, 255 }));
        scene->addChild(table);
        director.runWithScene(scene);
        table->reloadData();
        minOffset = table->minContainerOffset().y;
        // Warm: every row made, every glyph in the atlas.
        scroll(2 * static_cast<int>(-minOffset / kStep) + 2);
        recordBaseline();
    }
    void scroll(int frames)
    {
        for (int f = 0; f < frames; ++f) {
            table->setContentOffset(Vec2(0, offsetForFrame(f, minOffset)));
            Director::instance().step(1.0f / 60);
        }
    }
    void recordBaseline()
    {
        frames.assign(kFrames, {});
        for (int f = 0; f < kFrames; ++f) {
            table->setContentOffset(Vec2(0, offsetForFrame(f, minOffset)));
            Director::instance().step(1.0f / 60);
            Recorder recorder(headless->sdlRenderer(), Director::instance().viewport(), frames[static_cast<size_t>(f)]);
            DrawContext root;
            Director::instance().runningScene()->visit(recorder, root);
        }
    }

    HeadlessBackend* headless = nullptr;
    std::unique_ptr<Rows> rows;
    RefPtr<TableView> table;
    float minOffset = 0;
    std::vector<std::vector<Command>> frames;
};
} // namespace

namespace {
Fixture& fixture()
{
    static Fixture* shared = new Fixture;
    return *shared;
}

void replay(SDL_Renderer* r, const std::vector<Command>& frame)
{
    SDL_RenderSetClipRect(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const Command& c : frame) {
        switch (c.kind) {
        case Command::Kind::Clip:
            SDL_RenderSetClipRect(r, &c.clip);
            break;
        case Command::Kind::Copy:
            SDL_SetTextureColorMod(c.texture, c.colour.r, c.colour.g, c.colour.b);
            SDL_SetTextureAlphaMod(c.texture, c.colour.a);
            SDL_SetTextureBlendMode(c.texture, c.blend);
            SDL_RenderCopyF(r, c.texture, &c.source, &c.target);
            break;
        case Command::Kind::Fill:
            SDL_SetRenderDrawBlendMode(r, c.blend);
            SDL_SetRenderDrawColor(r, c.colour.r, c.colour.g, c.colour.b, c.colour.a);
            SDL_RenderFillRectF(r, &c.target);
            break;
        case Command::Kind::Geometry:
            SDL_SetTextureColorMod(c.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(c.texture, 255);
            SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
            SDL_RenderGeometry(r, c.texture, c.vertices.data(), static_cast<int>(c.vertices.size()), c.indices.data(),
                static_cast<int>(c.indices.size()));
            break;
        }
    }
    SDL_RenderPresent(r);
}

size_t drawCallsIn(const std::vector<Command>& frame)
{
    size_t n = 0;
    for (auto& c : frame)
        n += c.kind != Command::Kind::Clip;
    return n;
}

void BM_DirectSdlBaseline(benchmark::State& state)
{
    Fixture& f = fixture();
    SDL_Renderer* sdl = f.headless->sdlRenderer();
    size_t calls = 0;
    for (auto& frame : f.frames)
        calls += drawCallsIn(frame);
    for (auto _ : state) {
        for (auto& frame : f.frames)
            replay(sdl, frame);
    }
    state.counters["frames"] = kFrames;
    state.counters["draw_calls_per_frame"] = static_cast<double>(calls) / kFrames;
}

void BM_StageTableScroll(benchmark::State& state)
{
    Fixture& f = fixture();
    auto& text = TextLayout::instance();
    auto& atlas = GlyphAtlas::instance();
    size_t missesBefore = text.layoutCacheStats().misses;
    size_t rasterBefore = text.glyphCache().rasterisedCount();
    uint64_t uploadsBefore = atlas.uploads();
    uint64_t labelsBefore = Label::layoutCount();
    SdlRenderer* renderer = f.headless->renderer();
    renderer->resetStats();
    for (auto _ : state)
        f.scroll(kFrames);
    double runs = static_cast<double>(state.iterations());
    state.counters["frames"] = kFrames;
    state.counters["draw_calls_per_frame"] = static_cast<double>(renderer->drawCalls()) / (runs * kFrames);
    state.counters["text_layouts"] = static_cast<double>(text.layoutCacheStats().misses - missesBefore);
    state.counters["label_relayouts"] = static_cast<double>(Label::layoutCount() - labelsBefore);
    state.counters["glyphs_rasterised"] = static_cast<double>(text.glyphCache().rasterisedCount() - rasterBefore);
    state.counters["atlas_uploads"] = static_cast<double>(atlas.uploads() - uploadsBefore);
}

BENCHMARK(BM_DirectSdlBaseline)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StageTableScroll)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Prints the stage's median time over the baseline's, measured in this run.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median")
                m_medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto base = m_medians.find("BM_DirectSdlBaseline");
        auto stage = m_medians.find("BM_StageTableScroll");
        if (base != m_medians.end() && stage != m_medians.end() && base->second > 0)
            std::printf("stage / direct SDL (medians, %d frames): %.3f (target <= 1.5)\n", kFrames, stage->second / base->second);
    }

private:
    std::map<std::string, double> m_medians;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
