/*
 * Checks two pieces of arithmetic against tables of cases: the time elapsed between two clock
 * readings, and the total and announcement sound derived from the four operations' settings. The
 * first takes everything as arguments; the second reads the global working profile, so each case
 * is written there before the calls.
 */
#include <gtest/gtest.h>

#include "drill/operation_menu.h"
#include "drill/program_state.h"
#include "drill/progress_log.h"

namespace {

// No date is given, so an end earlier than the start counts as the next day: 23:58:30 to 0:01:10
// is 90 + 70 = 160 seconds.
struct ElapsedCase {
    int startH, startM, startS, endH, endM, endS;
    const char* text;
    int seconds;
};

TEST(ElapsedTimeText, FormatsAndStripsLeadingZeros) {
    const ElapsedCase cases[] = {
        {9, 0, 0, 9, 0, 7, "7 sec", 7},          {9, 0, 0, 9, 0, 45, "45 sec", 45},
        {9, 0, 0, 9, 1, 5, "1:05", 65},          {9, 0, 0, 9, 10, 0, "10:00", 600},
        {9, 0, 0, 10, 0, 0, "1:00:00", 3600},    {9, 0, 0, 10, 2, 5, "1:02:05", 3725},
        {9, 5, 7, 9, 12, 30, "7:23", 443},       {23, 58, 30, 0, 1, 10, "2:40", 160},  // past midnight
        {9, 0, 0, 9, 0, 0, "0 sec", 0},                                                // no time at all
        {9, 0, 0, 18, 6, 8, "9:06:08", 32768},                                         // past the 16-bit range
        {1, 0, 0, 0, 59, 59, "23:59:59", 86399},
    };
    for (const auto& c : cases) {
        const auto e = drill::ElapsedTimeText(c.startH, c.startM, c.startS, c.endH, c.endM, c.endS);
        EXPECT_EQ(e.text, c.text) << c.seconds;
        EXPECT_EQ(e.seconds, c.seconds);
    }
}

struct MenuCase {
    std::int16_t totals[4];
    std::int16_t sounds[4];
    int drill;
    int total;
    int sound;
};

// A mixed drill's total is the 16-bit sum of its operations' totals divided by their number,
// fraction dropped: 1 + 0 + 0 + 0 over 4 is 0. Its sound is the product of the held levels, so one
// silent operation silences it: 2 * 0 = 0, while 3 * 3 * 3 * 3 = 81.
TEST(OperationMenu, DrillTotalsAndSoundValues) {
    const MenuCase cases[] = {
        {{100, 100, 0, 0}, {2, 2, 2, 2}, 5, 100, 4},
        {{100, 100, 0, 0}, {2, 2, 2, 2}, 6, 0, 4},
        {{100, 100, 0, 0}, {2, 2, 2, 2}, 7, 50, 16},
        {{10, 0, 0, 0}, {2, 0, 2, 2}, 5, 5, 0},
        {{10, 0, 0, 0}, {2, 0, 2, 2}, 1, 10, 2},
        {{10, 0, 0, 0}, {2, 0, 2, 2}, 2, 0, 0},
        {{-30, -30, 0, 0}, {1, 1, 1, 1}, 5, -30, 1},
        {{30000, 30000, 0, 0}, {3, 3, 3, 3}, 5, -5536 / 2, 9},  // the 16-bit sum wraps
        {{1, 0, 0, 0}, {3, 3, 3, 3}, 7, 0, 81},
        // Sound settings from a foreign file count as the nearest level:
        // below 0 Silent, above 3 Annoy.
        {{10, 10, 0, 0}, {-1, -1, 2, 2}, 5, 10, 0},
        {{10, 10, 0, 0}, {256, 256, 2, 2}, 5, 10, 9},
        {{10, 10, 0, 0}, {-5, 2, 2, 2}, 5, 10, 0},
        {{10, 10, 10, 10}, {200, 200, 200, 200}, 7, 10, 81},
    };
    for (const auto& c : cases) {
        for (int op = 0; op < 4; ++op) {
            drill::workingProfile[op].total = c.totals[op];
            drill::workingProfile[op].sound = c.sounds[op];
        }
        EXPECT_EQ(drill::DrillTotalFor(c.drill), c.total) << "drill " << c.drill;
        EXPECT_EQ(drill::AnnouncementSoundFor(c.drill), c.sound) << "drill " << c.drill;
    }
    // A failed EXPECT doesn't end the test, so the global profile is put back for later tests even
    // then.
    drill::workingProfile = profile::DefaultProfile();
}

}  // namespace
