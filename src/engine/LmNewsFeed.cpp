#include "engine/LmNewsFeed.h"

#include "engine/SaveValues.h"
#include "engine/SaveTextWriter.h"
#include "engine/SavedRecord.h"
#include "platform/core/Dictionary.h"
#include "platform/core/String.h"

#include <algorithm>
#include <cstring>

namespace qh {

namespace {

// Synthetic header rows span the whole design width.
constexpr float kDesignWidth = 640;

std::string indexedKey(std::string_view name, size_t index)
{
    std::string key(name);
    key += decimal(static_cast<long long>(index));
    return key;
}

} // namespace

LmNewsFeed::LayoutScratch::LayoutScratch()
{
    rects.fill(Rect(-1, -1, 0, 0));
    buttons.fill(Rect(-1, -1, 0, 0));
}

LmNewsFeed::LmNewsFeed(std::string aid_, int32_t idx_, int32_t posttime_, int32_t wparam_, int32_t mparam_, std::string dispaid_)
    : aid(std::move(aid_))
    , idx(idx_)
    , posttime(posttime_)
    , wparam(wparam_)
    , mparam(mparam_)
    , dispaid(std::move(dispaid_))
{
}

LmNewsFeed::LmNewsFeed(int32_t rowCode)
    : idx(rowCode)
    , isRead(true)
    , isPost(false)
{
    m_cellSize = rowCode == kRowCodeWallHeader ? Size(kDesignWidth, 820) : Size(596, 188);
}

LmNewsFeed::LmNewsFeed(const Dictionary& saved)
    : LmNewsFeed(SavedRecord::from(saved))
{
}

LmNewsFeed::LmNewsFeed(const json::Node& saved)
    : LmNewsFeed(SavedRecord::from(saved))
{
}

LmNewsFeed::LmNewsFeed(const SavedRecord& saved)
{
    using Key = SavedRecord::Key;
    aid = saved[Key::Aid].asString();
    idx = saved[Key::Idx].asInt(0);
    posttime = saved[Key::Posttime].asTime(0);
    liked = saved[Key::Like].present();
    if (saved[Key::Select].present()) {
        isAnswered = true;
        selectIndex = saved[Key::Select].asInt(-1);
    }
    selecttime = saved[Key::Selecttime].asTime(0);
    if (saved[Key::Readime].present()) {
        isRead = true;
        readTime = saved[Key::Readime].asTime(0);
    }
    dinputText = saved[Key::Dinput].asString();
    isCorrect = saved[Key::As].present();
    isLatest = saved[Key::Ta].present();
    // The counts come from the file: no more keys can exist than the record holds.
    const long long keyCount = static_cast<long long>(saved.keyCount());
    long long inputCount = std::min<long long>(saved[Key::Iptc].asInt(0), keyCount);
    for (long long i = 0; i < inputCount; ++i) {
        SavedValue input = saved.indexed(SavedRecord::Ipts, static_cast<size_t>(i));
        if (!input.present())
            continue;
        inputs.emplace_back(input.asString());
        inputTimes.emplace_back(saved.indexed(SavedRecord::Iptt, static_cast<size_t>(i)).asString());
    }
    wparam = saved[Key::Wparam].asInt(0);
    mparam = saved[Key::Mparam].asInt(0);
    isHintEnd = saved[Key::IsHintEnd].asInt(0);
    hintNum = saved[Key::HintNum].asInt(0);
    long long hintCount = std::min<long long>(hintNum, keyCount);
    for (long long i = 0; i < hintCount; ++i) {
        SavedValue time = saved.indexed(SavedRecord::Hintt, static_cast<size_t>(i));
        if (time.present())
            hintTimes.emplace_back(time.asString());
    }
    // Every hint request records its time; a larger count only comes from a damaged file and
    // would make the next save write that many keys.
    if (hintNum > static_cast<int32_t>(hintTimes.size()))
        hintNum = static_cast<int32_t>(hintTimes.size());
    dispaid = saved[Key::Dispaid].asString();
    srt = saved[Key::Srt].asInt(0);
}

void LmNewsFeed::makeSaveData(Dictionary& out) const
{
    out.setString("aid", aid);
    out.setString("idx", decimal(idx));
    out.setString("posttime", decimal(posttime));
    if (liked)
        out.setString("like", "1");
    if (isAnswered)
        out.setString("select", decimal(selectIndex));
    if (selecttime > 0)
        out.setString("selecttime", decimal(selecttime));
    if (isRead)
        out.setString("readime", decimal(readTime));
    out.setString("dinput", dinputText);
    if (isCorrect)
        out.setString("as", "1");
    if (isLatest)
        out.setString("ta", "1");
    if (!inputs.empty()) {
        out.setString("iptc", decimal(static_cast<long long>(inputs.size())));
        for (size_t i = 0; i < inputs.size(); ++i) {
            out.setString(indexedKey("ipts", i), inputs[i]);
            out.setString(indexedKey("iptt", i), i < inputTimes.size() ? inputTimes[i] : std::string());
        }
    }
    out.setString("wparam", decimal(wparam));
    out.setString("mparam", decimal(mparam));
    out.setString("_isHintEnd", decimal(isHintEnd));
    out.setString("_hintNum", decimal(hintNum));
    for (int32_t i = 0; i < hintNum; ++i)
        out.setString(indexedKey("hintt", static_cast<size_t>(i)),
            static_cast<size_t>(i) < hintTimes.size() ? hintTimes[static_cast<size_t>(i)] : std::string());
    out.setString("dispaid", dispaid);
    out.setString("srt", decimal(srt));
}

LmNewsFeed::SavedSnapshot LmNewsFeed::snapshot() const
{
    SavedSnapshot s;
    s.idx = idx;
    s.posttime = posttime;
    s.selectIndex = selectIndex;
    s.selecttime = selecttime;
    s.readTime = readTime;
    s.wparam = wparam;
    s.mparam = mparam;
    s.isHintEnd = isHintEnd;
    s.hintNum = hintNum;
    s.srt = srt;
    s.flags = (liked ? 1u : 0u) | (isAnswered ? 2u : 0u) | (isRead ? 4u : 0u) | (isCorrect ? 8u : 0u) | (isLatest ? 16u : 0u);
    s.lengths[0] = static_cast<uint32_t>(aid.size());
    s.lengths[1] = static_cast<uint32_t>(dinputText.size());
    s.lengths[2] = static_cast<uint32_t>(dispaid.size());
    s.lengths[3] = static_cast<uint32_t>(inputs.size());
    s.lengths[4] = static_cast<uint32_t>(inputTimes.size());
    s.lengths[5] = static_cast<uint32_t>(hintTimes.size());
    return s;
}

bool LmNewsFeed::savedFieldsUnchanged() const
{
    return m_markedSaved && snapshot() == m_saved;
}

void LmNewsFeed::markSaved() const
{
    m_saved = snapshot();
    m_markedSaved = true;
}

void LmNewsFeed::appendSaveText(std::string& out) const
{
    SaveTextWriter w(out);
    w.beginObject();
    w.string("aid", aid);
    w.number("idx", idx);
    w.number("posttime", posttime);
    if (liked)
        w.string("like", "1");
    if (isAnswered)
        w.number("select", selectIndex);
    if (selecttime > 0)
        w.number("selecttime", selecttime);
    if (isRead)
        w.number("readime", readTime);
    w.string("dinput", dinputText);
    if (isCorrect)
        w.string("as", "1");
    if (isLatest)
        w.string("ta", "1");
    if (!inputs.empty()) {
        w.number("iptc", static_cast<long long>(inputs.size()));
        for (size_t i = 0; i < inputs.size(); ++i) {
            w.indexed("ipts", i, inputs[i]);
            w.indexed("iptt", i, i < inputTimes.size() ? std::string_view(inputTimes[i]) : std::string_view());
        }
    }
    w.number("wparam", wparam);
    w.number("mparam", mparam);
    w.number("_isHintEnd", isHintEnd);
    w.number("_hintNum", hintNum);
    for (int32_t i = 0; i < hintNum; ++i)
        w.indexed("hintt", static_cast<size_t>(i),
            static_cast<size_t>(i) < hintTimes.size() ? std::string_view(hintTimes[static_cast<size_t>(i)]) : std::string_view());
    w.string("dispaid", dispaid);
    w.number("srt", srt);
    w.endObject();
}

Size LmNewsFeed::cellSize() const
{
    if (m_pendingHeight) {
        m_cellSize.height = m_pendingHeight->resolve();
        m_pendingHeight.reset();
    }
    return m_cellSize;
}

void LmNewsFeed::setCellSize(Size size)
{
    m_pendingHeight.reset();
    m_cellSize = size;
}

void LmNewsFeed::setCellHeight(float height)
{
    m_pendingHeight.reset();
    m_cellSize.height = height;
}

void LmNewsFeed::setPendingHeight(HeightRecipe recipe)
{
    if (recipe.texts.empty()) {
        setCellHeight(recipe.constant);
        return;
    }
    m_pendingHeight = PendingHeight::create(recipe);
}

LmNewsFeed::LayoutScratch& LmNewsFeed::layoutScratch()
{
    if (!m_scratch)
        m_scratch = std::make_unique<LayoutScratch>();
    return *m_scratch;
}

} // namespace qh
