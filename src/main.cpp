// torv2util: the TORV2 Drivers Utility on the simulated PC.
#include "platform/host/cli.h"

#ifdef TORV2_HAVE_WINDOW
#include "platform/host/window/window.h"

static int runInWindow(pc::Machine& machine, const host::Options& options) {
    host::WindowOptions window;
    window.scale = options.scale;
    window.fitDesktop = options.scaleFit;
    window.fullscreen = options.fullscreen;
    return host::runWindow(machine, window);
}
#endif

int main(int argc, char** argv) {
#ifdef TORV2_HAVE_WINDOW
    return host::hostMain(argc, argv, runInWindow);
#else
    return host::hostMain(argc, argv, nullptr);
#endif
}
