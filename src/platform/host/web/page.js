// The page's part of the web front end: the canvas, the tones, the drives in the page's file
// system (C: kept in IndexedDB), loading a folder as drive A:, and C: as a ZIP download.
// Runs before the program starts (emcc --pre-js); the host calls the Module.torv2* functions.

var TORV2_C = "/c";
var TORV2_DISKS = "/disks";

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir(TORV2_C);
  FS.mkdir(TORV2_DISKS);
  // Drive C: comes back from IndexedDB before the program starts; without IndexedDB (some
  // private windows) it lives as long as the page.
  try {
    FS.mount(IDBFS, {}, TORV2_C);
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
};

// The picture at the largest whole scale that fits beside the controls (smaller only when
// not even scale 1 fits).
function torv2Layout() {
  var canvas = document.getElementById("screen");
  var box = document.getElementById("screenbox");
  if (!canvas || !box) return;
  var w = canvas.width || 640, h = canvas.height || 480;
  var availW = box.clientWidth, availH = window.innerHeight - box.getBoundingClientRect().top - 8;
  var fit = Math.min(availW / w, availH / h);
  var scale = fit >= 1 ? Math.floor(fit) : Math.max(fit, 0.25);
  canvas.style.width = Math.round(w * scale) + "px";
  canvas.style.height = Math.round(h * scale) + "px";
}
window.addEventListener("resize", torv2Layout);
window.addEventListener("DOMContentLoaded", torv2Layout);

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
  FS.syncfs(false, function (error) {
    Module.torv2Syncing = false;
    Module.torv2Saved = (Module.torv2Saved || 0) + 1;
    if (error) torv2Status("Drive C: could not be saved in this browser's storage.");
    if (Module.torv2SyncAgain) {
      Module.torv2SyncAgain = false;
      Module.torv2Persist();
    }
  });
};
window.addEventListener("pagehide", function () { if (typeof FS !== "undefined") Module.torv2Persist(); });

Module.torv2Ended = function (status) {
  torv2Status("The program has ended" + (status ? " (exit status " + status + ")" : "") + ". Restart starts it again.");
  document.getElementById("restart").hidden = false;
  Module.torv2EndedWith = status;
};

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

function torv2LoadImage(input) {
  var file = input.files && input.files[0];
  input.value = "";
  if (!file) return;
  torv2Status("Disk images (" + file.name + ") are not supported in the page: load a folder with the disk's files instead.");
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
  var link = document.createElement("a");
  link.href = URL.createObjectURL(Module.torv2Zip(entries));
  link.download = "drive-c.zip";
  document.body.appendChild(link);
  link.click();
  setTimeout(function () { URL.revokeObjectURL(link.href); link.remove(); }, 1000);
}

function torv2Restart() {
  document.getElementById("restart").hidden = true;
  torv2Status("");
  Module.ccall("torv2_load_disk", null, ["string"], [Module.torv2CurrentDisk || "/sample"]);
}

window.addEventListener("DOMContentLoaded", function () {
  var on = function (id, event, f) { document.getElementById(id).addEventListener(event, f); };
  on("folder", "change", function (e) { torv2LoadFolder(e.target); });
  on("image", "change", function (e) { torv2LoadImage(e.target); });
  on("download", "click", torv2DownloadC);
  on("restart", "click", torv2Restart);
  // Buttons give the keyboard back to the program once used.
  document.querySelectorAll("button, label").forEach(function (b) {
    b.addEventListener("click", function () { setTimeout(function () { b.blur(); }, 0); });
  });
});
