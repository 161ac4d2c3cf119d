/*
 * Composes one picture of three 640 by 960 screens side by side from atlas sprites, two passed-in
 * images and text. drawMockScreens clips the sheet to one panel at a time and gives wall, chat or
 * login a Screen, which turns heights measured upwards from the panel's bottom into the canvas's
 * downward ones. Later draws paint over earlier ones, so their order decides what covers what.
 */
#include "MockScreens.h"

#include "Canvas.h"
#include "Cutouts.h"

#include <cairo.h>

#include <string>

namespace qh::art {

namespace p = palette;

namespace {

constexpr int kW = 640, kH = 960;
constexpr double kCx = kW / 2.0;

// Places a cut-out as the engine would: anchor (ax, ay) of the sprite, y measured upwards
// from the bottom of the screen, scaled by sx, sy.
class Screen {
public:
    // Keeps only a reference and a pointer, so the canvas and the atlas array must outlive the
    // Screen. originX moves everything sideways to the panel; the vertical shift is left to the
    // caller's transform.
    Screen(Canvas& c, double originX, const Canvas* const atlases[4]) : m_c(c), m_x(originX), m_atlases(atlases) { }

    void sprite(std::string_view name, double x, double y, double ax, double ay, double sx = 1, double sy = 1)
    {
        // A name without a cut-out draws nothing and gives no message, so a misspelt name shows
        // only as a gap.
        auto cut = findCutout(name);
        if (!cut)
            return;
        const Rect r = cut->rect;
        image(*m_atlases[static_cast<int>(cut->atlas)], r, x, y, ax, ay, sx, sy);
    }

    void image(const Canvas& source, Rect r, double x, double y, double ax, double ay, double sx = 1, double sy = 1)
    {
        double left = m_x + x - ax * r.w * sx;
        // Flips y: with ay = 1 the sprite's top edge lands on y, with ay = 0 its bottom edge. At y
        // = 960 and ay = 1 top is 0; at y = 0, ay = 0 and a height of 50 it is 910.
        double top = kH - (y + (1 - ay) * r.h * sy);
        cairo_t* cr = m_c.cr();
        m_c.save();
        cairo_translate(cr, left, top);
        cairo_scale(cr, sx, sy);
        // Set after the scaling, so the rectangle is in the source's own units; it keeps anything
        // outside r from being painted.
        cairo_rectangle(cr, 0, 0, r.w, r.h);
        cairo_clip(cr);
        m_c.drawCanvasPart(source, r, 0, 0, 1);
        m_c.restore();
    }

    void colour(double x, double y, double w, double h, Colour c) { m_c.fillRect(m_x + x, kH - y - h, w, h, c); }

    // A label centred on (x, y) in the engine's "Courier New" stand-in.
    void label(std::string_view text, double x, double y, double size, Colour c, Align align = Align::Centre)
    {
        m_c.text(text, Font::MonoBold, size, c, m_x + x, kH - y, align);
    }

private:
    Canvas& m_c;
    double m_x;
    const Canvas* const* m_atlases;
};

void frame(Screen& s, int selectedTab, std::string_view title)
{
    s.colour(0, 0, kW, kH, Colour {217, 217, 217});
    s.sprite("header_bar", kCx, kH, 0.5, 1);
    s.sprite("footer_bar", kCx, 0, 0.5, 0);
    const char* tabs[] = {"tab_icon_wall", "tab_icon_friends", "tab_icon_chats", "tab_icon_notices", "tab_icon_settings"};
    const char* selected[] = {"tab_selected_wall", "tab_selected_friends", "tab_selected_chats", "tab_selected_notices", "tab_selected_settings"};
    // The left edges come out at 15, 139, 263, 387 and 511.
    for (int i = 0; i < 5; ++i)
        s.sprite(tabs[i], kCx - 305 + 124 * i, 2, 0, 0);
    // A negative value means no chosen tab; otherwise it must be 0 to 4, as it indexes the array.
    if (selectedTab >= 0)
        s.sprite(selected[selectedTab], kCx - 305 + 124 * selectedTab, 2, 0, 0);
    if (!title.empty())
        s.sprite(title, kCx, kH - 40, 0.5, 1);
}

void badge(Screen& s, double discX, double numberX, int count)
{
    s.sprite("badge_disc", discX, 30, 0, 0);
    s.label(std::to_string(count), numberX, 54, 30, p::kWhite);
}

void wall(Screen& s, const Canvas& banner)
{
    frame(s, 0, "title_wall");
    // One post card laid out as the wall does: a comment block of 128, the button, the text,
    // the author; then a banner row above it.
    const double L = 22, y = 96, a = 128, d = a + 122, u = d + 4 + 60;
    s.colour(L, y, 596, u + 128, Colour {250, 250, 250});
    s.sprite("default_icon", L + 18, y + a - 102, 0, 0, 90.0 / 138, 90.0 / 138);
    s.label("Bea", L + 128, y + a - 12 - 15, 26, Colour {0, 0, 0}, Align::Left);
    s.label("Lovely morning!", L + 128, y + 36 + 15, 24, Colour {0, 0, 0}, Align::Left);
    s.colour(L, y + a, 596, 2, Colour {200, 200, 200});
    s.sprite("comment_button_active", kCx, y + a + 46, 0.5, 0);
    s.label("Have you seen the", L + 18, y + d + 4 + 45, 26, Colour {0, 0, 0}, Align::Left);
    s.label("lantern poster?", L + 18, y + d + 4 + 15, 26, Colour {0, 0, 0}, Align::Left);
    s.sprite("default_icon", L + 18, y + u + 12, 0, 0, 98.0 / 138, 98.0 / 138);
    s.label("June", L + 128, y + u + 66 + 16, 32, Colour {0, 0, 0}, Align::Left);
    s.image(banner, Rect {0, 0, banner.width(), banner.height()}, L, y + u + 128 + 8, 0, 0);
    badge(s, kCx + 7, kCx + 33, 3);
    badge(s, kCx + 131, kCx + 157, 12);
}

void chat(Screen& s, const Canvas& background)
{
    frame(s, -1, "");
    // Background cropped to the screen's aspect and washed with white.
    int w = static_cast<int>(kCx / (kH / 2.0) * 480);
    // w comes out as 320, so columns 160 to 480 are used, stretched 2 times across and 646 / 480
    // (about 1.35) upwards. The result fills y 182 to 828.
    s.image(background, Rect {320 - w / 2, 0, w, 480}, kCx, kH - 132, 0.5, 1, 640.0 / w, (kH - 314.0) / 480);
    s.colour(0, 0, kW, kH, Colour {255, 255, 255, 128});
    // The half-transparent white also covers the header drawn by frame, so the bar is painted
    // again at full strength.
    s.sprite("header_bar", kCx, kH, 0.5, 1);
    s.label("Wren", kCx, kH - 92, 48, p::kWhite);
    s.sprite("back_button", 10, kH - 52, 0, 1);
    s.label("Back", 64, kH - 86, 28, p::kWhite);
    // One cell: the character's message over the player's answer, as the chat lays them out.
    double cellY = 260, replyY = cellY + 60, replyH = 30, messageY = replyY + replyH + 58 + 100 - 60, messageH = 60;
    // The body stretches with the text: (30 + 16) / 10 gives 4.6, which makes a piece 10 high
    // reach from 312 to 358. It starts 8 below replyY to overlap the bottom piece, whose upper
    // edge is at 320.
    s.sprite("answer_bubble_body", 182, replyY - 8, 0, 0, 1, (replyH + 16) / 10);
    s.sprite("answer_bubble_bottom", 182, replyY, 0, 1);
    s.sprite("answer_bubble_top", 182, replyH + replyY + 22, 0, 1);
    s.sprite("answer_bubble_tail", 610, replyH / 2 + replyY - 10, 0, 0);
    s.label("At the jetty!", 202, replyY + 15, 26, Colour {0, 0, 0}, Align::Left);
    s.label("Read", 168, replyH / 2 + replyY, 26, Colour {0, 0, 0}, Align::Right);
    s.sprite("message_bubble_body", 108, messageY - 8, 0, 0, 1, (messageH + 16) / 10);
    s.sprite("message_bubble_bottom", 108, messageY, 0, 1);
    s.sprite("message_bubble_top", 108, messageH + messageY + 22, 0, 1);
    s.sprite("message_bubble_tail", 88, messageH / 2 + messageY - 10, 0, 0);
    s.label("Where did you find", 130, messageY + 45, 26, Colour {0, 0, 0}, Align::Left);
    s.label("the little boat?", 130, messageY + 15, 26, Colour {0, 0, 0}, Align::Left);
    s.sprite("silhouette", 6, messageY + messageH / 2, 0, 0, 80.0 / 138, 80.0 / 138);
    // The bottom bar, active, with the tutorial arrow over it and covered tabs.
    s.sprite("chat_bottom_bar", 0, 76, 0, 0);
    s.sprite("send_active", 516, 170, 0, 1);
    s.label("Send", 516 + 52, 170 - 32, 26, p::kWhite);
    s.sprite("field_active", 51, 170, 0, 1);
    s.label("Comment", 62, 152 - 20, 28, Colour {60, 60, 60}, Align::Left);
    // Tab 0 stays uncovered, so the loop starts at 1. The covers step by 128, a fifth of the
    // width, while the icons keep the 124 step used in frame.
    for (int i = 1; i < 5; ++i) {
        s.sprite("tab_cover", 128 * i, 0, 0, 0);
        const char* dimmed[] = {"tab_dimmed_wall", "tab_dimmed_friends", "tab_dimmed_chats", "tab_dimmed_notices", "tab_dimmed_settings"};
        s.sprite(dimmed[i], kCx - 305 + 124 * i, 2, 0, 0);
    }
    s.sprite("arrow_down", 20, 186, 0, 0);
}

void login(Screen& s)
{
    s.colour(0, 0, kW, kH, p::kWhite);
    s.sprite("header_bar", kW / 2.0, kH, 0.5, 1);
    s.sprite("title_login", kW / 2.0, kH - 40, 0.5, 1);
    s.colour(0, kH - 432, kW, 2, Colour {166, 166, 166});
    s.label("Please enter a nickname", 32, kH - 188 + 16, 32, Colour {0, 0, 0}, Align::Left);
    s.sprite("ok_button_active", 32, kH - 392, 0, 0);
    s.label("OK", 32 + 288, kH - 392 + 37, 32, p::kWhite);
    s.sprite("chirp_button", kW / 2.0, kH - 478, 0.5, 1);
    s.label("Connect with Twitter", kW / 2.0, kH - 478 - 37, 28, p::kWhite);
    s.sprite("friends_button", kW / 2.0, kH - 578, 0.5, 1);
    s.label("Connect with Facebook", kW / 2.0, kH - 578 - 37, 28, p::kWhite);
}

} // namespace

std::unique_ptr<Canvas> drawMockScreens(const Canvas* const atlases[4], const Canvas& chatBackground, const Canvas& banner)
{
    // Three panels of 640 with 20 before, between and after them: 1920 + 80 = 2000 wide, with left
    // edges at 20, 680 and 1340.
    auto sheet = std::make_unique<Canvas>(kW * 3 + 80, kH + 40);
    Canvas& c = *sheet;
    c.fillRect(0, 0, c.width(), c.height(), Colour {90, 96, 104});
    for (int i = 0; i < 3; ++i) {
        c.save();
        // Moves down only, since the Screen adds the sideways offset itself. It comes before the
        // clip, so the clip's y of 0 means 20 on the sheet.
        cairo_translate(c.cr(), 0, 20);
        c.clipTo(Rect {20 + i * (kW + 20), 0, kW, kH});
        Screen s(c, 20 + i * (kW + 20), atlases);
        if (i == 0)
            wall(s, banner);
        else if (i == 1)
            chat(s, chatBackground);
        else
            login(s);
        c.restore();
    }
    return sheet;
}

} // namespace qh::art
