// What the page tests and the page figures share: a static file server for the built site, one
// headless Chromium (always closed, also when a test fails), each test file's set-up of both,
// pages that record their console errors, the memory backend's reference pictures, the way into
// a maze's growth, and the pace as the backend hands it to the page (no copies of its numbers).
//
// Environment: WEB_SITE (the built site), WEB_NODE_MODULES (where puppeteer-core is installed),
// WEB_REFERENCE_ORBILAN and WEB_REFERENCE_SINUARO (the reference programs), WEB_SCRATCH (a
// scratch folder), CHROMIUM (default /usr/bin/chromium).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createReadStream, existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before } from 'node:test';

const require = createRequire(path.join(process.env.WEB_NODE_MODULES, 'node_modules'));
const puppeteer = require('puppeteer-core');

export const WIDTH = 800;
export const HEIGHT = 600;
const site = process.env.WEB_SITE;
const scratch = process.env.WEB_SCRATCH;

const TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.css': 'text/css',
  '.png': 'image/png',
  '.json': 'application/json',
};

// A plain static server, as any would serve the site: no special headers. extra maps more paths
// to pages of their own (the figures' blank page), or to files that stand in for the site's (a
// new version): text, typed by its name's extension. The caller may change it at any time.
export function startServer(extra = {}) {
  const server = createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (extra[name] !== undefined) {
      response
        .writeHead(200, { 'Content-Type': TYPES[path.extname(name)] ?? 'text/html' })
        .end(extra[name]);
      return;
    }
    const file = path.join(site, name === '/' ? 'index.html' : name);
    if (!file.startsWith(site) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream',
    });
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () =>
      resolve({
        server,
        origin: `http://127.0.0.1:${server.address().port}`,
        // The network gone: no new connections, and the open ones cut.
        stop: () =>
          new Promise((done) => {
            server.close(done);
            server.closeAllConnections();
          }),
      }),
    );
  });
}

export async function launchBrowser() {
  const profile = mkdtempSync(path.join(scratch, 'profile-'));
  const args = [
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  // A first start on a new machine builds Chromium's caches and may wait for a busy processor:
  // the launch waits for the browser itself, not for puppeteer's default of 30 s.
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    timeout: 180000,
    args,
    env: { ...process.env, XDG_CONFIG_HOME: scratch, XDG_CACHE_HOME: scratch },
  });
}

export const KnownDevices = puppeteer.KnownDevices;

// A test file's set-up: one browser and, unless server is false (tests that start servers of
// their own), one server for the site, started before the file's tests and stopped after them,
// also when a test failed or the set-up itself stopped half way. Returns the shared browser,
// server and the server's origin, filled in once the file's tests start.
export function setUpPages({ server = true } = {}) {
  const shared = { browser: null, server: null, origin: null };
  before(async () => {
    if (server) {
      shared.server = await startServer();
      shared.origin = shared.server.origin;
    }
    shared.browser = await launchBrowser();
  });
  after(async () => {
    if (shared.browser) await shared.browser.close();
    if (shared.server) await shared.server.stop();
  });
  return shared;
}

// Opens url in a new page of browser (or of a browser context); ticks, when given, fixes the
// program's tick count before it starts, every read the same, as the reference programs' TICKS
// does (the page then runs unseeded, whatever seed it would pick itself).
// Every console error, uncaught exception and failed request lands in page.problems.
// beforeLoad: a function, or several, to run in the page before its own scripts. offline: the
// network emulated gone before the page loads.
export async function openPage(
  browser,
  url,
  { ticks, viewport, device, beforeLoad, offline } = {},
) {
  const page = await browser.newPage();
  page.problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn')
      page.problems.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => page.problems.push(`uncaught: ${e.message}`));
  page.on('requestfailed', (r) => page.problems.push(`request failed: ${r.url()}`));
  page.on('response', (r) => {
    if (r.status() >= 400) page.problems.push(`HTTP ${r.status()}: ${r.url()}`);
  });
  if (device) await page.emulate(device);
  else await page.setViewport(viewport ?? { width: 900, height: 760 });
  if (ticks !== undefined)
    await page.evaluateOnNewDocument((t) => {
      window.pageTicksForTests = t;
    }, ticks);
  for (const script of [beforeLoad ?? []].flat()) await page.evaluateOnNewDocument(script);
  if (offline) await page.setOfflineMode(true);
  await page.goto(url);
  return page;
}

// Waits until the program is blocked in ReadKey with its picture on the canvas, or has ended.
// polling: 'raf' (the default), or milliseconds where animation frames do not run (a hidden tab).
export async function settled(page, { polling = 'raf' } = {}) {
  await page.waitForFunction(
    () =>
      window.pageState &&
      ((window.pageState.waiting && !window.pageState.framePending) || window.pageState.ended),
    { timeout: 60000, polling },
  );
  return page.evaluate(() => window.pageState.ended);
}

// Waits until the drawing is held by a pause with its last frame on the canvas.
export async function held(page) {
  await page.waitForFunction(
    () => window.pageState && window.pageState.held && !window.pageState.framePending,
    { timeout: 60000, polling: 'raf' },
  );
}

// Does action (a click on the full-screen control, say) and returns, whether full screen is on,
// once the page has handled the change it asked for: the page's own listener, added first, has
// run by the time one added here does. The element alone changes before that.
export async function changeFullScreen(page, action) {
  await page.evaluate(() => {
    window.fullScreenChanged = new Promise((resolve) => {
      document.addEventListener(
        'fullscreenchange',
        () => resolve(document.fullscreenElement !== null),
        { once: true },
      );
    });
  });
  await action();
  return page.evaluate(() => window.fullScreenChanged);
}

// Waits until condition(pageState, argument) holds in the page.
export async function until(page, condition, argument, { polling = 'raf' } = {}) {
  await page.waitForFunction(`(${condition})(window.pageState, ${JSON.stringify(argument)})`, {
    timeout: 60000,
    polling,
  });
}

// For openPage's beforeLoad: counts in window.scheduled every timer, animation frame and
// microtask the page schedules from its first script on.
export function countScheduling() {
  window.scheduled = 0;
  for (const name of [
    'setTimeout',
    'setInterval',
    'requestAnimationFrame',
    'queueMicrotask',
    'requestIdleCallback',
  ]) {
    const original = window[name];
    window[name] = function counted(...args) {
      window.scheduled += 1;
      return original.apply(this, args);
    };
  }
}

// For openPage's beforeLoad: notes in window.wakes, each time a timer wakes the page, its clock
// and the drawing calls made so far. The pacing rule sleeps until the moment its budget is spent,
// so while the program draws these lie on a line whose slope is the drawing's rate.
export function recordWakes() {
  window.wakes = [];
  const original = window.setTimeout;
  window.setTimeout = (callback, ...rest) =>
    original(
      () => {
        if (window.pageState) window.wakes.push([performance.now(), window.pageState.drawingCalls]);
        callback();
      },
      ...rest,
    );
}

// The least-squares slope of points [x, y].
function slope(points) {
  const n = points.length;
  const mx = points.reduce((s, p) => s + p[0], 0) / n;
  const my = points.reduce((s, p) => s + p[1], 0) / n;
  let sxy = 0;
  let sxx = 0;
  for (const [x, y] of points) {
    sxy += (x - mx) * (y - my);
    sxx += (x - mx) * (x - mx);
  }
  return sxy / sxx;
}

// The drawing's rate in calls a second over one stretch of recorded wakes, with the stretch's
// first wake (its budget's start) left out; and how many points it rests on.
export function drawingRate(wakes) {
  const points = wakes.slice(1).map(([t, n]) => [t / 1000, n]);
  return { rate: slope(points), points: points.length };
}

// What the page schedules over ms milliseconds of the node side's time, taking no part in it
// itself (no polling in the page meanwhile), with the page's state at the end.
export async function scheduledOver(page, ms) {
  const before = await page.evaluate(() => [
    window.scheduled,
    window.pageState.frames,
    window.pageState.drawingCalls,
  ]);
  await new Promise((resolve) => {
    setTimeout(resolve, ms);
  });
  const after = await page.evaluate(() => [
    window.scheduled,
    window.pageState.frames,
    window.pageState.drawingCalls,
  ]);
  return {
    scheduled: after[0] - before[0],
    frames: after[1] - before[1],
    drawingCalls: after[2] - before[2],
  };
}

// The canvas read back with getImageData, as RGB. Every pixel must be opaque: one that is not
// shows on screen as something other than its RGB (white, in an opaque canvas), so its RGB alone
// would compare equal to a picture the page does not show.
export async function canvasRgb(page) {
  const { base64, clear, first } = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    let clear = 0;
    let first = null;
    const chunk = [];
    for (let i = 0; i < data.length; i += 4) {
      if (data[i + 3] !== 255 && clear++ === 0)
        first = [(i / 4) % canvas.width, Math.floor(i / 4 / canvas.width)];
      chunk.push(data[i], data[i + 1], data[i + 2]);
      if (chunk.length >= 3 * 4096) {
        text += String.fromCharCode(...chunk);
        chunk.length = 0;
      }
    }
    return { base64: btoa(text + String.fromCharCode(...chunk)), clear, first };
  });
  if (clear !== 0)
    throw new Error(`${clear} pixels of the canvas are not opaque, the first at (${first})`);
  return Buffer.from(base64, 'base64');
}

// A short digest of the canvas, for telling pictures apart while they change.
export function canvasDigest(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let h1 = 0x811c9dc5;
    let h2 = 0;
    for (let i = 0; i < data.length; i += 4) {
      h1 = Math.imul(
        h1 ^ data[i] ^ (data[i + 1] << 8) ^ (data[i + 2] << 16) ^ (data[i + 3] << 24),
        16777619,
      );
      h2 = (h2 + data[i] + data[i + 1] + data[i + 2]) | 0;
    }
    return `${h1 >>> 0}-${h2}`;
  });
}

// Where two RGB pictures differ: null when equal, else how many pixels and the first one.
export function difference(actual, expected) {
  let count = 0;
  let first = null;
  for (let p = 0; p < WIDTH * HEIGHT; ++p) {
    const i = p * 3;
    if (
      actual[i] !== expected[i] ||
      actual[i + 1] !== expected[i + 1] ||
      actual[i + 2] !== expected[i + 2]
    ) {
      if (first === null) {
        first = `(${p % WIDTH}, ${Math.floor(p / WIDTH)}) is ${actual.slice(i, i + 3).join(',')}, expected ${expected.slice(i, i + 3).join(',')}`;
      }
      ++count;
    }
  }
  return count === 0 ? null : `${count} pixels differ, first ${first}`;
}

// The memory backend's pictures for program with the seed ticks and the given keys (each a code
// or [0, second]): one per wait for a key, and the exit code when the program ended.
export function reference(program, ticks, keys) {
  const folder = mkdtempSync(path.join(scratch, `${program}-`));
  const tool = process.env[`WEB_REFERENCE_${program.toUpperCase()}`];
  const words = keys.map((k) => (Array.isArray(k) ? `0:${k[1]}` : String(k)));
  execFileSync(tool, [String(ticks), folder, ...words]);
  const stages = [];
  for (let n = 0; existsSync(path.join(folder, `stage-${n}.rgb`)); ++n) {
    stages.push(readFileSync(path.join(folder, `stage-${n}.rgb`)));
  }
  const endedFile = path.join(folder, 'ended');
  return {
    stages,
    exitCode: existsSync(endedFile) ? Number(readFileSync(endedFile, 'utf8')) : null,
  };
}

// Presses one key as puppeteer names it, with modifiers held ('Control', 'Alt', 'Shift').
export async function press(page, key, modifiers = []) {
  for (const m of modifiers) await page.keyboard.down(m);
  await page.keyboard.press(key);
  for (const m of modifiers.slice().reverse()) await page.keyboard.up(m);
}

// One key in its forms: as puppeteer presses it, the touch button that gives it (if any), and the
// codes the reference script gets.
export const KEYS = {
  space: { press: ['Space'], tap: ' ', codes: 32 },
  x: { press: ['x'], codes: 120 },
  H: { press: ['H', ['Shift']], codes: 72 },
  esc: { press: ['Escape'], tap: 'Escape', codes: 27 },
  right: { press: ['ArrowRight'], tap: 'ArrowRight', codes: [0, 77] },
  left: { press: ['ArrowLeft'], tap: 'ArrowLeft', codes: [0, 75] },
  up: { press: ['ArrowUp'], tap: 'ArrowUp', codes: [0, 72] },
  down: { press: ['ArrowDown'], tap: 'ArrowDown', codes: [0, 80] },
  ctrlRight: { press: ['ArrowRight', ['Control']], codes: [0, 116] },
  altDown: { press: ['ArrowDown', ['Alt']], codes: [0, 160] },
  altX: { press: ['x', ['Alt']], codes: [0, 45] },
  ctrlX: { press: ['x', ['Control']], codes: 24 },
};

export async function pressKey(page, name) {
  const [key, modifiers] = KEYS[name].press;
  await press(page, key, modifiers);
}

// Taps the touch button of the key named (KEYS), as a finger would.
export async function tapKey(page, name) {
  await page.tap(`#touch button[data-key="${KEYS[name].tap}"]`);
}

// The reference for program with seed ticks and the keys named (KEYS).
export function referenceFor(program, ticks, names) {
  return reference(
    program,
    ticks,
    names.map((n) => KEYS[n].codes),
  );
}

// The reference for program started as the desktop's `--seed seed` starts it, through its
// command line: the tick counts from the seed, as a page's #seed=seed gives them.
export function referenceForSeed(program, seed, names) {
  return referenceFor(program, `--seed=${seed}`, names);
}

// Waits until the program waits for a key and checks the canvas against the expected picture.
export async function expectPicture(page, expected, what, options) {
  assert.equal(await settled(page, options), false, `${what}: the program ended early`);
  assert.equal(difference(await canvasRgb(page), expected), null, what);
}

// Plays the program from its first picture through the keys named, checking the picture before
// each key and after the last; give, pressKey or tapKey, gives each key.
export async function playStages(page, expected, names, give = pressKey) {
  for (let i = 0; i < names.length; ++i) {
    await expectPicture(page, expected.stages[i], `stage ${i}`);
    await give(page, names[i]);
  }
  await expectPicture(page, expected.stages[names.length], `stage ${names.length}`);
}

// --- Into a maze's growth -------------------------------------------------------------------

// The seed whose second sinuaro maze has cell size 5: over 20,000 drawing calls to grow, as many
// to trace. Esc gives up the first maze and a key after its trace (BEFORE_GROWTH) leaves the
// program waiting for the key that starts the second: stage 3 is that maze grown.
export const GROWTH_TICKS = 13;
export const BEFORE_GROWTH = ['esc', 'space'];

// Plays sinuaro seeded with GROWTH_TICKS up to its second maze: each stage checked against
// expected, or, without it, only waited for. Returns once the program waits for the key that
// starts the growth.
export async function playToGrowth(page, { expected = null, give = pressKey } = {}) {
  if (expected === null) {
    for (const name of BEFORE_GROWTH) {
      await settled(page);
      await give(page, name);
    }
    await settled(page);
    return;
  }
  await playStages(page, expected, BEFORE_GROWTH, give);
}

// Plays into the second maze's growth: as playToGrowth, then starts it with the key named start
// and returns, with the drawing calls made before it, once drawn more of it are drawn.
export async function playIntoGrowth(
  page,
  { expected = null, give = pressKey, start = 'x', drawn = 0 } = {},
) {
  await playToGrowth(page, { expected, give });
  const before = await page.evaluate(() => window.pageState.drawingCalls);
  await give(page, start);
  await until(page, (s, n) => s.drawingCalls >= n, before + drawn);
  return before;
}

// --- The pace ---------------------------------------------------------------------------------

// The pace the backend handed the page at open: its slowest, normal and fastest speeds, each
// twice the one before, the drawing calls a second at the normal speed and the display frame in
// nanoseconds.
export async function paceOf(page) {
  await page.waitForFunction(() => window.pageState && window.pageState.pace !== null, {
    timeout: 60000,
  });
  return page.evaluate(() => window.pageState.pace);
}

// Drawing calls a second at a speed.
export function drawingCallsPerSecond(pace, speed) {
  return pace.rate * 2 ** (speed - pace.normal);
}

// Drawing calls in one display frame at a speed, and at least one: what one step lets through.
export function frameCalls(pace, speed) {
  return Math.max(1, Math.floor((drawingCallsPerSecond(pace, speed) * pace.frameTime) / 1e9));
}

// Moves the speed's slider to speed, as a drag that ends there does: its input, then its change.
export async function setSpeed(page, speed) {
  await page.$eval(
    '#speed',
    (slider, value) => {
      slider.value = String(value);
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      slider.dispatchEvent(new Event('change', { bubbles: true }));
    },
    speed,
  );
}

export function expectNoProblems(page) {
  assert.deepEqual(page.problems, [], 'console errors, uncaught exceptions or failed requests');
}
