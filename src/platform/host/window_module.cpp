/*
 * Finds the window module on disk, loads it and hands the whole run to its entry point, whose
 * return value becomes the result. The candidate list sets the search order, and the first regular
 * file in it settles the outcome, whether or not it loads.
 */
#include "platform/host/window_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

std::vector<fs::path> windowModuleCandidates(const fs::path& program, const fs::path& libraryDir,
                                             const char* moduleName) {
    const fs::path bin = program.parent_path();
    // With the program at /opt/t/bin/prog, a relative lib/t gives /opt/t/lib/t; an absolute folder
    // is used as it stands.
    const fs::path lib = libraryDir.is_absolute() ? libraryDir : bin.parent_path() / libraryDir;
    return {lib / moduleName, bin / moduleName};
}

int runWindowModule(const std::vector<fs::path>& candidates, const Program& program, pc::Machine& machine,
                    const WindowOptions& options) {
    std::string tried;
    for (const fs::path& file : candidates) {
        std::error_code error;
        // Only an absent file moves the search on; one that is present but fails to load ends it
        // with -1.
        if (!fs::is_regular_file(file, error)) {
            tried += (tried.empty() ? "" : ", ") + file.string();
            continue;
        }
        // Kept loaded to the end of the run: SDL's threads and handlers live in it.
        void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto entry = module ? reinterpret_cast<WindowEntry>(dlsym(module, WINDOW_ENTRY)) : nullptr;
        if (!entry) {
            const char* why = dlerror();
            std::fprintf(stderr,
                         "torv2util: cannot load the window module %s (%s); run it with --headless --script FILE\n",
                         file.c_str(), why ? why : "no entry point");
            return -1;
        }
        return entry(program, machine, options);
    }
    std::fprintf(stderr,
                 "torv2util: the window module is missing (looked for %s); run it with --headless --script FILE\n",
                 tried.c_str());
    return -1;
}

}  // namespace host
