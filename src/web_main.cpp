// torv2util in a web page, the page's composition root: hands the program's entry points and
// the page's backends for disk images and printing to the page's front end.
// Built into the web page only (emscripten).
#ifdef __EMSCRIPTEN__
#include "app/app.h"
#include "platform/host/web/page_main.h"

int main() { return host::web::runPage(host::Program{programMain, exitProgram}, host::web::pageBackends()); }
#endif
