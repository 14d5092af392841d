// Built into the web page only (emscripten); the native build leaves this file empty.
#ifdef __EMSCRIPTEN__
#include "platform/host/web/page_tools.h"

#include <emscripten.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace host::web {

namespace {

// What torv2_js_run_tool answers when the tool was stopped past its output limit.
constexpr int STOPPED = -2;
enum ToolStream { TEXT = 0, DATA = 1 };

// Runs args (NUL-separated) in a fresh instance of the mtools module with the files behind our
// count descriptors as its /dev/fd/3, /dev/fd/4, ...; its exit status, -1 when it did not run to
// its end, STOPPED past the limit. What it wrote is kept for torv2_js_tool_take.
// clang-format off
EM_JS(int, torv2_js_run_tool, (const char* args, int length, const int* fds, int count, int toData, double limit), {
    return Module.torv2RunTool(Module.torv2SplitArgs(HEAPU8.slice(args, args + length)),
                               Array.from(HEAP32.subarray(fds >> 2, (fds >> 2) + count)), toData !== 0, limit);
});
EM_JS(int, torv2_js_tool_bytes, (int stream), { return Module.torv2ToolOutput[stream].length; });
EM_JS(void, torv2_js_tool_take, (int stream, uint8_t* into), {
    HEAPU8.set(Module.torv2ToolOutput[stream], into);
    Module.torv2ToolOutput[stream] = new Uint8Array(0);
});
// clang-format on

std::string take(ToolStream stream) {
    std::string bytes(static_cast<size_t>(torv2_js_tool_bytes(stream)), '\0');
    if (!bytes.empty()) torv2_js_tool_take(stream, reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

class PageToolRunner final : public dos::ToolRunner {
public:
    dos::ToolResult run(std::vector<std::string> args, const dos::ToolFiles& files) override {
        std::string joined;
        for (const std::string& a : args) joined.append(a).push_back('\0');
        const bool toData = files.output >= 0;
        const double limit = toData && files.outputLimit != UINT64_MAX ? static_cast<double>(files.outputLimit)
                                                                       : static_cast<double>(dos::TOOL_OUTPUT_LIMIT);
        dos::ToolResult result;
        // Only mtools is in the page: the container formats' qemu tools are not.
        if (args[0].rfind("qemu", 0) == 0) {
            result.output = dos::toolNotStarted(args[0]);
            return result;
        }
        int status = torv2_js_run_tool(joined.data(), static_cast<int>(joined.size()), files.descriptors.data(),
                                       static_cast<int>(files.descriptors.size()), toData ? 1 : 0, limit);
        result.output = take(TEXT);
        const std::string data = take(DATA);
        if (status == STOPPED) {
            result.output = dos::toolRanInCircles(args[0]);
            return result;
        }
        if (toData && !writeAll(files.output, data)) status = -1;
        result.status = status;
        return result;
    }
};

}  // namespace

dos::ToolRunner& pageToolRunner() {
    static PageToolRunner runner;
    return runner;
}

}  // namespace host::web

#endif  // __EMSCRIPTEN__
