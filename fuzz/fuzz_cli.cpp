// The host program's command line and its settings file. Whatever the arguments, parseOptions
// ends, and what it accepts is in range: drive letters B-Z, a scale from 1 to 8; a refusal gives
// a message. Whatever the settings file holds, readSettings ends; a refusal names the file and
// line in one line with its control bytes escaped; what it accepts holds no control byte and no
// line past the bound, and written back by formatSettings reads back the same. Inputs with NUL
// bytes and very long lines are in the corpus.
// Input: a first byte choosing which (even: the command line, odd: a settings file), then the
// arguments separated by NUL or newline (at most 32 of them), or the file's text.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/host/cli.h"
#include "platform/host/settings.h"
#include "platform/host/user_input.h"

using fuzz_support::fail;

namespace {

void checkAccepted(const host::Options& options) {
    for (const auto& d : options.drives)
        if (d.letter < 'B' || d.letter > 'Z') fail(std::string("accepted drive letter ") + d.letter);
    if (options.scale < 1 || options.scale > 8) fail("accepted scale " + std::to_string(options.scale));
}

void commandLine(const uint8_t* data, size_t size) {
    std::vector<std::string> args = fuzz_support::splitLines(data, size, 32);
    args.insert(args.begin(), "torv2util");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    host::Options options;
    std::string error;
    if (host::parseOptions(static_cast<int>(args.size()), argv.data(), options, error))
        checkAccepted(options);
    else if (error.empty())
        fail("refused without a message");
}

bool sameSettings(const host::Options& a, const host::Options& b) {
    if (a.disk != b.disk || a.scale != b.scale || a.scaleFit != b.scaleFit || a.fullscreen != b.fullscreen ||
        a.screenshots != b.screenshots || a.drives.size() != b.drives.size())
        return false;
    for (size_t i = 0; i < a.drives.size(); ++i)
        if (a.drives[i].letter != b.drives[i].letter || a.drives[i].directory != b.drives[i].directory) return false;
    return true;
}

void settingsFile(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = "/nonexistent/torv2util.conf";
    host::Options options;
    std::string error;
    if (!host::readSettings(text, file, options, error)) {
        if (error.rfind(file.string() + ":", 0) != 0) fail("a refusal that does not name the file: " + error);
        if (error.find('\n') != std::string::npos) fail("a refusal of more than one line: " + error);
        if (host::firstControlByte(error) >= 0 || error.find('\t') != std::string::npos)
            fail("a refusal that shows a control byte raw: " + host::printable(error));
        return;
    }
    checkAccepted(options);
    // Nothing accepted holds a control byte, and no line read was longer than the bound.
    auto clean = [](const std::string& value) { return host::firstControlByte(value) < 0; };
    bool allClean = clean(options.disk) && clean(options.screenshots);
    for (const auto& d : options.drives) allClean = allClean && clean(d.directory);
    if (!allClean) fail("a control byte accepted in a value");
    for (size_t pos = 0, end; pos < text.size(); pos = end + 1) {
        end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        size_t length = end - pos;
        while (length > 0 && std::isspace(static_cast<unsigned char>(text[pos + length - 1]))) --length;
        size_t start = 0;
        while (start < length && std::isspace(static_cast<unsigned char>(text[pos + start]))) ++start;
        if (length - start > host::MAX_LINE_BYTES) fail("a line longer than the bound accepted");
    }
    std::string written;
    const host::SettingsDefaults defaults{"/sample", "/c", "/nonexistent/torv2util.conf"};
    if (!host::formatSettings(options, defaults, written, error)) return;  // a path it cannot hold
    host::Options again;
    if (!host::readSettings(written, file, again, error))
        fail("what formatSettings wrote does not read back: " + error);
    if (!sameSettings(options, again)) fail("the settings read back differ:\n" + written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1)
        settingsFile(data + 1, size - 1);
    else
        commandLine(data + 1, size - 1);
    return 0;
}
