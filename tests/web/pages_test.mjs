// The two pages in headless Chromium, played with real key presses and touch taps: after every
// stage the canvas, read back with getImageData, equals pixel for pixel the memory backend's
// picture for the same seed and keys; plus the waiting page's silence, the scale, the ended page
// and the reload. Run by scripts/web-test.sh (node --test).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import {
  KnownDevices, canvasDigest, canvasRgb, difference, launchBrowser, openPage, press, reference,
  settled, startServer,
} from './harness.mjs';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.server.close();
});

// One key in both forms: as puppeteer presses it and as the codes the reference script gets.
const KEYS = {
  space: { press: ['Space'], codes: 32 },
  x: { press: ['x'], codes: 120 },
  H: { press: ['H', ['Shift']], codes: 72 },
  esc: { press: ['Escape'], codes: 27 },
  right: { press: ['ArrowRight'], codes: [0, 77] },
  left: { press: ['ArrowLeft'], codes: [0, 75] },
  up: { press: ['ArrowUp'], codes: [0, 72] },
  down: { press: ['ArrowDown'], codes: [0, 80] },
  ctrlRight: { press: ['ArrowRight', ['Control']], codes: [0, 116] },
  altDown: { press: ['ArrowDown', ['Alt']], codes: [0, 160] },
};

async function expectPicture(page, expected, what) {
  assert.equal(await settled(page), false, `${what}: the program ended early`);
  assert.equal(difference(await canvasRgb(page), expected), null, what);
}

function expectNoProblems(page) {
  assert.deepEqual(page.problems, [], 'console errors, uncaught exceptions or failed requests');
}

async function expectEnded(page) {
  assert.equal(await settled(page), true, 'the program did not end');
  const shown = await page.evaluate(() => ({
    ended: !document.getElementById('ended').hidden,
    canvas: !document.getElementById('screen').hidden,
    text: document.getElementById('ended').innerText,
  }));
  assert.equal(shown.ended, true, 'the ended notice is not shown');
  assert.equal(shown.canvas, false, 'the canvas is still shown');
  assert.match(shown.text, /has ended.*Reload/s);
}

// Plays names (KEYS) on a page seeded with ticks, checking every stage against the reference.
// during(name, index) may return a promise to run while that key's stage is being drawn.
async function play(program, ticks, names, { during } = {}) {
  const expected = reference(program, ticks, names.map((n) => KEYS[n].codes));
  const page = await openPage(browser, `${server.origin}/${program}.html`, { ticks });
  for (let i = 0; i < names.length; ++i) {
    await expectPicture(page, expected.stages[i], `${program}, stage ${i} (before ${names[i]})`);
    const [key, modifiers] = KEYS[names[i]].press;
    await press(page, key, modifiers);
    if (during) await during(page, names[i], i);
  }
  if (expected.exitCode === null) {
    await expectPicture(page, expected.stages[names.length], `${program}, last stage`);
  }
  return { page, expected };
}

test('orbilan: cities, tour, a two-code key brings a round with its tour, Esc ends', async () => {
  const { page, expected } = await play('orbilan', 20261212,
    ['space', 'right', 'x', 'esc', 'esc']);
  assert.equal(expected.exitCode, 0);
  await expectEnded(page);
  expectNoProblems(page);
  await page.close();
});

test('sinuaro: the walk, the trace, a new maze growing in several pictures, Esc Esc ends', async () => {
  const grown = [];
  const { page, expected } = await play('sinuaro', 13,
    ['right', 'right', 'down', 'ctrlRight', 'altDown', 'up', 'H', 'left', 'esc', 'space', 'x',
      'esc', 'space', 'esc'],
    {
      // While the second maze grows, the canvas goes through several different pictures.
      during: async (page, name, index) => {
        if (index !== 10) return;
        const seen = new Set();
        while (!(await page.evaluate(() => window.pageState.waiting))) seen.add(await canvasDigest(page));
        grown.push(seen.size);
      },
    });
  assert.equal(expected.exitCode, 0);
  assert.ok(grown[0] >= 3, `only ${grown[0]} different pictures while the maze grew`);
  await expectEnded(page);
  expectNoProblems(page);
  await page.close();
});

test('a page waiting for a key schedules no timer and no animation frame', async () => {
  const page = await openPage(browser, `${server.origin}/orbilan.html`, {
    beforeLoad: () => {
      window.scheduled = 0;
      for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame', 'queueMicrotask']) {
        const original = window[name];
        window[name] = function counted(...args) {
          window.scheduled += 1;
          return original.apply(this, args);
        };
      }
    },
  });
  await settled(page);
  const before = await page.evaluate(() => [window.scheduled, window.pageState.frames]);
  // The measurement itself: a few seconds of waiting, counted.
  await new Promise((resolve) => { setTimeout(resolve, 3000); });
  const later = await page.evaluate(() => [window.scheduled, window.pageState.frames, window.pageState.waiting]);
  assert.deepEqual(later, [...before, true]);
  // A key still wakes it: one more picture.
  await press(page, 'Space');
  await settled(page);
  assert.ok((await page.evaluate(() => window.pageState.frames)) > before[1]);
  expectNoProblems(page);
  await page.close();
});

test('on a touch screen the buttons under the canvas queue the keys they show', async () => {
  const expected = reference('sinuaro', 7, [[0, 77], [0, 80], 27, 32, 27]);
  const page = await openPage(browser, `${server.origin}/sinuaro.html`, { ticks: 7, device: KnownDevices['iPhone 13'] });
  await expectPicture(page, expected.stages[0], 'touch, start');
  assert.equal(await page.evaluate(() => document.getElementById('touch').hidden), false, 'no buttons');
  const taps = ['ArrowRight', 'ArrowDown', 'Escape', ' '];
  for (let i = 0; i < taps.length; ++i) {
    await page.tap(`button[data-key="${taps[i]}"]`);
    await expectPicture(page, expected.stages[i + 1], `touch, after ${taps[i]}`);
  }
  await page.tap('button[data-key="Escape"]');
  await expectEnded(page);
  expectNoProblems(page);
  await page.close();
});

test('without a touch screen no buttons; the canvas is 1:1 or a whole multiple, sharp', async () => {
  const cases = [
    { viewport: { width: 900, height: 760 }, width: 800 },
    { viewport: { width: 1700, height: 1400 }, width: 1600 },
    { viewport: { width: 2600, height: 2000 }, width: 2400 },
    { viewport: { width: 640, height: 480 }, width: 800 },
  ];
  for (const c of cases) {
    const page = await openPage(browser, `${server.origin}/orbilan.html`, { viewport: c.viewport });
    await settled(page);
    const shown = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const box = canvas.getBoundingClientRect();
      return {
        width: box.width, height: box.height, touch: !document.getElementById('touch').hidden,
        rendering: getComputedStyle(canvas).imageRendering, focused: document.activeElement === canvas,
      };
    });
    assert.deepEqual(shown, { width: c.width, height: c.width * 0.75, touch: false, rendering: 'pixelated', focused: true },
      JSON.stringify(c.viewport));
    expectNoProblems(page);
    await page.close();
  }
});

test('the ended page starts the program afresh', async () => {
  const page = await openPage(browser, `${server.origin}/orbilan.html`);
  await settled(page);
  await press(page, 'Space');
  await settled(page);
  await press(page, 'Escape');
  await expectEnded(page);
  await Promise.all([page.waitForNavigation(), page.click('#again')]);
  assert.equal(await settled(page), false);
  assert.equal(await page.evaluate(() => window.pageState.frames >= 1 && !window.pageState.ended), true);
  expectNoProblems(page);
  await page.close();
});

test('the index page links both programs', async () => {
  const page = await openPage(browser, `${server.origin}/index.html`);
  const links = await page.$$eval('a', (as) => as.map((a) => a.getAttribute('href')));
  assert.ok(links.includes('orbilan.html') && links.includes('sinuaro.html'), links.join(' '));
  expectNoProblems(page);
  await page.close();
});
