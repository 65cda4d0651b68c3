// The page's CPU while a maze of cell size 5 grows, set against a floor page measured alternately
// in the same browser: the least page that presents the same stream of small changes (the red
// grid of 5-pixel cells, then random 4-pixel wall segments erased at the page's rate of drawing
// calls, 20,000 a second as the backend hands it to the page, each animation frame putting only
// that frame's segments), as bench/floor_window.cpp does in a window. Prints one
// Markdown row for the README's table. Run by scripts/web-test.sh --page-cpu, for
// scripts/bench.sh; a measurement, not a test.
//
// CPU is that of every process of the browser (the page's renderer, the GPU process that
// composites its frames even without a GPU, the browser process that schedules them), summed over
// their threads from /proc's schedstat, in nanoseconds: the page's work is split between them, and
// the renderer's own counters (CDP Performance metrics, tracing) see only its part.
// Environment: as tests/web/harness.mjs; BENCH_STARTS (default 9): the rounds are half as many,
// at least 3; PAGE_CPU_DETAIL=1 also prints every round's figures, split by kind of process.
import { readdirSync, readFileSync } from 'node:fs';

import {
  GROWTH_TICKS,
  drawingCallsPerSecond,
  launchBrowser,
  openPage,
  paceOf,
  press,
  playToGrowth,
  startServer,
} from '../tests/web/harness.mjs';

const ROUNDS = Math.max(3, Math.floor(Number(process.env.BENCH_STARTS || 9) / 2));
// After the last picture, the time the compositor gets to show it before CPU is read again.
const TAIL_MS = 200;

// The floor: at its first animation frame the grid, then at each frame the segments due by then,
// 21,799 in 1.09 s as in a whole maze, each one fillRect. It keeps no picture of its own and
// converts nothing.
const FLOOR = `<!DOCTYPE html><html><head><meta charset="utf-8"><link rel="icon" href="data:,">
<title>floor</title></head><body style="margin:0;background:#000">
<canvas id="screen" width="800" height="600"></canvas><script>
const CELL = 5, COLUMNS = 200, ROWS = 109, TOTAL = 21799;
let rate = 0;
const context = document.getElementById('screen').getContext('2d', { alpha: false });
let seed = 5;
const random = (n) => {
  seed ^= seed << 13; seed ^= seed >>> 17; seed ^= seed << 5;
  return (seed >>> 0) % n;
};
window.floorState = { done: false };
let began = 0, sent = 0;
function grid() {
  context.fillStyle = '#000';
  context.fillRect(0, 0, 800, 600);
  context.fillStyle = 'rgb(168, 0, 0)';
  for (let i = 0; i * CELL < 800; ++i) context.fillRect(i * CELL, 0, 1, ROWS * CELL + 1);
  for (let j = 0; j <= ROWS; ++j) context.fillRect(0, j * CELL, 800, 1);
  context.fillStyle = '#000';
}
function frame(now) {
  const due = Math.min(TOTAL, Math.floor((now - began) * rate / 1000));
  for (; sent < due; ++sent) {
    const x = random(COLUMNS) * CELL, y = random(ROWS) * CELL;
    if (random(2)) {
      if (x + CELL < 800) context.fillRect(x + CELL, y + 1, 1, CELL - 1);
    } else {
      context.fillRect(x + 1, y + CELL, CELL - 1, 1);
    }
  }
  if (sent < TOTAL) requestAnimationFrame(frame);
  else floorState.done = true;
}
window.startFloor = (callsPerSecond) => requestAnimationFrame((now) => {
  rate = callsPerSecond;
  began = now;
  grid();
  frame(now);
});
</script></body></html>`;

// Nanoseconds of CPU of every thread of pid and of its descendants, by pid.
function cpuByProcess(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      /* gone meanwhile */
    }
  }
  const used = new Map();
  const pending = [root];
  while (pending.length > 0) {
    const pid = pending.pop();
    let total = 0;
    try {
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        try {
          total += Number(
            readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0],
          );
        } catch {
          /* the thread ended meanwhile */
        }
      }
    } catch {
      /* the process ended meanwhile */
    }
    used.set(pid, total);
    pending.push(...(children.get(pid) ?? []));
  }
  return used;
}

// Seconds of CPU used by the browser between two readings; a process started in between counts
// whole.
function cpuBetween(before, after, kinds) {
  let ns = 0;
  for (const [pid, total] of after) {
    const used = total - (before.get(pid) ?? 0);
    ns += used;
    if (kinds) {
      let kind = 'browser';
      try {
        kind =
          /--type=([\w-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'utf8'))?.[1] ?? 'browser';
      } catch {
        /* gone */
      }
      kinds[kind] = (kinds[kind] ?? 0) + used / 1e9;
    }
  }
  return ns / 1e9;
}

const sleep = (ms) =>
  new Promise((resolve) => {
    setTimeout(resolve, ms);
  });
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
// The statistic of every ratio to a floor, as bench/bench.py's: the least of the rounds, the
// page's and the floor's taken in turns. Whatever else the machine runs can only add to a round's
// CPU; the least of each side is what it costs when nothing else interferes.
const least = (values) => Math.min(...values);

// Runs start() on page, waits for done() (polled, the same way for both pages) and returns the
// CPU per cent of a core over the animation and its length in seconds.
async function measure(browser, page, start, done) {
  const pid = browser.process().pid;
  await sleep(TAIL_MS);
  const before = cpuByProcess(pid);
  const began = performance.now();
  await start();
  await page.waitForFunction(done, { polling: 50, timeout: 60000 });
  const seconds = (performance.now() - began) / 1000;
  await sleep(TAIL_MS);
  const kinds = {};
  const cpu = (cpuBetween(before, cpuByProcess(pid), kinds) / seconds) * 100;
  for (const kind of Object.keys(kinds))
    kinds[kind] = Math.round((kinds[kind] / seconds) * 1000) / 10;
  return { cpu, seconds, kinds };
}

// The floor at rate segments a second, the page's drawing calls a second at the normal pace.
async function floorRound(browser, origin, rate) {
  const page = await openPage(browser, `${origin}/floor.html`);
  await page.waitForFunction(() => window.startFloor !== undefined);
  const result = await measure(
    browser,
    page,
    () => page.evaluate((r) => window.startFloor(r), rate),
    () => window.floorState.done,
  );
  await page.close();
  return result;
}

async function sinuaroRound(browser, origin) {
  // The second maze, of cell size 5.
  const page = await openPage(browser, `${origin}/sinuaro.html`, { ticks: GROWTH_TICKS });
  const pace = await paceOf(page);
  await playToGrowth(page);
  const calls = await page.evaluate(() => window.pageState.drawingCalls);
  const result = await measure(
    browser,
    page,
    () => press(page, 'x'),
    () => window.pageState.waiting && !window.pageState.framePending,
  );
  result.calls = (await page.evaluate(() => window.pageState.drawingCalls)) - calls;
  result.rate = drawingCallsPerSecond(pace, pace.normal);
  const problems = page.problems;
  await page.close();
  if (problems.length > 0) throw new Error(problems.join('\n'));
  return result;
}

const server = await startServer({ '/floor.html': FLOOR });
const browser = await launchBrowser();
try {
  // One round of each first, not counted: the browser's first pages start its processes, and
  // the page tells the floor its rate.
  const { rate } = await sinuaroRound(browser, server.origin);
  await floorRound(browser, server.origin, rate);
  const floor = [];
  const growth = [];
  for (let i = 0; i < ROUNDS; ++i) {
    console.error(`page_cpu.mjs: round ${i + 1} of ${ROUNDS}`);
    if (i % 2 === 0) {
      floor.push(await floorRound(browser, server.origin, rate));
      growth.push(await sinuaroRound(browser, server.origin));
    } else {
      growth.push(await sinuaroRound(browser, server.origin));
      floor.push(await floorRound(browser, server.origin, rate));
    }
  }
  const grow = least(growth.map((r) => r.cpu));
  const floorCpu = least(floor.map((r) => r.cpu));
  const seconds = median(growth.map((r) => r.seconds)).toFixed(2);
  const calls = median(growth.map((r) => r.calls));
  if (process.env.PAGE_CPU_DETAIL) console.error(JSON.stringify({ growth, floor }));
  console.log(
    `| CPU of the sinuaro page while a cell-size-5 maze grows (${seconds} s, ${calls} calls), ` +
      `headless Chromium, least of ${ROUNDS} | ${grow.toFixed(1)} % of a core | ` +
      `floor page: ${floorCpu.toFixed(1)} % | ${(grow / floorCpu).toFixed(2)} × | ≤ 1.5 × |`,
  );
} finally {
  await browser.close();
  server.server.close();
}
