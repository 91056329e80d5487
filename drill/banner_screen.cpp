/*
 * Paints the 80-column text screen behind sign-on and the menu: a bordered box with art between a
 * title line and two banner lines, an empty window below it, and a status bar. The banner lines
 * live in two globals that BuildBannerLines fills and DrawBannerScreen only reads, so they must be
 * built before the first draw and again whenever the profile text behind them changes. Each
 * SetWindow replaces the one before, and the coordinates of the writes that follow count from the
 * new window's corner.
 */
#include "drill/banner_screen.h"

#include "platform/text_screen.h"
#include "profile/banner.h"
#include "profile/drill_colours.h"
#include "toolkit/screen.h"
#include "toolkit/text_format.h"

namespace drill {

// Both arts are drawn in the text screen's own box characters (code page 437).
const std::array<std::string_view, 5> kGreetingArt = {
    //                    ╥    ╥   ╔══╗   ╥    ╥  ╔═══╗   ╥   ╥
    //                    ║    ║  ╔╝  ╚╗  ║    ║  ║   ╚╗  ╚╗ ╔╝
    //                    ╠════╣  ║    ║  ║ ╔╗ ║  ║    ║   ╚╦╝
    //                    ║    ║  ╚╗  ╔╝  ║╔╝╚╗║  ║   ╔╝    ║
    //                    ╨    ╨   ╚══╝   ╚╝  ╚╝  ╚═══╝     ╨
    "                   \xD2    \xD2   \xC9\xCD\xCD\xBB   \xD2    \xD2  \xC9\xCD\xCD\xCD\xBB   \xD2   \xD2 ",
    "                   \xBA    \xBA  \xC9\xBC  \xC8\xBB  \xBA    \xBA  \xBA   \xC8\xBB  \xC8\xBB \xC9\xBC ",
    "                   \xCC\xCD\xCD\xCD\xCD\xB9  \xBA    \xBA  \xBA \xC9\xBB \xBA  \xBA    \xBA   \xC8\xCB\xBC  ",
    "                   \xBA    \xBA  \xC8\xBB  \xC9\xBC  \xBA\xC9\xBC\xC8\xBB\xBA  \xBA   \xC9\xBC    \xBA   ",
    "                   \xD0    \xD0   \xC8\xCD\xCD\xBC   \xC8\xBC  \xC8\xBC  \xC8\xCD\xCD\xCD\xBC     \xD0   ",
};
// A hex escape takes in every hex digit that follows it, so a plain 0-9 or A-F must not stand
// directly behind one in these rows.
const std::array<std::string_view, 5> kTitleArt = {
    //   ╔╗   ╥  ╥    ╥  ╔╗  ╔╗  ╔═══╗    ╔══╗   ╘═╦══╛ ╔═══╗   ╔══╗  ╔╗   ╥
    //   ║╚╗  ║  ║    ║  ║╚╗╔╝║  ║   ╚╗  ╔╝  ╚╗    ║    ║   ╚╗ ╔╝  ╚╗ ║╚╗  ║
    //   ║ ╚╗ ║  ║    ║  ║ ╚╝ ║  ╠════╣  ║    ║    ║    ╠═══╦╝ ║    ║ ║ ╚╗ ║
    //   ║  ╚╗║  ╚╗  ╔╝  ║    ║  ║    ║  ╚╗  ╔╝    ║    ║   ╚╗ ╚╗  ╔╝ ║  ╚╗║
    //   ╨   ╚╝   ╚══╝   ╨    ╨  ╚════╝   ╚══╝     ╨    ╨    ╨  ╚══╝  ╨   ╚╝
    "  \xC9\xBB   \xD2  \xD2    \xD2  \xC9\xBB  \xC9\xBB  \xC9\xCD\xCD\xCD\xBB    \xC9\xCD\xCD\xBB   \xD4\xCD\xCB\xCD\xCD\xBE \xC9\xCD\xCD\xCD\xBB   \xC9\xCD\xCD\xBB  \xC9\xBB   \xD2",
    "  \xBA\xC8\xBB  \xBA  \xBA    \xBA  \xBA\xC8\xBB\xC9\xBC\xBA  \xBA   \xC8\xBB  \xC9\xBC  \xC8\xBB    \xBA    \xBA   \xC8\xBB \xC9\xBC  \xC8\xBB \xBA\xC8\xBB  \xBA",
    "  \xBA \xC8\xBB \xBA  \xBA    \xBA  \xBA \xC8\xBC \xBA  \xCC\xCD\xCD\xCD\xCD\xB9  \xBA    \xBA    \xBA    \xCC\xCD\xCD\xCD\xCB\xBC \xBA    \xBA \xBA \xC8\xBB \xBA",
    "  \xBA  \xC8\xBB\xBA  \xC8\xBB  \xC9\xBC  \xBA    \xBA  \xBA    \xBA  \xC8\xBB  \xC9\xBC    \xBA    \xBA   \xC8\xBB \xC8\xBB  \xC9\xBC \xBA  \xC8\xBB\xBA",
    "  \xD0   \xC8\xBC   \xC8\xCD\xCD\xBC   \xD0    \xD0  \xC8\xCD\xCD\xCD\xCD\xBC   \xC8\xCD\xCD\xBC     \xD0    \xD0    \xD0  \xC8\xCD\xCD\xBC  \xD0   \xC8\xBC",
};

std::string bannerLine1;
std::string bannerLine2;

void BuildBannerLines() {
    bannerLine1 = profile::BuildBannerLine1();
    bannerLine2 = profile::BuildBannerLine2();
}

void DrawBannerScreen(const std::array<std::string_view, 5>& art, std::string_view functionBarText) {
    using toolkit::ClearWindow;
    using toolkit::SchemeAttr;
    using toolkit::WriteAt;

    // Set on each draw, because the start announcement leaves 40 columns in force and the windows
    // below need 80.
    pc::text::SetMode(pc::text::kCO80);
    pc::text::SetWindow(1, 1, 80, 25);
    ClearWindow(SchemeAttr(profile::kScreenBackground));

    const toolkit::AttributeWord boxAttr = toolkit::InverseAttribute(SchemeAttr(profile::kBannerHeader));
    pc::text::SetWindow(3, 2, 78, 11);
    ClearWindow(boxAttr);
    // The three text lines must be written before the inner window is set. They land on the
    // inverse border it leaves uncovered: screen row 2 above, rows 10 and 11 below.
    WriteAt(toolkit::PadText(profile::kTitleLine, 60, 'C'), 8, 1, boxAttr);
    WriteAt(toolkit::PadText(bannerLine1, 60, 'C'), 8, 9, boxAttr);
    WriteAt(toolkit::PadText(bannerLine2, 60, 'C'), 8, 10, boxAttr);

    pc::text::SetWindow(5, 3, 76, 9);
    ClearWindow(SchemeAttr(profile::kBannerHeader));
    // The inner window has 7 rows of 72 columns; the art takes rows 2 to 6, which leaves one blank
    // row above and below.
    for (int row = 0; row < 5; ++row) WriteAt(art[row], 1, row + 2, SchemeAttr(profile::kBannerHeader));

    pc::text::SetWindow(3, 13, 78, 23);
    ClearWindow(SchemeAttr(profile::kMenuChoices));

    toolkit::ShowStatusBar(functionBarText, SchemeAttr(profile::kFunctionBar));
}

}  // namespace drill
