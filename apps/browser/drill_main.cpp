// numbo-drill in a web page (drill.html).
#include "drill/program.h"
#include "platform/web/browser/web_backend.h"

// The sign-on screen shows at once; the folder is read when the pupil signs on.
int main() { return pc::web::RunInPage(drill::Program, pc::web::FolderFill::kWhenNeeded); }
