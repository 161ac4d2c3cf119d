#pragma once

#include "engine/ScreenRouter.h"
#include "platform/stage/EditBox.h"
#include "platform/stage/TableView.h"
#include "scenes/BaseScene.h"
#include "scenes/LmPersonalCellParam.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace qh {

class LmAvatar;
class LmMessage;
class LmNewsFeed;
class MenuItem;
class ScrollBarView;
class Sprite;

// The private chat with the character _personalId_: its messages as bubbles on the left, the
// player's answers on the right with their read marks, and the answer bar at the bottom. The chat
// shows a window of the newest entries and loads older ones in place; it hands answers, choices
// and hint requests to the story's mailbox and is built anew once the story has applied them.
class PersonalScene final : public BaseScene, public TableViewDataSource, public TableViewDelegate, public EditBoxDelegate {
public:
    static constexpr int kTag = ScreenRouter::TagPersonal;
    // The chat shows the newest kWindowSize entries at first; each pull loads as many more.
    static constexpr size_t kWindowSize = 20;
    static constexpr const char* kNoneTargetAid = "NONE_TARGET_AID";

    // Tags on the chat screen (the answer panel is BaseTag::kChooser).
    static constexpr int kSendTag = 22;
    static constexpr int kFieldTag = 23;
    static constexpr int kPromptTag = 24;
    // Inside the answer panel.
    static constexpr int kChosenTextTag = 21;
    static constexpr int kPanelSendTag = 1;
    // Inside a cell.
    static constexpr int kPhotoTag = 11;

    // Builds the screen in a new scene (both tagged kTag) and sets _nowscene_.
    static RefPtr<Scene> scene();
    static RefPtr<PersonalScene> create();
    ~PersonalScene() override;

    bool init() override;
    using BaseScene::reloadTableView;
    // The story's refresh: "" after the open character changed, kNoneTargetAid when only others did.
    void reloadTableView(const std::string& aid);
    void onHeaderTap() override;
    void onReplyFocus() override;
    void onHintUpdate() override;
    void onHintCancel() override;
    void onGossipNext(LmAvatar* avatar, LmMessage* message, int choice) override;

    // The layout records of the shown window, from _personal_list_first_index_ to the end.
    void makeMessageList();
    // The chat's background: the named image, else the character's "_back.jpg" or "_back.png".
    void createMassageBg(const std::string& image);
    // Loads 20 older entries: the chat is built anew with the rows on display kept in place.
    void reflash();
    // The tutorial covers; the chat cannot be left while they are up.
    void checkTutorial();

    // ---- the answer panels
    // Offers the hint or gossip chooser, or opens the options or the typed panel.
    void comment();
    // An option was tapped (the item's tag is its index).
    void reply(MenuItem& item);
    void submitComment();
    void submitInputComment();
    void openKeyboard();
    void editingBegan(EditBox& box) override;
    void editingEnded(EditBox& box) override;
    void returnPressed(EditBox& box) override;

    // ---- table
    size_t numberOfCells(TableView& table) override;
    Size cellSizeForIndex(TableView& table, size_t index) override;
    RefPtr<TableViewCell> cellAtIndex(TableView& table, size_t index) override;
    void tableCellTouched(TableView& table, TableViewCell& cell, const CellTouch& touch) override;
    void scrollViewDidScroll(ScrollView& view) override;

    void update(float dt) override;
    bool onTouchBegan(Touch& touch) override;
    void onExitTransitionStarted() override;

    // ---- state the tests read
    LmAvatar* avatar() const { return m_avatar.get(); }
    LmMessage* currentMessage() const { return m_currentMessage.get(); }
    TableView* table() const { return m_table.get(); }
    ScrollBarView* scrollBar() const { return m_scrollBar.get(); }
    EditBox* textBox() const { return m_textBox.get(); }
    const std::vector<RefPtr<LmPersonalCellParam>>& cellParams() const { return m_params; }
    bool isBarActive() const { return m_barActive; }
    bool isPanelOpen() const { return m_panelOpen; }
    bool isInputValid() const { return m_inputValid; }
    bool isSending() const { return m_sending; }
    bool isEditing() const { return m_editing; }
    float contentHeight() const { return m_contentHeight; }
    // A pull past the top of the list by the pull distance, wherever the top is now (a new
    // message makes the list longer).
    int pullThreshold() const;
    const Rect& backArea() const { return m_backArea; }
    const Rect& commentArea() const { return m_commentArea; }

private:
    PersonalScene() = default;

    size_t entryCount() const;
    LmNewsFeed* entryAt(size_t index) const;
    // Whether the player may answer message, the character's newest.
    bool canAnswer(const LmMessage* message) const;
    void addFixedLayout();
    void setBarLook(bool active);
    void sumContentHeight(bool markRead);
    void refreshReadMarks();
    void rebuild();

    void fillCell(TableViewCell& cell, const LmPersonalCellParam& param);
    RefPtr<Sprite> imageOrNull(const std::string& name);

    void openOptionsPanel();
    void openTypedPanel();
    RefPtr<Layer> openPanelLayer(float height, float startY);
    void setPanelSendVisible(bool visible);
    void takeTypedText();
    std::string photoForAnalytics() const;

    RefPtr<LmAvatar> m_avatar;
    RefPtr<LmMessage> m_currentMessage;
    RefPtr<TableView> m_table;
    RefPtr<ScrollBarView> m_scrollBar;
    RefPtr<EditBox> m_textBox;
    std::vector<RefPtr<LmPersonalCellParam>> m_params;
    std::set<std::string> m_missingImages;
    size_t m_cellCount = 0;
    int m_lastCellHeight = 0;
    float m_contentHeight = 0;
    int m_tutorialSeen = 0;
    Rect m_backArea;
    Rect m_commentArea;
    int m_promptOpacity = 0;
    int m_promptStep = 4;
    bool m_barActive = false;
    bool m_panelOpen = false;
    bool m_inputValid = false;
    bool m_optionChosen = false;
    int m_chosenIndex = 0;
    bool m_sending = false;
    bool m_hintShown = false;
    bool m_editing = false;
};

} // namespace qh
