// The two pages in headless Chromium, played with real key presses: after every stage the canvas,
// read back with getImageData, equals pixel for pixel the memory backend's picture for the same
// seed and keys; plus the waiting page's silence, the ended page, starting again and the index.
// Run by scripts/web-test.sh (node --test), with the other *_test.mjs files here.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  canvasDigest,
  countScheduling,
  expectNoProblems,
  expectPicture,
  openPage,
  press,
  pressKey,
  referenceFor,
  scheduledOver,
  settled,
  setUpPages,
} from './harness.mjs';

const shared = setUpPages();

async function expectEnded(page) {
  assert.equal(await settled(page), true, 'the program did not end');
  const shown = await page.evaluate(() => ({
    notice: !document.getElementById('ended').hidden,
    text: document.getElementById('ended').innerText,
    focused: document.activeElement.textContent,
    controls: [...document.querySelectorAll('#controls button, #controls input')]
      .filter((c) => !c.disabled)
      .map((c) => c.id),
  }));
  assert.deepEqual(shown.controls, ['restart', 'link'], 'only Start again and the link are left');
  assert.equal(shown.notice, true, 'the ended notice is not shown');
  assert.match(shown.text, /has ended.*Start again/s);
  assert.equal(shown.focused, 'Start again');
}

// Plays names (KEYS) on a page seeded with ticks, checking every stage against the reference.
// during(page, name, index) may return a promise to run while that key's stage is being drawn.
async function play(program, ticks, names, { during } = {}) {
  const expected = referenceFor(program, ticks, names);
  const page = await openPage(shared.browser, `${shared.origin}/${program}.html`, { ticks });
  for (let i = 0; i < names.length; ++i) {
    await expectPicture(page, expected.stages[i], `${program}, stage ${i} (before ${names[i]})`);
    await pressKey(page, names[i]);
    if (during) await during(page, names[i], i);
  }
  if (expected.exitCode === null) {
    await expectPicture(page, expected.stages[names.length], `${program}, last stage`);
  }
  return { page, expected };
}

// A two-code key answers both of a round's key reads at once: orbilan shows whether the page's
// modifier bits are the ones the translation reads, as Alt with a letter gives two codes and Ctrl
// with a letter one.
test('orbilan: cities, tour, a two-code key (an arrow, Alt+letter) brings a round with its tour, Esc ends', async () => {
  const { page, expected } = await play('orbilan', 20261212, [
    'space',
    'right',
    'x',
    'altX',
    'ctrlX',
    'esc',
  ]);
  assert.equal(expected.exitCode, 0);
  await expectEnded(page);
  expectNoProblems(page);
  await page.close();
});

test('sinuaro: the walk, the trace, a new maze growing in several pictures, Esc Esc ends', async () => {
  const grown = [];
  const { page, expected } = await play(
    'sinuaro',
    13,
    [
      'right',
      'right',
      'down',
      'ctrlRight',
      'altDown',
      'up',
      'H',
      'left',
      'esc',
      'space',
      'x',
      'esc',
      'space',
      'esc',
    ],
    {
      // While the second maze grows, the canvas goes through several different pictures.
      during: async (page, name, index) => {
        if (index !== 10) return;
        const seen = new Set();
        while (!(await page.evaluate(() => window.pageState.waiting)))
          seen.add(await canvasDigest(page));
        grown.push(seen.size);
      },
    },
  );
  assert.equal(expected.exitCode, 0);
  assert.ok(grown[0] >= 3, `only ${grown[0]} different pictures while the maze grew`);
  await expectEnded(page);
  expectNoProblems(page);
  await page.close();
});

test('a page waiting for a key schedules no timer and no animation frame', async () => {
  const page = await openPage(shared.browser, `${shared.origin}/orbilan.html`, {
    beforeLoad: countScheduling,
  });
  await settled(page);
  // The measurement itself: a few seconds of waiting, counted.
  assert.deepEqual(await scheduledOver(page, 3000), { scheduled: 0, frames: 0, drawingCalls: 0 });
  assert.equal(await page.evaluate(() => window.pageState.waiting), true);
  // A key still wakes it: one more picture.
  const frames = await page.evaluate(() => window.pageState.frames);
  await press(page, 'Space');
  await settled(page);
  assert.ok((await page.evaluate(() => window.pageState.frames)) > frames);
  expectNoProblems(page);
  await page.close();
});

test('the ended notice over the picture starts the program afresh', async () => {
  const page = await openPage(shared.browser, `${shared.origin}/orbilan.html`);
  await settled(page);
  await press(page, 'Space');
  await settled(page);
  await press(page, 'Escape');
  await expectEnded(page);
  // The picture stays under the notice.
  const covered = await page.evaluate(() => {
    const picture = document.getElementById('screen').getBoundingClientRect();
    const notice = document.getElementById('ended').getBoundingClientRect();
    return [
      picture.width > 0,
      notice.left === picture.left && notice.top === picture.top && notice.width === picture.width,
    ];
  });
  assert.deepEqual(covered, [true, true]);
  // Enter on the focused button, as a keyboard user would.
  await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
  assert.equal(await settled(page), false);
  assert.equal(
    await page.evaluate(() => window.pageState.frames >= 1 && !window.pageState.ended),
    true,
  );
  expectNoProblems(page);
  await page.close();
});

test('the index page shows and links both programs', async () => {
  const page = await openPage(shared.browser, `${shared.origin}/index.html`);
  await page.waitForFunction(() => [...document.images].every((i) => i.complete));
  const shown = await page.$$eval('.program', (sections) =>
    sections.map((s) => ({
      link: s.querySelector('a.open').getAttribute('href'),
      picture: s.querySelector('img').naturalWidth,
      alt: s.querySelector('img').alt !== '',
    })),
  );
  assert.deepEqual(shown, [
    { link: 'orbilan.html', picture: 192, alt: true },
    { link: 'sinuaro.html', picture: 192, alt: true },
  ]);
  expectNoProblems(page);
  await page.close();
});
