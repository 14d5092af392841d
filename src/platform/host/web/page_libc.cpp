// Two calls the page's C library declares but does not have. copy_file_range copies between
// two files of the page's file system in one step (the image drive's working copy of a 64 MB
// image would otherwise go through the heap 64 KB at a time); posix_spawnp answers as a system
// without processes does (the page never starts one: the image tools have page_tools.cpp).
// Built into the web page only (emscripten); the native build leaves this file empty.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Bytes copied from one file's bytes to the other's (grown as needed), -1 when either is not
// a file held in memory (page.js, Module.torv2CopyRange).
// clang-format off
EM_JS(double, torv2_js_copy_range, (int from, double at, int to, double into, double length), {
    return Module.torv2CopyRange(from, at, to, into, length);
});
// clang-format on

}  // namespace

extern "C" {

ssize_t copy_file_range(int from, off_t* at, int to, off_t* into, size_t length, unsigned flags) {
    // Only the form the image drive uses: both offsets given, no flags.
    if (!at || !into || flags != 0 || *at < 0 || *into < 0) {
        errno = EINVAL;
        return -1;
    }
    const double n = torv2_js_copy_range(from, static_cast<double>(*at), to, static_cast<double>(*into),
                                         static_cast<double>(length));
    if (n < 0) {
        errno = EXDEV;
        return -1;
    }
    *at += static_cast<off_t>(n);
    *into += static_cast<off_t>(n);
    return static_cast<ssize_t>(n);
}

int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*, char* const[],
                 char* const[]) {
    return ENOSYS;
}

}  // extern "C"

#endif  // __EMSCRIPTEN__
