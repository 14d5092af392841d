// SZDD: an eight-byte signature, the method 'A', the name's missing last character, the
// uncompressed length (32 bits, low byte first), then LZSS data. Each control byte brings
// eight items, bit 0 first: a set bit is a literal byte, a clear bit a two-byte reference
// (position in a 4096-byte window, 12 bits; length 3 to 18). The window starts filled with
// blanks and is written from 4096 - 16. The data has no end marker: it ends with the file.
// Built into the web page only (emscripten); the native build leaves this file empty.
#ifdef __EMSCRIPTEN__
#include "mspack.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr unsigned char SIGNATURE[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr size_t HEADER_SIZE = 14;
constexpr unsigned WINDOW = 4096;
constexpr unsigned WINDOW_START = WINDOW - 16;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct Decompressor {
    msszdd_decompressor base;  // first: the library's callers hold a pointer to it
    int error = MSPACK_ERR_OK;
};

struct Header {
    msszddd_header base;
    std::FILE* file;
};

Decompressor* self(msszdd_decompressor* d) { return reinterpret_cast<Decompressor*>(d); }

msszddd_header* openFile(msszdd_decompressor* d, const char* filename) {
    File file(std::fopen(filename, "rb"));
    if (!file) {
        self(d)->error = MSPACK_ERR_OPEN;
        return nullptr;
    }
    unsigned char head[HEADER_SIZE];
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head || std::memcmp(head, SIGNATURE, 8) != 0 ||
        head[8] != 'A') {
        self(d)->error = MSPACK_ERR_SIGNATURE;
        return nullptr;
    }
    auto* header = new (std::nothrow) Header{};
    if (!header) {
        self(d)->error = MSPACK_ERR_NOMEMORY;
        return nullptr;
    }
    header->base.format = 0;
    header->base.missing_char = static_cast<char>(head[9]);
    header->base.length = static_cast<off_t>(static_cast<uint32_t>(head[10]) | static_cast<uint32_t>(head[11]) << 8 |
                                             static_cast<uint32_t>(head[12]) << 16 |
                                             static_cast<uint32_t>(head[13]) << 24);
    header->file = file.release();
    self(d)->error = MSPACK_ERR_OK;
    return &header->base;
}

void closeFile(msszdd_decompressor*, msszddd_header* h) {
    auto* header = reinterpret_cast<Header*>(h);
    if (!header) return;
    std::fclose(header->file);
    delete header;
}

int extractFile(msszdd_decompressor* d, msszddd_header* h, const char* filename) {
    auto* header = reinterpret_cast<Header*>(h);
    auto fail = [d](int error) { return self(d)->error = error; };
    if (!header) return fail(MSPACK_ERR_ARGS);
    if (std::fseek(header->file, HEADER_SIZE, SEEK_SET) != 0) return fail(MSPACK_ERR_READ);
    File out(std::fopen(filename, "wb"));
    if (!out) return fail(MSPACK_ERR_OPEN);

    std::vector<unsigned char> window(WINDOW, ' ');
    unsigned position = WINDOW_START;
    std::vector<unsigned char> pending;
    pending.reserve(8192);
    auto emit = [&](unsigned char c) {
        window[position] = c;
        position = (position + 1) & (WINDOW - 1);
        pending.push_back(c);
    };
    auto flush = [&]() {
        if (pending.empty()) return true;
        bool ok = std::fwrite(pending.data(), 1, pending.size(), out.get()) == pending.size();
        pending.clear();
        return ok;
    };
    std::FILE* in = header->file;
    for (;;) {
        int control = std::fgetc(in);
        if (control == EOF) break;
        bool ended = false;
        for (int bit = 0; bit < 8 && !ended; ++bit) {
            if (control & (1 << bit)) {
                int c = std::fgetc(in);
                if (c == EOF) {
                    ended = true;
                    break;
                }
                emit(static_cast<unsigned char>(c));
            } else {
                int low = std::fgetc(in);
                int high = low == EOF ? EOF : std::fgetc(in);
                if (high == EOF) {
                    ended = true;
                    break;
                }
                unsigned from = static_cast<unsigned>(low) | (static_cast<unsigned>(high) & 0xF0) << 4;
                unsigned length = (static_cast<unsigned>(high) & 0x0F) + 3;
                for (unsigned k = 0; k < length; ++k) emit(window[(from + k) & (WINDOW - 1)]);
            }
        }
        if (pending.size() >= 4096 && !flush()) return fail(MSPACK_ERR_WRITE);
        if (ended) break;
    }
    if (std::ferror(in)) return fail(MSPACK_ERR_READ);
    if (!flush() || std::fflush(out.get()) != 0) return fail(MSPACK_ERR_WRITE);
    if (std::fclose(out.release()) != 0) return fail(MSPACK_ERR_WRITE);
    return fail(MSPACK_ERR_OK);
}

int lastError(msszdd_decompressor* d) { return self(d)->error; }

}  // namespace

extern "C" msszdd_decompressor* mspack_create_szdd_decompressor(void*) {
    auto* d = new (std::nothrow) Decompressor{};
    if (!d) return nullptr;
    d->base.open = openFile;
    d->base.close = closeFile;
    d->base.extract = extractFile;
    d->base.last_error = lastError;
    return &d->base;
}

extern "C" void mspack_destroy_szdd_decompressor(msszdd_decompressor* d) { delete self(d); }

#endif  // __EMSCRIPTEN__
