// torv2util: the TORV2 Drivers Utility on the simulated PC. The one file that knows both
// sides: it hands the program's entry points to the host front end.
#include "app/app.h"
#include "platform/host/cli.h"

#ifdef TORV2_HAVE_WINDOW
#include "platform/host/window/window.h"

static int runInWindow(const host::Program& program, pc::Machine& machine, const host::Options& options) {
    host::WindowOptions window;
    window.scale = options.scale;
    window.fitDesktop = options.scaleFit;
    window.fullscreen = options.fullscreen;
    window.screenshotDir = options.screenshots;
    return host::runWindow(program, machine, window);
}
#endif

int main(int argc, char** argv) {
    const host::Program program{programMain, exitProgram};
#ifdef TORV2_HAVE_WINDOW
    return host::hostMain(argc, argv, program, runInWindow);
#else
    return host::hostMain(argc, argv, program, nullptr);
#endif
}
