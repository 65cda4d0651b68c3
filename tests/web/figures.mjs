// The pages' figures for the README, printed as one table: navigation to the first picture
// against a blank canvas page loaded alternately in the same browser, wake-ups a second while a
// page waits for a key, key to new picture, and drawing calls a second while a maze grows. Run
// by scripts/web-bench.sh; a measurement, not a test.
import {
  launchBrowser, openPage, press, settled, startServer,
} from './harness.mjs';

const LOADS = Number(process.env.WEB_BENCH_LOADS || 11);

// The least page that shows an 800 x 600 picture: one canvas, one putImageData after load.
const BLANK = `<!DOCTYPE html><html><head><meta charset="utf-8"><link rel="icon" href="data:,">
<title>blank</title></head><body style="margin:0;background:#000">
<canvas id="screen" width="800" height="600"></canvas><script>
const context = document.getElementById('screen').getContext('2d', { alpha: false });
const image = context.createImageData(800, 600);
requestAnimationFrame(() => { context.putImageData(image, 0, 0);
  window.pageState = { waiting: true, framePending: false, ended: false, firstPictureAt: performance.now() }; });
</script></body></html>`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const server = await startServer({ '/blank.html': BLANK });
const browser = await launchBrowser();
try {
  const firstPicture = { orbilan: [], sinuaro: [], blank: [] };
  for (let i = 0; i < LOADS; ++i) {
    for (const name of ['blank', 'orbilan', 'sinuaro']) {
      const page = await openPage(browser, `${server.origin}/${name}.html`);
      await page.waitForFunction(() => window.pageState && window.pageState.firstPictureAt !== null);
      firstPicture[name].push(await page.evaluate(() => window.pageState.firstPictureAt));
      await page.close();
    }
  }

  // Wake-ups: every timer and animation frame the waiting page schedules, over five seconds.
  const waiting = await openPage(browser, `${server.origin}/orbilan.html`, {
    beforeLoad: () => {
      window.scheduled = 0;
      for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
        const original = window[name];
        window[name] = function counted(...args) {
          window.scheduled += 1;
          return original.apply(this, args);
        };
      }
    },
  });
  await settled(waiting);
  const before = await waiting.evaluate(() => window.scheduled);
  await new Promise((resolve) => { setTimeout(resolve, 5000); });
  const wakeUps = ((await waiting.evaluate(() => window.scheduled)) - before) / 5;

  // Key to new picture: orbilan's tour and next round, one key at a time.
  const latencies = [];
  for (let i = 0; i < 20; ++i) {
    await press(waiting, 'Space');
    await settled(waiting);
    latencies.push(await waiting.evaluate(() => window.pageState.keyToPicture));
  }
  await waiting.close();

  // Drawing pace: sinuaro's rounds, given up at once, until a maze of many calls has grown.
  const maze = await openPage(browser, `${server.origin}/sinuaro.html`, { ticks: 13 });
  let pace = null;
  for (let round = 0; round < 10 && pace === null; ++round) {
    await settled(maze);
    const start = await maze.evaluate(() => [window.pageState.drawingCalls, performance.now()]);
    if (round > 0) {
      await press(maze, 'x');
    }
    await settled(maze);
    const end = await maze.evaluate(() => [window.pageState.drawingCalls, window.pageState.lastDrawingAt]);
    const calls = end[0] - start[0];
    if (round > 0 && calls >= 10000) pace = { calls, rate: calls / ((end[1] - start[1]) / 1000) };
    await press(maze, 'Escape');
    await settled(maze);
    await press(maze, 'Space');
  }
  await maze.close();

  const ms = (v) => `${v.toFixed(1)} ms`;
  console.log(`| Navigation to first picture (median of ${LOADS}) | orbilan ${ms(median(firstPicture.orbilan))} | sinuaro ${ms(median(firstPicture.sinuaro))} | blank canvas page ${ms(median(firstPicture.blank))} |`);
  console.log(`| Wake-ups a second while waiting for a key | ${wakeUps} |`);
  console.log(`| Key to new picture (median of ${latencies.length}, max) | ${ms(median(latencies))}, ${ms(Math.max(...latencies))} |`);
  if (pace) console.log(`| Drawing calls a second while a maze grows (${pace.calls} calls) | ${Math.round(pace.rate)} (${((pace.rate / 20000 - 1) * 100).toFixed(2)} % from 20,000) |`);
} finally {
  await browser.close();
  server.server.close();
}
