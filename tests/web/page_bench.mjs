// Figures of the web page in headless Chromium: how soon the main screen shows, what the page
// costs while idle on the main screen (renderer process CPU over 10 s), the page file's size.
//   node page_bench.mjs --page build-web/torv2util.html --native build/torv2util --disk disk [--runs 5]
import fs from "node:fs";
import path from "node:path";
import { launch, openPage, nativeDumps, waitForScreen } from "./page_support.mjs";

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, a, i, all) => {
  if (a.startsWith("--")) pairs.push([a.slice(2), all[i + 1]]);
  return pairs;
}, []));
const pagePath = path.resolve(args.page);
const runs = Number(args.runs || 5);
const IDLE_SECONDS = 10;
const main = nativeDumps(path.resolve(args.native), path.resolve(args.disk), "dump main.pgm\n")["main.pgm"];

async function rendererCpuSeconds(browser) {
  const session = await browser.target().createCDPSession();
  const { processInfo } = await session.send("SystemInfo.getProcessInfo");
  await session.detach();
  return processInfo.filter((p) => p.type === "renderer").reduce((s, p) => s + p.cpuTime, 0);
}

const loads = [];
let idle = null;
for (let run = 0; run < runs; run++) {
  const browser = await launch();
  try {
    const page = await openPage(browser, pagePath);
    const shown = await waitForScreen(page, main);
    if (!shown.ok) throw new Error("the main screen did not show" + shown.detail);
    loads.push(shown.ms);
    if (run === 0) {
      await new Promise((r) => setTimeout(r, 1000));  // settled on the main screen
      const before = await rendererCpuSeconds(browser);
      const frames = await page.evaluate(() => Module.torv2Frames);
      await new Promise((r) => setTimeout(r, IDLE_SECONDS * 1000));
      const after = await rendererCpuSeconds(browser);
      idle = { percent: ((after - before) / IDLE_SECONDS) * 100,
               redraws: (await page.evaluate(() => Module.torv2Frames)) - frames };
    }
  } finally {
    await browser.torv2Close();
  }
}
loads.sort((a, b) => a - b);
console.log(`page file: ${(fs.statSync(pagePath).size / 1048576).toFixed(2)} MB (${pagePath})`);
console.log(`main screen shown after: best ${loads[0].toFixed(0)} ms, median ${loads[loads.length >> 1].toFixed(0)} ms, ` +
            `worst ${loads[loads.length - 1].toFixed(0)} ms (${runs} loads, from navigation start)`);
console.log(`idle on the main screen: renderer ${idle.percent.toFixed(2)} % of one core over ${IDLE_SECONDS} s, ` +
            `${idle.redraws} canvas redraws`);
