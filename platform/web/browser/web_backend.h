// The browser's PC: a 640 x 480 canvas that shows the screen, the page's key
// presses, the speaker through Web Audio, the wall clock, and the classroom
// folder kept in the browser's storage. Only this folder talks to the browser
// (through the host object of the page's script, web/host.js); the logic it
// uses is plain C++ in platform/web.
#pragma once

#include <functional>

namespace pc::web {

// When the stored files go into the classroom folder (the current directory).
enum class FolderFill {
    kBeforeStart,  // the program starts on the whole folder (on numbo-server: once the teacher is in)
    kWhenNeeded,   // at the program's first look into it: its first picture waits for nothing
};

// Attaches the page as the backend of our PC, fills the classroom folder
// (the stored files and the page's help file) as `fill` says, runs `body`
// (pc::Run) and tells the page that the program ended. Returns the program's
// exit code.
int RunInPage(const std::function<void()>& body, FolderFill fill);

}  // namespace pc::web
