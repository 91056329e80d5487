// numbo-drill in a web page (drill.html).
#include "drill/program.h"
#include "platform/web/browser/web_backend.h"

int main() { return pc::web::RunInPage(drill::Program); }
