// The web page in headless Chromium, against the headless runner: the same keys must give the
// same screens (palette indices of the runner's dump through the palette the program draws
// with), and a copy procedure must put the driver's files on the page's drive C:.
//
//   node page_test.mjs --page build-web/torv2util.html --native build/torv2util --disk disk [--only NAME]
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, openPage, nativeDumps, compareWithDump, waitForScreen, decodePng, keys } from "./page_support.mjs";
import { makeImages, imageTool, readImage, nativeRefusal, imageInPage, mountInPage, downloadImage, makeCompressedDriverDisk,
         nativeExpand, makeCopyImage, nativeShellOnImage, fileOnImage, watchCopies } from "./page_images.mjs";

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, a, i, all) => {
  if (a.startsWith("--")) pairs.push([a.slice(2), all[i + 1]]);
  return pairs;
}, []));
const pagePath = path.resolve(args.page);
const native = path.resolve(args.native);
const disk = path.resolve(args.disk);

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
}

const tests = {
  // The main screen, then VIEW > README > WINDOWS: canvas and screenshot against the runner.
  async view_readme_matches_the_headless_runner() {
    const dumps = nativeDumps(native, disk, "dump main.pgm\nkey alt+v\nkey enter\nkey enter\ndump readme.pgm\n");
    const browser = await launch();
    try {
      const page = await openPage(browser, pagePath);
      const shown = await waitForScreen(page, dumps["main.pgm"]);
      check(shown.ok, `main screen shown (${shown.ms.toFixed(0)} ms after the page started loading)` + shown.detail);
      await keys(page, ["Alt+v", "Enter", "Enter"]);
      const readme = await waitForScreen(page, dumps["readme.pgm"]);
      check(readme.ok, "VIEW > README > WINDOWS: the README in the viewer, palette-exact" + readme.detail);

      // The screenshot of the page: the canvas at a whole scale, every picture pixel a square.
      const box = await page.$eval("#screen", (c) => {
        const r = c.getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height, w: c.width, h: c.height };
      });
      const scale = box.width / box.w;
      check(Number.isInteger(scale) && scale >= 1 && box.height / box.h === scale,
            `the canvas is shown at a whole scale (${scale})`);
      const png = decodePng(await page.screenshot({ clip: { x: box.x, y: box.y, width: box.width, height: box.height } }));
      const sampled = new Uint8Array(box.w * box.h * 4);
      for (let y = 0; y < box.h; y++)
        for (let x = 0; x < box.w; x++) {
          const from = ((y * scale + (scale >> 1)) * png.width + x * scale + (scale >> 1)) * 4;
          sampled.set(png.rgba.subarray(from, from + 4), (y * box.w + x) * 4);
        }
      const shot = compareWithDump(sampled, box.w, box.h, dumps["readme.pgm"]);
      check(shot.ok, "the screenshot matches the runner's dump" + shot.detail);
    } finally {
      await browser.torv2Close();
    }
  },

  // COPY > MICROSOFT WORD into C:\T: the file lands on the page's C:, stays there after a
  // reload (IndexedDB), and the ZIP of C: holds it.
  async copy_procedure_writes_drive_c() {
    const procedure = ["Alt+c", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "Enter"];
    const dumps = nativeDumps(native, disk,
      "dump main.pgm\nkey alt+c\nkey down down down down\nkey enter\ntype C:\\T\nkey enter\ndump done.pgm\n",
      ["T"]);
    const expected = fs.readFileSync(path.join(disk, "WORD50", "SCREEN.VID"));
    const browser = await launch();
    try {
      let page = await openPage(browser, pagePath);
      check((await waitForScreen(page, dumps["main.pgm"])).ok, "main screen shown");
      await page.evaluate(() => Module.FS.mkdir("/c/T"));
      await keys(page, procedure);
      await keys(page, ["C", ":", "\\", "T", "Enter"]);
      const done = await waitForScreen(page, dumps["done.pgm"]);
      check(done.ok, "the copy's success message as the runner shows it" + done.detail);
      const listing = await page.evaluate(() => Module.FS.readdir("/c/T").filter((n) => n[0] !== "."));
      check(JSON.stringify(listing) === JSON.stringify(["SCREEN.VID"]), `C:\\T holds SCREEN.VID (${listing})`);
      const copied = Buffer.from(await page.evaluate(() => Array.from(Module.FS.readFile("/c/T/SCREEN.VID"))));
      check(copied.equals(expected), "SCREEN.VID arrived byte for byte");

      // Drive C: as a ZIP: one folder entry and the file, stored.
      const zip = Buffer.from(await page.evaluate(async () =>
        Array.from(new Uint8Array(await Module.torv2Zip(Module.torv2DriveCEntries()).arrayBuffer()))));
      const entries = readZip(zip);
      check(entries.length === 2 && entries[0].name === "T/" && entries[1].name === "T/SCREEN.VID" &&
            entries[1].data.equals(expected) && entries[1].crcOk,
            `the ZIP of C: holds T/ and T/SCREEN.VID (${entries.map((e) => e.name)})`);

      // Saved in IndexedDB a moment after the last key: a reload finds it again.
      await page.waitForFunction(() => (Module.torv2Saved || 0) > 0, { timeout: 10000 });
      page = await openPage(browser, pagePath, page);
      check((await waitForScreen(page, dumps["main.pgm"])).ok, "main screen shown again after a reload");
      const kept = await page.evaluate(() => {
        try { return Array.from(Module.FS.readFile("/c/T/SCREEN.VID")); } catch (e) { return null; }
      });
      check(kept !== null && Buffer.from(kept).equals(expected), "C:\\T\\SCREEN.VID is still there after the reload");
    } finally {
      await browser.torv2Close();
    }
  },

  // A folder loaded as drive A: (the sample disk's files and compressed files): the program
  // starts again on it, and EXPAND in the DOS shell writes a file's whole text onto C:, a file
  // longer than the decoder's buffers byte for byte, and nothing for a file cut short.
  async loaded_folder_and_expand() {
    const files = [];
    (function walk(dir, prefix) {
      for (const name of fs.readdirSync(dir).sort()) {
        const full = path.join(dir, name);
        if (fs.statSync(full).isDirectory()) walk(full, prefix + name + "/");
        else files.push({ path: prefix + name, data: Array.from(fs.readFileSync(full)) });
      }
    })(disk, "");
    // SZDD: literals A B C, then a reference to the window's first byte (FF0h) of length 9.
    const szdd = [0x53, 0x5a, 0x44, 0x44, 0x88, 0xf0, 0x27, 0x33, 0x41, 0x54, 12, 0, 0, 0,
                  0x07, 0x41, 0x42, 0x43, 0xf0, 0xf6];
    files.push({ path: "NOTES.TX_", data: szdd });
    // The same cut short after its literals: the header announces 12 bytes, the data gives 3.
    files.push({ path: "CUT.TX_", data: szdd.slice(0, 18) });
    // 20000 bytes, all literals (control byte FFh before each eight).
    const big = Array.from({ length: 20000 }, (_, i) => (i * 7 + (i >> 8)) & 0xff);
    const bigSzdd = [0x53, 0x5a, 0x44, 0x44, 0x88, 0xf0, 0x27, 0x33, 0x41, 0x54, 0x20, 0x4e, 0, 0];
    for (let i = 0; i < big.length; i += 8) bigSzdd.push(0xff, ...big.slice(i, i + 8));
    files.push({ path: "BIG.DA_", data: bigSzdd });
    const dumps = nativeDumps(native, disk, "dump main.pgm\n");
    const browser = await launch();
    try {
      const page = await openPage(browser, pagePath);
      check((await waitForScreen(page, dumps["main.pgm"])).ok, "main screen shown");
      const root = await page.evaluate((list) =>
        Module.torv2LoadFiles(list.map((f) => ({ path: f.path, data: new Uint8Array(f.data) }))), files);
      await page.waitForFunction(() => Module.torv2Frames > 0 && performance.now() - Module.torv2LastDrawAt > 300);
      check((await waitForScreen(page, dumps["main.pgm"])).ok, `main screen shown again on the loaded folder ${root}`);
      await keys(page, ["Alt+d"]);
      await new Promise((r) => setTimeout(r, 300));
      await keys(page, [..."EXPAND A:\\NOTES.TX_ C:\\", "Enter"]);
      await page.waitForFunction(() => { try { Module.FS.stat("/c/NOTES.TXT"); return true; } catch (e) { return false; } },
                                 { timeout: 10000 }).catch(() => {});
      const text = await page.evaluate(() => {
        try { return new TextDecoder().decode(Module.FS.readFile("/c/NOTES.TXT")); } catch (e) { return null; }
      });
      check(text === "ABCABCABCABC", `EXPAND restored NOTES.TXT with its text (${JSON.stringify(text)})`);
      // The commands run one after the other: when BIG.DAT is there, CUT.TX_ has been done.
      await keys(page, [..."EXPAND A:\\CUT.TX_ C:\\", "Enter"]);
      await keys(page, [..."EXPAND A:\\BIG.DA_ C:\\", "Enter"]);
      await page.waitForFunction(() => { try { Module.FS.stat("/c/BIG.DAT"); return true; } catch (e) { return false; } },
                                 { timeout: 10000 }).catch(() => {});
      const got = await page.evaluate(() => {
        const read = (p) => { try { return Array.from(Module.FS.readFile(p)); } catch (e) { return null; } };
        return { big: read("/c/BIG.DAT"), cut: read("/c/CUT.TXT"), c: Module.FS.readdir("/c") };
      });
      check(got.big !== null && Buffer.from(got.big).equals(Buffer.from(big)),
            `EXPAND restored BIG.DAT, 20000 bytes, byte for byte (${got.big ? got.big.length : "none"})`);
      check(got.cut === null && !got.c.some((n) => n.startsWith("CUT") || (n.startsWith(".") && n !== "." && n !== "..")),
            `a file cut short leaves nothing on C: (${got.c.join(",")})`);
    } finally {
      await browser.torv2Close();
    }
  },

  // While idle after it has started, the page runs a copy onto a floppy image on a PC of its
  // own: it succeeds, and leaves no file, tool run or image behind.
  async idle_warm_up_copies_and_leaves_nothing() {
    const browser = await launch();
    try {
      const page = await openPage(browser, pagePath);
      await page.waitForFunction(() => typeof Module !== "undefined" && Module.torv2Frames > 0);
      const runs = await page.evaluate(() => Module.torv2ToolRuns);
      await page.waitForFunction(() => Module.torv2Warmed !== undefined, { timeout: 20000 });
      const after = await page.evaluate(() => ({
        status: Module.torv2Warmed,
        runs: Module.torv2ToolRuns,
        tmp: Module.FS.readdir("/tmp").filter((n) => n[0] !== "."),
        c: Module.FS.readdir("/c").filter((n) => n[0] !== "."),
      }));
      check(after.status === 0, `the copy onto the scratch floppy succeeded (status ${after.status})`);
      check(after.runs === runs, `the tool runs the page counts are as they were (${runs}, ${after.runs})`);
      check(after.tmp.length === 0, `nothing is left in /tmp (${after.tmp})`);
      check(!after.c.includes("WARMED.TXT"), `C: is untouched (${after.c})`);
    } finally {
      await browser.torv2Close();
    }
  },

  // Disk images in the page: a 1.44 MB floppy made with mformat as C: and a 64 MB MBR disk
  // made with sfdisk and mkfs.fat as D:, a copy procedure into each, each downloaded under its
  // own name and read back natively (mdir, mtype, fsck.fat -n); the mounted images kept across
  // a reload; a damaged image and a file that is no image refused as the native program
  // refuses them, leaving what was mounted as it was.
  async disk_images_mounted_copied_into_and_downloaded() {
    const images = makeImages();
    const expected = fs.readFileSync(path.join(disk, "WORD50", "SCREEN.VID"));
    const copyTo = (target) => nativeDumps(native, disk,
      "dump main.pgm\nkey alt+c\nkey down down down down\nkey enter\ntype " + target + "\nkey enter\ndump done.pgm\n",
      ["WORD"]);
    const dumps = copyTo("C:\\WORD");
    const browser = await launch();
    try {
      let page = await openPage(browser, pagePath);
      check((await waitForScreen(page, dumps["main.pgm"])).ok, "main screen shown");
      for (const [letter, file, label] of [["C", images.floppy, "the floppy"], ["D", images.hardDisk, "the 64 MB disk"]]) {
        const answer = await mountInPage(page, letter, file);
        check(answer === "", `${label} (${path.basename(file)}) mounts as ${letter}: (${JSON.stringify(answer)})`);
        check((await waitForScreen(page, dumps["main.pgm"])).ok, `the program starts again with ${letter}: on the image`);
        const before = await imageInPage(page, letter);
        check(/no unsaved changes/.test(before.line), `the page names the image and has nothing unsaved (${before.line})`);
        await keys(page, ["Alt+c", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "Enter"]);
        await keys(page, [...`${letter}:\\WORD`, "Enter"]);
        const done = await waitForScreen(page, dumps["done.pgm"]);
        check(done.ok, `the copy into ${letter}:\\WORD succeeds as natively` + done.detail);
        await new Promise((r) => setTimeout(r, 1200));
        const after = await imageInPage(page, letter);
        check(/changed since/.test(after.line), `the page says ${letter}: has unsaved changes (${after.line})`);
        const saved = await downloadImage(page, letter);
        check(saved.name === path.basename(file), `the download is named as the image was (${saved.name})`);
        const read = readImage(saved.file, letter === "D" ? 2048 * 512 : 0);
        for (const f of [saved.file, saved.file + ".volume"]) fs.rmSync(f, { force: true });
        check(read.listing.includes("SCREEN   VID"), `natively, mdir lists WORD\\SCREEN.VID on the downloaded image`);
        check(read.file.equals(expected), "natively, mtype gives SCREEN.VID byte for byte");
        check(read.fsck.status === 0, `natively, fsck.fat -n finds the file system clean (${read.fsck.output.trim().split("\n").pop()})`);
        const clean = await imageInPage(page, letter);
        check(/no unsaved changes/.test(clean.line), `after the download nothing is unsaved (${clean.line})`);
      }

      // Kept across a reload: both images, as they were.
      await page.waitForFunction(() => !Module.torv2Syncing && !Module.torv2SyncAgain, { timeout: 20000 });
      const beforeReload = await imageInPage(page, "D");
      page = await openPage(browser, pagePath, page);
      check((await waitForScreen(page, dumps["main.pgm"])).ok, "main screen shown again after a reload");
      await page.waitForFunction(() => document.querySelectorAll("#images .image").length === 2, { timeout: 5000 })
        .catch(() => {});
      const kept = await imageInPage(page, "D");
      check(kept.bytes && Buffer.from(kept.bytes).equals(Buffer.from(beforeReload.bytes)) && /64mb\.img/i.test(kept.line),
            `the mounted images are still mounted after the reload (${kept.line})`);
      const floppyKept = await imageInPage(page, "C");
      check(/floppy\.img/.test(floppyKept.line), `and the floppy as C: (${floppyKept.line})`);

      // Refused: the program's own words, and the images mounted stay mounted.
      for (const [file, label] of [[images.damaged, "a damaged image"], [images.notAnImage, "a file that is no image"]]) {
        const want = nativeRefusal(native, disk, file);
        const answer = await mountInPage(page, "C", file);
        const shown = answer.replace(/'[^']*\/([^'/]*)'/, "'$1'");
        check(answer !== "" && shown === want, `${label} is refused with the native message (${shown} | ${want})`);
        const still = await imageInPage(page, "C");
        check(/floppy\.img/.test(still.line), `and C: is still the floppy (${still.line})`);
      }
    } finally {
      await browser.torv2Close();
      fs.rmSync(images.dir, { recursive: true, force: true });
    }
  },

  // A change to a mounted image survives a reload made at once after the command that made it
  // (the page reloads itself as soon as the program draws after the copy, before any store it
  // would make when idle): the floppy as C: and the 64 MB disk as D:, the copied file read back
  // natively from the image the page has after the reload.
  async image_change_survives_a_reload_right_after_the_copy() {
    const images = makeImages();
    const expected = fs.readFileSync(path.join(disk, "WORD50", "SCREEN.VID"));
    const dumps = nativeDumps(native, disk, "dump main.pgm\n");
    const browser = await launch();
    try {
      for (const [letter, file, offset] of [["C", images.floppy, 0], ["D", images.hardDisk, 2048 * 512]]) {
        let page = await openPage(browser, pagePath);
        check((await waitForScreen(page, dumps["main.pgm"])).ok, "main screen shown");
        check(await mountInPage(page, letter, file) === "", `${path.basename(file)} mounts as ${letter}:`);
        await page.waitForFunction(() => !Module.torv2Syncing && !Module.torv2SyncAgain, { timeout: 20000 });
        await keys(page, ["Alt+c", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "Enter"]);
        await keys(page, [...`${letter}:\\WORD`]);
        // The page reloads itself as soon as it has drawn the first picture after the copy's tool run.
        await page.evaluate(() => {
          const run = Module.torv2RunTool, draw = Module.torv2Draw;
          let copied = false;
          Module.torv2RunTool = function (args) {
            if (args[0] === "mcopy") copied = true;
            return run.apply(this, arguments);
          };
          Module.torv2Draw = function () {
            draw.apply(this, arguments);
            if (copied && !window.torv2Reloading) {
              window.torv2Reloading = true;
              setTimeout(() => location.reload(), 0);
            }
          };
        });
        const reloaded = page.waitForNavigation({ timeout: 30000 });
        await keys(page, ["Enter"]);
        await reloaded;
        check((await waitForScreen(page, dumps["main.pgm"])).ok, "main screen shown again after the reload");
        const kept = await imageInPage(page, letter);
        check(kept.bytes !== null, `${letter}: is still mounted after the reload (${kept.line})`);
        if (!kept.bytes) continue;
        const copy = path.join(images.dir, "kept-" + path.basename(file));
        fs.writeFileSync(copy, Buffer.from(kept.bytes));
        const read = readImage(copy, offset);
        check(read.listing.includes("SCREEN   VID") && read.file.equals(expected),
              `the image after the reload holds WORD\\SCREEN.VID byte for byte (natively, mdir and mtype)`);
        check(read.fsck.status === 0, `and fsck.fat -n finds it clean (${read.fsck.output.trim().split("\n").pop()})`);
        await page.close();
      }
    } finally {
      await browser.torv2Close();
      fs.rmSync(images.dir, { recursive: true, force: true });
    }
  },

  // COPY in the DOS shell from a file of the image mounted as C: to another name and into
  // another folder of the same image: the image downloaded from the page holds each copy byte
  // for byte (natively, mtype), dated as the native program dates it on the same image.
  async copy_within_an_image_in_the_shell() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "torv2-web-samecopy-"));
    const image = makeCopyImage(dir, disk);
    const expected = fs.readFileSync(path.join(disk, "WORD50", "SCREEN.VID"));
    const cases = [["COPY C:\\WORD\\SCREEN.VID C:\\NEW", "::/NEW"],
                   ["COPY C:\\WORD\\SCREEN.VID C:\\OTHER", "::/OTHER/SCREEN.VID"],
                   ["COPY C:\\NEW C:\\WORD\\AGAIN.VID", "::/WORD/AGAIN.VID"]];
    const nativeImage = path.join(dir, "native.img");
    fs.copyFileSync(image, nativeImage);
    nativeShellOnImage(native, disk, nativeImage, cases.map((c) => c[0]));
    const dumps = nativeDumps(native, disk, "dump main.pgm\n");
    const browser = await launch();
    try {
      const page = await openPage(browser, pagePath);
      check((await waitForScreen(page, dumps["main.pgm"])).ok, "main screen shown");
      check(await mountInPage(page, "C", image) === "", "the image mounts as C:");
      check((await waitForScreen(page, dumps["main.pgm"])).ok, "the program starts again with C: on the image");
      // The commands run one after the other: the last one is done after its copy's tool run.
      await watchCopies(page);
      await keys(page, ["Alt+d"]);
      await new Promise((r) => setTimeout(r, 300));
      for (const [command] of cases) await keys(page, [...command, "Enter"]);
      await page.waitForFunction((last) => window.torv2Copied.includes(last), { timeout: 15000 }, cases[cases.length - 1][1])
        .catch(() => {});
      await new Promise((r) => setTimeout(r, 1000));
      const saved = await downloadImage(page, "C");
      for (const [command, dosPath] of cases) {
        const mine = fileOnImage(saved.file, dosPath), theirs = fileOnImage(nativeImage, dosPath);
        check(mine.data !== null && mine.data.equals(expected),
              `${command}: ${dosPath} on the downloaded image, byte for byte (${mine.data ? mine.data.length : "none"} bytes)`);
        check(theirs.data !== null && mine.line === theirs.line,
              `and listed as the native program's copy is (${mine.line} | ${theirs.line})`);
      }
      fs.rmSync(saved.file, { force: true });
    } finally {
      await browser.torv2Close();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  },

  // COPY into the root of a floppy image with one entry left there, in the shell: the batch does
  // not fit, so the files go one by one; the second finds the root full, and the working copy is
  // made again with the first file's copy run anew from the descriptor kept of its data. That
  // file lands whole and the next is refused, as natively.
  async copy_that_fills_an_image_keeps_the_files_before() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "torv2-web-full-"));
    const image = path.join(dir, "full.img");
    const bytes = (n, seed) => Buffer.from(Array.from({ length: n }, (_, i) => ((i + seed) * 2654435761 >>> 13) & 0xff));
    const files = { "ONE.BIN": bytes(10240, 2), "TWO.BIN": bytes(2048, 3) };
    for (const [name, data] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), data);
    // 112 entries in the root of a 360 KB floppy: the label, SRC and 109 files leave one.
    const fillers = Array.from({ length: 109 }, (_, i) => path.join(dir, `F${i}.TXT`));
    fillers.forEach((f, i) => fs.writeFileSync(f, `${i}\r\n`));
    imageTool("mformat", ["-C", "-f", "360", "-v", "FULL", "-i", image, "::"]);
    imageTool("mmd", ["-i", image, "::/SRC"]);
    imageTool("mcopy", ["-i", image, path.join(dir, "ONE.BIN"), path.join(dir, "TWO.BIN"), "::/SRC/"]);
    imageTool("mcopy", ["-i", image, ...fillers, "::"]);
    const nativeImage = path.join(dir, "native.img");
    fs.copyFileSync(image, nativeImage);
    const command = "COPY C:\\SRC\\*.* C:\\";
    nativeShellOnImage(native, disk, nativeImage, [command]);
    const dumps = nativeDumps(native, disk, "dump main.pgm\n");
    const browser = await launch();
    try {
      const page = await openPage(browser, pagePath);
      check((await waitForScreen(page, dumps["main.pgm"])).ok, "main screen shown");
      check(await mountInPage(page, "C", image) === "", "the nearly full image mounts as C:");
      check((await waitForScreen(page, dumps["main.pgm"])).ok, "the program starts again with C: on the image");
      await watchCopies(page);
      await keys(page, ["Alt+d"]);
      await new Promise((r) => setTimeout(r, 300));
      await keys(page, [...command, "Enter"]);
      // The batch, the first file, the second (refused), the first again on the new working copy.
      await page.waitForFunction(() => window.torv2Copied.length >= 4, { timeout: 15000 }).catch(() => {});
      check(await page.evaluate(() => window.torv2Copied.length) >= 4, "the first file's copy was run again");
      await new Promise((r) => setTimeout(r, 1000));
      const saved = await downloadImage(page, "C");
      const mine = fileOnImage(saved.file, "::/ONE.BIN"), theirs = fileOnImage(nativeImage, "::/ONE.BIN");
      check(mine.data !== null && mine.data.equals(files["ONE.BIN"]),
            `ONE.BIN on the downloaded image, byte for byte (${mine.data ? mine.data.length : "none"} bytes)`);
      check(theirs.data !== null && theirs.data.equals(files["ONE.BIN"]), "and on the native program's image");
      check(fileOnImage(saved.file, "::/TWO.BIN").data === null && fileOnImage(nativeImage, "::/TWO.BIN").data === null,
            "TWO.BIN, for which the root has no room, is on neither");
      fs.rmSync(saved.file, { force: true });
    } finally {
      await browser.torv2Close();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  },

  // The driver disk as a floppy image mounted as A:, its compressed files (SZDD) expanded in
  // the DOS shell onto C:, byte for byte as the native program expands them.
  async driver_disk_image_expands_as_natively() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "torv2-web-driver-"));
    const browser = await launch();
    try {
      const driver = makeCompressedDriverDisk(dir, disk);
      const commands = driver.compressed.map((c) => `EXPAND ${c.dos} C:\\`);
      const natively = nativeExpand(native, driver.image, commands);
      const dumps = nativeDumps(native, disk, "dump main.pgm\n");
      const page = await openPage(browser, pagePath);
      check((await waitForScreen(page, dumps["main.pgm"])).ok, "main screen shown");
      const answer = await mountInPage(page, "A", driver.image);
      check(answer === "", `the driver disk image mounts as A: (${JSON.stringify(answer)})`);
      check((await waitForScreen(page, dumps["main.pgm"])).ok, "the program starts again on it");
      await keys(page, ["Alt+d"]);
      await new Promise((r) => setTimeout(r, 300));
      for (const command of commands) await keys(page, [...command, "Enter"]);
      const last = driver.compressed[driver.compressed.length - 1].restored;
      await page.waitForFunction((name) => { try { Module.FS.stat("/c/" + name); return true; } catch (e) { return false; } },
                                 { timeout: 15000 }, last).catch(() => {});
      for (const c of driver.compressed) {
        const got = await page.evaluate((name) => {
          try { return Array.from(Module.FS.readFile("/c/" + name)); } catch (e) { return null; }
        }, c.restored);
        const mine = got && Buffer.from(got);
        check(mine && natively[c.restored] && mine.equals(natively[c.restored]) && mine.equals(c.expected),
              `EXPAND ${c.dos} gives ${c.restored} as the native program does, ` +
              `${mine ? mine.length : "no"} bytes (native ${natively[c.restored] ? natively[c.restored].length : "none"})`);
      }
    } finally {
      await browser.torv2Close();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  },

  // The page as a page: the picture at whole device pixels per picture pixel, letterboxed, at
  // two window sizes and at device pixel ratios 2 and 1.5 (screenshots kept in the shots
  // folder); the browser's keys left to it; full screen; the focus and its loss; the
  // program's end over the picture and its start again.
  async page_behaves_like_a_page() {
    const dumps = nativeDumps(native, disk, "dump main.pgm\n");
    const shots = args.shots ? path.resolve(args.shots) : fs.mkdtempSync(path.join(os.tmpdir(), "torv2-web-shots-"));
    fs.mkdirSync(shots, { recursive: true });
    const browser = await launch();
    try {
      const page = await browser.newPage();
      for (const [width, height, ratio, scale] of [[1400, 1100, 1, 2], [500, 900, 2, 1], [1000, 800, 1.5, 2],
                                                  [500, 800, 1, null]]) {
        await page.setViewport({ width, height, deviceScaleFactor: ratio });
        await openPage(browser, pagePath, page);
        const shown = await waitForScreen(page, dumps["main.pgm"]);
        const box = await page.$eval("#screen", (c) => {
          const r = c.getBoundingClientRect();
          return { x: r.left, y: r.top, width: r.width, height: r.height };
        });
        const name = `page-${width}x${height}-dpr${ratio}.png`;
        const png = decodePng(await page.screenshot({ path: path.join(shots, name) }));
        const device = { x: box.x * ratio, y: box.y * ratio, width: box.width * ratio, height: box.height * ratio };
        const whole = [device.x, device.y, device.width, device.height].every((v) => Math.abs(v - Math.round(v)) < 1e-3);
        if (scale) {
          check(shown.ok && Math.round(device.width) === 640 * scale && Math.round(device.height) === 480 * scale && whole,
                `${width}x${height} at ratio ${ratio}: ${scale} device pixels per picture pixel, on the pixel grid ` +
                `(${device.width}x${device.height} at ${device.x},${device.y}; ${name})`);
          const sampled = new Uint8Array(640 * 480 * 4);
          for (let y = 0; y < 480; y++)
            for (let x = 0; x < 640; x++)
              for (const [dx, dy] of [[0, 0], [scale - 1, scale - 1]]) {
                const from = ((Math.round(device.y) + y * scale + dy) * png.width + Math.round(device.x) + x * scale + dx) * 4;
                if (dx === 0) sampled.set(png.rgba.subarray(from, from + 4), (y * 640 + x) * 4);
                else if (png.rgba[from] !== sampled[(y * 640 + x) * 4]) sampled[(y * 640 + x) * 4 + 3] = 0;
              }
          const even = sampled.every((v, i) => i % 4 !== 3 || v === 255);
          const same = compareWithDump(sampled, 640, 480, dumps["main.pgm"]);
          check(even && same.ok, `every picture pixel one even square of the screen's picture` + same.detail);
        } else {
          check(shown.ok && device.width <= width && Math.abs(device.width / device.height - 4 / 3) < 0.01,
                `${width}x${height} at ratio 1 (less than one device pixel each): scaled down to fit (${device.width}x${device.height})`);
        }
        const centred = Math.abs(box.x + box.width / 2 - width / 2) <= 1;
        check(centred, `the picture is centred in the window (${box.x}, width ${box.width})`);
      }

      await page.setViewport({ width: 1400, height: 1100, deviceScaleFactor: 1 });
      await openPage(browser, pagePath, page);
      check((await waitForScreen(page, dumps["main.pgm"])).ok, "main screen shown");
      check(await page.evaluate(() => document.activeElement === document.getElementById("screen")),
            "the picture has the keyboard on load");
      // The browser's own keys go on to it; the program's do not.
      await page.evaluate(() => {
        window.torv2Seen = {};
        window.addEventListener("keydown", (e) => { window.torv2Seen[e.code + (e.ctrlKey ? "+ctrl" : "")] = e.defaultPrevented; });
      });
      await page.keyboard.press("F11");
      await page.keyboard.down("Control");
      await page.keyboard.press("KeyL");
      await page.keyboard.up("Control");
      await page.keyboard.press("F2");
      await keys(page, ["Escape"]);  // F2 opened the date and time
      const seen = await page.evaluate(() => window.torv2Seen);
      check(seen.F11 === false && seen["KeyL+ctrl"] === false && seen.F2 === true,
            `F11 and Ctrl+L left to the browser, F2 taken by the program (${JSON.stringify(seen)})`);
      // Full screen: the picture alone, at the largest whole scale the screen allows.
      await page.click("#fullscreen");
      await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 3000 }).catch(() => {});
      const full = await page.evaluate(() => ({ element: document.fullscreenElement && document.fullscreenElement.id,
                                                 scale: Module.torv2Scale }));
      check(full.element === "screenbox" && Number.isInteger(full.scale), `the full screen button (${JSON.stringify(full)})`);
      await page.screenshot({ path: path.join(shots, "page-fullscreen.png") });
      await page.evaluate(() => document.exitFullscreen());
      // Focus lost: the page says so; a click on the picture gives it back.
      await page.evaluate(() => document.getElementById("screen").blur());
      const lost = await page.evaluate(() => !document.getElementById("focusnote").hidden);
      await page.screenshot({ path: path.join(shots, "page-focus-lost.png") });
      await page.click("#screen");
      const back = await page.evaluate(() => document.getElementById("focusnote").hidden &&
                                             document.activeElement === document.getElementById("screen"));
      check(lost && back, `the loss of the keyboard shown, and a click on the picture takes it back (${lost}, ${back})`);
      // Esc on the main screen ends the program: said over the picture, and it starts again.
      await keys(page, ["Escape"]);
      await page.waitForFunction(() => !document.getElementById("ended").hidden, { timeout: 5000 }).catch(() => {});
      const ended = await page.evaluate(() => document.getElementById("ended").hidden ? "" : document.getElementById("endedtext").textContent);
      await page.screenshot({ path: path.join(shots, "page-ended.png") });
      check(ended === "The program has ended.", `the end shown over the picture (${JSON.stringify(ended)})`);
      await page.click("#again");
      check((await waitForScreen(page, dumps["main.pgm"])).ok &&
            await page.evaluate(() => document.getElementById("ended").hidden), "Start again: the main screen is back");
      // The licences, from the page.
      await page.click("#licences");
      const about = await page.evaluate(() => {
        const a = document.getElementById("about");
        return getComputedStyle(a).display !== "none" && /mtools/.test(a.textContent) && /libmspack/.test(a.textContent) &&
               /GNU GENERAL PUBLIC LICENSE/.test(a.textContent) && /GNU LESSER GENERAL PUBLIC LICENSE/.test(a.textContent) &&
               /Bolkhovityanov/.test(a.textContent);
      });
      check(about, "the page names mtools, libmspack, the fonts and our code, with their licences");
      console.log(`     screenshots in ${shots}`);
    } finally {
      await browser.torv2Close();
    }
  },

  // On a touch screen: the field that brings up the device's keyboard and the keys of our
  // own type a copy path.
  async touch_typing_a_copy_path() {
    const dumps = nativeDumps(native, disk,
      "dump main.pgm\nkey alt+c\nkey down down down down\nkey enter\ntype C:\\T\nkey enter\ndump done.pgm\n", ["T"]);
    const browser = await launch();
    try {
      const page = await browser.newPage();
      await page.emulate({ viewport: { width: 500, height: 900, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
                           userAgent: "Mozilla/5.0 (Linux; Android 14) Mobile" });
      await openPage(browser, pagePath, page);
      check((await waitForScreen(page, dumps["main.pgm"])).ok, "main screen shown on a phone-sized touch screen");
      check(await page.evaluate(() => !document.getElementById("touch").hidden), "the touch keys are shown");
      await page.evaluate(() => Module.FS.mkdir("/c/T"));
      const tap = async (selector) => { await page.tap(selector); await new Promise((r) => setTimeout(r, 80)); };
      // Alt+C from the Alt key of our own and the device's keyboard, MICROSOFT WORD by the
      // arrow keys of our own, the path from the device's keyboard.
      await tap("#typing");
      await tap("#alt");
      await page.type("#typing", "c", { delay: 40 });
      await new Promise((r) => setTimeout(r, 300));
      for (let i = 0; i < 4; i++) await tap("#touch button[title=ArrowDown]");
      await tap("#touch button[title=Enter]");
      await page.type("#typing", "C:\\T", { delay: 40 });
      await tap("#touch button[title=Enter]");
      const done = await waitForScreen(page, dumps["done.pgm"]);
      await page.screenshot({ path: path.join(args.shots ? path.resolve(args.shots) : os.tmpdir(), "page-touch-copied.png") });
      check(done.ok, "the path typed on the touch keyboard: the copy succeeds" + done.detail);
      const listing = await page.evaluate(() => Module.FS.readdir("/c/T").filter((n) => n[0] !== "."));
      check(JSON.stringify(listing) === JSON.stringify(["SCREEN.VID"]), `C:\\T holds SCREEN.VID (${listing})`);
    } finally {
      await browser.torv2Close();
    }
  },
};

// Entries of a store-only ZIP by its central directory.
function readZip(buf) {
  const end = buf.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  if (end < 0) return [];
  const count = buf.readUInt16LE(end + 10);
  let at = buf.readUInt32LE(end + 16);
  const out = [];
  for (let i = 0; i < count; i++) {
    if (buf.readUInt32LE(at) !== 0x02014b50) break;
    const crc = buf.readUInt32LE(at + 16), size = buf.readUInt32LE(at + 20);
    const nameLength = buf.readUInt16LE(at + 28), extra = buf.readUInt16LE(at + 30), comment = buf.readUInt16LE(at + 32);
    const local = buf.readUInt32LE(at + 42);
    const name = buf.toString("utf8", at + 46, at + 46 + nameLength);
    const dataAt = local + 30 + buf.readUInt16LE(local + 26) + buf.readUInt16LE(local + 28);
    const data = buf.subarray(dataAt, dataAt + size);
    out.push({ name, data, crcOk: crc32(data) === crc });
    at += 46 + nameLength + extra + comment;
  }
  return out;
}

function crc32(data) {
  let crc = 0xffffffff;
  for (const b of data) {
    crc ^= b;
    for (let k = 0; k < 8; k++) crc = crc & 1 ? 0xedb88320 ^ (crc >>> 1) : crc >>> 1;
  }
  return (crc ^ 0xffffffff) >>> 0;
}

for (const [name, test] of Object.entries(tests)) {
  if (args.only && args.only !== name) continue;
  console.log(`-- ${name}`);
  try {
    await test();
  } catch (error) {
    check(false, `${name}: ${error.stack || error}`);
  }
}
console.log(failures ? `${failures} check(s) failed` : "all checks passed");
process.exit(failures ? 1 : 0);
