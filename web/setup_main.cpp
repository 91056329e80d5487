// numbo-setup in a web page (setup.html).
#include <emscripten.h>

#include "platform/web/browser/web_backend.h"
#include "setup/program.h"
#include "setup/roster.h"

int main() { return pc::web::RunInPage(setup::Program); }

// The page asks before it is left while the list holds unsaved changes.
extern "C" EMSCRIPTEN_KEEPALIVE int numbo_web_unsaved() { return setup::listSaved ? 0 : 1; }
