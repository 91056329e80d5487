// The virtual PC of the toolkit's tests (and the editor's screens): the
// shared machine with the toolkit's state fresh, and a scratch folder as the
// current directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/machine.h"
#include "tests/support/scratch_folder.h"
#include "toolkit/screen.h"
#include "toolkit/window_stack.h"

namespace toolkit_test {

using testsupport::Capture;
using testsupport::FillScreen;
using testsupport::SameWindow;
using testsupport::Screen;

// The shared machine with a fresh toolkit: no windows, the default colour
// scheme, the help file's name.
struct Machine : testsupport::Machine {
    explicit Machine(std::string_view script = "") : testsupport::Machine(script) {
        toolkit::ResetWindowStack();
        toolkit::ResetColourScheme();
        toolkit::helpFileName = "numbo.hlp";
    }
    ~Machine() { toolkit::ResetWindowStack(); }
};

// A scratch folder as the current directory for the life of the object.
class TempDir : public testsupport::CurrentScratchFolder {
public:
    TempDir() : CurrentScratchFolder("toolkit") {}

    // Writes the lines, each ending in CR LF.
    void WriteLines(const std::string& name, const std::vector<std::string>& lines) const {
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";
        Write(name, bytes);
    }
};

}  // namespace toolkit_test
