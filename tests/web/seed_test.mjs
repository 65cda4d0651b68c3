// The session's seed in headless Chromium: #seed=N (and speed=S) in a page's address replays a
// session, in any browser and pixel for pixel as the desktop's --seed N; "Link to this game" hands
// on the session a page is playing, by the clipboard or in a field to copy; a page without a seed
// is a new game at every start; Start again replays a seed the address named and starts a new game
// otherwise; and a seed or speed that cannot be used is ignored with a note.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  canvasRgb,
  difference,
  expectNoProblems,
  expectPicture,
  openPage,
  paceOf,
  press,
  pressKey,
  referenceFor,
  referenceForSeed,
  setSpeed,
  settled,
  setUpPages,
} from './harness.mjs';

const shared = setUpPages();

// Each program's keys into its second round: orbilan's tour, the next cities and their tour;
// sinuaro's walk given up for the trace, the key after it, and the second maze, grown.
const ROUNDS = {
  orbilan: ['space', 'x', 'space'],
  sinuaro: ['esc', 'space', 'x'],
};

// A browser context of its own, as another browser would be: no storage, cache or service worker
// shared with the others. clipboard: whether its pages may read the clipboard (writing it after a
// click needs no grant).
async function freshContext({ clipboard = false } = {}) {
  const context = await shared.browser.createBrowserContext();
  if (clipboard)
    await context.overridePermissions(shared.origin, [
      'clipboard-read',
      'clipboard-sanitized-write',
    ]);
  return context;
}

// The picture at each wait for a key, through the keys named; before, if given, runs once the
// first picture is taken and before the first key.
async function playPictures(page, names, before) {
  const pictures = [];
  for (let i = 0; i <= names.length; ++i) {
    assert.equal(await settled(page), false, `the program ended before stage ${i}`);
    pictures.push(await canvasRgb(page));
    if (i === 0 && before) await before();
    if (i < names.length) await pressKey(page, names[i]);
  }
  return pictures;
}

function expectSamePictures(actual, expected, what) {
  assert.equal(actual.length, expected.length, `${what}: stages`);
  for (let i = 0; i < expected.length; ++i)
    assert.equal(difference(actual[i], expected[i]), null, `${what}, stage ${i}`);
}

// What the page shows of its session: its seed, whether the address named it, the speed's name,
// the note over the picture (null when none is shown), the focus and the status line.
function session(page) {
  return page.evaluate(() => ({
    seed: window.pageState.seed,
    named: window.pageState.seedNamed,
    speed: document.getElementById('speed').getAttribute('aria-valuetext'),
    note: document.getElementById('notice').hidden
      ? null
      : document.getElementById('note').textContent,
    focus: document.activeElement.id || document.activeElement.tagName,
    status: document.getElementById('status').textContent,
  }));
}

test('the same #seed in two browsers gives the same pictures, round after round, and the desktop ones for that seed', async () => {
  for (const program of ['orbilan', 'sinuaro']) {
    const names = ROUNDS[program];
    // Through the desktop programs' own command line: --seed 12345.
    const expected = referenceForSeed(program, 12345, names);
    // The seed's later tick counts, not one fixed count, make the rounds after the first: the
    // pictures below could not tell the two apart otherwise.
    if (program === 'sinuaro') {
      const fixed = referenceFor(program, 12345, names);
      assert.equal(difference(fixed.stages[0], expected.stages[0]), null, 'the first maze');
      assert.notEqual(difference(fixed.stages[3], expected.stages[3]), null, 'the second maze');
    }
    // At different speeds, which change only when the drawing happens.
    const seen = [];
    for (const [hash, speed] of [
      ['#seed=12345', '1 ×'],
      ['#seed=12345&speed=8', '8 ×'],
    ]) {
      const context = await freshContext();
      const page = await openPage(context, `${shared.origin}/${program}.html${hash}`);
      const pictures = await playPictures(page, names);
      const shown = await session(page);
      assert.deepEqual(
        [shown.seed, shown.named, shown.speed, shown.note],
        [12345, true, speed, null],
        `${program}${hash}`,
      );
      expectNoProblems(page);
      await context.close();
      seen.push(pictures);
    }
    expectSamePictures(seen[1], seen[0], `${program}: the second browser`);
    expectSamePictures(seen[0], expected.stages, `${program}: the desktop's --seed 12345`);
  }
});

test('without a seed in the address, every start is a new game, and its seed is the one the page gives', async () => {
  for (const program of ['orbilan', 'sinuaro']) {
    const first = [];
    const seeds = [];
    for (let i = 0; i < 2; ++i) {
      const page = await openPage(shared.browser, `${shared.origin}/${program}.html`);
      assert.equal(await settled(page), false);
      const picture = await canvasRgb(page);
      const shown = await session(page);
      assert.equal(shown.named, false);
      assert.ok(Number.isInteger(shown.seed) && shown.seed >= 0 && shown.seed < 2 ** 32);
      // The page's seed is the session's: the desktop's first picture for it.
      const expected = referenceForSeed(program, shown.seed, []);
      assert.equal(difference(picture, expected.stages[0]), null, `${program}, seed ${shown.seed}`);
      first.push(picture);
      seeds.push(shown.seed);
      expectNoProblems(page);
      await page.close();
    }
    assert.notEqual(seeds[0], seeds[1], `${program}: the same seed twice`);
    assert.notEqual(
      difference(first[0], first[1]),
      null,
      `${program}: the same first picture twice`,
    );
  }
});

test('the link copied from a page replays its session in another browser, with its speed; the keys go back to the program', async () => {
  const program = 'sinuaro';
  const names = ROUNDS[program];
  const page = await openPage(
    await freshContext({ clipboard: true }),
    `${shared.origin}/${program}.html`,
  );
  const pace = await paceOf(page);
  let link = null;
  // After the first picture: twice the speed, then the link by a click, which says so briefly.
  const played = await playPictures(page, names, async () => {
    await setSpeed(page, pace.normal + 1);
    const keys = await page.evaluate(() => window.pageState.keys);
    await page.click('#link');
    await page.waitForFunction(() => document.getElementById('status').textContent !== 'running');
    const shown = await session(page);
    assert.deepEqual([shown.status, shown.focus], ['Link copied', 'screen']);
    link = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(link, `${shared.origin}/${program}.html#seed=${shown.seed}&speed=2`);
    assert.equal(
      await page.evaluate(() => window.pageState.keys),
      keys,
      'a key reached the program',
    );
    // The status line says the pace again afterwards.
    await page.waitForFunction(() => document.getElementById('status').textContent === 'running');
  });
  const seed = Number(new URL(link).hash.match(/seed=(\d+)/)[1]);
  expectSamePictures(played, referenceForSeed(program, seed, names).stages, "the seed's session");
  expectNoProblems(page);
  await page.browserContext().close();

  // The link in another browser: the same pictures for the same keys, at the link's speed. Its
  // own link, by keyboard (Tab to the control, Enter), is the same address.
  const again = await openPage(await freshContext({ clipboard: true }), link);
  const replayed = await playPictures(again, names, async () => {
    assert.equal((await session(again)).speed, '2 ×');
    for (let i = 0; i < 6; ++i) await press(again, 'Tab');
    assert.equal((await session(again)).focus, 'link');
    await press(again, 'Enter');
    await again.waitForFunction(() => document.activeElement.id === 'screen');
    assert.equal(await again.evaluate(() => navigator.clipboard.readText()), link);
  });
  expectSamePictures(replayed, played, 'the session from its link');
  // At the normal speed the link names none.
  await setSpeed(again, pace.normal);
  await again.click('#link');
  await again.waitForFunction(
    () => document.getElementById('status').textContent === 'Link copied',
  );
  assert.equal(
    await again.evaluate(() => navigator.clipboard.readText()),
    `${shared.origin}/${program}.html#seed=${seed}`,
  );
  expectNoProblems(again);
  await again.browserContext().close();
});

// For openPage's beforeLoad: a browser without a clipboard to write (a page served without https).
function noClipboard() {
  Object.defineProperty(navigator, 'clipboard', { value: undefined });
}

// For openPage's beforeLoad: a browser that refuses to write the clipboard.
function clipboardRefused() {
  navigator.clipboard.writeText = () =>
    Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError'));
}

// Where each control is.
function controlBoxes(page) {
  return page.$$eval('#controls button, #controls input', (controls) =>
    controls.map((c) => {
      const r = c.getBoundingClientRect();
      return `${c.id} ${r.left} ${r.top} ${r.width} ${r.height}`;
    }),
  );
}

test('where the clipboard cannot be written, the link is shown selected in a field; Esc or a key closes it, the key going to the program', async () => {
  const names = ['space', 'x'];
  const expected = referenceForSeed('orbilan', 4242, names);
  for (const beforeLoad of [noClipboard, clipboardRefused]) {
    const what = beforeLoad.name;
    const page = await openPage(shared.browser, `${shared.origin}/orbilan.html#seed=4242`, {
      beforeLoad,
    });
    await expectPicture(page, expected.stages[0], `${what}: start`);
    const boxes = await controlBoxes(page);
    const keys = await page.evaluate(() => window.pageState.keys);
    // Twice: Esc closes the field, and the program gets no key; then a key closes it and goes to
    // the program.
    for (const close of ['Escape', 'Space']) {
      await page.click('#link');
      await page.waitForFunction(() => document.activeElement.id === 'link-text');
      const field = await page.$eval('#link-text', (f) => ({
        value: f.value,
        selected: [f.selectionStart, f.selectionEnd],
        shown: f.getBoundingClientRect().width > 0,
      }));
      const link = `${shared.origin}/orbilan.html#seed=4242`;
      assert.deepEqual(field, { value: link, selected: [0, link.length], shown: true }, what);
      assert.deepEqual(await controlBoxes(page), boxes, `${what}: a control moved`);
      // The keys that copy it stay with it.
      await press(page, 'c', ['Control']);
      assert.equal((await session(page)).focus, 'link-text', `${what}: Ctrl+C`);
      await press(page, close);
      const shown = await session(page);
      assert.deepEqual([shown.focus, shown.note], ['screen', null], `${what}: after ${close}`);
      assert.equal(await page.$eval('#link-shown', (f) => f.hidden), true);
    }
    assert.equal(await page.evaluate(() => window.pageState.keys), keys + 1, what);
    await expectPicture(page, expected.stages[1], `${what}: the key after the field`);
    await pressKey(page, 'x');
    await expectPicture(page, expected.stages[2], `${what}: the next round`);
    expectNoProblems(page);
    await page.close();
  }
});

test('Start again replays a seed the address named, at the speed chosen since, and starts a new game otherwise; a new #seed starts its game', async () => {
  const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html#seed=777`);
  const pace = await paceOf(page);
  await expectPicture(page, referenceForSeed('sinuaro', 777, []).stages[0], 'seed 777');
  await setSpeed(page, pace.normal - 1);
  await Promise.all([page.waitForNavigation(), page.click('#restart')]);
  assert.equal(page.url(), `${shared.origin}/sinuaro.html#seed=777&speed=1/2`);
  await expectPicture(page, referenceForSeed('sinuaro', 777, []).stages[0], 'seed 777 again');
  assert.deepEqual([(await session(page)).seed, (await session(page)).speed], [777, '1/2 ×']);

  // Another seed typed over it, as a link pasted into the same tab is.
  await page.evaluate(() => {
    location.hash = '#seed=778';
  });
  await page.waitForFunction(() => window.pageState && window.pageState.seed === 778, {
    timeout: 60000,
  });
  await expectPicture(page, referenceForSeed('sinuaro', 778, []).stages[0], 'seed 778');
  assert.equal((await session(page)).seed, 778);

  // A seed of the page's own, and one the address named but could not be used: a new game, and
  // the address without its seed.
  expectNoProblems(page);
  await page.close();
  for (const hash of ['', '#seed=x']) {
    const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html${hash}`);
    assert.equal(await settled(page), false);
    const before = await session(page);
    const picture = await canvasRgb(page);
    await Promise.all([page.waitForNavigation(), page.click('#restart')]);
    assert.equal(await settled(page), false);
    const after = await session(page);
    assert.equal(page.url(), `${shared.origin}/sinuaro.html`, hash);
    assert.notEqual(after.seed, before.seed, `${hash}: the same seed again`);
    assert.notEqual(difference(await canvasRgb(page), picture), null, `${hash}: the same maze`);
    assert.deepEqual([after.named, after.note], [false, null], hash);
    expectNoProblems(page);
    await page.close();
  }
});

test('a seed or speed in the address that cannot be used is ignored with a note, and the rest of the address still works', async () => {
  const seedNote = (text) =>
    `The seed in the address, "${text}", is not a whole number from 0 to 4294967295; a new game was started.`;
  const speedNote = (text) =>
    `The speed in the address, "${text}", is not a power of two from 1/1024 to 8 (such as 1/16, 0.0625 or 2); it was left out.`;
  const cases = [
    { hash: '#seed=', note: seedNote('') },
    { hash: '#seed', note: seedNote('') },
    { hash: '#seed=-1', note: seedNote('-1') },
    { hash: '#seed=4294967296', note: seedNote('4294967296') },
    { hash: '#seed=99999999999999999999', note: seedNote('99999999999999999999') },
    { hash: '#seed=12abc', note: seedNote('12abc') },
    { hash: '#seed=1e3', note: seedNote('1e3') },
    { hash: '#seed=12.0', note: seedNote('12.0') },
    { hash: '#seed=+12', note: seedNote(' 12') },
    { hash: '#seed=0x1F', note: seedNote('0x1F') },
    // A zero byte would end the text early, as 12 alone.
    { hash: '#seed=12%003', note: seedNote('12\u00003') },
    { hash: `#seed=${'7'.repeat(80)}`, note: seedNote(`${'7'.repeat(40)}…`) },
    {
      hash: '#seed=1&seed=1',
      note: 'The address names the seed more than once; a new game was started.',
    },
    { hash: '#speed=3', note: speedNote('3') },
    { hash: '#speed=16', note: speedNote('16') },
    { hash: '#speed=1/2048', note: speedNote('1/2048') },
    { hash: '#speed=2/4', note: speedNote('2/4') },
    { hash: '#speed=0', note: speedNote('0') },
    { hash: '#speed=-2', note: speedNote('-2') },
    { hash: '#speed=fast', note: speedNote('fast') },
    { hash: '#speed=', note: speedNote('') },
    {
      hash: '#speed=2&speed=2',
      note: 'The address names the speed more than once; it was left out.',
    },
    // One part that cannot be used, and one that can: the other is used all the same.
    { hash: '#seed=4294967295&speed=3', seed: 4294967295, note: speedNote('3') },
    { hash: '#seed=abc&speed=1/16', speed: '1/16 ×', note: seedNote('abc') },
    { hash: '#seed=-1&speed=1/0', note: `${seedNote('-1')} ${speedNote('1/0')}` },
    // Parts the page does not know are no concern of its own, and forms the desktop takes too.
    { hash: '#seed=0&speed=0.125&zoom=2', seed: 0, speed: '1/8 ×', note: null },
    { hash: '#seed=%31%32&speed=1%2F1024', seed: 12, speed: '1/1024 ×', note: null },
    { hash: '#speed=8', speed: '8 ×', note: null },
  ];
  for (const c of cases) {
    const page = await openPage(shared.browser, `${shared.origin}/orbilan.html${c.hash}`);
    assert.equal(await settled(page), false, `${c.hash}: the program ended`);
    const shown = await session(page);
    assert.equal(shown.note, c.note, c.hash);
    assert.equal(shown.speed, c.speed ?? '1 ×', `${c.hash}: the speed`);
    assert.equal(shown.named, c.seed !== undefined, `${c.hash}: the seed named`);
    if (c.seed !== undefined) {
      assert.equal(shown.seed, c.seed, c.hash);
      await expectPicture(page, referenceForSeed('orbilan', c.seed, []).stages[0], c.hash);
    }
    // The program runs: a key draws the tour, and the note goes.
    const frames = await page.evaluate(() => window.pageState.frames);
    await pressKey(page, 'space');
    assert.equal(await settled(page), false);
    assert.ok((await page.evaluate(() => window.pageState.frames)) > frames, `${c.hash}: no tour`);
    assert.equal((await session(page)).note, null, `${c.hash}: the note stayed`);
    expectNoProblems(page);
    await page.close();
  }
});
