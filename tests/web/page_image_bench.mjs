// A copy procedure into disk images in the page against the native program: WordPerfect 5.0's
// (COPY WP\*.WPD into C:\T, two 200 KB drivers) with C: a 1.44 MB floppy image (mformat) and a
// 64 MB hard-disk image (sfdisk, mkfs.fat). Natively its time is the headless run's minus that
// of the same run left at the path prompt (as bench/image_copy.sh); in the page it is from the
// Enter that ends the path to the drawing of the success screen, by the page's clock.
//   node page_image_bench.mjs --page build-web/torv2util.html --native build/torv2util [--runs 5]
//     [--trace 1] (the page's draws, tool runs, image copies and stores after the Enter, each with its time)
//     [--profile N] (the N functions its time goes to; --inclusive 1 counts what each calls;
//     --profile-out FILE keeps the CPU profile) [--tracing-out PREFIX] (Chromium's trace of
//     the copy, one file per image: the routines the browser compiled then are its wasm.CompileLazy events)
// TORV2_JS_FLAGS passes flags to Chromium's JavaScript engine (--no-wasm-lazy-compilation, say).
// It also says when the page stores the changed image in IndexedDB (after the screen is drawn).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { launch, openPage, nativeDumps, waitForScreen, keys } from "./page_support.mjs";
import { mountInPage } from "./page_images.mjs";

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, a, i, all) => {
  if (a.startsWith("--")) pairs.push([a.slice(2), all[i + 1]]);
  return pairs;
}, []));
const pagePath = path.resolve(args.page);
const native = path.resolve(args.native);
const runs = Number(args.runs || 5);
const env = { ...process.env, MTOOLS_SKIP_CHECK: "1", MTOOLSRC: "/dev/null", PATH: process.env.PATH + ":/usr/sbin:/sbin" };
const work = fs.mkdtempSync(path.join(os.tmpdir(), "torv2-web-imagebench-"));
const sh = (tool, list, input) => execFileSync(tool, list, { env, input, stdio: [input ? "pipe" : "ignore", "pipe", "pipe"] });

// The disk: WP\ with two 200 KB drivers of random bytes; the images, each with an empty T\.
const disk = path.join(work, "disk");
fs.mkdirSync(path.join(disk, "WP"), { recursive: true });
for (const name of ["T28X6GR.WPD", "T2800GR.WPD"]) {
  const bytes = Buffer.alloc(204800);
  for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 2654435761 >>> 13) & 0xff;
  fs.writeFileSync(path.join(disk, "WP", name), bytes);
}
const floppy = path.join(work, "floppy.img");
sh("mformat", ["-C", "-f", "1440", "-i", floppy, "::"]);
sh("mmd", ["-i", floppy, "::/T"]);
const hardDisk = path.join(work, "64mb.img");
fs.writeFileSync(hardDisk, "");
fs.truncateSync(hardDisk, 64 * 1024 * 1024);
sh("sfdisk", ["-q", hardDisk], "label: dos\nstart=2048, type=6\n");
sh("mkfs.fat", ["-F", "16", "-s", "4", "--offset", "2048", hardDisk, "64512"]);
sh("mmd", ["-i", hardDisk + "@@1048576", "::/T"]);

const KEYS = "key alt+c\nkey down\nkey down\nkey down\nkey down\nkey down\nkey enter\nkey alt+5\n";
fs.writeFileSync(path.join(work, "copy.txt"), KEYS + "type C:\\T\nkey enter\nkey esc\n");
fs.writeFileSync(path.join(work, "prompt.txt"), KEYS + "key esc\nkey esc\n");
const median = (list) => [...list].sort((a, b) => a - b)[list.length >> 1];

function nativeRun(image, script) {
  fs.copyFileSync(image, path.join(work, "c.img"));
  const t0 = process.hrtime.bigint();
  execFileSync(native, ["--no-config", "--headless", "--script", script, "--disk", disk, "--drive",
                        "C=" + path.join(work, "c.img")], { cwd: work, stdio: "ignore" });
  return Number(process.hrtime.bigint() - t0) / 1e6;
}

function nativeCopyMs(image) {
  const copies = [], prompts = [];
  for (let i = 0; i < runs; i++) {
    copies.push(nativeRun(image, "copy.txt"));
    prompts.push(nativeRun(image, "prompt.txt"));
  }
  return median(copies) - median(prompts);
}

let storeTimes = [], pageTimes = [];
async function pageCopyMs(browser, image, done) {
  const times = [];
  storeTimes = [];
  for (let i = 0; i < runs; i++) {
    const page = await openPage(browser, pagePath);
    await page.waitForFunction(() => typeof Module !== "undefined" && Module.torv2Frames > 0);
    const files = [];
    for (const name of fs.readdirSync(path.join(disk, "WP")))
      files.push({ path: "WP/" + name, data: fs.readFileSync(path.join(disk, "WP", name)).toString("base64") });
    await page.evaluate((list) => Module.torv2LoadFiles(list.map((f) => ({
      path: f.path, data: Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0)) }))), files);
    await new Promise((r) => setTimeout(r, 500));
    const answer = await mountInPage(page, "C", image);
    if (answer) throw new Error(answer);
    // The image is stored in IndexedDB once mounted; the copy is timed without that going on.
    await new Promise((r) => setTimeout(r, 300));
    await page.waitForFunction(() => !Module.torv2Syncing && !Module.torv2SyncAgain, { timeout: 30000 });
    await keys(page, ["Alt+c", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "Enter", "Alt+5",
                      "C", ":", "\\", "T"]);
    await page.evaluate(() => window.addEventListener("keydown", (e) => {
      if (e.key === "Enter") window.torv2EnterAt = performance.now();
    }, true));
    // The store that keeps the changed image, which the page makes once the screen is drawn:
    // when it starts after the Enter, its time on the page's thread, and when IndexedDB has it.
    await page.evaluate(() => {
      const persist = Module.torv2Persist;
      Module.torv2Persist = function () {
        const t0 = performance.now(), first = window.torv2EnterAt && !window.torv2StoreAt;
        const r = persist.apply(this, arguments);
        if (first) {
          window.torv2StoreAt = t0;
          window.torv2StoreThread = performance.now() - t0;
          const saved = Module.torv2Saved || 0;
          const wait = () => (Module.torv2Saved > saved ? window.torv2StoredAt = performance.now() : setTimeout(wait, 1));
          wait();
        }
        return r;
      };
    });
    if (args.trace) await page.evaluate(() => {
      const wrap = (name) => { const f = Module[name]; Module[name] = function () {
        const t0 = performance.now(), r = f.apply(this, arguments);
        const what = name === "torv2RunTool" ? " " + arguments[0].join(" ") : "";
        console.log(name + " at " + (t0 - (window.torv2EnterAt || 0)).toFixed(1) + ", " +
                    (performance.now() - t0).toFixed(1) + " ms" + what);
        return r; }; };
      ["torv2Draw", "torv2Persist", "torv2RunTool", "torv2CopyRange"].forEach(wrap);
    });
    if (args.trace) page.on("console", (m) => console.log("  " + m.text()));
    let cdp = null;
    if (args.profile) {
      cdp = await page.target().createCDPSession();
      await cdp.send("Profiler.enable");
      await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
      await cdp.send("Profiler.start");
    }
    if (args["tracing-out"]) await page.tracing.start({ path: args["tracing-out"].replace(/(\.json)?$/, "-" + path.basename(image) + ".json"),
      categories: ["v8.wasm", "disabled-by-default-v8.wasm.detailed", "disabled-by-default-v8.wasm.turbofan", "devtools.timeline"] });
    await keys(page, ["Enter"]);
    // The page is left to itself while it copies: reading its canvas meanwhile would take its thread.
    await new Promise((r) => setTimeout(r, 250));
    const shown = await waitForScreen(page, done, 30000);
    if (args["tracing-out"]) await page.tracing.stop();
    if (cdp) {
      const { profile } = await cdp.send("Profiler.stop");
      if (args["profile-out"]) fs.writeFileSync(args["profile-out"], JSON.stringify(profile));
      // Each function's own time, or with --inclusive 1 its time with what it calls.
      const byId = {}, parent = {}, self = {};
      for (const n of profile.nodes) {
        byId[n.id] = n;
        for (const c of n.children || []) parent[c] = n.id;
      }
      const nameOf = (n) => n.callFrame.functionName || n.callFrame.url.slice(-30);
      profile.samples.forEach((id, i) => {
        const seen = new Set();
        for (let n = id; n !== undefined && (seen.size === 0 || args.inclusive); n = parent[n]) seen.add(nameOf(byId[n]));
        for (const k of seen) self[k] = (self[k] || 0) + profile.timeDeltas[i] / 1000;
      });
      console.log(Object.entries(self).sort((a, b) => b[1] - a[1]).slice(0, Number(args.profile) > 1 ? Number(args.profile) : 12)
        .map(([k, v]) => `  ${v.toFixed(1)} ms ${k}`).join("\n"));
    }
    if (!shown.ok) throw new Error("the copy's success screen did not show" + shown.detail);
    times.push(shown.ms - await page.evaluate(() => window.torv2EnterAt));
    await page.waitForFunction(() => window.torv2StoredAt, { timeout: 30000 });
    storeTimes.push(await page.evaluate(() => ({ start: window.torv2StoreAt - window.torv2EnterAt,
      thread: window.torv2StoreThread, done: window.torv2StoredAt - window.torv2EnterAt })));
    await page.close();
  }
  pageTimes = times;
  return median(times);
}

const done = nativeDumps(native, disk, KEYS + "type C:\\T\nkey enter\ndump done.pgm\n", ["T"])["done.pgm"];
const browser = await launch();
try {
  for (const [label, image] of [["1.44 MB floppy image", floppy], ["64 MB hard-disk image", hardDisk]]) {
    const mine = await pageCopyMs(browser, image, done);
    const theirs = nativeCopyMs(image);
    const at = (key) => median(storeTimes.map((t) => t[key]));
    const spread = `${Math.min(...pageTimes).toFixed(0)}-${Math.max(...pageTimes).toFixed(0)}`;
    console.log(`copy procedure (2 x 200 KB) into a ${label}: page ${mine.toFixed(0)} ms (${spread}), native ${theirs.toFixed(0)} ms ` +
                `(${(mine / theirs).toFixed(2)} x; medians of ${runs}); the changed image's store starts ` +
                `${at("start").toFixed(0)} ms after the Enter, takes ${at("thread").toFixed(1)} ms of the page's thread ` +
                `and is in IndexedDB ${at("done").toFixed(0)} ms after the Enter`);
  }
} finally {
  await browser.torv2Close();
  fs.rmSync(work, { recursive: true, force: true });
}
