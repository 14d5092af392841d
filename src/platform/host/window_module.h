// The window front end lives in a module of its own (torv2util-window.so, SDL and its
// libraries behind it), loaded only when a window is opened.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/host/program_runner.h"
#include "platform/host/window/window.h"
#include "platform/pc/machine.h"

namespace host {

// The module's entry point, looked up by this name: runWindow behind C linkage.
inline constexpr const char WINDOW_ENTRY[] = "torv2utilRunWindow";
using WindowEntry = int (*)(const Program& program, pc::Machine& machine, const WindowOptions& options);

// Where the module is looked for, in order: in the package's library folder beside the
// program's (<bin>/../libdir/torv2util), then next to the program (a build tree).
std::vector<std::filesystem::path> windowModuleCandidates(const std::filesystem::path& program,
                                                          const std::filesystem::path& libraryDir,
                                                          const char* moduleName);

// Loads the module from the first candidate that has it and runs the program in its window.
// Returns -1 with one line on stderr when it cannot be loaded (or no display is available).
int runWindowModule(const std::vector<std::filesystem::path>& candidates, const Program& program, pc::Machine& machine,
                    const WindowOptions& options);

}  // namespace host
