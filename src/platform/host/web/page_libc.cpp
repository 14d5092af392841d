// Two calls the page's C library declares but does not have, answered as a system without
// them answers: ENOSYS. The image drive's working copy then copies its bytes itself, and
// child processes (which a page never starts: the image tools have page_tools.cpp) fail.
// Built into the web page only (emscripten); the native build leaves this file empty.
#ifdef __EMSCRIPTEN__
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

extern "C" {

ssize_t copy_file_range(int, off_t*, int, off_t*, size_t, unsigned) {
    errno = ENOSYS;
    return -1;
}

int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*, char* const[],
                 char* const[]) {
    return ENOSYS;
}

}  // extern "C"

#endif  // __EMSCRIPTEN__
