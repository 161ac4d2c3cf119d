#include "Cutouts.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace qh::art {

namespace {

using enum Atlas;
using enum Look;

// Shared pictures: the silhouette and the default icon are cut 10 pixels apart from one
// drawing, and the chat's bottom bar and the panels' answer bar from one bar.
constexpr Rect kPlaceholderDesign {10, 630, 138, 148};
constexpr Rect kBarDesign {10, 186, 640, 110};

constexpr Cutout kCutouts[] = {
    // ---- parts1.png: the frame of every story screen ----
    // Base frame (every story screen), login, photo viewer, credits, chat: header bar.
    {"header_bar", Parts1, {10, 10, 640, 146}, HeaderBar, 0, "", "header bar with the title zone", "base frame, chat, login, photo viewer, credits"},
    // Base frame: footer holding the five tabs.
    {"footer_bar", Parts1, {10, 920, 640, 94}, FooterBar, 0, "", "footer bar behind the tabs", "base frame"},
    // Base frame: the five tab icons in their normal look.
    {"tab_icon_wall", Parts1, {25, 171, 112, 87}, TabIcon, 0, "Wall", "tab 1 icon", "base frame"},
    {"tab_icon_friends", Parts1, {149, 171, 112, 87}, TabIcon, 1, "Friends", "tab 2 icon", "base frame"},
    {"tab_icon_chats", Parts1, {273, 171, 112, 87}, TabIcon, 2, "Chats", "tab 3 icon", "base frame"},
    {"tab_icon_notices", Parts1, {397, 171, 112, 87}, TabIcon, 3, "Notices", "tab 4 icon", "base frame"},
    {"tab_icon_settings", Parts1, {521, 171, 112, 87}, TabIcon, 4, "Settings", "tab 5 icon", "base frame"},
    // Each tab's screen: its own tab highlighted.
    {"tab_selected_wall", Parts1, {25, 276, 112, 87}, TabSelected, 0, "Wall", "tab 1 selected", "wall"},
    {"tab_selected_friends", Parts1, {149, 276, 112, 87}, TabSelected, 1, "Friends", "tab 2 selected", "friend list"},
    {"tab_selected_chats", Parts1, {273, 276, 112, 87}, TabSelected, 2, "Chats", "tab 3 selected", "message list"},
    {"tab_selected_notices", Parts1, {397, 276, 112, 87}, TabSelected, 3, "Notices", "tab 4 selected", "notices"},
    {"tab_selected_settings", Parts1, {521, 276, 112, 87}, TabSelected, 4, "Settings", "tab 5 selected", "settings"},
    // Base frame: count badge behind the white number.
    {"badge_disc", Parts1, {10, 380, 50, 46}, BadgeDisc, 0, "", "red count badge disc", "base frame"},
    // Friend list: mark on friends not seen yet.
    {"new_mark", Parts1, {80, 380, 72, 40}, NewMark, 0, "NEW", "\"new\" tag", "friend list"},
    // Wall, profile: comment button of a post that cannot be answered (now).
    {"comment_button_answered", Parts1, {220, 440, 200, 60}, CommentAnswered, 0, "Comment", "comment button, inactive", "wall, profile"},
    // Wall, profile: comment button of an answerable post.
    {"comment_button_active", Parts1, {220, 530, 200, 60}, CommentActive, 0, "Comment", "comment button, active", "wall, profile"},
    // Photo viewer: share button.
    {"share_button", Parts1, {430, 530, 200, 60}, ShareButton, 0, "Share", "share button", "photo viewer"},
    // Friend list (not yet a friend), chat and message list (missing icon).
    {"silhouette", Parts1, {10, 630, 138, 138}, PersonPlaceholder, 0, "", "unknown person silhouette", "friend list, chat, message list", kPlaceholderDesign},
    // Wall, profile, friend list, notices: icon of someone without an icon.
    {"default_icon", Parts1, {10, 640, 138, 138}, PersonPlaceholder, 0, "", "default person icon", "wall, profile, friend list, notices", kPlaceholderDesign},
    // Settings: mark on the connected account.
    {"check_mark", Parts1, {158, 630, 120, 120}, CheckMark, 0, "", "green check mark", "settings"},
    // Profile, chat, photo viewer, credits: Back button under its "Back" label.
    {"back_button", Parts1, {394, 630, 108, 68}, BackButton, 0, "", "Back button", "profile, chat, photo viewer, credits"},
    // Settings: menu button under its white label.
    {"menu_button", Parts1, {430, 778, 380, 62}, MenuButton, 0, "", "settings menu button", "settings"},

    // ---- parts2.png: panels, chat bubbles, profile header ----
    // Share dialog: the box behind the question and the two service icons.
    {"share_box", Parts2, {10, 10, 530, 170}, ShareBox, 0, "", "share dialog box", "share dialog"},
    // Profile: frame around the large icon.
    {"icon_frame", Parts2, {664, 10, 190, 190}, IconFrame, 0, "", "profile icon frame", "profile"},
    // Chat: bottom bar behind the Comment field and Send.
    {"chat_bottom_bar", Parts2, {10, 186, 640, 110}, AnswerBar, 0, "", "chat bottom bar", "chat", kBarDesign},
    // Hint and gossip choosers, wall and profile panels, chat panels: answer bar.
    {"answer_bar", Parts2, {10, 189, 640, 106}, AnswerBar, 0, "", "answer bar of the panels", "hint and gossip choosers, wall, profile, chat panels", kBarDesign},
    // Choosers, panels, chat: the text-field look.
    {"field_active", Parts2, {60, 306, 442, 64}, FieldActive, 0, "", "text field, active", "choosers, wall, profile, chat"},
    {"send_active", Parts2, {526, 306, 104, 64}, SendActive, 0, "", "Send button, active", "wall, profile, chat panels"},
    {"field_inactive", Parts2, {60, 380, 442, 64}, FieldInactive, 0, "", "text field, inactive", "chat"},
    {"send_inactive", Parts2, {526, 380, 104, 64}, SendInactive, 0, "", "Send button, inactive", "choosers, chat"},
    // Chat: the character's speech bubble in four pieces.
    {"message_bubble_top", Parts2, {10, 472, 432, 22}, BubbleTop, 0, "", "message bubble top edge", "chat"},
    {"message_bubble_tail", Parts2, {450, 472, 24, 22}, BubbleTailLeft, 0, "", "message bubble tail (left)", "chat"},
    {"message_bubble_body", Parts2, {10, 504, 432, 10}, BubbleBody, 0, "", "message bubble body (nine-slice)", "chat"},
    {"message_bubble_bottom", Parts2, {10, 524, 432, 22}, BubbleBottom, 0, "", "message bubble bottom edge", "chat"},
    // Chat: the player's answer bubble in four pieces.
    {"answer_bubble_top", Parts2, {10, 562, 432, 22}, BubbleTop, 1, "", "answer bubble top edge", "chat"},
    {"answer_bubble_tail", Parts2, {450, 562, 24, 22}, BubbleTailRight, 1, "", "answer bubble tail (right)", "chat"},
    {"answer_bubble_body", Parts2, {10, 594, 432, 10}, BubbleBody, 1, "", "answer bubble body (nine-slice)", "chat"},
    {"answer_bubble_bottom", Parts2, {10, 614, 432, 22}, BubbleBottom, 1, "", "answer bubble bottom edge", "chat"},
    // Choosers and option panels: the three slices of an option row.
    {"option_row_top", Parts2, {10, 646, 560, 10}, RowTop, 0, "", "option row top slice", "choosers, wall, profile, chat panels"},
    {"option_row_bottom", Parts2, {10, 656, 560, 10}, RowBottom, 0, "", "option row bottom slice", "choosers, wall, profile, chat panels"},
    {"option_row_fill", Parts2, {10, 666, 560, 10}, RowFill, 0, "", "option row fill slice", "choosers, wall, profile, chat panels"},
    // Profile: "Message" button under its white label.
    {"message_button", Parts2, {162, 706, 270, 60}, MessageButton, 0, "", "Message button", "profile"},
    // Profile header: background slice stretched to the header's height, and its bottom strip.
    {"profile_background", Parts2, {10, 780, 640, 10}, ProfileFill, 0, "", "profile header background slice", "profile"},
    {"profile_bottom_strip", Parts2, {10, 800, 640, 70}, ProfileStrip, 0, "", "profile header bottom strip", "profile"},

    // ---- parts3.png: login buttons and the tutorial's covers ----
    // Login: OK button when the nickname is valid.
    {"ok_button_active", Parts3, {10, 102, 576, 74}, WideButton, 0, "", "OK button, active", "login"},
    // Login: the two account buttons under their labels.
    {"chirp_button", Parts3, {10, 188, 576, 74}, WideButton, 2, "", "Connect with Twitter button", "login"},
    {"friends_button", Parts3, {10, 274, 576, 74}, WideButton, 3, "", "Connect with Facebook button", "login"},
    // Login: OK button while the nickname is not valid.
    {"ok_button_inactive", Parts3, {10, 440, 576, 74}, WideButton, 1, "", "OK button, inactive", "login"},
    // Tutorial covers (wall, chat list, chat): dimmed tab icons over the covers.
    {"tab_dimmed_wall", Parts3, {25, 531, 112, 87}, TabDimmed, 0, "Wall", "tab 1 dimmed", "tutorial covers"},
    {"tab_dimmed_friends", Parts3, {149, 531, 112, 87}, TabDimmed, 1, "Friends", "tab 2 dimmed", "tutorial covers"},
    {"tab_dimmed_chats", Parts3, {273, 531, 112, 87}, TabDimmed, 2, "Chats", "tab 3 dimmed", "tutorial covers"},
    {"tab_dimmed_notices", Parts3, {397, 531, 112, 87}, TabDimmed, 3, "Notices", "tab 4 dimmed", "tutorial covers"},
    {"tab_dimmed_settings", Parts3, {521, 531, 112, 87}, TabDimmed, 4, "Settings", "tab 5 dimmed", "tutorial covers"},
    {"tab_cover", Parts3, {10, 632, 128, 92}, TabCover, 0, "", "cover over a locked tab", "tutorial covers"},
    // Chat during the tutorial: Back button that does nothing.
    {"back_button_disabled", Parts3, {394, 630, 108, 68}, BackButtonDisabled, 0, "", "Back button, disabled", "chat (tutorial)"},

    // ---- parts4.png: title bars, waiting indicator, tutorial arrows ----
    {"title_login", Parts4, {10, 10, 640, 92}, TitleBar, 0, "Welcome", "login title bar", "login"},
    {"title_wall", Parts4, {10, 110, 640, 92}, TitleBar, 0, "Wall", "wall title bar", "wall"},
    {"title_friends", Parts4, {10, 210, 640, 92}, TitleBar, 0, "Friends", "friend list title bar", "friend list"},
    {"title_messages", Parts4, {10, 310, 640, 92}, TitleBar, 0, "Messages", "message list title bar", "message list"},
    {"title_notices", Parts4, {10, 410, 640, 92}, TitleBar, 0, "Notices", "notices title bar", "notices"},
    {"title_settings", Parts4, {10, 510, 640, 92}, TitleBar, 0, "Settings", "settings title bar", "settings"},
    {"title_profile", Parts4, {10, 610, 640, 92}, TitleBar, 0, "Profile", "profile title bar", "profile"},
    // Progress overlay, mode 1 (start-up): five indicator frames and the caption.
    {"spinner_1", Parts4, {12, 720, 118, 118}, SpinnerFrame, 0, "", "waiting indicator frame 1 (rest)", "progress overlay"},
    {"spinner_2", Parts4, {142, 720, 118, 118}, SpinnerFrame, 1, "", "waiting indicator frame 2", "progress overlay"},
    {"spinner_3", Parts4, {272, 720, 118, 118}, SpinnerFrame, 2, "", "waiting indicator frame 3", "progress overlay"},
    {"spinner_4", Parts4, {402, 720, 118, 118}, SpinnerFrame, 3, "", "waiting indicator frame 4", "progress overlay"},
    {"spinner_5", Parts4, {532, 720, 118, 118}, SpinnerFrame, 4, "", "waiting indicator frame 5", "progress overlay"},
    {"spinner_caption", Parts4, {12, 850, 296, 36}, SpinnerCaption, 0, "Loading...", "waiting caption", "progress overlay"},
    // Tutorial arrow: pointing down at a tab or the answer bar (types 1, 3, 5, 8), up at the first chat (type 9).
    {"arrow_down", Parts4, {662, 720, 118, 118}, ArrowDown, 0, "", "tutorial arrow pointing down", "tutorial (tabs, chat)"},
    {"arrow_up", Parts4, {792, 720, 118, 118}, ArrowUp, 0, "", "tutorial arrow pointing up", "tutorial (message list)"},
};

void appendJsonString(std::string& out, std::string_view s)
{
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
}

} // namespace

std::span<const Cutout> cutouts()
{
    return kCutouts;
}

std::optional<Cutout> findCutout(std::string_view name)
{
    for (const Cutout& c : kCutouts) {
        if (c.name == name)
            return c;
    }
    return std::nullopt;
}

Rect designRect(const Cutout& cutout)
{
    return cutout.design.w > 0 ? cutout.design : cutout.rect;
}

std::string_view atlasFileName(Atlas atlas)
{
    switch (atlas) {
    case Parts1: return "parts1.png";
    case Parts2: return "parts2.png";
    case Parts3: return "parts3.png";
    case Parts4: return "parts4.png";
    }
    return "";
}

std::pair<int, int> atlasSize(Atlas atlas)
{
    int width = 0, height = 0;
    for (const Cutout& c : kCutouts) {
        if (c.atlas != atlas)
            continue;
        Rect d = designRect(c);
        width = std::max({width, c.rect.right(), d.right()});
        height = std::max({height, c.rect.bottom(), d.bottom()});
    }
    // The margin keeps filtering at the outer edges inside the picture.
    return {width + 10, height + 10};
}

std::string cutoutsJson()
{
    std::string out = "{\n  \"atlases\": {";
    bool first = true;
    for (Atlas a : kAtlases) {
        auto [w, h] = atlasSize(a);
        out += first ? "\n    " : ",\n    ";
        first = false;
        appendJsonString(out, atlasFileName(a));
        out += ": {\"width\": " + std::to_string(w) + ", \"height\": " + std::to_string(h) + "}";
    }
    out += "\n  },\n  \"cutouts\": [";
    first = true;
    for (const Cutout& c : kCutouts) {
        out += first ? "\n    {" : ",\n    {";
        first = false;
        out += "\"name\": ";
        appendJsonString(out, c.name);
        out += ", \"file\": ";
        appendJsonString(out, atlasFileName(c.atlas));
        out += ", \"rect\": [" + std::to_string(c.rect.x) + ", " + std::to_string(c.rect.y) + ", "
            + std::to_string(c.rect.w) + ", " + std::to_string(c.rect.h) + "]";
        out += ", \"shows\": ";
        appendJsonString(out, c.shows);
        out += ", \"screen\": ";
        appendJsonString(out, c.screen);
        out += "}";
    }
    out += "\n  ]\n}\n";
    return out;
}

} // namespace qh::art
