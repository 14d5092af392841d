// The host program's command line: whatever the arguments, parseOptions ends, and what it
// accepts is in range: drive letters B-Z, a scale from 1 to 8; a refusal gives a message.
// Input: the arguments, separated by NUL or newline (at most 32 of them).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/host/cli.h"

using fuzz_support::fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = fuzz_support::splitLines(data, size, 32);
    args.insert(args.begin(), "torv2util");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    host::Options options;
    std::string error;
    if (host::parseOptions(static_cast<int>(args.size()), argv.data(), options, error)) {
        for (const auto& d : options.drives)
            if (d.letter < 'B' || d.letter > 'Z') fail(std::string("accepted drive letter ") + d.letter);
        if (options.scale < 1 || options.scale > 8) fail("accepted scale " + std::to_string(options.scale));
    } else if (error.empty()) {
        fail("refused without a message");
    }
    return 0;
}
