/*
 * Restores a delivered entry from its saved record, writes it back in two forms, and tracks which
 * entries changed since they were last written. The loading constructors meet in the one taking a
 * SavedRecord, whose keys match those that makeSaveData() and appendSaveText() write. A change to
 * an entry already saved passes through markChanged() into one list shared by all entries;
 * takeMarked() empties that list for a save, and markSaved() then clears the entry's own mark.
 * Player responses, layout scratch and text-dependent heights are created or computed only when
 * first needed.
 */
#include "engine/LmNewsFeed.h"

#include "engine/SaveValues.h"
#include "engine/SaveTextWriter.h"
#include "engine/SavedRecord.h"
#include "platform/core/Dictionary.h"
#include "platform/core/String.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qh {

namespace {

// Synthetic header rows span the whole design width.
constexpr float kDesignWidth = 640;

// The index follows the name without separator or padding: "ipts" and 2 give "ipts2".
std::string indexedKey(std::string_view name, size_t index)
{
    std::string key(name);
    key += decimal(static_cast<long long>(index));
    return key;
}

// Not owning: an entry leaves the list when it goes (entries are not always held by RefPtr).
std::vector<LmNewsFeed*>& markedEntries()
{
    static std::vector<LmNewsFeed*> marked;
    return marked;
}

} // namespace

LmNewsFeed::LayoutScratch::LayoutScratch()
{
    // Only rect has an initializer in the struct, so both arrays are filled here; the texts start
    // empty by themselves.
    rects.fill(Rect(-1, -1, 0, 0));
    buttons.fill(Rect(-1, -1, 0, 0));
}

LmNewsFeed::LmNewsFeed(CharacterId aid_, int32_t idx_, int32_t posttime_, int32_t wparam_, int32_t mparam_, CharacterId dispaid_)
    : aid(std::move(aid_))
    , idx(idx_)
    , posttime(posttime_)
    , wparam(wparam_)
    , mparam(mparam_)
    , dispaid(std::move(dispaid_))
{
}

// The row code is kept in idx, and isPost set to false tells such a row from a delivered entry.
LmNewsFeed::LmNewsFeed(int32_t rowCode)
    : isRead(true)
    , isPost(false)
    , idx(rowCode)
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

LmNewsFeed::~LmNewsFeed()
{
    // Without this the shared list would keep a pointer to a destroyed entry for takeMarked() to
    // follow.
    if (m_listed) {
        auto& marked = markedEntries();
        // The search runs from the back, and base() of a reverse iterator points one past the
        // element found. With A, B, C listed and B going, base() is at C, so one less is B. This
        // relies on m_listed being true exactly while the entry is in the list.
        marked.erase(std::find(marked.rbegin(), marked.rend(), this).base() - 1);
    }
}

// A restored entry starts with m_changed true and no saved slot, so it counts as never saved until
// markSaved() or markSavedAt() is called on it.
LmNewsFeed::LmNewsFeed(const SavedRecord& saved)
{
    using Key = SavedRecord::Key;
    aid = CharacterId(saved[Key::Aid].asString());
    idx = saved[Key::Idx].asInt(0);
    posttime = saved[Key::Posttime].asTime(0);
    // The key's presence alone is the flag, as for "as" and "ta" below; the writers leave the key
    // out when the flag is false.
    liked = saved[Key::Like].present();
    if (saved[Key::Select].present()) {
        isAnswered = true;
        selectIndex = saved[Key::Select].asInt(-1);
    }
    selecttime = saved[Key::Selecttime].asTime(0);
    // Being read depends on the key and not on the time, so an entry read at time 0 stays read.
    if (saved[Key::Readime].present()) {
        isRead = true;
        readTime = saved[Key::Readime].asTime(0);
    }
    // The writers store "dinput" even when empty; skipping the empty text avoids allocating
    // responses for an entry that has none.
    if (std::string_view text = saved[Key::Dinput].asString(); !text.empty())
        responses().dinputText = std::string(text);
    isCorrect = saved[Key::As].present();
    isLatest = saved[Key::Ta].present();
    // The counts come from the file: no more keys can exist than the record holds.
    const long long keyCount = static_cast<long long>(saved.keyCount());
    long long inputCount = std::min<long long>(saved[Key::Iptc].asInt(0), keyCount);
    for (long long i = 0; i < inputCount; ++i) {
        SavedValue input = saved.indexed(SavedRecord::Ipts, static_cast<size_t>(i));
        // A gap is closed up: with "iptc" 3 but only ipts0 and ipts2 present, two inputs are kept
        // and the next save numbers them 0 and 1.
        if (!input.present())
            continue;
        Responses& kept = responses();
        kept.inputs.emplace_back(input.asString());
        // Added even when the time is missing, so that inputs and inputTimes keep matching
        // positions.
        kept.inputTimes.emplace_back(saved.indexed(SavedRecord::Iptt, static_cast<size_t>(i)).asString());
    }
    wparam = saved[Key::Wparam].asInt(0);
    mparam = saved[Key::Mparam].asInt(0);
    isHintEnd = saved[Key::IsHintEnd].asInt(0);
    hintNum = saved[Key::HintNum].asInt(0);
    long long hintCount = std::min<long long>(hintNum, keyCount);
    for (long long i = 0; i < hintCount; ++i) {
        SavedValue time = saved.indexed(SavedRecord::Hintt, static_cast<size_t>(i));
        if (time.present())
            responses().hintTimes.emplace_back(time.asString());
    }
    const size_t hintsKept = hintTimes().size();
    // Every hint request records its time; a larger count only comes from a damaged file and
    // would make the next save write that many keys.
    if (hintNum > static_cast<int32_t>(hintsKept))
        hintNum = static_cast<int32_t>(hintsKept);
    dispaid = CharacterId(saved[Key::Dispaid].asString());
    srt = saved[Key::Srt].asInt(0);
}

// Keys, conditions and order must match appendSaveText(). A new saved field also has to be read in
// the SavedRecord constructor and folded into savedDigest().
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
    out.setString("dinput", dinputText());
    if (isCorrect)
        out.setString("as", "1");
    if (isLatest)
        out.setString("ta", "1");
    const auto& inputs = this->inputs();
    const auto& inputTimes = this->inputTimes();
    const auto& hintTimes = this->hintTimes();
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
    // The count comes from hintNum, not from the list, so whoever adds a hint time must raise
    // hintNum too or the time is not saved.
    for (int32_t i = 0; i < hintNum; ++i)
        out.setString(indexedKey("hintt", static_cast<size_t>(i)),
            static_cast<size_t>(i) < hintTimes.size() ? hintTimes[static_cast<size_t>(i)] : std::string());
    out.setString("dispaid", dispaid);
    out.setString("srt", decimal(srt));
}

// Two 32-bit values share a word. Each goes through uint32_t first: a negative low half would
// otherwise be sign-extended and overwrite the high half with ones.
uint64_t LmNewsFeed::savedDigest() const
{
    // Each word is mixed in with a multiply and a rotation (as fast hashes do), then the whole
    // is finished with an avalanche.
    const uint64_t words[] = {
        (uint64_t(uint32_t(idx)) << 32) | uint32_t(posttime),
        (uint64_t(uint32_t(selectIndex)) << 32) | uint32_t(selecttime),
        (uint64_t(uint32_t(readTime)) << 32) | uint32_t(wparam),
        (uint64_t(uint32_t(mparam)) << 32) | uint32_t(isHintEnd),
        (uint64_t(uint32_t(hintNum)) << 32) | uint32_t(srt),
        uint64_t(liked) | uint64_t(isAnswered) << 1 | uint64_t(isRead) << 2 | uint64_t(isCorrect) << 3 | uint64_t(isLatest) << 4
            | uint64_t(uint32_t(aid.size())) << 32,
        (uint64_t(dinputText().size()) << 32) | dispaid.size(),
        (uint64_t(inputs().size()) << 42) ^ (uint64_t(inputTimes().size()) << 21) ^ hintTimes().size(),
    };
    uint64_t h = 0x9e3779b97f4a7c15ull;
    for (uint64_t word : words) {
        h ^= word * 0xbf58476d1ce4e5b9ull;
        // Multiplication carries only towards higher bits; the rotation brings the high ones down
        // so that they affect the next step.
        h = (h << 27 | h >> 37) * 0x94d049bb133111ebull;
    }
    h ^= h >> 31;
    h *= 0xd6e8feb46b3e7a55ull;
    h ^= h >> 29;
    // 0 stands for "not saved yet".
    return h ? h : 1;
}

void LmNewsFeed::markChanged()
{
    // Entries never saved stay out of the list: a save finds them as new in their list.
    if (m_changed)
        return;
    m_changed = true;
    // The two flags are cleared separately: markSaved() resets m_changed, takeMarked() resets
    // m_listed. An entry saved while still listed can be marked again, and this test keeps it from
    // being listed twice.
    if (!m_listed) {
        m_listed = true;
        markedEntries().push_back(this);
    }
}

// The caller has to save every entry it takes: until markSaved() clears m_changed, further changes
// return early from markChanged() and do not list the entry again.
std::vector<RefPtr<LmNewsFeed>> LmNewsFeed::takeMarked()
{
    std::vector<RefPtr<LmNewsFeed>> taken;
    taken.reserve(markedEntries().size());
    for (LmNewsFeed* entry : markedEntries()) {
        entry->m_listed = false;
        taken.emplace_back(entry);
    }
    markedEntries().clear();
    return taken;
}

#ifndef NDEBUG
bool LmNewsFeed::savedFieldsUnchanged() const
{
    return m_savedDigest != 0 && savedDigest() == m_savedDigest;
}
#endif

void LmNewsFeed::markSaved() const
{
#ifndef NDEBUG
    m_savedDigest = savedDigest();
#endif
    // m_listed stays as it is, because the entry may still be in the shared list.
    m_changed = false;
}

// Only the slot of the given list changes, so an entry can remember a place in both. A slot too
// large for 32 bits is stored as kNoSlot.
void LmNewsFeed::markSavedAt(SavedList list, size_t slot) const
{
    markSaved();
    (list == SavedList::Wall ? m_wallSlot : m_chatSlot) = slot < kNoSlot ? static_cast<uint32_t>(slot) : UINT32_MAX;
}

// Writes straight into the text without building a Dictionary; each condition mirrors one in
// makeSaveData().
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
    w.string("dinput", dinputText());
    if (isCorrect)
        w.string("as", "1");
    if (isLatest)
        w.string("ta", "1");
    const auto& inputs = this->inputs();
    const auto& inputTimes = this->inputTimes();
    const auto& hintTimes = this->hintTimes();
    if (!inputs.empty()) {
        w.number("iptc", static_cast<long long>(inputs.size()));
        for (size_t i = 0; i < inputs.size(); ++i) {
            w.indexed("ipts", i, inputs[i]);
            // Both branches are views, so no string is copied to choose between them.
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
        // Resolved once: the height is stored and the pending one dropped, so later reads cost
        // nothing.
        m_cellSize.height = m_pendingHeight->resolve();
        m_pendingHeight.reset();
    }
    return m_cellSize;
}

void LmNewsFeed::setCellSize(Size size)
{
    // A pending height left here would replace the given one at the next cellSize().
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
    // With no texts there is nothing to lay out, so the constant is already the whole height.
    if (recipe.texts.empty()) {
        setCellHeight(recipe.constant);
        return;
    }
    m_pendingHeight = PendingHeight::create(recipe);
}

// The reference is valid until resetLayoutScratch(); the next call then builds a fresh scratch.
LmNewsFeed::LayoutScratch& LmNewsFeed::layoutScratch()
{
    if (!m_scratch)
        m_scratch = std::make_unique<LayoutScratch>();
    return *m_scratch;
}

} // namespace qh

namespace qh {

namespace {

// One shared empty list lets the const accessors return a reference without allocating responses.
const std::vector<std::string>& noTexts()
{
    static const std::vector<std::string> none;
    return none;
}

} // namespace

// Does not mark the entry: the edit accessors and setDinputText() do that first, while loading
// fills the responses unmarked.
LmNewsFeed::Responses& LmNewsFeed::responses()
{
    if (!m_responses)
        m_responses = std::make_unique<Responses>();
    return *m_responses;
}

const std::string& LmNewsFeed::dinputText() const
{
    static const std::string none;
    return m_responses ? m_responses->dinputText : none;
}

void LmNewsFeed::setDinputText(std::string text)
{
    // Empty over nothing is no change, so the entry is neither marked nor given responses. Once
    // responses exist, an empty text clears the old one and marks the entry.
    if (text.empty() && !m_responses)
        return;
    markChanged();
    responses().dinputText = std::move(text);
}

// A reference taken before the responses exist is to the shared empty list and does not show
// answers added later; call again after an edit.
const std::vector<std::string>& LmNewsFeed::inputs() const
{
    return m_responses ? m_responses->inputs : noTexts();
}

const std::vector<std::string>& LmNewsFeed::inputTimes() const
{
    return m_responses ? m_responses->inputTimes : noTexts();
}

const std::vector<std::string>& LmNewsFeed::hintTimes() const
{
    return m_responses ? m_responses->hintTimes : noTexts();
}

} // namespace qh
