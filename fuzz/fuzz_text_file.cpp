// The text-file reader: whatever the bytes, lines come out as a plain fgets over the text
// (CR LF read as one end-of-line, the text ending at Ctrl-Z) would give them, each at most
// size - 1 characters, positions rise, and a seek to a recorded position reads that line again.
// The first two bytes choose a padding that moves the rest across the reader's 64 KB buffer edge.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/dos/text_file.h"

namespace {

using fuzz_support::fail;

constexpr size_t READER_BUFFER = 64 * 1024;

struct Line {
    std::string text;
    int64_t start;
};

// The lines of a text, read into buffers of size bytes.
std::vector<Line> expectedLines(const std::string& bytes, int size) {
    std::vector<Line> lines;
    const size_t limit = static_cast<size_t>(size - 1);
    size_t end = bytes.find('\x1a');
    if (end == std::string::npos) end = bytes.size();
    size_t i = 0;
    while (i < end) {
        Line line{{}, static_cast<int64_t>(i)};
        while (i < end && line.text.size() < limit) {
            if (bytes[i] == '\r' && i + 1 < end && bytes[i + 1] == '\n') {
                line.text += '\n';
                i += 2;
                break;
            }
            line.text += bytes[i];
            if (bytes[i++] == '\n') break;
        }
        lines.push_back(line);
    }
    return lines;
}

// The buffer holds exactly text and its NUL (text is never longer than size - 1).
bool sameLine(const std::vector<char>& buffer, const std::string& text) {
    return std::memcmp(buffer.data(), text.data(), text.size()) == 0 && buffer[text.size()] == 0;
}

void checkReader(const fuzz_support::fs::path& file, const std::string& bytes, int size, const uint8_t* order,
                 size_t orderSize) {
    const std::vector<Line> expected = expectedLines(bytes, size);
    auto reader = dos::TextFile::open(file);
    if (!reader) fail("the file does not open");
    std::vector<char> buffer(static_cast<size_t>(size) + 8);
    std::vector<int64_t> starts;
    for (;;) {
        int64_t start = reader->tell();
        std::memset(buffer.data(), 0x55, buffer.size());
        if (!reader->readLine(buffer.data(), size)) break;
        if (buffer[static_cast<size_t>(size)] != 0x55) fail("reader wrote past its buffer");
        size_t n = starts.size();
        if (n >= expected.size()) fail("more lines than the text holds");
        // Compared byte for byte: a NUL in the text is read like any other byte.
        if (expected[n].start != start || !sameLine(buffer, expected[n].text))
            fail("line " + std::to_string(n) + " differs from the text");
        if (!starts.empty() && start <= starts.back()) fail("positions do not rise");
        starts.push_back(start);
    }
    if (starts.size() != expected.size()) fail("fewer lines than the text holds");
    if (reader->readLine(buffer.data(), size)) fail("a line after the end");

    // Round trips: seek to recorded starts in an order the input chooses, as the viewer's
    // scroll steps do, and read that one line again.
    if (starts.empty()) return;
    for (size_t k = 0; k < orderSize + 2; ++k) {
        size_t n = k == 0 ? starts.size() - 1 : k == 1 ? 0 : order[k - 2] % starts.size();
        reader->seek(starts[n]);
        if (reader->tell() != starts[n]) fail("tell after seek");
        if (!reader->readLine(buffer.data(), size) || !sameLine(buffer, expected[n].text))
            fail("seek to line " + std::to_string(n) + " reads another line");
        int64_t next = n + 1 < starts.size() ? starts[n + 1] : -1;
        if (next >= 0 && reader->tell() != next) fail("tell after a line is not the next line's start");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz_support::fs::path dir = fuzz_support::scratchDirectory("text");
    static const fuzz_support::fs::path file = dir / "text";
    if (size < 2) return 0;
    // Padding: bit 15 set puts the data's start just before the buffer edge (0-255 bytes short).
    const unsigned choice = data[0] | (data[1] << 8);
    std::string bytes;
    if (choice & 0x8000) {
        const size_t padding = READER_BUFFER - (choice & 0xFF);
        for (size_t i = 0; i < padding; ++i) bytes += (i % 61 == 60) ? '\n' : (i % 61 == 59 ? '\r' : 'p');
    }
    // The seek order: up to 16 bytes after the padding choice (when bit 14 is set).
    size_t orderSize = (choice & 0x4000) ? std::min<size_t>(16, size - 2) : 0;
    const uint8_t* order = data + 2;
    bytes.append(reinterpret_cast<const char*>(data + 2 + orderSize), size - 2 - orderSize);
    fuzz_support::writeFile(file, bytes);

    checkReader(file, bytes, 100, order, orderSize);  // the viewer's line buffer
    if (bytes.size() < 8192) {
        checkReader(file, bytes, 2, order, orderSize);    // one character at a time
        checkReader(file, bytes, 512, order, orderSize);  // TYPE's buffer
    }
    return 0;
}
