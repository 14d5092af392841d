// torv2util: the TORV2 Drivers Utility on the simulated PC. The composition root: it hands the
// program's entry points and the host's backends (disk images through mtools, printing through
// lp) to the front end, which puts the PC together with them (platform::System).
#include "app/app.h"
#include "platform/dos/backends.h"
#include "platform/host/cli.h"

#ifdef TORV2_HAVE_WINDOW
#include <unistd.h>

#include <climits>

#include "platform/host/window_module.h"

// The program's own file, for finding the window module beside it.
static std::filesystem::path programFile(const char* argv0) {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) return std::filesystem::path(std::string(path, static_cast<size_t>(n)));
    return std::filesystem::absolute(argv0 ? argv0 : "torv2util");
}

static const char* programArgv0 = nullptr;

static int runInWindow(const host::Program& program, pc::Machine& machine, const host::Options& options) {
    host::WindowOptions window;
    window.scale = options.scale;
    window.fitDesktop = options.scaleFit;
    window.fullscreen = options.fullscreen;
    window.screenshotDir = options.screenshots;
    const auto candidates =
        host::windowModuleCandidates(programFile(programArgv0), TORV2_WINDOW_MODULE_DIR, TORV2_WINDOW_MODULE);
    return host::runWindowModule(candidates, program, machine, window);
}
#endif

int main(int argc, char** argv) {
    const host::Program program{programMain, exitProgram};
#ifdef TORV2_HAVE_WINDOW
    programArgv0 = argc > 0 ? argv[0] : nullptr;
    return host::hostMain(argc, argv, program, runInWindow, dos::hostBackends());
#else
    return host::hostMain(argc, argv, program, nullptr, dos::hostBackends());
#endif
}
