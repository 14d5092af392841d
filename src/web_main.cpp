// torv2util in a web page: hands the program's entry points to the page's front end.
// Built into the web page only (emscripten).
#ifdef __EMSCRIPTEN__
#include "app/app.h"
#include "platform/host/web/page_main.h"

int main() { return host::web::runPage(host::Program{programMain, exitProgram}); }
#endif
