#pragma once

#include "engine/CharacterId.h"
#include "engine/HeightRecipe.h"
#include "engine/PendingHeight.h"
#include "platform/core/RefPtr.h"
#include "platform/core/Object.h"
#include "platform/stage/Geometry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qh {

class Dictionary;
class SavedRecord;
namespace json {
class Node;
}

// One delivered story entry (wall post or private message) with its response state; also the
// wall's synthetic rows. Screens read it and fill the layout scratch; the engine changes the rest.
class LmNewsFeed final : public Object {
public:
    static constexpr int32_t kRowCodeWallHeader = 900000;
    static constexpr int32_t kRowCodeBanner = 900003;

    // Hit areas and texts the screens fill while laying out a cell.
    struct LayoutScratch {
        Rect rect { -1, -1, 0, 0 };
        std::array<Rect, 60> rects;
        std::array<std::string, 60> texts;
        std::array<Rect, 3> buttons;
        LayoutScratch();
    };

    // A newly delivered entry.
    LmNewsFeed(CharacterId aid, int32_t idx, int32_t posttime, int32_t wparam, int32_t mparam, CharacterId dispaid = {});
    // An entry restored from its save dictionary; always a real post.
    explicit LmNewsFeed(const Dictionary& saved);
    // The same, read straight from the save file's parsed object.
    explicit LmNewsFeed(const json::Node& saved);
    explicit LmNewsFeed(const SavedRecord& saved);
    // A synthetic wall row with the given row code; never saved.
    explicit LmNewsFeed(int32_t rowCode);
    ~LmNewsFeed() override;

    // Writes the save dictionary into the given empty dictionary, keys in their fixed order.
    void makeSaveData(Dictionary& out) const;
    // Appends the text of that dictionary, as the dictionary text format would write it.
    void appendSaveText(std::string& out) const;
    // A save writes only the entries marked as changed (and the lists that moved), so every
    // change to a saved field of an entry that was saved is followed by markChanged(); the edit
    // accessors and setDinputText() mark by themselves. An entry never saved counts as changed.
    // A forgotten mark loses the change: Debug builds check every unmarked entry a save keeps
    // against savedFieldsUnchanged() and stop on a difference.
    void markChanged();
    bool changedSinceSaved() const { return m_changed; }
    // The entries marked since the last call (each once), for the save to take.
    static std::vector<RefPtr<LmNewsFeed>> takeMarked();
    // The saved fields folded into one number, never 0: the numbers and flags and the lengths
    // of the texts and lists, not their bytes (texts are never rewritten in place, lists only
    // grow). Two different states share a digest with odds of one in 2^64.
    uint64_t savedDigest() const;
#ifndef NDEBUG
    // Whether the digest is still the one markSaved() last took (Debug builds only: the check
    // of the marks).
    bool savedFieldsUnchanged() const;
#endif
    // Written: clears the mark.
    void markSaved() const;
    // The same, written at slot of the wall's list or of its character's list; the slot is kept
    // for the next save to find the entry there.
    enum class SavedList : uint8_t { Wall, Chat };
    static constexpr size_t kNoSlot = UINT32_MAX;
    void markSavedAt(SavedList list, size_t slot) const;
    size_t savedSlot(SavedList list) const { return list == SavedList::Wall ? m_wallSlot : m_chatSlot; }

    // Read at time (a change to the saved fields, marked).
    void setRead(int32_t time)
    {
        markChanged();
        isRead = true;
        readTime = time;
    }

    // The measured cell size (a height left as a recipe is laid out here, on first read).
    Size cellSize() const;
    void setCellSize(Size size);
    void setCellHeight(float height);
    // Keeps the width; the height is the recipe's, resolved when first read.
    void setPendingHeight(HeightRecipe recipe);

    // Created on first use (most entries are never laid out), reset to (-1, -1, 0, 0) and "".
    LayoutScratch& layoutScratch();
    void resetLayoutScratch() { m_scratch.reset(); }

    // The player's responses: most entries have none, so they are kept apart and made on the
    // first change. The edit accessors create them; read through the const ones.
    const std::string& dinputText() const;
    void setDinputText(std::string text);
    // Typed answers, oldest first, and the seconds from selecttime to each.
    const std::vector<std::string>& inputs() const;
    const std::vector<std::string>& inputTimes() const;
    // Seconds from selecttime to each hint request.
    const std::vector<std::string>& hintTimes() const;
    std::vector<std::string>& editInputs()
    {
        markChanged();
        return responses().inputs;
    }
    std::vector<std::string>& editInputTimes()
    {
        markChanged();
        return responses().inputTimes;
    }
    std::vector<std::string>& editHintTimes()
    {
        markChanged();
        return responses().hintTimes;
    }

    bool liked : 1 = false;
    bool isAnswered : 1 = false;
    bool isRead : 1 = false;
    bool isPost : 1 = true;
    bool isCorrect : 1 = false;
    bool isLatest : 1 = false;
    CharacterId aid;
    int32_t idx = -1;
    int32_t posttime = 0;
    int32_t selectIndex = -1;
    int32_t selecttime = 0;
    int32_t readTime = 0;
    int32_t visibleGayaCount = 0;
    int32_t wparam = 0;
    int32_t mparam = 0;
    int32_t isHintEnd = 0;
    int32_t hintNum = 0;
    CharacterId dispaid;
    int32_t srt = 0;
    int32_t feedIndex = 0;

private:
    struct Responses {
        std::string dinputText;
        std::vector<std::string> inputs;
        std::vector<std::string> inputTimes;
        std::vector<std::string> hintTimes;
    };
    Responses& responses();

    std::unique_ptr<Responses> m_responses;
#ifndef NDEBUG
    // 0 until markSaved().
    mutable uint64_t m_savedDigest = 0;
#endif
    mutable uint32_t m_wallSlot = kNoSlot;
    mutable uint32_t m_chatSlot = kNoSlot;
    mutable bool m_changed = true;
    // In the list takeMarked() takes.
    bool m_listed = false;
    mutable Size m_cellSize;
    // Set while the height waits for its texts to be laid out.
    mutable PendingHeight::Ptr m_pendingHeight;
    std::unique_ptr<LayoutScratch> m_scratch;
};

} // namespace qh
