// The page's input-to-picture latency in headless Chromium, for bench/latency.py. Before the
// page's own script runs, a probe records every keydown, mousedown and mouseup with its own
// timestamp (when the browser made the event) and every putImageData onto a canvas (the
// picture pushed to the screen), both on the page's clock. An action's latency is its input to
// the last picture after it (within 250 ms, before the next input); a click counts from its
// release, which the program waits for. Start is navigation start to the last picture before
// any input (the settled main screen).
//   node page_latency.mjs --page build-web/torv2util.html [--runs 40] [--starts 10]
// Prints one line per figure: "NAME: ms ms ms ...".
import path from "node:path";
import { launch, openPage } from "./page_support.mjs";

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, a, i, all) => {
  if (a.startsWith("--")) pairs.push([a.slice(2), all[i + 1]]);
  return pairs;
}, []));
const pagePath = path.resolve(args.page);
const runs = Number(args.runs || 40);
const starts = Number(args.starts || 10);
const SETTLE_MS = 250;
const WINDOW_AFTER_MS = 250;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function probe() {
  const log = (window.torv2LatencyLog = []);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...a) {
    const result = put.apply(this, a);
    log.push({ kind: "present", at: performance.now() });
    return result;
  };
  for (const type of ["keydown", "mousedown", "mouseup"])
    window.addEventListener(type, (e) => log.push({ kind: "input", type, key: e.key || "", at: e.timeStamp }), true);
}

async function openProbed(browser) {
  const page = await browser.newPage();
  page.on("pageerror", (e) => console.error("page error:", e.message));
  await page.setViewport({ width: 1400, height: 1100 });
  await page.evaluateOnNewDocument(probe);
  return openPage(browser, pagePath, page);
}

async function settledStart(page) {
  await page.waitForFunction(() => window.torv2LatencyLog.some((e) => e.kind === "present"), { timeout: 20000 });
  await sleep(1500);
  const log = await page.evaluate(() => window.torv2LatencyLog);
  const presents = log.filter((e) => e.kind === "present");
  return presents[presents.length - 1].at;
}

function latencyAt(log, i) {
  let last = null;
  for (const e of log.slice(i + 1)) {
    if (e.kind === "input" || e.at - log[i].at > WINDOW_AFTER_MS) break;
    last = e.at;
  }
  return last === null ? null : last - log[i].at;
}

async function press(page, key, mod) {
  if (mod) await page.keyboard.down(mod);
  await page.keyboard.press(key);
  if (mod) await page.keyboard.up(mod);
  await sleep(40);
}

// The inputs marked by action, in the order they are sent.
async function actions(page) {
  const mark = async (name) => page.evaluate((n) => window.torv2LatencyLog.push({ kind: "mark", name: n }), name);
  const canvas = await page.evaluate(() => {
    const r = document.getElementById("screen").getBoundingClientRect();
    return { x: r.left, y: r.top, scale: r.width / 640 };
  });
  for (let n = 0; n < runs; n++) {
    await mark("menu (Alt-V)");
    await press(page, "v", "Alt");
    await sleep(SETTLE_MS);
    await press(page, "Escape");
    await sleep(SETTLE_MS);
  }
  for (let n = 0; n < runs; n++) {
    await page.mouse.move(canvas.x + 60 * canvas.scale, canvas.y + 50 * canvas.scale);
    await sleep(50);
    await mark("menu (click)");
    await page.mouse.down();
    await page.mouse.up();
    await sleep(SETTLE_MS);
    await press(page, "Escape");
    await sleep(SETTLE_MS);
  }
  for (let n = 0; n < runs; n++) {
    await press(page, "c", "Alt");
    for (let d = 0; d < 9; d++) await press(page, "ArrowDown");
    await sleep(SETTLE_MS);
    await mark("message box (Enter)");
    await press(page, "Enter");
    await sleep(SETTLE_MS);
    await press(page, "Escape");
    await sleep(SETTLE_MS);
  }
  // The viewer on WP\README (131 lines): every Down steps a line.
  await press(page, "v", "Alt");
  await press(page, "Enter");
  for (let d = 0; d < 5; d++) await press(page, "ArrowDown");
  await press(page, "Enter");
  await sleep(500);
  for (let n = 0; n < runs; n++) {
    await mark("viewer line (Down)");
    await press(page, "ArrowDown");
    await sleep(SETTLE_MS);
  }
  const log = await page.evaluate(() => window.torv2LatencyLog);
  const figures = {};
  // After each mark: the keydown of the action's key, or the mouseup that completes the click.
  const wanted = { "menu (Alt-V)": (e) => e.type === "keydown" && e.key === "v",
                   "menu (click)": (e) => e.type === "mouseup",
                   "message box (Enter)": (e) => e.type === "keydown" && e.key === "Enter",
                   "viewer line (Down)": (e) => e.type === "keydown" && e.key === "ArrowDown" };
  log.forEach((e, i) => {
    if (e.kind !== "mark") return;
    const at = log.findIndex((f, j) => j > i && f.kind === "input" && wanted[e.name](f));
    if (at < 0) return;
    const rest = log.slice(at).filter((f) => f.kind !== "mark");
    const value = latencyAt(rest, 0);
    if (value !== null) (figures[e.name] ||= []).push(value);
  });
  return figures;
}

const startTimes = [];
let figures = {};
for (let run = 0; run < starts; run++) {
  const browser = await launch();
  try {
    const page = await openProbed(browser);
    startTimes.push(await settledStart(page));
    if (run === 0) figures = await actions(page);
  } finally {
    await browser.torv2Close();
  }
}
console.log(`start: ${startTimes.map((v) => v.toFixed(1)).join(" ")}`);
for (const [name, values] of Object.entries(figures)) console.log(`${name}: ${values.map((v) => v.toFixed(1)).join(" ")}`);
