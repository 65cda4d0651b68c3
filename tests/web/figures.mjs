// The pages' figures, printed as one Markdown table: the first picture against a blank canvas
// page loaded in turns from the same server in the same browser (each load in a fresh browser
// context, as a first visit), key to picture, the pages' weight, wake-ups a second while a page
// waits for a key and while it is paused, and the drawing's rate. Run by scripts/web-test.sh
// --figures; a measurement, not a test.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';

import {
  GROWTH_TICKS,
  countScheduling,
  drawingCallsPerSecond,
  drawingRate,
  held,
  launchBrowser,
  openPage,
  paceOf,
  playToGrowth,
  press,
  recordWakes,
  scheduledOver,
  setSpeed,
  settled,
  startServer,
  until,
} from './harness.mjs';

const LOADS = Number(process.env.WEB_BENCH_LOADS || 11);
const site = process.env.WEB_SITE;

// The least page that shows a picture: one canvas with one square drawn at once, its first
// picture the animation frame after that.
const BLANK = `<!DOCTYPE html><html><head><meta charset="utf-8"><link rel="icon" href="data:,">
<title>blank</title></head><body style="margin:0;background:#000">
<canvas id="screen" width="800" height="600"></canvas><script>
const context = document.getElementById('screen').getContext('2d', { alpha: false });
context.fillStyle = '#fff';
context.fillRect(100, 100, 50, 50);
requestAnimationFrame(() => { window.pageState = { firstPictureAt: performance.now() }; });
</script></body></html>`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const ms = (v) => `${v.toFixed(1)} ms`;
const kb = (bytes) => `${(bytes / 1000).toFixed(1)} KB`;

// What a first visit to a program's page loads, and what the service worker then keeps.
function weight(files) {
  let raw = 0;
  let gzip = 0;
  for (const file of files) {
    const bytes = readFileSync(path.join(site, file));
    raw += bytes.length;
    gzip += gzipSync(bytes, { level: 9 }).length;
  }
  return { raw, gzip };
}

const server = await startServer({ '/blank.html': BLANK });
const browser = await launchBrowser();
const rows = [];
try {
  // First pictures, in turns from the same server in the same browser: in its own profile, as a
  // returning visitor loads them (the programs' pages through the service worker their first load
  // left), and each in a fresh browser context, as a first visit (no cache, no worker).
  const firstPictures = async (fresh) => {
    const times = { blank: [], orbilan: [], sinuaro: [] };
    for (let i = 0; i < LOADS; ++i) {
      for (const name of Object.keys(times)) {
        const context = fresh ? await browser.createBrowserContext() : browser;
        const page = await openPage(context, `${server.origin}/${name}.html`);
        await page.waitForFunction(
          () => window.pageState && window.pageState.firstPictureAt !== null,
        );
        times[name].push(await page.evaluate(() => window.pageState.firstPictureAt));
        await (fresh ? context.close() : page.close());
      }
    }
    const blank = median(times.blank);
    const ratio = (v) => `${(median(v) / blank).toFixed(2)} ×`;
    return `orbilan ${ms(median(times.orbilan))} (${ratio(times.orbilan)}) | sinuaro ${ms(median(times.sinuaro))} (${ratio(times.sinuaro)}) | blank canvas page ${ms(blank)}`;
  };
  rows.push(
    `| First picture, in turns in one browser (median of ${LOADS}) | ${await firstPictures(false)} | ≤ 1.2 × |`,
  );
  rows.push(
    `| First picture, in turns, each a first visit in a fresh context (median of ${LOADS}) | ${await firstPictures(true)} | |`,
  );

  // Key to picture: orbilan's tour and its next round, one key at a time.
  const page = await openPage(browser, `${server.origin}/orbilan.html`, {
    beforeLoad: countScheduling,
  });
  await settled(page);
  const wakeUpsWaiting = (await scheduledOver(page, 5000)).scheduled / 5;
  const latencies = [];
  for (let i = 0; i < 20; ++i) {
    await press(page, 'Space');
    await settled(page);
    latencies.push(await page.evaluate(() => window.pageState.keyToPicture));
  }
  await page.close();
  rows.push(
    `| Key to picture (keydown to the animation frame that shows it; median, max of ${latencies.length}) | ${ms(median(latencies))}, ${ms(Math.max(...latencies))} | | one frame: 16.7 ms | ≤ 16.7 ms |`,
  );

  // Wake-ups while paused, in a growing maze; the drawing's rate at 1x and 2x, as the pace test
  // measures it: the slope of the calls drawn at each of the drawing's wake-ups.
  const maze = await openPage(browser, `${server.origin}/sinuaro.html`, {
    ticks: GROWTH_TICKS,
    beforeLoad: [recordWakes, countScheduling],
  });
  const pace = await paceOf(maze);
  const [normal, twice] = [pace.normal, pace.normal + 1];
  await playToGrowth(maze);
  const rates = {};
  for (const [key, speed] of [
    ['x', normal],
    ['Escape', twice],
  ]) {
    await setSpeed(maze, speed);
    await maze.evaluate(() => {
      window.wakes = [];
    });
    const start = await maze.evaluate(() => window.pageState.drawingCalls);
    await press(maze, key);
    if (speed === twice) {
      // Paused a few thousand calls into the trace; its rate from the resumption on.
      await until(maze, (s, n) => s.drawingCalls >= n, start + 3000);
      await press(maze, 'Pause');
      await held(maze);
      rows.push(
        `| Wake-ups a second while waiting for a key; while paused | ${wakeUpsWaiting}; ${(await scheduledOver(maze, 5000)).scheduled / 5} | | | 0; 0 |`,
      );
      await press(maze, 'Pause');
      await maze.evaluate(() => {
        window.wakes = [];
      });
    }
    await settled(maze);
    rates[speed] = drawingRate(await maze.evaluate(() => window.wakes)).rate;
  }
  await maze.close();
  const goals = [normal, twice].map((speed) => drawingCallsPerSecond(pace, speed));
  const pct = (rate, goal) => `${((rate / goal - 1) * 100).toFixed(2)} %`;
  rows.push(
    `| Drawing calls a second, a maze's growth at 1 ×, its trace at 2 × | ${Math.round(rates[normal])} (${pct(rates[normal], goals[0])}); ${Math.round(rates[twice])} (${pct(rates[twice], goals[1])}) | | | ${goals.map((g) => g.toLocaleString('en')).join('; ')} ± 2 % |`,
  );

  for (const program of ['orbilan', 'sinuaro']) {
    const files = [
      `${program}.html`,
      `${program}.js`,
      `${program}.wasm`,
      'manifest.json',
      `icons/${program}-192.png`,
    ];
    const w = weight(files);
    rows.push(
      `| Page weight of ${program}: ${files.join(', ')} | ${kb(w.gzip)} gzip -9 (${kb(w.raw)}) | | | |`,
    );
  }
  const worker = readFileSync(path.join(site, 'sw.js'), 'utf8');
  const kept = JSON.parse(worker.match(/const FILES = (\[[^\]]*\])/)[1].replace(/'/g, '"')).map(
    (f) => (f === './' ? 'index.html' : f),
  );
  const all = weight([...kept, 'sw.js']);
  rows.push(
    `| What the service worker keeps for offline use (${kept.length} files, and itself) | ${kb(all.gzip)} gzip -9 (${kb(all.raw)}) | | | |`,
  );
} finally {
  await browser.close();
  server.server.close();
}
console.log('| Figure (pages) | measured | | reference in the same run | goal |');
console.log('|---|---|---|---|---|');
for (const row of rows) console.log(row);
