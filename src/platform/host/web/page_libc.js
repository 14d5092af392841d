// Two calls of the page's C library (emscripten's) made to work on a file's descriptor alone.
// Emscripten answers fstat and futimens by the path the file was opened under, so they fail
// (ENOENT) on a file that is open but in no folder any more: the image drive's files made with
// mkostemp and unlinked at once (the bytes mtype gives for a file of an image, a copy on its
// way into one). Here both go to the open file's node, as a system's own calls do; a path
// given goes where it went before. Linked into the page with --js-library (web/CMakeLists.txt).
mergeInto(LibraryManager.library, {
  __syscall_fstat64__deps: ["$FS", "$SYSCALLS"],
  __syscall_fstat64: function (fd, buf) {
    try {
      var node = SYSCALLS.getStreamFromFD(fd).node;
      return SYSCALLS.doStat(function () { return node.node_ops.getattr(node); }, FS.getPath(node), buf);
    } catch (e) {
      if (typeof FS == "undefined" || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },

  // utimensat(fd, NULL or "", times, 0) is futimens; times NULL is now for both.
  __syscall_utimensat__deps: ["$FS", "$SYSCALLS"],
  __syscall_utimensat: function (dirfd, path, times, flags) {
    try {
      path = path ? SYSCALLS.getStr(path) : "";
      var atime = Date.now(), mtime = atime;
      if (times) {
        atime = {{{ makeGetValue("times", C_STRUCTS.timespec.tv_sec, "i32") }}} * 1000 +
                {{{ makeGetValue("times", C_STRUCTS.timespec.tv_nsec, "i32") }}} / 1e6;
        times += {{{ C_STRUCTS.timespec.__size__ }}};
        mtime = {{{ makeGetValue("times", C_STRUCTS.timespec.tv_sec, "i32") }}} * 1000 +
                {{{ makeGetValue("times", C_STRUCTS.timespec.tv_nsec, "i32") }}} / 1e6;
      }
      if (path.length !== 0 || dirfd === {{{ cDefine("AT_FDCWD") }}}) {
        FS.utime(SYSCALLS.calculateAt(dirfd, path, true), atime, mtime);
        return 0;
      }
      var node = SYSCALLS.getStreamFromFD(dirfd).node;
      node.node_ops.setattr(node, { timestamp: Math.max(atime, mtime) });
      return 0;
    } catch (e) {
      if (typeof FS == "undefined" || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  }
});
