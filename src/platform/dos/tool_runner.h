// How the image drives run the disk-image tools (mtools, qemu-img): one command at a time, like
// a process, with its argument vector, the files it is handed as descriptors 3, 4, ..., its
// standard output (optionally into a file) and its exit status. Natively each command is a
// child process; a front end that has no processes (the web page) hands in a runner of its own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dos {

// A listing longer than this is no volume's: a directory whose cluster chain runs in a circle
// makes mdir list it forever. The tool is stopped there and the answer taken as a failure.
constexpr size_t TOOL_OUTPUT_LIMIT = 64 * 1024 * 1024;

struct ToolResult {
    int status = -1;     // the exit status, -1 when the tool could not be started or was stopped
    std::string output;  // standard output and error together (error only when output went to a file)
};

// The descriptors (of the caller's) a tool is given.
struct ToolFiles {
    std::vector<int> descriptors;  // seen by the tool as /dev/fd/3, /dev/fd/4, ... (the image first)
    int output = -1;               // the tool's standard output goes here when given
    // Standard output into output stops at this many bytes (a file whose cluster chain runs in
    // a circle would never end): past it the tool is stopped and the run failed.
    uint64_t outputLimit = UINT64_MAX;
};

class ToolRunner {
public:
    virtual ~ToolRunner() = default;
    // args[0] names the tool (mdir, mcopy, ..., qemu-img, qemu-io). The tool sees MTOOLS_SKIP_CHECK=1 (images of
    // odd geometry get through), MTOOLSRC=/dev/null (no user's drive definitions) and LC_ALL=C
    // (the listings' format fixed).
    virtual ToolResult run(std::vector<std::string> args, const ToolFiles& files) = 0;
};

// The answer when the tool cannot be started at all.
inline std::string toolNotStarted(const std::string& tool) {
    return tool + (tool.rfind("qemu", 0) == 0 ? " (qemu-utils)" : " (mtools)") + " cannot be started";
}

// The answer of a tool stopped for running on past every volume's size.
inline std::string toolRanInCircles(const std::string& tool) {
    return tool + ": the volume's directories or files run in a circle";
}

// Child processes found on PATH.
ToolRunner& processToolRunner();

// The runner the image drives use: the one a front end handed in, else processToolRunner().
ToolRunner& toolRunner();
void useToolRunner(ToolRunner* runner);

}  // namespace dos
