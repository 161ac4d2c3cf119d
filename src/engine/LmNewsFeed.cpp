#include "engine/LmNewsFeed.h"

#include "engine/SaveValues.h"
#include "platform/core/Dictionary.h"
#include "platform/core/String.h"

#include <algorithm>

namespace qh {

namespace {

// Half-width of the design layout; synthetic header rows span the whole width.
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
    cellSize = rowCode == kRowCodeWallHeader ? Size(kDesignWidth, 820) : Size(596, 188);
}

LmNewsFeed::LmNewsFeed(const Dictionary& saved)
{
    aid = saveString(saved, "aid");
    idx = saveInt(saved, "idx", 0);
    posttime = saveTime(saved, "posttime", 0);
    liked = saved.contains("like");
    if (saved.contains("select")) {
        isAnswered = true;
        selectIndex = saveInt(saved, "select", -1);
    }
    selecttime = saveTime(saved, "selecttime", 0);
    if (saved.contains("readime")) {
        isRead = true;
        readTime = saveTime(saved, "readime", 0);
    }
    dinputText = saveString(saved, "dinput");
    isCorrect = saved.contains("as");
    isLatest = saved.contains("ta");
    // The counts come from the file: no more keys can exist than the dictionary holds.
    const long long keyCount = static_cast<long long>(saved.count());
    long long inputCount = std::min<long long>(saveInt(saved, "iptc", 0), keyCount);
    for (long long i = 0; i < inputCount; ++i) {
        std::string key = indexedKey("ipts", static_cast<size_t>(i));
        if (!saved.contains(key))
            continue;
        inputs.push_back(saveString(saved, key));
        inputTimes.push_back(saveString(saved, indexedKey("iptt", static_cast<size_t>(i))));
    }
    wparam = saveInt(saved, "wparam", 0);
    mparam = saveInt(saved, "mparam", 0);
    isHintEnd = saveInt(saved, "_isHintEnd", 0);
    hintNum = saveInt(saved, "_hintNum", 0);
    long long hintCount = std::min<long long>(hintNum, keyCount);
    for (long long i = 0; i < hintCount; ++i) {
        std::string key = indexedKey("hintt", static_cast<size_t>(i));
        if (saved.contains(key))
            hintTimes.push_back(saveString(saved, key));
    }
    // Every hint request records its time; a larger count only comes from a damaged file and
    // would make the next save write that many keys.
    if (hintNum > static_cast<int32_t>(hintTimes.size()))
        hintNum = static_cast<int32_t>(hintTimes.size());
    dispaid = saveString(saved, "dispaid");
    srt = saveInt(saved, "srt", 0);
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

LmNewsFeed::LayoutScratch& LmNewsFeed::layoutScratch()
{
    if (!m_scratch)
        m_scratch = std::make_unique<LayoutScratch>();
    return *m_scratch;
}

} // namespace qh
