// What happens when the user asks to close the program's window.
//
// A backend that sees a close request calls CloseRequested(): true means end
// the program now (the backend then throws ProgramExit{0}), false means the
// program wants to go on and the backend keeps waiting as before. A program
// may install a handler that asks the user first; the handler runs on the
// program's thread, inside the look at the keyboard that saw the request, and
// may itself read keys and draw on the screen.
#pragma once

namespace pc {

using CloseRequestHandler = bool (*)();

// Installs the handler (nullptr: every close request ends the program).
void SetCloseRequestHandler(CloseRequestHandler handler);

// Asks the installed handler; true without one. A close request that arrives
// while the handler is already asking is ignored (false): only the answer to
// the question on show may end the program.
bool CloseRequested();

}  // namespace pc
