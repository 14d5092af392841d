// Shared by the page's tests and its benchmark: Chromium through puppeteer-core, the headless
// runner's dumps, and pixel comparison through the program's palette.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { execFileSync } from "node:child_process";
import puppeteer from "puppeteer-core";

// The palette every screen is drawn with (6-bit DAC values), as the canvas shows it (v * 255 / 63).
const PALETTE_6BIT = [
  [0, 0, 0], [0, 0, 42], [14, 21, 36], [0, 42, 42], [42, 0, 0], [28, 28, 28], [16, 16, 16], [42, 42, 42],
  [21, 21, 21], [21, 21, 63], [21, 63, 21], [21, 63, 63], [63, 21, 21], [57, 50, 43], [63, 63, 21], [63, 63, 63],
];
export const PALETTE = PALETTE_6BIT.map((c) => c.map((v) => Math.floor((v * 255) / 63)));

// The pointer stands where the mouse is at start (the middle of the screen); the runner's dumps
// leave it out, so its square is not compared.
const POINTER_BOX = { x1: 320, y1: 240, x2: 320 + 31, y2: 240 + 31 };

export function chromiumPath() {
  for (const p of [process.env.TORV2_CHROMIUM, "/usr/bin/chromium", "/usr/bin/chromium-browser"])
    if (p && fs.existsSync(p)) return p;
  throw new Error("no Chromium found (set TORV2_CHROMIUM)");
}

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "torv2-web-profile-"));
  const args = ["--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-first-run", "--autoplay-policy=no-user-gesture-required"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  if (process.env.TORV2_JS_FLAGS) args.push("--js-flags=" + process.env.TORV2_JS_FLAGS);
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: "new", userDataDir: profile, args });
  // Closes the browser and removes its profile.
  browser.torv2Close = async () => {
    await browser.close();
    try {
      fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch (error) { /* left in the temporary folder */ }
  };
  return browser;
}

// Opens (or reloads into) the page at a size where the picture is shown at scale 2.
export async function openPage(browser, pagePath, page) {
  if (!page) {
    page = await browser.newPage();
    page.on("pageerror", (e) => console.log("page error:", e.message));
    await page.setViewport({ width: 1400, height: 1100 });
  }
  await page.goto("file://" + pagePath);
  return page;
}

export function readPgm(file) {
  const buf = fs.readFileSync(file);
  const header = buf.toString("latin1", 0, 32).match(/^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  if (!header) throw new Error(`${file}: not a binary PGM`);
  const width = Number(header[1]), height = Number(header[2]);
  return { width, height, index: buf.subarray(header[0].length, header[0].length + width * height) };
}

// Runs the headless runner on the disk with a script and returns its dumps by name; folders
// lists directories to make on its drive C: first. The Escs at the end close whatever is open;
// those the ended program never reads end the run with status 6.
export function nativeDumps(native, disk, script, folders = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "torv2-web-native-"));
  try {
    const c = path.join(dir, "c");
    fs.mkdirSync(c);
    for (const f of folders) fs.mkdirSync(path.join(c, f));
    fs.writeFileSync(path.join(dir, "script.txt"), script + "key esc\nkey esc\nkey esc\n");
    try {
      execFileSync(native, ["--disk", disk, "--drive", "C=" + c, "--script", "script.txt"], { cwd: dir, stdio: "pipe" });
    } catch (error) {
      if (![0, 3, 6].includes(error.status)) throw new Error(`the headless runner failed: ${error.stderr}`);
    }
    const dumps = {};
    for (const name of fs.readdirSync(dir)) if (name.endsWith(".pgm")) dumps[name] = readPgm(path.join(dir, name));
    return dumps;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

export async function canvasPixels(page) {
  const { w, h, data } = await page.evaluate(() => {
    const c = document.getElementById("screen");
    const pixels = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let s = "";
    for (let i = 0; i < pixels.length; i += 0x8000) s += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    return { w: c.width, h: c.height, data: btoa(s) };
  });
  return { width: w, height: h, rgba: new Uint8Array(Buffer.from(data, "base64")) };
}

// Every pixel outside the pointer's square against the dump's colour.
export function compareWithDump(rgba, width, height, dump) {
  if (width !== dump.width || height !== dump.height)
    return { ok: false, detail: ` (picture ${width}x${height}, dump ${dump.width}x${dump.height})` };
  let wrong = 0, first = null;
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      if (x >= POINTER_BOX.x1 && x <= POINTER_BOX.x2 && y >= POINTER_BOX.y1 && y <= POINTER_BOX.y2) continue;
      const want = PALETTE[dump.index[y * width + x]];
      const at = (y * width + x) * 4;
      if (rgba[at] !== want[0] || rgba[at + 1] !== want[1] || rgba[at + 2] !== want[2]) {
        if (!first) first = { x, y, got: [rgba[at], rgba[at + 1], rgba[at + 2]], want };
        wrong++;
      }
    }
  return { ok: wrong === 0, wrong,
           detail: wrong ? ` (${wrong} pixels differ, first at ${first.x},${first.y}: ${first.got} for ${first.want})` : "" };
}

// Waits until the canvas shows the dump's screen; ms is the page's clock when it did.
export async function waitForScreen(page, dump, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  let last = { ok: false, detail: " (nothing drawn)" };
  while (Date.now() < until) {
    const drawn = await page.evaluate(() => typeof Module !== "undefined" && Module.torv2Frames > 0);
    if (drawn) {
      const shown = await canvasPixels(page);
      last = compareWithDump(shown.rgba, shown.width, shown.height, dump);
      if (last.ok) return { ok: true, detail: "", ms: await page.evaluate(() => Module.torv2LastDrawAt) };
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  return { ...last, ms: NaN };
}

// Key presses one after another, a little apart as typed: "Alt+v", "Enter", "C".
export async function keys(page, list) {
  for (const k of list) {
    const [mod, key] = k.length > 1 && k.includes("+") ? k.split("+") : [null, k];
    if (mod) await page.keyboard.down(mod);
    await page.keyboard.press(key);
    if (mod) await page.keyboard.up(mod);
    await new Promise((r) => setTimeout(r, 60));
  }
}

// An 8-bit RGB or RGBA PNG (as Chromium writes screenshots) as RGBA pixels.
export function decodePng(buf) {
  let at = 8, width = 0, height = 0, type = 0;
  const idat = [];
  while (at < buf.length) {
    const length = buf.readUInt32BE(at), kind = buf.toString("latin1", at + 4, at + 8);
    const data = buf.subarray(at + 8, at + 8 + length);
    if (kind === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      type = data[9];
      if (data[8] !== 8 || (type !== 2 && type !== 6) || data[12] !== 0) throw new Error("unsupported PNG");
    } else if (kind === "IDAT") idat.push(data);
    at += 12 + length;
  }
  const bpp = type === 6 ? 4 : 3, stride = width * bpp;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const out = new Uint8Array(width * height * 4);
  let prev = new Uint8Array(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = new Uint8Array(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? line[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + p) & 0xff;
    }
    for (let x = 0; x < width; x++) {
      out.set(line.subarray(x * bpp, x * bpp + 3), (y * width + x) * 4);
      out[(y * width + x) * 4 + 3] = bpp === 4 ? line[x * bpp + 3] : 255;
    }
    prev = line;
  }
  return { width, height, rgba: out };
}
