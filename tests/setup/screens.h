// In-process runs of the editor's screens on the virtual PC.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime.h"
#include "profile/student_record.h"
#include "setup/editor_colours.h"
#include "setup/roster.h"
#include "tests/toolkit/machine.h"

namespace setup_test {

// A virtual PC with the editor's colour scheme, in a scratch folder (so no
// help file: F1 shows the help viewer's warning, which any key closes).
struct EditorMachine {
    toolkit_test::TempDir dir;
    toolkit_test::Machine machine;

    explicit EditorMachine(std::string_view script) : machine(script) {
        toolkit::helpFileName = "Numbo.hlp";
        setup::SetEditorColourScheme();
    }
    const std::vector<toolkit_test::Screen>& Waits() const { return machine.Waits(); }
    const toolkit_test::Screen& LastWait() const { return machine.Waits().back(); }
};

inline void SetRoster(const std::vector<profile::StudentRecord>& records) {
    setup::roster.count = static_cast<std::int16_t>(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) setup::Slot(static_cast<int>(i) + 1) = records[i];
    setup::listSaved = true;
    setup::currentIndex = 1;
}

inline std::vector<std::string> RosterNames() {
    std::vector<std::string> names;
    for (int i = 1; i <= setup::roster.count; ++i) names.push_back(setup::Slot(i).name);
    return names;
}

inline std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Runs `body`; the exit code if it ended the program, else -1.
template <typename Body>
int ExitCodeOf(Body body) {
    try {
        body();
    } catch (const pc::ProgramExit& e) {
        return e.code;
    }
    return -1;
}

}  // namespace setup_test
