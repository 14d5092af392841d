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
  const r = spawnSync(native, ["--disk", disk, "--drive", "C=" + path.basename(file), "--headless", "--script",
                               "/dev/null"], { cwd: path.dirname(file), encoding: "utf8" });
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
