// Disk images for the page's tests: made with the real tools (mformat; sfdisk and mkfs.fat),
// read back with them (mdir, mtype, fsck.fat -n), and the page's side of mounting and
// downloading them.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync, spawnSync } from "node:child_process";

const TOOLS_ENV = { ...process.env, MTOOLS_SKIP_CHECK: "1", MTOOLSRC: "/dev/null", LC_ALL: "C" };

function run(tool, args) {
  return execFileSync(tool, args, { env: TOOLS_ENV, stdio: ["ignore", "pipe", "pipe"] });
}
// A tool of mtools run on the host (its output), for images a test makes.
export const imageTool = run;

// A folder with floppy.img (1.44 MB, mformat), 64mb.img (an MBR disk with one FAT16 partition
// from sector 2048, sfdisk and mkfs.fat), both with a WORD folder; damaged.img (the floppy with
// its boot sector overwritten) and notes.txt (text).
export function makeImages() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "torv2-web-images-"));
  const floppy = path.join(dir, "floppy.img");
  run("mformat", ["-C", "-f", "1440", "-v", "FLOPPY", "-i", floppy, "::"]);
  run("mmd", ["-i", floppy, "::/WORD"]);
  const hardDisk = path.join(dir, "64mb.img");
  fs.writeFileSync(hardDisk, "");
  fs.truncateSync(hardDisk, 64 * 1024 * 1024);
  execFileSync("sfdisk", ["-q", hardDisk], { input: "start=2048, type=06\n", stdio: ["pipe", "pipe", "pipe"] });
  run("mkfs.fat", ["-F", "16", "--offset", "2048", "-n", "HARDDISK", hardDisk]);
  run("mmd", ["-i", hardDisk + "@@" + 2048 * 512, "::/WORD"]);
  const damaged = path.join(dir, "damaged.img");
  const bytes = fs.readFileSync(floppy);
  bytes.fill(0xf6, 0, 512);
  fs.writeFileSync(damaged, bytes);
  const notAnImage = path.join(dir, "notes.txt");
  fs.writeFileSync(notAnImage, "Not a disk image: a few lines of text.\r\n".repeat(40));
  return { dir, floppy, hardDisk, damaged, notAnImage };
}

// mdir of ::/WORD, SCREEN.VID through mtype, and fsck.fat -n of the volume at offset.
export function readImage(file, offset) {
  const volume = file + (offset ? "@@" + offset : "");
  const listing = run("mdir", ["-i", volume, "::/WORD"]).toString();
  const data = run("mtype", ["-i", volume, "::/WORD/SCREEN.VID"]);
  let checked = file;
  if (offset) {
    checked = file + ".volume";
    fs.writeFileSync(checked, fs.readFileSync(file).subarray(offset));
  }
  const fsck = spawnSync("fsck.fat", ["-n", checked], { encoding: "utf8" });
  return { listing, file: data, fsck: { status: fsck.status, output: fsck.stdout + fsck.stderr } };
}

// What the native program says when asked to mount file as C:, without "torv2util: " and with
// the image named by its file name alone.
export function nativeRefusal(native, disk, file) {
  const script = path.join(path.dirname(file), "refusal-script.txt");
  fs.writeFileSync(script, "key esc\n");
  const r = spawnSync(native, ["--disk", disk, "--drive", "C=" + path.basename(file), "--headless", "--script",
                               script], { cwd: path.dirname(file), encoding: "utf8" });
  fs.rmSync(script, { force: true });
  return r.stderr.trim().split("\n")[0].replace(/^torv2util: /, "");
}

// Mounts file as letter through the page's own path for a chosen or dropped file.
export async function mountInPage(page, letter, file) {
  const data = fs.readFileSync(file).toString("base64");
  return page.evaluate((letter, name, data) => {
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    return Module.torv2MountImage(letter, name, bytes);
  }, letter, path.basename(file), data);
}

// The page's line about the image mounted as letter, and the image's bytes now.
export async function imageInPage(page, letter) {
  return page.evaluate(async (letter) => {
    const items = Array.from(document.querySelectorAll("#images .image .label")).map((e) => e.textContent);
    const line = items.find((t) => t.startsWith(letter + ":")) || "";
    const blob = Module.torv2ImageBlob(letter);
    return { line, bytes: blob ? Array.from(new Uint8Array(await blob.arrayBuffer())) : null };
  }, letter);
}

// Clicks the image's Download button and waits for the browser to save the file.
export async function downloadImage(page, letter) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "torv2-web-download-"));
  const session = await page.target().createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: dir });
  await page.evaluate((letter) => {
    const item = Array.from(document.querySelectorAll("#images .image")).find((e) => e.textContent.startsWith(letter + ":"));
    item.querySelector("button").click();
  }, letter);
  const until = Date.now() + 20000;
  for (;;) {
    const names = fs.readdirSync(dir).filter((n) => !n.endsWith(".crdownload"));
    if (names.length) {
      await new Promise((r) => setTimeout(r, 300));
      const kept = path.join(os.tmpdir(), `torv2-web-downloaded-${process.pid}-${names[0]}`);
      fs.copyFileSync(path.join(dir, names[0]), kept);
      fs.rmSync(dir, { recursive: true, force: true });
      return { name: names[0], file: kept };
    }
    if (Date.now() > until) throw new Error("no download arrived");
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The driver disk as a 1.44 MB floppy image with some of its files compressed (mscompress,
// SZDD) under the disk's second names, the name's last character recorded as the disk's own
// compressed files record it: README._, UPDATE._DR, WORD50\SCREEN.VI_. Returns the image and
// the compressed files' DOS paths with the files they must expand to.
export function makeCompressedDriverDisk(dir, disk) {
  const image = path.join(dir, "driver.img");
  run("mformat", ["-C", "-f", "1440", "-v", "TORV2", "-i", image, "::"]);
  const compressed = [
    { original: "README", stored: "README._" },
    { original: "UPDATE.DRV", stored: "UPDATE._DR" },
    { original: "WORD50/SCREEN.VID", stored: "WORD50/SCREEN.VI_" },
  ];
  const names = fs.readdirSync(disk).map((n) => path.join(disk, n));
  run("mcopy", ["-s", "-i", image, ...names, "::/"]);
  const out = [];
  for (const c of compressed) {
    const work = fs.mkdtempSync(path.join(dir, "szdd-"));
    const plain = path.join(work, path.basename(c.original));
    fs.copyFileSync(path.join(disk, c.original), plain);
    run("mscompress", [plain]);
    const made = fs.readdirSync(work).find((n) => n !== path.basename(c.original));
    const szdd = fs.readFileSync(path.join(work, made));
    szdd[9] = c.original.charCodeAt(c.original.length - 1);
    const stored = path.join(work, path.basename(c.stored));
    fs.writeFileSync(stored, szdd);
    run("mdel", ["-i", image, "::/" + c.original]);
    run("mcopy", ["-i", image, stored, "::/" + c.stored]);
    out.push({ dos: "A:\\" + c.stored.replace("/", "\\"), restored: path.basename(c.original),
               expected: fs.readFileSync(path.join(disk, c.original)) });
  }
  return { image, compressed: out };
}

// The files EXPAND writes onto drive C: in the DOS shell of the native program, the driver disk
// being the image: by name.
export function nativeExpand(native, image, commands) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "torv2-web-expand-"));
  try {
    const c = path.join(dir, "c");
    fs.mkdirSync(c);
    const typed = commands.map((line) => "type " + line + "\nkey enter\n").join("");
    fs.writeFileSync(path.join(dir, "script.txt"), "key alt+d\n" + typed + "type exit\nkey enter\nkey esc\n");
    spawnSync(native, ["--disk", image, "--drive", "C=" + c, "--headless", "--script", "script.txt"], { cwd: dir });
    const files = {};
    for (const name of fs.readdirSync(c)) files[name] = fs.readFileSync(path.join(c, name));
    return files;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The floppy image for the shell's copies within one image: WORD\SCREEN.VID (the driver
// disk's, dated 3 February 2001, 04:05) and an empty folder OTHER.
export function makeCopyImage(dir, disk) {
  const image = path.join(dir, "copies.img");
  run("mformat", ["-C", "-f", "1440", "-v", "COPIES", "-i", image, "::"]);
  run("mmd", ["-i", image, "::/WORD", "::/OTHER"]);
  const source = path.join(dir, "SCREEN.VID");
  fs.copyFileSync(path.join(disk, "WORD50", "SCREEN.VID"), source);
  const dated = new Date(2001, 1, 3, 4, 5, 0);
  fs.utimesSync(source, dated, dated);
  run("mcopy", ["-m", "-i", image, source, "::/WORD/SCREEN.VID"]);
  fs.rmSync(source);
  return image;
}

// The commands typed into the DOS shell of the native program with image mounted as C: (the
// image is changed in place).
export function nativeShellOnImage(native, disk, image, commands) {
  const script = path.join(path.dirname(image), "shell-script.txt");
  const typed = commands.map((line) => "type " + line + "\nkey enter\n").join("");
  fs.writeFileSync(script, "key alt+d\n" + typed + "type exit\nkey enter\nkey esc\n");
  spawnSync(native, ["--disk", disk, "--drive", "C=" + path.basename(image), "--headless", "--script", script],
            { cwd: path.dirname(image) });
  fs.rmSync(script, { force: true });
}

// From now on the page records the target (the last argument) of each mcopy run it makes, in
// order, in window.torv2Copied.
export async function watchCopies(page) {
  await page.evaluate(() => {
    const run = Module.torv2RunTool;
    window.torv2Copied = [];
    Module.torv2RunTool = function (args) {
      const status = run.apply(this, arguments);
      if (args[0] === "mcopy") window.torv2Copied.push(args[args.length - 1]);
      return status;
    };
  });
}

// mtype of the file at dosPath ("::/NEW") on the image, null when there is none, and its line
// of mdir (name, size, date and time).
export function fileOnImage(image, dosPath) {
  const listed = spawnSync("mdir", ["-i", image, dosPath], { env: TOOLS_ENV, encoding: "utf8" });
  const name = dosPath.split("/").pop();
  const line = (listed.stdout || "").split("\n").find((l) => l.startsWith(name.split(".")[0].padEnd(8)));
  const typed = spawnSync("mtype", ["-i", image, dosPath], { env: TOOLS_ENV });
  return { data: typed.status === 0 ? typed.stdout : null, line: line ? line.trim() : null };
}
