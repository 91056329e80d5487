// A roster saved by numbo-setup signs a pupil on in numbo-drill with the
// settings and colours the teacher chose.
#include <gtest/gtest.h>

#include "tests/support/classroom.h"

namespace {

using testsupport::Classroom;

TEST(CrossProgram, TheDrillUsesWhatTheEditorSaved) {
    Classroom room;
    const std::string teacher =
        "key Enter\n"
        "type a\ntype anna\nkey Enter\n"
        // Addition Total: from 100 to 10.
        "key Right Right Right Right\nkey Enter\nkey Home\nkey Down\nkey Enter\n"
        // Addition Timer: from 5 to 0, no time limit.
        "key Right Right\nkey Enter\nkey Home\nkey Enter\n"
        // Menu Choices (element 9): white-on-blue cell of background 1, foreground 3.
        "type c\nkey Down Down Down Down Down Down Down Down\nkey Enter\nkey Right\nkey Down\nkey Enter\nkey F10\n"
        "key F10\ntype s\nkey Enter\nkey Esc\n";
    ASSERT_EQ(room.Run("setup", teacher), 0) << room.Stderr();

    const std::string pupil = "type anna\nkey Enter\nsnap menu\ntype 1\nkey Esc\nwait 6000\nkey Esc\n";
    ASSERT_EQ(room.Run("drill", pupil), 0) << room.Stderr();
    // The menu window's text in the pupil's Menu Choices colours.
    EXPECT_EQ(room.Attrs("menu").at(12).at(23), 0x13);
    const std::string progress = room.ReadFile("Progress");
    EXPECT_EQ(progress.rfind("ANNA : Addition [0/9/0/9/10/0/0/2] at ", 0), 0u) << progress;
}

}  // namespace
