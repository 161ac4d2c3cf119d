#pragma once

#include "engine/StoryState.h"
#include "platform/core/RefPtr.h"
#include "platform/stage/EditBox.h"
#include "platform/stage/Geometry.h"
#include "platform/stage/MenuItem.h"

#include <optional>
#include <string>

namespace qh {

class BaseScene;
class Label;
class Layer;
class LmAvatar;
class LmMessage;
class LmNewsFeed;
class Node;
class TableView;

// What a list of posts tells its comment panels.
class PostPanelsHost {
public:
    virtual ~PostPanelsHost() = default;
    // The post of a row of the list, its character and message; false when one is missing.
    virtual bool postOfRow(int row, LmNewsFeed*& post, LmAvatar*& avatar, LmMessage*& message) const = 0;
    // How the story's requests name the post of a row.
    virtual int requestIndexOfRow(int row) const = 0;
    // The character a hint request for the post names.
    virtual std::string hintAidOfPost(const LmNewsFeed& post) const = 0;
    // A panel was closed in place: the list is drawn again.
    virtual void panelClosed() = 0;
    // The list whose touches the answer panel switches off.
    virtual TableView* panelTable() const = 0;
};

// The comment and reply panels of a list of posts (the wall, a profile): the comment button
// offers the hint chooser while hints remain, then the option panel (the message's replies) or
// the answer panel (a text box); what the player chooses or types is posted to the story's
// mailbox, and the story builds the screen anew once it has carried it out.
class PostPanels final : public EditBoxDelegate {
public:
    static constexpr int kTextBoxTag = 47;
    static constexpr int kPanelTagBase = 46;
    static constexpr int kChosenLabelTag = 21;
    static constexpr int kSendMenuTag = 22;
    static constexpr int kAnswerLength = 40;
    static constexpr int kNumericAnswerLength = 4;
    static constexpr float kPanelSlide = 0.2f;
    static constexpr float kOptionPanelHeight = 420;
    static constexpr float kAnswerPanelHeight = 524;

    // The wall picks the keyboard by the message's answer kind; a profile always gives the
    // general one (4 characters for a four-digit answer, else 40).
    enum class Keyboard { ByAnswerKind, General };
    // A profile locks the screen's touches from opening the answer panel until the keyboard opens.
    enum class TouchLock { None, UntilKeyboard };
    struct Settings {
        SceneIndexType scene = SceneIndexType::Wall;
        Keyboard keyboard = Keyboard::ByAnswerKind;
        TouchLock lock = TouchLock::None;
    };


    PostPanels(BaseScene& screen, PostPanelsHost& host, Settings settings);
    ~PostPanels() override;
    PostPanels(const PostPanels&) = delete;
    PostPanels& operator=(const PostPanels&) = delete;

    // A new screen: no panel, nothing chosen, typed or sent.
    void reset();

    void pushBtnComment(int row);
    void reply(MenuItem& sender);
    void submitComment(MenuItem& sender);
    void submitInputComment(MenuItem& sender);
    void openKeyboard();
    void closePanel();

    // A touch began on the screen at point (screen space). While the keyboard is open nothing
    // on the screen takes it (false); with a panel open a touch above it closes it (true) and
    // one below is left to the panel's menus and text box (false). Without a panel: nothing,
    // the touch is the screen's.
    std::optional<bool> touchBegan(Vec2 point);
    // True once after a touch closed the panel: the list does not take it as a tap on a row.
    bool takeClosingTouch();

    // ---- hooks of the hint and gossip choosers
    void onReplyFocus();
    void onHintUpdate();
    void onHintCancel();
    void onGossipNext(int choice);

    // ---- text box
    void editingBegan(EditBox& box) override;
    void editingEnded(EditBox& box) override;
    void returnPressed(EditBox& box) override;

    // ---- state
    bool isOpen() const { return m_panelOpen; }
    bool isEditing() const { return m_editing; }
    bool isSending() const { return m_sending; }
    bool isTextValid() const { return m_textValid; }
    bool hintChooserShown() const { return m_hintChooserShown; }
    int currentRow() const { return m_currentRow; }
    int panelTag() const { return m_panelTag; }
    EditBox* textBox() const { return m_textBox.get(); }
    // The option or answer panel on screen, or null.
    Layer* panel() const { return m_panel.get(); }

private:
    void openOptionPanel(const LmMessage& message);
    void openAnswerPanel(const LmMessage& message);
    // Lifts the post of the open panel above it: the list scrolls, and where it cannot scroll
    // far enough (the last post) the list itself rises until the panel closes.
    void keepPostInView(LmNewsFeed& post, const LmMessage& message, float panelHeight);
    void lowerList();
    RefPtr<Layer> slideInPanel(float height, RefPtr<Node>* bar);
    RefPtr<MenuItem> sendButton(MenuItem::Callback callback);
    void dropTextBox();

    BaseScene& m_screen;
    PostPanelsHost& m_host;
    Settings m_settings;

    bool m_panelOpen = false;
    int m_currentRow = 0;
    int m_panelTag = kPanelTagBase;
    bool m_hintChooserShown = false;
    bool m_optionChosen = false;
    int m_answerRow = 0;
    int m_answerOption = 0;
    bool m_textValid = false;
    bool m_editing = false;
    bool m_sending = false;
    bool m_closedByTouch = false;
    float m_listRaisedBy = 0;
    // Held by reference: a panel's tag is 46 + its row, which can equal a fixed tag of the
    // screen (the text box, the arrow, the tab covers).
    RefPtr<Layer> m_panel;
    RefPtr<Label> m_chosenLabel;
    RefPtr<EditBox> m_textBox;
};

} // namespace qh
