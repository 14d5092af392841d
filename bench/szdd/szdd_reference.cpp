// The reference for bench/expand.sh, and the compressed file it measures:
//   szdd_reference make FILE MEGABYTES   writes an SZDD file of MEGABYTES MiB, its LZSS stream a
//                                        mix of literals and copies from the window
//   szdd_reference expand IN OUT         libmspack's own SZDD decompressor with its own file
//                                        access, writing OUT, which is then flushed to the disk
#include <fcntl.h>
#include <mspack.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// An LZSS stream as the SZDD format reads it: the window starts as blanks, writing at
// 4096 - 16; each control byte announces eight items, a 1 bit a literal, a 0 bit a copy of
// 3 to 18 bytes from a window position.
int make(const char* file, long megabytes) {
    const size_t compressed = static_cast<size_t>(megabytes) << 20;
    std::vector<uint8_t> window(4096, ' ');
    size_t position = 4096 - 16;
    std::mt19937 random(29);
    std::string out("SZDD\x88\xF0\x27\x33", 8);
    out += 'A';
    out += 'G';
    out.append(4, '\0');  // the expanded length, known at the end
    uint64_t produced = 0;
    while (out.size() < compressed) {
        size_t control = out.size();
        out += '\0';
        uint8_t bits = 0;
        for (int item = 0; item < 8; ++item) {
            if (random() % 3 == 0) {
                bits |= static_cast<uint8_t>(1u << item);
                auto c = static_cast<uint8_t>(random());
                out += static_cast<char>(c);
                window[position] = c;
                position = (position + 1) & 4095;
                ++produced;
            } else {
                size_t from = random() % 4096, count = 3 + random() % 16;
                out += static_cast<char>(from & 0xFF);
                out += static_cast<char>(((from >> 4) & 0xF0) | (count - 3));
                for (size_t k = 0; k < count; ++k) {
                    window[position] = window[(from + k) & 4095];
                    position = (position + 1) & 4095;
                }
                produced += count;
            }
        }
        out[control] = static_cast<char>(bits);
    }
    for (int i = 0; i < 4; ++i) out[10 + i] = static_cast<char>((produced >> (8 * i)) & 0xFF);
    FILE* f = std::fopen(file, "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::perror(file);
        return 1;
    }
    return 0;
}

int expand(const char* in, const char* out) {
    msszdd_decompressor* d = mspack_create_szdd_decompressor(nullptr);
    if (!d) return 1;
    msszddd_header* h = d->open(d, in);
    int error = h ? d->extract(d, h, out) : d->last_error(d);
    if (h) d->close(d, h);
    mspack_destroy_szdd_decompressor(d);
    if (error != MSPACK_ERR_OK) {
        std::fprintf(stderr, "szdd_reference: %s: error %d\n", in, error);
        return 1;
    }
    int fd = ::open(out, O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) return 1;
    ::close(fd);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "make") == 0) return make(argv[2], std::atol(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "expand") == 0) return expand(argv[2], argv[3]);
    std::fprintf(stderr, "usage: szdd_reference make FILE MEGABYTES | expand IN OUT\n");
    return 2;
}
