// The notification list, the message list and the update-request mailbox.

#include "engine/LabelFlags.h"
#include "engine/LmSenario.h"
#include "engine/ScreenRouter.h"

#include <algorithm>
#include <array>

namespace qh {

void LmSenario::addNotification(const LmMessage& message, const LmNewsFeed& entry)
{
    // An answered entry, a message still waiting, one labelled without notice and an end message
    // add nothing. The rest are appended at the back; ordering is left to sortNotifications().
    if (entry.isAnswered || message.wait != 0 || message.labelno() == FLAG_ID_WITHOUT_NOTICE || message.end)
        return;
    int32_t type = message.wall ? LmNotification::TypeWall : LmNotification::TypeMessage;
    // The constructor without a dispaid is used when the entry has none, so no empty one is handed
    // over.
    if (entry.dispaid.empty())
        _notifications_.push_back(makeRef<LmNotification>(entry.aid, type, bool(entry.isRead), entry.posttime));
    else
        _notifications_.push_back(makeRef<LmNotification>(entry.aid, type, bool(entry.isRead), entry.posttime, entry.dispaid));
}

void LmSenario::updateNotification(const LmMessage& message, const LmNewsFeed& entry)
{
    // A waiting message or one labelled without notice is refused by addNotification() too, so
    // there is no notification to look for.
    if (message.wait != 0 || message.labelno() == FLAG_ID_WITHOUT_NOTICE)
        return;
    // Searched from the back, so that of several notifications with the same aid and time the last
    // in the list goes.
    for (auto it = _notifications_.rbegin(); it != _notifications_.rend(); ++it) {
        if ((*it)->aid == entry.aid && (*it)->time == entry.posttime) {
            // erase() takes a forward iterator, and a reverse iterator's base() lies one past its
            // element. With three elements and it on the last, it.base() is end() and
            // std::next(it).base() is index 2, the element itself. The erase invalidates it, hence
            // the return straight after.
            _notifications_.erase(std::next(it).base());
            --_notificationNum_;
            return;
        }
    }
}

void LmSenario::sortNotifications()
{
    // Stable, so notifications that compare equal keep the order they were added in.
    std::stable_sort(_notifications_.begin(), _notifications_.end(), notificationCompare);
}

void LmSenario::setMessageList(const RefPtr<LmNewsFeed>& entry, bool front)
{
    // The list holds one line for an aid: the old line is taken out before the new entry goes in,
    // at the front or the back. entry must not be null.
    auto listed = std::find_if(m_messageList.begin(), m_messageList.end(),
        [&](const RefPtr<LmNewsFeed>& line) { return line->aid == entry->aid; });
    if (listed != m_messageList.end())
        m_messageList.erase(listed);
    if (front)
        m_messageList.insert(m_messageList.begin(), entry);
    else
        m_messageList.push_back(entry);
}

void LmSenario::fileReplyRequest(SceneIndexType scene, std::string_view aid, int index)
{
    // There is one slot for a reply, so a later request replaces the scene, aid and index of an
    // earlier one that has not been carried out.
    m_request.requestScene = scene;
    m_request.requestAid = aid;
    m_request.requestIndex = index;
    // Cleared here so that a comment or selection does not inherit the mark of an earlier hint
    // request.
    m_request.requestHint = false;
    m_request.updateRequested = true;
}

void LmSenario::updateRequestCommentInput(SceneIndexType scene, std::string_view text, std::string_view aid, int index)
{
    m_request.requestText = text;
    fileReplyRequest(scene, aid, index);
}

void LmSenario::updateRequestCommentSelect(SceneIndexType scene, int option, std::string_view aid, int index)
{
    m_request.requestOption = option;
    fileReplyRequest(scene, aid, index);
}

void LmSenario::updateRequestHint(SceneIndexType scene, std::string_view aid, int index)
{
    fileReplyRequest(scene, aid, index);
    // Has to follow fileReplyRequest(), which clears the mark.
    m_request.requestHint = true;
}

void LmSenario::updateRequestAll()
{
    m_request.requestAll = true;
    m_request.updateRequested = true;
}

void LmSenario::updateRequestAvater(std::string_view aid)
{
    // One character can be named on its own. A second, different one widens the request to all:
    // "a" then "b" sets requestAll, while "a" twice changes nothing. requestAvatar still holds "a"
    // then, but updateScenario() tests requestAll first.
    if (m_request.requestAvatar.empty()) {
        m_request.requestAvatar = aid;
        m_request.updateRequested = true;
    } else if (m_request.requestAvatar != aid) {
        updateRequestAll();
    }
}

void LmSenario::resetUpdateRequest()
{
    // -1 stands for no option, leaving 0 usable as a choice. Scene, aid and index may stay as they
    // are, since they are read just for a request with a text, an option or a hint.
    m_request.requestOption = -1;
    m_request.requestText.clear();
    m_request.requestAvatar.clear();
    m_request.requestAll = false;
    m_request.updateRequested = false;
    m_request.updating = false;
    m_request.requestHint = false;
}

void LmSenario::refreshShownScreen(int tag)
{
    // The router is used unchecked, so a caller must have found one first, as updateScenario()
    // does.
    ScreenRouter* router = ScreenRouter::current();
    switch (tag) {
    case ScreenRouter::TagWall:
    case ScreenRouter::TagMessageList:
    case ScreenRouter::TagFriendList:
    case ScreenRouter::TagProfile:
    case ScreenRouter::TagNews:
        router->reloadTableView();
        break;
    case ScreenRouter::TagPersonal:
        router->reloadTableView(std::string_view(""));
        break;
    default:
        break;
    }
}

void LmSenario::updateScenario()
{
    // A call made from within a run returns here; resetUpdateRequest() lowers the flag at the end
    // of the run.
    if (m_request.updating)
        return;
    m_request.updating = true;
    // Copies: the screen calls below may post new requests while these are carried out.
    const UpdateRequest request = m_request;

    ScreenRouter* router = ScreenRouter::current();
    std::optional<int> tag = router ? router->framedScreenTag() : std::nullopt;
    // With no router, no framed screen or a tag of -1 the pending requests are dropped, not kept
    // for later.
    if (!tag || *tag == -1) {
        resetUpdateRequest();
        return;
    }

    auto showScreenFor = [&](SceneIndexType scene) {
        switch (scene) {
        case SceneIndexType::Wall:
            router->showNewWallScene();
            break;
        case SceneIndexType::Personal:
            router->showNewPersonalScene();
            break;
        case SceneIndexType::Profile:
            // Raised before the call, so that it is already set while the scene is being built.
            _isProfileUpdate_ = true;
            router->showNewProfileScene(0);
            break;
        default:
            break;
        }
    };

    // A reply goes to the wall row, the chat or the profile post the request names; then the
    // screen it came from is built anew.
    auto reply = [&](auto onWall, auto inChat, auto onProfile) {
        // Chosen by the scene stored in the request, not by the tag of the screen now shown.
        switch (request.requestScene) {
        case SceneIndexType::Wall: onWall(); break;
        case SceneIndexType::Personal: inChat(); break;
        case SceneIndexType::Profile: onProfile(); break;
        default: break;
        }
        // Comes after the handler, so the new scene is built from the state the reply has changed.
        showScreenFor(request.requestScene);
    };

    // index and aid come from the copy, so they stay valid if a handler changes m_request.
    const int index = request.requestIndex;
    const std::string& aid = request.requestAid;
    // One branch runs, tested in this order: text, option, hint, all characters, single character.
    if (!request.requestText.empty()) {
        const std::string& text = request.requestText;
        // Wall and profile posts are addressed by index, a chat by its aid.
        reply([&] { inputFeedComment(index, text); }, [&] { inputPesonalComment(aid, text); }, [&] { inputProfileFeedComment(index, text); });
    } else if (request.requestOption != -1) {
        const int option = request.requestOption;
        reply([&] { selectFeedComment(index, option); }, [&] { selectPesonalComment(aid, option); },
            [&] { selectProfileFeedComment(index, option); });
    } else if (request.requestHint) {
        reply([&] { updateHintFeed(index); }, [&] { updateHintPersonal(aid); }, [&] { updateHintProfile(index); });
    } else if (request.requestAll && *tag == ScreenRouter::TagPersonal) {
        // The open chat's character can also be advanced by another character's delivery (a
        // nested check through "chkids"), so its channel is compared before and after the loop.
        RefPtr<LmAvatar> open = getAvatar(_personalId_);
        // Without an open character both readings are six zeros, so the chat counts as unchanged.
        auto channel = [&] {
            return open ? std::array<int32_t, 6> { open->lastwallid, open->nextwallid, open->nextwalltime, open->lastmsgid,
                              open->nextmsgid, open->nextposttime }
                        : std::array<int32_t, 6> {};
        };
        const std::array<int32_t, 6> openBefore = channel();
        bool anyChanged = false;
        // The size is read again on every round and avatar keeps its own reference, so characters
        // added to the list during a check do not upset the loop.
        for (size_t i = 0; i < m_avatarList.size(); ++i) {
            RefPtr<LmAvatar> avatar = m_avatarList[i];
            // A character that has not started is not checked at all.
            if (isStarted(*avatar) && checkAndAdvancedScenario(avatar->scenario))
                anyChanged = true;
        }
        const bool chatChanged = channel() != openBefore;
        // If another character advanced and the open one's six values are the same, the table
        // reload gets this marker in place of an aid. If any of the six differs, the shown screen
        // is refreshed in the usual way.
        if (anyChanged && !chatChanged)
            router->reloadTableView(std::string_view("NONE_TARGET_AID"));
        else if (chatChanged)
            refreshShownScreen(*tag);
    } else if (request.requestAll) {
        // The screen is refreshed only when the check reports that something advanced.
        if (checkAndAdvancedScenario())
            refreshShownScreen(*tag);
    } else if (!request.requestAvatar.empty() && checkAndAdvancedScenario(request.requestAvatar)) {
        refreshShownScreen(*tag);
    }
    resetUpdateRequest();
}

} // namespace qh
