// SZDD: an eight-byte signature, the method 'A', the name's missing last character, the
// uncompressed length (32 bits, low byte first), then LZSS data. Each control byte brings
// eight items, bit 0 first: a set bit is a literal byte, a clear bit a two-byte reference
// (position in a 4096-byte window, 12 bits; length 3 to 18). The window starts filled with
// blanks and is written from 4096 - 16. The data has no end marker: it ends with the file.
// Built into the web page only (emscripten); the native build leaves this file empty.
#ifdef __EMSCRIPTEN__
#include "mspack.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr unsigned char SIGNATURE[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr size_t HEADER_SIZE = 14;
constexpr unsigned WINDOW = 4096;
constexpr unsigned WINDOW_START = WINDOW - 16;
constexpr size_t CHUNK = 8192;

struct Decompressor {
    msszdd_decompressor base;  // first: the library's callers hold a pointer to it
    mspack_system* system;
    int error = MSPACK_ERR_OK;
};

struct Header {
    msszddd_header base;
    mspack_file* file;
};

Decompressor* self(msszdd_decompressor* d) { return reinterpret_cast<Decompressor*>(d); }

// A file of the caller's system, closed when it goes.
class SystemFile {
public:
    SystemFile(mspack_system* system, mspack_file* file) : system_(system), file_(file) {}
    ~SystemFile() {
        if (file_) system_->close(file_);
    }
    SystemFile(const SystemFile&) = delete;
    SystemFile& operator=(const SystemFile&) = delete;
    mspack_file* get() const { return file_; }
    mspack_file* release() { return std::exchange(file_, nullptr); }

private:
    mspack_system* system_;
    mspack_file* file_;
};

// Reads the compressed data a chunk at a time through the caller's read(): next() gives a
// byte, or -1 at the end of the file; failed() tells a read error from that end.
class Input {
public:
    Input(mspack_system* system, mspack_file* file) : system_(system), file_(file), buffer_(CHUNK) {}
    int next() {
        if (at_ == filled_) {
            if (ended_) return -1;
            int n = system_->read(file_, buffer_.data(), static_cast<int>(buffer_.size()));
            if (n <= 0) {
                ended_ = true;
                failed_ = n < 0;
                return -1;
            }
            at_ = 0;
            filled_ = static_cast<size_t>(n);
        }
        return buffer_[at_++];
    }
    bool failed() const { return failed_; }

private:
    mspack_system* system_;
    mspack_file* file_;
    std::vector<unsigned char> buffer_;
    size_t at_ = 0, filled_ = 0;
    bool ended_ = false, failed_ = false;
};

msszddd_header* openFile(msszdd_decompressor* d, const char* filename) {
    mspack_system* system = self(d)->system;
    SystemFile file(system, system->open(system, filename, MSPACK_SYS_OPEN_READ));
    if (!file.get()) {
        self(d)->error = MSPACK_ERR_OPEN;
        return nullptr;
    }
    unsigned char head[HEADER_SIZE];
    int n = system->read(file.get(), head, static_cast<int>(sizeof head));
    if (n < 0) {
        self(d)->error = MSPACK_ERR_READ;
        return nullptr;
    }
    if (static_cast<size_t>(n) != sizeof head || std::memcmp(head, SIGNATURE, 8) != 0 || head[8] != 'A') {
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

void closeFile(msszdd_decompressor* d, msszddd_header* h) {
    auto* header = reinterpret_cast<Header*>(h);
    if (!header) return;
    self(d)->system->close(header->file);
    delete header;
}

int extractFile(msszdd_decompressor* d, msszddd_header* h, const char* filename) {
    auto* header = reinterpret_cast<Header*>(h);
    auto fail = [d](int error) { return self(d)->error = error; };
    if (!header) return fail(MSPACK_ERR_ARGS);
    mspack_system* system = self(d)->system;
    if (system->seek(header->file, static_cast<off_t>(HEADER_SIZE), MSPACK_SYS_SEEK_START) != 0)
        return fail(MSPACK_ERR_SEEK);
    SystemFile out(system, system->open(system, filename, MSPACK_SYS_OPEN_WRITE));
    if (!out.get()) return fail(MSPACK_ERR_OPEN);

    std::vector<unsigned char> window(WINDOW, ' ');
    unsigned position = WINDOW_START;
    std::vector<unsigned char> pending;
    pending.reserve(CHUNK + 18);
    auto emit = [&](unsigned char c) {
        window[position] = c;
        position = (position + 1) & (WINDOW - 1);
        pending.push_back(c);
    };
    auto flush = [&]() {
        if (pending.empty()) return true;
        int bytes = static_cast<int>(pending.size());
        bool ok = system->write(out.get(), pending.data(), bytes) == bytes;
        pending.clear();
        return ok;
    };
    Input in(system, header->file);
    for (;;) {
        int control = in.next();
        if (control < 0) break;
        bool ended = false;
        for (int bit = 0; bit < 8 && !ended; ++bit) {
            if (control & (1 << bit)) {
                int c = in.next();
                if (c < 0) {
                    ended = true;
                    break;
                }
                emit(static_cast<unsigned char>(c));
            } else {
                int low = in.next();
                int high = low < 0 ? -1 : in.next();
                if (high < 0) {
                    ended = true;
                    break;
                }
                unsigned from = static_cast<unsigned>(low) | (static_cast<unsigned>(high) & 0xF0) << 4;
                unsigned length = (static_cast<unsigned>(high) & 0x0F) + 3;
                for (unsigned k = 0; k < length; ++k) emit(window[(from + k) & (WINDOW - 1)]);
            }
        }
        if (pending.size() >= CHUNK && !flush()) return fail(MSPACK_ERR_WRITE);
        if (ended) break;
    }
    if (in.failed()) return fail(MSPACK_ERR_READ);
    if (!flush()) return fail(MSPACK_ERR_WRITE);
    return fail(MSPACK_ERR_OK);
}

int lastError(msszdd_decompressor* d) { return self(d)->error; }

}  // namespace

extern "C" msszdd_decompressor* mspack_create_szdd_decompressor(mspack_system* system) {
    if (!system) return nullptr;
    auto* d = new (std::nothrow) Decompressor{};
    if (!d) return nullptr;
    d->system = system;
    d->base.open = openFile;
    d->base.close = closeFile;
    d->base.extract = extractFile;
    d->base.last_error = lastError;
    return &d->base;
}

extern "C" void mspack_destroy_szdd_decompressor(msszdd_decompressor* d) { delete self(d); }

#endif  // __EMSCRIPTEN__
