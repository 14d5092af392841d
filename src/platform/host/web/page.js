// The page's part of the web front end: the canvas, the tones, the drives in the page's file
// system (C: kept in IndexedDB), loading a folder as drive A:, and C: as a ZIP download.
// Runs before the program starts (emcc --pre-js); the host calls the Module.torv2* functions.

var TORV2_C = "/c";
var TORV2_DISKS = "/disks";
// Disk images the user has mounted, each in a folder of its own (/images/C-4/GAME.IMG), with
// /images/mounted.json saying which is which drive; kept in IndexedDB in blocks (torv2ImageStore).
var TORV2_IMAGES = "/images";
var TORV2_MOUNTED = TORV2_IMAGES + "/mounted.json";

// The program's WebAssembly stands in the page gzip-compressed, as the base64 of emscripten's
// data: address (wasmBinaryFile; web/pack_program.cmake packs it after the link): unpacked by
// the browser, then compiled, while the page starts.
Module.instantiateWasm = function (imports, receive) {
  var bytes = torv2Base64Bytes(wasmBinaryFile.slice(wasmBinaryFile.indexOf(",") + 1));
  var unpacked = Promise.resolve(bytes);
  if (bytes[0] === 0x1f && bytes[1] === 0x8b) {
    if (typeof DecompressionStream === "undefined") {
      torv2Status("This browser cannot unpack the program (it has no DecompressionStream); a newer one can.");
      throw new Error("no DecompressionStream");
    }
    unpacked = new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"))).arrayBuffer();
  }
  unpacked.then(function (code) { return WebAssembly.instantiate(code, imports); })
    .then(function (result) { receive(result.instance, result.module); })
    .catch(function (error) {
      torv2Status("The program could not be started: " + error);
      abort(error);
    });
  return {};
};

function torv2Base64Bytes(text) {
  var decoded = atob(text), bytes = new Uint8Array(decoded.length);
  for (var i = 0; i < decoded.length; i++) bytes[i] = decoded.charCodeAt(i);
  return bytes;
}

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  torv2TrackWrites();
  FS.mkdir(TORV2_C);
  FS.mkdir(TORV2_DISKS);
  FS.mkdir(TORV2_IMAGES);
  // Drive C: and the mounted images come back from IndexedDB before the program starts;
  // without IndexedDB (some private windows) they live as long as the page.
  try {
    FS.mount(IDBFS, {}, TORV2_C);
    FS.mount(TORV2_IMAGE_FS, {}, TORV2_IMAGES);
    addRunDependency("torv2-drive-c");
    FS.syncfs(true, function (error) {
      if (error) torv2Status("Drive C: could not be read back from this browser's storage; it is empty.");
      removeRunDependency("torv2-drive-c");
    });
  } catch (error) {
    torv2Status("Drive C: is kept in this page only (no browser storage).");
  }
});

Module.print = function (text) { console.log(text); };
Module.printErr = function (text) {
  console.warn(text);
  if (/^torv2util: /.test(text)) torv2Status(text.replace(/^torv2util: /, ""));
};

function torv2Status(text) {
  var line = document.getElementById("status");
  if (line) line.textContent = text;
}

// ------------------------------------------------------------------ picture

Module.torv2Frames = 0;
// Rows first..last of the picture changed (all of them when the size did): only they are
// copied and put on the canvas.
Module.torv2Draw = function (bytes, width, height, first, last) {
  var canvas = document.getElementById("screen");
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    Module.torv2Image = null;
    torv2Layout();
  }
  var context = Module.torv2Context || (Module.torv2Context = canvas.getContext("2d", { alpha: false }));
  var image = Module.torv2Image;
  if (!image) {
    image = Module.torv2Image = context.createImageData(width, height);
    first = 0;
    last = height - 1;
  }
  var from = first * width * 4, to = (last + 1) * width * 4;
  image.data.set(bytes.subarray(from, to), from);
  context.putImageData(image, 0, 0, 0, first, width, last - first + 1);
  Module.torv2Frames++;
  Module.torv2LastDrawAt = performance.now();
  torv2ImageStore.drawn();
};

// The picture at the largest whole number of device pixels per picture pixel that fits the
// window (or the screen, in full screen), letterboxed, its corner on the device's pixel grid,
// so that every picture pixel is the same square at any device pixel ratio. Only where not
// even one device pixel each fits (a narrow window on a screen of ratio 1) is it scaled down,
// smoothed.
function torv2Layout() {
  var canvas = document.getElementById("screen");
  var box = document.getElementById("screenbox");
  if (!canvas || !box) return;
  var w = canvas.width || 640, h = canvas.height || 480;
  var ratio = window.devicePixelRatio || 1;
  var full = document.fullscreenElement === box;
  var top = full ? 0 : box.getBoundingClientRect().top + window.scrollY;
  var availW = box.clientWidth, availH = full ? window.innerHeight : Math.max(window.innerHeight - top - 8, h / ratio);
  var scale = Math.floor(Math.min(availW * ratio / w, availH * ratio / h));
  var cssW, cssH;
  if (scale >= 1) {
    cssW = w * scale / ratio;
    cssH = h * scale / ratio;
  } else {
    var fit = Math.min(availW / w, availH / h);
    cssW = w * fit;
    cssH = h * fit;
  }
  canvas.classList.toggle("smooth", scale < 1);
  // Laid out at the picture's own size from the page's corner (or the screen's, in full
  // screen), which lies on the device's pixel grid, and moved and scaled by a transform, which
  // is not rounded as a layout size such as 853.33 pixels (1280 device pixels at ratio 1.5)
  // would be. Its corner on a whole device pixel, centred.
  var left = Math.floor((availW - cssW) * ratio / 2) / ratio;
  var down = full ? Math.floor((availH - cssH) * ratio / 2) / ratio : Math.ceil(top * ratio) / ratio;
  canvas.style.width = w + "px";
  canvas.style.height = h + "px";
  canvas.style.transform = "translate(" + left + "px, " + down + "px) scale(" + cssW / w + ")";
  box.style.height = full ? "" : Math.ceil(down - top + cssH) + "px";
  var ended = document.getElementById("ended");
  ended.style.left = left + "px";
  ended.style.top = down + "px";
  ended.style.width = cssW + "px";
  ended.style.height = cssH + "px";
  Module.torv2Scale = scale >= 1 ? scale : fit * ratio;
}
window.addEventListener("resize", torv2Layout);
window.addEventListener("DOMContentLoaded", torv2Layout);
document.addEventListener("fullscreenchange", torv2Layout);
// A change of the device pixel ratio alone (a window moved to another screen) fires no resize.
(function watchRatio() {
  if (!window.matchMedia) return;
  var query = window.matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)");
  var changed = function () {
    if (query.removeEventListener) query.removeEventListener("change", changed);
    torv2Layout();
    watchRatio();
  };
  if (query.addEventListener) query.addEventListener("change", changed);
})();

function torv2FullScreen() {
  var box = document.getElementById("screenbox");
  if (document.fullscreenElement) document.exitFullscreen();
  else if (box.requestFullscreen) box.requestFullscreen().catch(function () {
    torv2Status("This browser does not allow full screen here; F11 makes the whole window full screen.");
  });
  torv2Focus();
}

// ------------------------------------------------------------------- focus

// The keys reach the program while the page has the focus and no field of the page's own has
// it; the picture takes it on load and on every click, and the page says when it is gone.
function torv2Focus() {
  var canvas = document.getElementById("screen");
  if (canvas && !Module.torv2Typing) canvas.focus({ preventScroll: true });
  torv2ShowFocus();
}

function torv2ShowFocus() {
  var note = document.getElementById("focusnote");
  var canvas = document.getElementById("screen");
  if (!note || !canvas) return;
  var active = document.activeElement;
  var typingField = active && active.id === "typing";
  note.hidden = document.hasFocus() && (active === canvas || typingField);
}
window.addEventListener("focus", torv2ShowFocus);
window.addEventListener("blur", torv2ShowFocus);
document.addEventListener("focusin", torv2ShowFocus);
document.addEventListener("focusout", function () { setTimeout(torv2ShowFocus, 0); });

// --------------------------------------------------------------------- tones

Module.torv2Tone = function (hz) {
  var AudioContextClass = window.AudioContext || window.webkitAudioContext;
  if (!AudioContextClass) return;
  var ctx = Module.torv2Audio;
  try {
    if (!ctx) ctx = Module.torv2Audio = new AudioContextClass();
  } catch (error) {
    return;
  }
  if (ctx.state === "suspended") ctx.resume();
  var TONE = 0.05, MAX_QUEUED = 0.3;
  var start = Math.max(ctx.currentTime, Module.torv2ToneEnd || 0);
  if (start - ctx.currentTime > MAX_QUEUED) return;  // a backlog this long is dropped
  var oscillator = ctx.createOscillator();
  oscillator.type = "square";
  oscillator.frequency.value = hz;
  var gain = ctx.createGain();
  gain.gain.value = 0.12;
  oscillator.connect(gain);
  gain.connect(ctx.destination);
  oscillator.start(start);
  oscillator.stop(start + TONE);
  Module.torv2ToneEnd = start + TONE;
  // A quiet page keeps no audio running.
  clearTimeout(Module.torv2AudioRest);
  Module.torv2AudioRest = setTimeout(function () { ctx.suspend(); }, (start - ctx.currentTime + TONE) * 1000 + 500);
};

// -------------------------------------------------------------------- drive C:

Module.torv2Persist = function () {
  if (Module.torv2Syncing) {
    Module.torv2SyncAgain = true;
    return;
  }
  Module.torv2Syncing = true;
  clearTimeout(torv2ImageStore.pending);
  torv2ImageStore.pending = 0;
  torv2ImageStore.due = false;
  torv2ImageStore.asked = true;
  try {
    FS.syncfs(false, torv2Synced);
  } finally {
    torv2ImageStore.asked = false;
  }
};

function torv2Synced(error) {
    Module.torv2Syncing = false;
    Module.torv2Saved = (Module.torv2Saved || 0) + 1;
    if (error) torv2Status("Drive C: or a mounted image could not be saved in this browser's storage.");
    if (Module.torv2SyncAgain) {
      Module.torv2SyncAgain = false;
      Module.torv2Persist();
    }
}
// What is not stored yet is stored at once when the page is hidden or closed.
window.addEventListener("pagehide", function () { if (typeof FS !== "undefined") Module.torv2Persist(); });
document.addEventListener("visibilitychange", function () {
  if (document.visibilityState === "hidden" && typeof FS !== "undefined") Module.torv2Persist();
});

// ------------------------------------------------------------ images' store

// The folder of the mounted images is held in memory (MEMFS) and kept in an IndexedDB database
// of its own in blocks of TORV2_BLOCK bytes: a store writes only the blocks that differ from
// those stored before (by a 64-bit hash of each), the changed files' records and the removal of
// what is gone, all in one transaction, so the stored folder is always one whole state of it.
// The image drive ends each DOS command that changed an image with an fsync of the image, which
// here stores nothing itself: it asks for a store once the program has gone idle
// (TORV2_STORE_AFTER ms later, the picture drawn first), and a hidden or closed page stores at
// once. A folder stored by an earlier page as a whole (IDBFS) is read back once and then moved.
var TORV2_BLOCK = 256 * 1024;
var TORV2_STORE_AFTER = 250;
var TORV2_IMAGE_DB = "torv2-images";

// Which blocks of a file of the folder may differ from those stored: node.torv2Dirty, an object
// of block numbers, set when the file is as stored (read back, or just stored) and kept by every
// write to it, the program's and the tools'; without one (a file loaded or resized since) the
// store compares the hashes of all its blocks.
function torv2MarkDirty(node, position, length) {
  var dirty = node.torv2Dirty;
  if (!dirty || length <= 0) return;
  for (var b = Math.floor(position / TORV2_BLOCK), last = Math.floor((position + length - 1) / TORV2_BLOCK); b <= last; b++)
    dirty[b] = true;
}

function torv2TrackWrites() {
  var write = MEMFS.stream_ops.write, resize = MEMFS.resizeFileStorage;
  MEMFS.stream_ops.write = function (stream, buffer, offset, length, position) {
    torv2MarkDirty(stream.node, position, length);
    return write.apply(this, arguments);
  };
  MEMFS.resizeFileStorage = function (node, size) {
    if (node.usedBytes !== size) node.torv2Dirty = undefined;
    return resize.apply(this, arguments);
  };
  var allocate = MEMFS.stream_ops.allocate;
  MEMFS.stream_ops.allocate = function (stream) {
    stream.node.torv2Dirty = undefined;
    return allocate.apply(this, arguments);
  };
}

var torv2ImageStore = {
  db: null,
  stored: {},  // path: {dir, mode, mtime, size, node, hashes} as the database has it now
  legacy: false,

  open: function (callback) {
    if (torv2ImageStore.db) return callback(null, torv2ImageStore.db);
    var request;
    try {
      request = indexedDB.open(TORV2_IMAGE_DB, 1);
    } catch (error) {
      return callback(error);
    }
    request.onupgradeneeded = function () {
      var db = request.result;
      if (!db.objectStoreNames.contains("files")) db.createObjectStore("files");
      if (!db.objectStoreNames.contains("blocks")) db.createObjectStore("blocks");
    };
    request.onsuccess = function () {
      torv2ImageStore.db = request.result;
      callback(null, request.result);
    };
    request.onerror = function (event) {
      event.preventDefault();
      callback(request.error || new Error("IndexedDB"));
    };
  },

  blockKey: function (path, index) { return path + "\u0000" + ("0000000" + index).slice(-8); },
  blockRange: function (path) { return IDBKeyRange.bound(path + "\u0000", path + "\u0000\uffff"); },

  // Two 32-bit lanes over the block's words (and its last bytes).
  hash: function (bytes, from, to) {
    var h1 = 0x811C9DC5 ^ (to - from), h2 = 0x2545F491, i = from;
    if (((bytes.byteOffset + from) & 3) === 0) {
      var words = new Int32Array(bytes.buffer, bytes.byteOffset + from, (to - from) >> 2);
      for (var w = 0; w < words.length; w++) {
        var v = words[w];
        h1 = Math.imul(h1 ^ v, 0x01000193);
        h2 = Math.imul(h2 + v, 0x9E3779B1) ^ (h2 >>> 15);
      }
      i = from + words.length * 4;
    }
    for (; i < to; i++) {
      h1 = Math.imul(h1 ^ bytes[i], 0x01000193);
      h2 = Math.imul(h2 + bytes[i], 0x9E3779B1) ^ (h2 >>> 15);
    }
    return [h1 | 0, h2 | 0];
  },

  // Everything under the folder, but the image drive's working copies (".NAME.work-XXXXXX"),
  // which are never part of a whole state.
  localSet: function (root) {
    var out = {}, check = [root];
    while (check.length) {
      var dir = check.pop();
      FS.readdir(dir).forEach(function (name) {
        if (name === "." || name === ".." || /^\..*\.work-/.test(name)) return;
        var path = dir + "/" + name, node = FS.lookupPath(path).node, stat = FS.stat(path);
        if (FS.isDir(stat.mode)) {
          out[path] = { dir: true, mode: stat.mode, mtime: stat.mtime.getTime() };
          check.push(path);
        } else if (FS.isFile(stat.mode)) {
          out[path] = { dir: false, mode: stat.mode, mtime: stat.mtime.getTime(), size: stat.size, node: node };
        }
      });
    }
    return out;
  },

  store: function (mount, callback) {
    var local, stored = torv2ImageStore.stored;
    try {
      local = torv2ImageStore.localSet(mount.mountpoint);
    } catch (error) {
      return callback(error);
    }
    var changed = Object.keys(local).filter(function (path) {
      var l = local[path], s = stored[path];
      return !s || s.dir !== l.dir || s.mode !== l.mode || s.mtime !== l.mtime || s.size !== l.size ||
             (!l.dir && s.node !== l.node);
    });
    var gone = Object.keys(stored).filter(function (path) { return !local[path]; });
    if (!changed.length && !gone.length) return callback(null);
    torv2ImageStore.open(function (error, db) {
      if (error) return callback(error);
      var transaction, next = {}, snapshot = [];
      try {
        transaction = db.transaction(["files", "blocks"], "readwrite");
        var files = transaction.objectStore("files"), blocks = transaction.objectStore("blocks");
        Object.keys(stored).forEach(function (path) { if (local[path]) next[path] = stored[path]; });
        gone.forEach(function (path) {
          files.delete(path);
          if (!stored[path].dir) blocks.delete(torv2ImageStore.blockRange(path));
        });
        changed.forEach(function (path) {
          var l = local[path], before = stored[path], record = { dir: l.dir, mode: l.mode, mtime: l.mtime };
          if (!l.dir) {
            var node = l.node, bytes = node.contents || new Uint8Array(0), count = Math.ceil(l.size / TORV2_BLOCK);
            var old = before && !before.dir ? before.hashes : [];
            // Only the blocks written since, when that is known and the size is the same.
            var known = node.torv2Dirty && before && !before.dir && before.size === l.size && old.length === count;
            var list = [];
            if (known) Object.keys(node.torv2Dirty).forEach(function (b) { if (b < count) list.push(Number(b)); });
            else for (var i = 0; i < count; i++) list.push(i);
            l.hashes = known ? old.slice() : [];
            list.forEach(function (b) {
              var from = b * TORV2_BLOCK, to = Math.min(l.size, from + TORV2_BLOCK);
              var h = torv2ImageStore.hash(bytes, from, to);
              l.hashes[b] = h;
              if (old[b] && old[b][0] === h[0] && old[b][1] === h[1]) return;
              blocks.put(bytes.slice(from, to), torv2ImageStore.blockKey(path, b));
            });
            node.torv2Dirty = {};
            snapshot.push(node);
            if (old.length > count)
              blocks.delete(IDBKeyRange.bound(torv2ImageStore.blockKey(path, count), path + "\u0000\uffff"));
            record.size = l.size;
            record.blocks = count;
            record.hashes = l.hashes;
          }
          files.put(record, path);
          next[path] = l;
        });
      } catch (error) {
        snapshot.forEach(function (node) { node.torv2Dirty = undefined; });
        if (transaction) try { transaction.abort(); } catch (ignored) { /* ended */ }
        return callback(error);
      }
      transaction.oncomplete = function () {
        torv2ImageStore.stored = next;
        if (torv2ImageStore.legacy) {
          torv2ImageStore.legacy = false;
          try { indexedDB.deleteDatabase(TORV2_IMAGES); } catch (ignored) { /* left */ }
        }
        callback(null);
      };
      transaction.onabort = function () {
        snapshot.forEach(function (node) { node.torv2Dirty = undefined; });
        callback(transaction.error || new Error("the store was not made"));
      };
    });
  },

  load: function (mount, callback) {
    torv2ImageStore.open(function (error, db) {
      if (error) return callback(error);
      var transaction = db.transaction(["files", "blocks"], "readonly");
      var files = transaction.objectStore("files"), blocks = transaction.objectStore("blocks");
      var records = {}, data = {};
      files.openCursor().onsuccess = function (event) {
        var cursor = event.target.result;
        if (!cursor) return;
        records[cursor.key] = cursor.value;
        if (!cursor.value.dir) {
          blocks.getAll(torv2ImageStore.blockRange(cursor.key)).onsuccess = (function (path) {
            return function (e) { data[path] = e.target.result; };
          })(cursor.key);
        }
        cursor.continue();
      };
      transaction.onabort = function () { callback(transaction.error || new Error("the images were not read")); };
      transaction.oncomplete = function () {
        var paths = Object.keys(records).sort();
        // Nothing here yet: the folder as an earlier page stored it, moved at the next store.
        if (!paths.length) {
          torv2ImageStore.legacy = true;
          return IDBFS.syncfs(mount, true, callback);
        }
        try {
          var stored = {};
          paths.forEach(function (path) {
            var r = records[path];
            if (r.dir) {
              FS.mkdirTree(path, r.mode);
              stored[path] = { dir: true, mode: r.mode, mtime: r.mtime };
            } else {
              var parts = data[path] || [], bytes = new Uint8Array(r.size), at = 0, hashes = [];
              if (parts.length !== r.blocks) throw new Error(path + ": blocks missing");
              parts.forEach(function (part, b) {
                bytes.set(part, at);
                hashes.push(r.hashes && r.hashes[b] ? r.hashes[b] : torv2ImageStore.hash(bytes, at, at + part.length));
                at += part.length;
              });
              FS.writeFile(path, bytes, { canOwn: true });
              FS.chmod(path, r.mode);
              var node = FS.lookupPath(path).node;
              node.torv2Dirty = {};
              stored[path] = { dir: false, mode: r.mode, mtime: r.mtime, size: r.size, hashes: hashes, node: node };
            }
          });
          paths.forEach(function (path) { FS.utime(path, records[path].mtime, records[path].mtime); });
          torv2ImageStore.stored = stored;
        } catch (error) {
          return callback(error);
        }
        callback(null);
      };
    });
  },

  // Asked for by the fsync that ends a DOS command: a store as soon as the program has drawn
  // the picture that follows (torv2Draw), or TORV2_STORE_AFTER ms after the command at most.
  later: function () {
    torv2ImageStore.due = true;
    if (torv2ImageStore.pending) return;
    torv2ImageStore.pending = setTimeout(function () {
      torv2ImageStore.pending = 0;
      torv2ImageStore.due = false;
      Module.torv2Persist();
    }, TORV2_STORE_AFTER);
  },

  drawn: function () {
    if (!torv2ImageStore.due) return;
    torv2ImageStore.due = false;
    clearTimeout(torv2ImageStore.pending);
    torv2ImageStore.pending = setTimeout(function () {
      torv2ImageStore.pending = 0;
      Module.torv2Persist();
    }, 0);
  }
};

// The images' folder: MEMFS, with a store of its own (torv2ImageStore).
var TORV2_IMAGE_FS = {
  mount: function () { return MEMFS.mount.apply(null, arguments); },
  syncfs: function (mount, populate, callback) {
    if (populate) return torv2ImageStore.load(mount, callback);
    // The fsync of a file of the folder, in the program's call: answered at once.
    if (!torv2ImageStore.asked) {
      torv2ImageStore.later();
      return callback(null);
    }
    torv2ImageStore.store(mount, callback);
  }
};

// The program's end, over the picture, with the way to start it again.
Module.torv2Ended = function (status) {
  var text = "The program has ended" + (status ? " (exit status " + status + ")" : "") + ".";
  torv2Status(text);
  document.getElementById("endedtext").textContent = text;
  document.getElementById("ended").hidden = false;
  document.getElementById("restart").hidden = false;
  Module.torv2EndedWith = status;
};

// --------------------------------------------------------------- image tools

// mtools (its own module, torv2Mtools) run for one command as a process is natively: a fresh
// instance with its arguments, the files behind the program's descriptors as /dev/fd/3, 4, ...,
// its exit status back. The files' bytes are shared, not copied; what the tool changes lands in
// the program's files. A folder of the program's that an argument names (links to /dev/fd/N
// naming the files of one COPY) is made again in the tool's file system. Standard output goes
// to the data stream when toData is set (mtype), else with standard error to the text stream;
// past limit bytes the tool is stopped (-2).
Module.torv2ToolOutput = [new Uint8Array(0), new Uint8Array(0)];
Module.torv2ToolRuns = 0;

function torv2Collector(limit) {
  var chunks = [], current = new Uint8Array(65536), used = 0, total = 0;
  return {
    put: function (byte) {
      if (used === current.length) { chunks.push(current); current = new Uint8Array(current.length * 2); used = 0; }
      current[used++] = byte;
      if (++total > limit) throw torv2ToolStop;
    },
    bytes: function () {
      var out = new Uint8Array(total), at = 0;
      chunks.forEach(function (c) { out.set(c, at); at += c.length; });
      out.set(current.subarray(0, used), at);
      return out;
    }
  };
}
var torv2ToolStop = { stopped: true };

// The tool's file at path holds the program's node's bytes (the same array); what the tool
// writes there is written to the program's file (torv2MarkDirty).
function torv2ShareInto(tool, from, path) {
  tool.FS.writeFile(path, new Uint8Array(0));
  var node = tool.FS.lookupPath(path).node;
  node.contents = from.contents;
  node.usedBytes = from.usedBytes;
  node.timestamp = from.timestamp;
  var ops = node.stream_ops;
  node.stream_ops = Object.assign({}, ops, {
    write: function (stream, buffer, offset, length, position) {
      torv2MarkDirty(from, position, length);
      return ops.write.apply(this, arguments);
    },
    msync: function (stream, buffer, offset, length) {
      torv2MarkDirty(from, offset, length);
      return ops.msync.apply(this, arguments);
    },
    allocate: function () {
      from.torv2Dirty = undefined;
      return ops.allocate.apply(this, arguments);
    }
  });
  return node;
}

// What the tool did to its copy goes back to the program's node.
function torv2ShareBack(node, from) {
  if (node.contents === from.contents && node.usedBytes === from.usedBytes && node.timestamp === from.timestamp) return;
  if (node.usedBytes !== from.usedBytes) from.torv2Dirty = undefined;
  from.contents = node.contents;
  from.usedBytes = node.usedBytes;
  from.timestamp = node.timestamp;
}

// The arguments as the program hands them over: each ended by a zero byte.
Module.torv2SplitArgs = function (bytes) {
  var list = [], start = 0;
  for (var i = 0; i < bytes.length; i++) {
    if (bytes[i] !== 0) continue;
    list.push(UTF8ArrayToString(bytes.subarray(start, i), 0));
    start = i + 1;
  }
  return list;
};

// The mtools module's WebAssembly (torv2MtoolsWasm, base64, in the page), compiled once: on
// first use, or soon after the page has started, whichever comes first.
function torv2MtoolsCode() {
  if (!Module.torv2MtoolsCompiled)
    Module.torv2MtoolsCompiled = new WebAssembly.Module(torv2Base64Bytes(torv2MtoolsWasm));
  return Module.torv2MtoolsCompiled;
}

window.addEventListener("load", function () {
  setTimeout(function () {
    if (Module.torv2MtoolsCompiled || !WebAssembly.compile) return;
    WebAssembly.compile(torv2Base64Bytes(torv2MtoolsWasm)).then(function (code) {
      Module.torv2MtoolsCompiled = Module.torv2MtoolsCompiled || code;
      setTimeout(torv2WarmTools, 0);
    });
  }, 1000);
});

// The browser compiles a module's functions when they are first called: the tools a command
// runs (mdir, mattrib, mcopy, mtype) are run once beforehand on a floppy of their own, made and
// dropped in /tmp, so that the first command's runs take no longer than the later ones. What
// the program's last run left for it is kept.
function torv2WarmTools() {
  if (typeof FS === "undefined" || !Module.torv2MtoolsCompiled) return;
  var image = "/tmp/torv2-warm.img", file = "/tmp/torv2-warm.txt", streams = [];
  var output = Module.torv2ToolOutput, runs = Module.torv2ToolRuns;
  try {
    FS.writeFile(image, new Uint8Array(1474560));
    FS.writeFile(file, "warm\r\n");
    streams = [FS.open(image, "r+"), FS.open(file, "r")];
    var fds = [streams[0].fd], both = [streams[0].fd, streams[1].fd];
    [[["mformat", "-f", "1440", "-i", "/dev/fd/3", "::"], fds],
     [["mdir", "-i", "/dev/fd/3", "-/", "-a", "::"], fds],
     [["mattrib", "-i", "/dev/fd/3", "-/", "::"], fds],
     [["mcopy", "-o", "-m", "-i", "/dev/fd/3", "/dev/fd/4", "::/WARM.TXT"], both],
     [["mtype", "-i", "/dev/fd/3", "::/WARM.TXT"], fds]].forEach(function (run) {
      Module.torv2RunTool(run[0], run[1], false, 65536);
    });
    streams.forEach(function (s) { FS.close(s); });
    streams = [];
    torv2WarmDrives(image, file);
  } catch (error) {
    /* warmed as far as it went */
  } finally {
    streams.forEach(function (s) { try { FS.close(s); } catch (error) { /* closed */ } });
    [image, file].forEach(function (p) { try { FS.unlink(p); } catch (error) { /* gone */ } });
    Module.torv2ToolOutput = output;
    Module.torv2ToolRuns = runs;
  }
}

// Then the program's own routines for a copy onto a disk image (torv2_warm_drives, called
// straight as torv2AskMount does): a PC of the page's own copies the file, from a folder of its
// own, onto the floppy under a new name, with what the image drive keeps for the user's images
// left as it was.
function torv2WarmDrives(image, file) {
  var folder = "/tmp/torv2-warm", spares = Module.torv2SpareFiles;
  try {
    FS.mkdir(folder);
    FS.writeFile(folder + "/WARMED.TXT", FS.readFile(file));
    var names = [allocateUTF8(folder), allocateUTF8(image)];
    try {
      Module.torv2Warmed = Module._torv2_warm_drives(names[0], names[1]);
    } finally {
      names.forEach(_free);
    }
  } finally {
    Module.torv2SpareFiles = spares;
    torv2Remove(folder);
  }
}

function torv2IsLink(path) {
  try { return FS.isLink(FS.lstat(path).mode); } catch (error) { return false; }
}

// The program's folder at path, with the links in it, made again in the tool's file system.
function torv2MirrorFolder(tool, path) {
  try {
    if (!FS.isDir(FS.stat(path).mode)) return;
    tool.FS.mkdirTree(path);
    FS.readdir(path).forEach(function (name) {
      if (name === "." || name === "..") return;
      var entry = path + "/" + name;
      if (FS.isLink(FS.lstat(entry).mode)) tool.FS.symlink(FS.readlink(entry), entry);
    });
  } catch (error) { /* not a folder of the program's */ }
}

Module.torv2RunTool = function (args, fds, toData, limit) {
  var text = torv2Collector(limit), data = torv2Collector(limit);
  var nodes = fds.map(function (fd) { var s = fd >= 0 ? FS.getStream(fd) : null; return s ? s.node : null; });
  var exitCode = null, shared = [];
  var tool = {
    noInitialRun: true,
    thisProgram: args[0],
    instantiateWasm: function (imports, receive) {
      var code = torv2MtoolsCode(), instance = new WebAssembly.Instance(code, imports);
      receive(instance, code);
      return instance.exports;
    },
    stdin: function () { return null; },
    stdout: function (c) { if (c !== null) (toData ? data : text).put(c); },
    stderr: function (c) { if (c !== null) text.put(c); },
    onExit: function (code) { exitCode = code; },
    preRun: [function () {
      tool.ENV.MTOOLS_SKIP_CHECK = "1";
      tool.ENV.MTOOLSRC = "/dev/null";
      tool.ENV.LC_ALL = "C";
      try { tool.FS.mkdir("/dev/fd"); } catch (error) { /* there */ }
      nodes.forEach(function (node, i) {
        if (node) shared.push([torv2ShareInto(tool, node, "/dev/fd/" + (3 + i)), node]);
      });
      var mirrored = {};
      args.slice(1).forEach(function (a) {
        if (a.charAt(0) !== "/" || a.indexOf("/dev/fd/") === 0) return;
        // A link of such a folder named on its own (one COPY's files) brings its folder.
        var folder = torv2IsLink(a) ? a.replace(/\/[^\/]*$/, "") : a;
        if (mirrored[folder]) return;
        mirrored[folder] = true;
        torv2MirrorFolder(tool, folder);
      });
    }]
  };
  var status = -1;
  Module.torv2ToolRuns++;
  try {
    torv2Mtools(tool);
    var returned = tool.callMain(args.slice(1));
    status = exitCode !== null ? exitCode : returned;
  } catch (error) {
    if (error === torv2ToolStop) status = -2;
    else if (exitCode !== null) status = exitCode;
    else console.warn("mtools " + args[0] + ": " + error);
  }
  shared.forEach(function (pair) { torv2ShareBack(pair[0], pair[1]); });
  Module.torv2ToolOutput = [text.bytes(), data.bytes()];
  return typeof status === "number" ? status : -1;
};

// --------------------------------------------------------------- copy_file_range

// The C library's copy_file_range between two files of the page's (page_libc.cpp): the image
// drive's working copy of an image, made whole at the start of each DOS command that writes.
// A copy of a whole file into a file of its size takes the storage of a file of that size that
// is gone since the last such copy (the image a working copy replaced, or a working copy thrown
// away), or one made ready when the image was mounted, rather than new memory, which the
// browser would first have to map and clear during the command: every byte is written over,
// and the file's size is its storage's. Images up to TORV2_SPARE_MAX bytes keep such a spare.
var TORV2_SPARE_MAX = 256 * 1024 * 1024;
Module.torv2SpareFiles = [];

Module.torv2CopyRange = function (from, at, to, into, length) {
  var source = FS.getStream(from), target = FS.getStream(to);
  if (!source || !target || !FS.isFile(source.node.mode) || !FS.isFile(target.node.mode)) return -1;
  var a = source.node, b = target.node;
  if (a.usedBytes === undefined || b.usedBytes === undefined) return -1;
  var n = Math.max(0, Math.min(length, a.usedBytes - at));
  if (n === 0) return 0;
  if (at === 0 && into === 0 && n === a.usedBytes && b.usedBytes === n) {
    var spare = torv2SpareStorage(n, a, b);
    if (spare) b.contents = spare;
    Module.torv2SpareFiles = n <= TORV2_SPARE_MAX ? [a, b] : [];
  }
  if (b.usedBytes < into + n) MEMFS.resizeFileStorage(b, into + n);
  b.contents.set(a.contents.subarray(at, at + n), into);
  b.timestamp = Date.now();
  // A whole copy differs from the stored blocks where its original does.
  if (at === 0 && into === 0 && n === a.usedBytes && b.usedBytes === n)
    b.torv2Dirty = a.torv2Dirty ? Object.assign({}, a.torv2Dirty) : undefined;
  else torv2MarkDirty(b, into, n);
  return n;
};

// The storage of n bytes of a file of the last whole copy that is in no folder and open nowhere.
function torv2SpareStorage(n, a, b) {
  var files = Module.torv2SpareFiles;
  for (var i = 0; i < files.length; i++) {
    var node = files[i];
    if (node === a || node === b || !node.contents || node.contents.length !== n || node.usedBytes !== n) continue;
    if (node.parent && node.parent.contents && node.parent.contents[node.name] === node) continue;
    if (FS.streams.some(function (s) { return s && s.node === node; })) continue;
    var storage = node.contents;
    node.contents = null;
    node.usedBytes = 0;
    return storage;
  }
  return null;
}

// Storage for the first working copy of the image at path, mapped now, while the page is idle.
function torv2PrepareSpare(path) {
  setTimeout(function () {
    try {
      var size = FS.stat(path).size;
      if (size === 0 || size > TORV2_SPARE_MAX) return;
      if (Module.torv2SpareFiles.some(function (f) { return f.contents && f.contents.length === size; })) return;
      Module.torv2SpareFiles.push({ contents: new Uint8Array(size).fill(0), usedBytes: size, parent: null });
    } catch (error) { /* no image there now */ }
  }, 0);
}

// ------------------------------------------------------------ loading drive A:

Module.torv2DiskCount = 0;

function torv2MakeDirs(path) {
  var parts = path.split("/").filter(function (p) { return p; });
  var at = "";
  for (var i = 0; i < parts.length; i++) {
    at += "/" + parts[i];
    try { FS.mkdir(at); } catch (error) { /* exists */ }
  }
}

// files: [{path: "SUB/NAME.EXT", data: Uint8Array}] relative to the disk's root.
Module.torv2LoadFiles = function (files) {
  var root = TORV2_DISKS + "/" + (++Module.torv2DiskCount);
  torv2MakeDirs(root);
  files.forEach(function (f) {
    var parts = f.path.split("/").filter(function (p) { return p && p !== "." && p !== ".."; });
    if (!parts.length) return;
    var name = parts.pop();
    var dir = root + (parts.length ? "/" + parts.join("/") : "");
    torv2MakeDirs(dir);
    FS.writeFile(dir + "/" + name, f.data);
  });
  document.getElementById("restart").hidden = true;
  document.getElementById("ended").hidden = true;
  // The folder takes the place of an image mounted as A:.
  var mounted = torv2Mounted();
  if (mounted.A) {
    torv2Remove(mounted.A.path.replace(/\/[^\/]*$/, ""));
    delete mounted.A;
    torv2SetMounted(mounted);
    torv2ShowImages();
  }
  Module.torv2CurrentDisk = root;
  Module.ccall("torv2_load_disk", null, ["string"], [root]);
  return root;
};

function torv2LoadFolder(input) {
  var list = Array.prototype.slice.call(input.files || []);
  input.value = "";
  if (!list.length) return;
  if (list.length === 1 && !list[0].webkitRelativePath) {
    torv2Status("Disk images cannot be read in the page: load a folder with the disk's files instead.");
    return;
  }
  Promise.all(list.map(function (file) {
    return file.arrayBuffer().then(function (buffer) {
      // "FOLDER/SUB/NAME": the folder chosen is the disk's root.
      var path = (file.webkitRelativePath || file.name).split("/").slice(1).join("/") || file.name;
      return { path: path, data: new Uint8Array(buffer) };
    });
  })).then(function (files) {
    Module.torv2LoadFiles(files);
    torv2Status("Drive A: is now the folder " + (list[0].webkitRelativePath.split("/")[0] || "loaded") +
                " (" + files.length + " files).");
  });
}

// ---------------------------------------------------------------- disk images

// {A|C|D: {name: "GAME.IMG", path: "/images/C-4/GAME.IMG", saved: mtime at the last download
// or at loading}} for the images mounted now.
function torv2Mounted() {
  try { return JSON.parse(new TextDecoder().decode(FS.readFile(TORV2_MOUNTED))); } catch (error) { return {}; }
}

function torv2SetMounted(mounted) {
  FS.writeFile(TORV2_MOUNTED, JSON.stringify(mounted));
}

// For the program at its start: "C=/images/C-4/GAME.IMG" a line for each image kept.
Module.torv2KeptImages = function () {
  var mounted = torv2Mounted();
  return Object.keys(mounted).sort().map(function (letter) { return letter + "=" + mounted[letter].path; }).join("\n");
};

// The program refused a kept image at its start (it was damaged meanwhile): forgotten.
Module.torv2ImageDropped = function (letter, message) {
  var mounted = torv2Mounted();
  delete mounted[letter];
  torv2SetMounted(mounted);
  torv2Status(message);
  torv2ShowImages();
};

function torv2ImageChanged(entry) {
  try { return FS.stat(entry.path).mtime.getTime() !== entry.saved; } catch (error) { return false; }
}

function torv2Remove(path) {
  try {
    if (FS.isDir(FS.stat(path).mode)) {
      FS.readdir(path).forEach(function (n) { if (n !== "." && n !== "..") torv2Remove(path + "/" + n); });
      FS.rmdir(path);
    } else {
      FS.unlink(path);
    }
  } catch (error) { /* gone already */ }
}

// The program's answer to mounting path as letter ("" to give the drive back). Called straight,
// not through ccall, which takes a call made while the program waits for an asynchronous one.
function torv2AskMount(letter, path) {
  var text = allocateUTF8(path);
  try {
    return UTF8ToString(Module._torv2_mount_image(letter.charCodeAt(0), text));
  } finally {
    _free(text);
  }
}

// Puts the bytes into a folder of their own and has the program mount them as letter; the
// image takes the place of the one before only when the program accepts it. The answer is
// "" or the program's reason for refusing it, and then nothing has changed.
Module.torv2MountImage = function (letter, name, bytes) {
  var safe = name.replace(/[\/\\:\u0000]/g, "_") || "disk.img";
  Module.torv2ImageCount = (Module.torv2ImageCount || 0) + 1;
  var folder = TORV2_IMAGES + "/" + letter + "-" + Date.now().toString(36) + Module.torv2ImageCount;
  FS.mkdir(folder);
  var path = folder + "/" + safe;
  FS.writeFile(path, bytes);
  var answer = torv2AskMount(letter, path);
  if (answer) {
    torv2Remove(folder);
    return answer;
  }
  var mounted = torv2Mounted();
  if (mounted[letter]) torv2Remove(mounted[letter].path.replace(/\/[^\/]*$/, ""));
  mounted[letter] = { name: name, path: path, saved: FS.stat(path).mtime.getTime() };
  torv2SetMounted(mounted);
  Module.torv2Persist();
  if (letter !== "A") torv2PrepareSpare(path);
  torv2ShowImages();
  return "";
};

Module.torv2EjectImage = function (letter) {
  var mounted = torv2Mounted();
  if (!mounted[letter]) return;
  torv2AskMount(letter, "");
  torv2Remove(mounted[letter].path.replace(/\/[^\/]*$/, ""));
  delete mounted[letter];
  torv2SetMounted(mounted);
  Module.torv2Persist();
  torv2ShowImages();
};

// The image as it stands now, under its own name; from then on it has no unsaved changes.
Module.torv2ImageBlob = function (letter) {
  var entry = torv2Mounted()[letter];
  return entry ? new Blob([FS.readFile(entry.path)], { type: "application/octet-stream" }) : null;
};

Module.torv2DownloadImage = function (letter) {
  var mounted = torv2Mounted(), entry = mounted[letter];
  if (!entry) return;
  torv2Offer(Module.torv2ImageBlob(letter), entry.name);
  entry.saved = FS.stat(entry.path).mtime.getTime();
  torv2SetMounted(mounted);
  Module.torv2Persist();
  torv2ShowImages();
};

function torv2Offer(blob, name) {
  var link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.appendChild(link);
  link.click();
  setTimeout(function () { URL.revokeObjectURL(link.href); link.remove(); }, 1000);
}

// The line under the buttons: each mounted image, whether it changed since it was last
// downloaded, and its buttons.
function torv2ShowImages() {
  var line = document.getElementById("images");
  if (!line || typeof FS === "undefined") return;
  var mounted = torv2Mounted();
  var letters = Object.keys(mounted).sort();
  var state = letters.map(function (l) { return l + mounted[l].path + torv2ImageChanged(mounted[l]); }).join("|");
  if (line.torv2State === state) return;
  line.torv2State = state;
  line.textContent = "";
  letters.forEach(function (letter) {
    var entry = mounted[letter], changed = torv2ImageChanged(entry);
    var item = document.createElement("span");
    item.className = "image" + (changed ? " changed" : "");
    var label = document.createElement("span");
    label.className = "label";
    item.appendChild(label);
    label.textContent = letter + ": " + entry.name + (letter === "A" ? " (read-only)" :
                       changed ? " \u2014 changed since it was loaded or downloaded" : " \u2014 no unsaved changes");
    var save = document.createElement("button");
    save.type = "button";
    save.textContent = "Download";
    save.title = "The image as it is now, as " + entry.name;
    save.addEventListener("click", function () { Module.torv2DownloadImage(letter); });
    var eject = document.createElement("button");
    eject.type = "button";
    eject.textContent = "Eject";
    eject.title = letter === "C" ? "Drive C: becomes the page's own folder again" : "Unmount the image";
    eject.addEventListener("click", function () { Module.torv2EjectImage(letter); });
    if (letter !== "A") item.appendChild(save);
    item.appendChild(eject);
    line.appendChild(item);
  });
}
setInterval(torv2ShowImages, 1000);
Module.postRun = Module.postRun || [];
Module.postRun.push(torv2ShowImages);
Module.postRun.push(function () {
  var mounted = torv2Mounted();
  Object.keys(mounted).forEach(function (letter) { if (letter !== "A") torv2PrepareSpare(mounted[letter].path); });
});

function torv2LoadImage(file) {
  if (!file) return;
  var letter = document.getElementById("letter").value;
  file.arrayBuffer().then(function (buffer) {
    var answer = Module.torv2MountImage(letter, file.name, new Uint8Array(buffer));
    torv2Status(answer ? answer.charAt(0).toUpperCase() + answer.slice(1) + "." :
                file.name + " is now drive " + letter + ":.");
  });
}

// ------------------------------------------------------- drive C: as a ZIP file

var torv2CrcTable = null;
function torv2Crc32(data) {
  if (!torv2CrcTable) {
    torv2CrcTable = new Uint32Array(256);
    for (var n = 0; n < 256; n++) {
      var c = n;
      for (var k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      torv2CrcTable[n] = c >>> 0;
    }
  }
  var crc = 0xFFFFFFFF;
  for (var i = 0; i < data.length; i++) crc = torv2CrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >>> 8);
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

// The files and folders under dir, as [{name: "WORD/SCREEN.VID", data: Uint8Array|null, time: Date}].
function torv2Walk(dir, prefix, out) {
  FS.readdir(dir).sort().forEach(function (name) {
    if (name === "." || name === "..") return;
    var path = dir + "/" + name;
    var stat = FS.stat(path);
    var time = new Date(stat.mtime);
    if (FS.isDir(stat.mode)) {
      out.push({ name: prefix + name + "/", data: null, time: time });
      torv2Walk(path, prefix + name + "/", out);
    } else {
      out.push({ name: prefix + name, data: FS.readFile(path), time: time });
    }
  });
  return out;
}

// A ZIP archive of the entries, stored without compression.
Module.torv2Zip = function (entries) {
  var parts = [], central = [], offset = 0;
  function u16(v) { return [v & 0xFF, (v >>> 8) & 0xFF]; }
  function u32(v) { return [v & 0xFF, (v >>> 8) & 0xFF, (v >>> 16) & 0xFF, (v >>> 24) & 0xFF]; }
  entries.forEach(function (e) {
    var name = new TextEncoder().encode(e.name);
    var data = e.data || new Uint8Array(0);
    var crc = torv2Crc32(data);
    var t = e.time && e.time.getFullYear() >= 1980 ? e.time : new Date(1980, 0, 1);
    var dosTime = (t.getHours() << 11) | (t.getMinutes() << 5) | (t.getSeconds() >> 1);
    var dosDate = ((t.getFullYear() - 1980) << 9) | ((t.getMonth() + 1) << 5) | t.getDate();
    var common = [].concat(u16(20), u16(0x0800), u16(0), u16(dosTime), u16(dosDate), u32(crc),
                           u32(data.length), u32(data.length), u16(name.length), u16(0));
    var local = new Uint8Array([].concat(u32(0x04034b50), common));
    parts.push(local, name, data);
    central.push(new Uint8Array([].concat(u32(0x02014b50), u16(20), common, u16(0), u16(0), u16(0),
                                          u32(e.data ? 0 : 0x10), u32(offset))), name);
    offset += local.length + name.length + data.length;
  });
  var centralSize = central.reduce(function (s, p) { return s + p.length; }, 0);
  var end = new Uint8Array([].concat(u32(0x06054b50), u16(0), u16(0), u16(entries.length), u16(entries.length),
                                     u32(centralSize), u32(offset), u16(0)));
  return new Blob(parts.concat(central, [end]), { type: "application/zip" });
};

Module.torv2DriveCEntries = function () { return torv2Walk(TORV2_C, "", []); };

function torv2DownloadC() {
  var entries = Module.torv2DriveCEntries();
  if (!entries.length) {
    torv2Status("Drive C: is empty.");
    return;
  }
  torv2Offer(Module.torv2Zip(entries), "drive-c.zip");
}

function torv2Restart() {
  document.getElementById("restart").hidden = true;
  document.getElementById("ended").hidden = true;
  Module.torv2EndedWith = undefined;
  setTimeout(torv2Focus, 0);
  torv2Status("");
  // Again on the disk it ran on: the image mounted as A:, else the folder loaded, else the sample.
  var image = torv2Mounted().A;
  Module.ccall("torv2_load_disk", null, ["string"], [image ? image.path : Module.torv2CurrentDisk || "/sample"]);
}

window.addEventListener("DOMContentLoaded", function () {
  var on = function (id, event, f) { document.getElementById(id).addEventListener(event, f); };
  on("folder", "change", function (e) { torv2LoadFolder(e.target); });
  on("image", "change", function (e) {
    var file = e.target.files && e.target.files[0];
    e.target.value = "";
    torv2LoadImage(file);
  });
  // A file dropped on the page is a disk image for the drive chosen beside the button.
  document.addEventListener("dragover", function (e) { e.preventDefault(); });
  document.addEventListener("drop", function (e) {
    e.preventDefault();
    var file = e.dataTransfer && e.dataTransfer.files && e.dataTransfer.files[0];
    if (file) torv2LoadImage(file);
  });
  on("download", "click", torv2DownloadC);
  on("restart", "click", torv2Restart);
  on("again", "click", torv2Restart);
  on("fullscreen", "click", torv2FullScreen);
  on("screen", "pointerdown", function () { torv2Focus(); });
  torv2SetUpTouch();
  torv2Focus();
  // Buttons give the keyboard back to the program once used.
  document.querySelectorAll("#bar button, #bar label, #ended button").forEach(function (b) {
    b.addEventListener("click", function () { setTimeout(torv2Focus, 0); });
  });
});

// ------------------------------------------------------------- touch typing

// On a touch screen: a field that brings up the device's keyboard, its characters handed to
// the program one key at a time, and keys of our own for what such keyboards lack.
function torv2PressKey(code, key, alt) {
  var c = allocateUTF8(code), k = allocateUTF8(key);
  try { Module._torv2_press_key(c, k, alt ? 1 : 0); } finally { _free(c); _free(k); }
}

var TORV2_TOUCH_KEYS = [["Esc", "Escape", "Escape"], ["Enter", "Enter", "Enter"], ["\u232b", "Backspace", "Backspace"],
  ["\u2190", "ArrowLeft", "ArrowLeft"], ["\u2191", "ArrowUp", "ArrowUp"], ["\u2193", "ArrowDown", "ArrowDown"],
  ["\u2192", "ArrowRight", "ArrowRight"], ["F1", "F1", "F1"], ["F2", "F2", "F2"], ["F3", "F3", "F3"]];

function torv2SetUpTouch() {
  var bar = document.getElementById("touch");
  var field = document.getElementById("typing");
  var touch = (window.matchMedia && window.matchMedia("(pointer: coarse)").matches) || "ontouchstart" in window;
  bar.hidden = !touch;
  torv2Layout();  // the picture goes below the bar
  var alt = document.getElementById("alt");
  TORV2_TOUCH_KEYS.forEach(function (k) {
    var b = document.createElement("button");
    b.type = "button";
    b.textContent = k[0];
    b.title = k[1];
    // pointerdown, not click: the field keeps the focus and the device's keyboard stays up.
    b.addEventListener("pointerdown", function (e) {
      e.preventDefault();
      torv2PressKey(k[1], k[2], alt.classList.contains("on"));
      alt.classList.remove("on");
    });
    bar.appendChild(b);
  });
  alt.addEventListener("pointerdown", function (e) { e.preventDefault(); alt.classList.toggle("on"); });
  field.addEventListener("focus", function () { Module.torv2Typing = true; });
  field.addEventListener("blur", function () { Module.torv2Typing = false; });
  field.addEventListener("keydown", function (e) {
    if (e.key === "Enter" || e.key === "Escape" || e.key === "Backspace" && !field.value) {
      e.preventDefault();
      torv2PressKey(e.key === "Escape" ? "Escape" : e.key, e.key, false);
    }
  });
  // What the device's keyboard typed, character by character (its key events say little).
  field.addEventListener("input", function (e) {
    if (e.inputType === "deleteContentBackward") torv2PressKey("Backspace", "Backspace", false);
    var typed = field.value;
    field.value = "";
    Array.from(typed).forEach(function (ch) {
      var code = /^[a-z]$/i.test(ch) ? "Key" + ch.toUpperCase() : /^[0-9]$/.test(ch) ? "Digit" + ch : "";
      torv2PressKey(code, ch, alt.classList.contains("on"));
    });
    alt.classList.remove("on");
  });
}
