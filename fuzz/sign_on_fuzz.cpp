// Fuzzes the drill's record lookup: the fuzzed bytes are "numbo.cfg" and the
// pupil types "anna". The first whole record named exactly ANNA must give
// its profile and colours; without one the pupil gets the defaults after the
// warning (closed by the second Enter).
#include <cstdint>
#include <cstring>

#include "drill/banner_screen.h"
#include "drill/problem_set.h"
#include "drill/program_state.h"
#include "drill/sign_on.h"
#include "drill/tunes.h"
#include "fuzz/fuzz_support.h"
#include "platform/runtime.h"
#include "profile/drill_colours.h"
#include "profile/student_record.h"
#include "toolkit/screen.h"
#include "toolkit/window_stack.h"

namespace {

constexpr std::size_t kRecord = profile::kRecordSize;

// Low byte first, and signed: the bytes FE FF give -2.
std::int16_t Word(const std::uint8_t* at) { return static_cast<std::int16_t>(at[0] | (at[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::InScratchFolder scratch;
    fuzz::WriteFile("numbo.cfg", data, size);
    static const auto script = fuzz::Script("type anna\nkey Enter\nkey Enter\n");
    pc::headless::HeadlessBackend backend(script, {});
    pc::Attach(&backend);
    // These globals outlive a run, so each input starts by resetting them; otherwise one input's
    // colours or windows could decide the next one's result.
    toolkit::ResetWindowStack();
    toolkit::ResetColourScheme();
    drill::InitTunes();
    drill::ResetDrillEngine();
    toolkit::helpFileName = "numbo.hlp";
    toolkit::SetColourScheme(profile::kDrillElementNames, profile::kDrillDefaultColours);
    drill::BuildBannerLines();
    // Set beforehand so that the check after SignOn can tell it was left alone.
    drill::operationNumber = -1;

    try {
        drill::SignOn();
    } catch (const pc::ProgramExit&) {
        // ProgramExit is also how a backend reports that the key script ran out, so a SignOn
        // asking for too many keys ends here.
        fuzz::Broken("SignOn ended the program");
    }

    const std::uint8_t* found = nullptr;
    // A tail shorter than a record is never looked at, and empty input leaves found null, which
    // selects the defaults below.
    for (std::size_t at = 0; at + kRecord <= size && !found; at += kRecord) {
        // The length byte must be 4, so ANNABEL does not match; bytes after the fourth letter are
        // ignored.
        if (data[at] == 4 && std::memcmp(data + at + 1, "ANNA", 4) == 0) found = data + at;
    }
    if (drill::pupilName != "ANNA" || drill::operationNumber != -1) fuzz::Broken("pupil name or operation");
    for (int op = 0; op < 4; ++op) {
        for (int j = 1; j <= 8; ++j) {
            // Each operation has eight words from offset 21: op 2, j 3 is read at 21 + 32 + 4 =
            // 57. The four end at 85, where the colours start.
            const std::int16_t expected =
                found ? Word(found + 21 + 16 * op + 2 * (j - 1))
                      : profile::Setting(profile::DefaultProfile()[static_cast<std::size_t>(op)], j);
            if (profile::Setting(drill::workingProfile[static_cast<std::size_t>(op)], j) != expected) {
                fuzz::Broken("wrong profile");
            }
        }
    }
    for (std::size_t c = 0; c < 16; ++c) {
        const std::uint16_t expected = found ? static_cast<std::uint16_t>(Word(found + 85 + 2 * c))
                                             : profile::kDrillDefaultColours[c];
        if (toolkit::currentScheme.attributes[c] != expected) fuzz::Broken("wrong colours");
    }
    // The backend is a local of this run, so the platform must drop its pointer before it goes out
    // of scope.
    pc::Attach(nullptr);
    return 0;
}
