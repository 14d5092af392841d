// Calls of the page's C library (emscripten's) made to work on a file's descriptor alone.
// Emscripten answers fstat and futimens by the path the file was opened under, so they fail
// (ENOENT) on a file that is open but in no folder any more: the image drive's files made with
// mkostemp and unlinked at once (the bytes mtype gives for a file of an image, a copy on its
// way into one). Here both go to the open file's node, as a system's own calls do; a path
// given goes where it went before. Its dup, dup3 and fcntl(F_DUPFD) open that path again, which
// for such a file makes a new, empty one of that name (the copy the image drive keeps of a
// file it may have to write again would then be empty); here they give a second descriptor of
// the same open file. Linked into the page with --js-library (web/CMakeLists.txt).
var torv2Fcntl = LibraryManager.library.__syscall_fcntl64;
var torv2FcntlDeps = LibraryManager.library.__syscall_fcntl64__deps || [];

mergeInto(LibraryManager.library, {
  // A descriptor from lowest up (or exactly at, closing what was there) for the open file of fd.
  $torv2DupStream__deps: ["$FS"],
  $torv2DupStream: function (stream, lowest, exactly) {
    if (exactly) {
      var there = FS.getStream(lowest);
      if (there) FS.close(there);
    }
    var copy = {};
    Object.keys(stream).forEach(function (key) { if (key !== "fd") copy[key] = stream[key]; });
    return FS.createStream(copy, lowest, exactly ? lowest : undefined).fd;
  },

  __syscall_dup__deps: ["$SYSCALLS", "$torv2DupStream"],
  __syscall_dup: function (fd) {
    try {
      return torv2DupStream(SYSCALLS.getStreamFromFD(fd), 0, false);
    } catch (e) {
      if (typeof FS == "undefined" || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },

  __syscall_dup3__deps: ["$SYSCALLS", "$torv2DupStream"],
  __syscall_dup3: function (fd, suggestFD, flags) {
    try {
      var old = SYSCALLS.getStreamFromFD(fd);
      if (old.fd === suggestFD) return -{{{ cDefine("EINVAL") }}};
      return torv2DupStream(old, suggestFD, true);
    } catch (e) {
      if (typeof FS == "undefined" || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },

  __syscall_fcntl64_emscripten: torv2Fcntl,
  __syscall_fcntl64_emscripten__deps: torv2FcntlDeps,
  __syscall_fcntl64__deps: ["$SYSCALLS", "$torv2DupStream", "__syscall_fcntl64_emscripten"],
  __syscall_fcntl64: function (fd, cmd, varargs) {
    if (cmd !== {{{ cDefine("F_DUPFD") }}}) return ___syscall_fcntl64_emscripten(fd, cmd, varargs);
    try {
      SYSCALLS.varargs = varargs;
      var stream = SYSCALLS.getStreamFromFD(fd), lowest = SYSCALLS.get();
      if (lowest < 0) return -{{{ cDefine("EINVAL") }}};
      return torv2DupStream(stream, lowest, false);
    } catch (e) {
      if (typeof FS == "undefined" || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },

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
