// numbo-setup in a web page (setup.html).
#include <emscripten.h>

#include "platform/web/browser/web_backend.h"
#include "setup/program.h"
#include "setup/roster.h"

// The editor takes the folder's lock and reads the list before its first
// picture; served by numbo-server, it starts once the teacher has logged in.
int main() { return pc::web::RunInPage(setup::Program, pc::web::FolderFill::kBeforeStart); }

// The page asks before it is left while the list holds unsaved changes.
extern "C" EMSCRIPTEN_KEEPALIVE int numbo_web_unsaved() { return setup::listSaved ? 0 : 1; }
