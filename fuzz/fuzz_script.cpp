// The headless runner's script parser: whatever the text, no crash; a refused script names
// the line at fault (one that exists), and an accepted one gives commands in line order and had
// no line longer than the bound. NUL bytes and very long lines are in the corpus.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/host/headless/script.h"
#include "platform/host/user_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz_support::fail;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int lines = 1;
    for (char c : text) lines += c == '\n';

    host::Script script;
    std::string error;
    if (!host::parseScript(text, script, error)) {
        constexpr std::string_view PREFIX = "script line ";
        if (error.rfind(PREFIX, 0) != 0) fail("error without a line: " + error);
        const int line = std::atoi(error.c_str() + PREFIX.size());
        if (line < 1 || line > lines) fail("error names a line that does not exist: " + error);
        return 0;
    }
    for (size_t pos = 0, end; pos < text.size(); pos = end + 1) {
        end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        size_t length = end - pos;
        if (length > 0 && text[end - 1] == '\r') --length;
        if (length > host::MAX_LINE_BYTES) fail("a line longer than the bound accepted");
    }
    int previous = 0;
    for (const auto& command : script.commands) {
        if (command.line <= previous || command.line > lines) fail("commands out of line order");
        previous = command.line;
        using Kind = host::ScriptCommand::Kind;
        if (command.kind == Kind::Keys && command.keys.empty()) fail("a key command without keys");
        if ((command.kind == Kind::Move || command.kind == Kind::Click) &&
            (command.x < 0 || command.x > 639 || command.y < 0 || command.y > 479))
            fail("a position off the screen");
        if ((command.kind == Kind::Snap || command.kind == Kind::Dump) && command.path.empty())
            fail("a dump without a file name");
    }
    // Every single word as a key name, too.
    host::Keystroke key;
    host::keyFromName(text.substr(0, std::min<size_t>(text.size(), 16)), key);
    return 0;
}
