// The page's controls in headless Chromium: pause/resume, step, speed, full screen and start
// again, each by mouse, by keyboard (Tab to it, Enter or Space on it) and by touch, each showing
// its state and giving the keys back to the program once used; their names and focus rings; and
// a page that no control or program key scrolls.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  BEFORE_GROWTH,
  GROWTH_TICKS,
  KnownDevices,
  canvasDigest,
  changeFullScreen,
  expectNoProblems,
  expectPicture,
  held,
  openPage,
  playIntoGrowth,
  playToGrowth,
  press,
  pressKey,
  referenceFor,
  settled,
  setUpPages,
  tapKey,
  until,
} from './harness.mjs';

const shared = setUpPages();

const calls = (page) => page.evaluate(() => window.pageState.drawingCalls);

// What the controls show and where the focus is.
function shown(page) {
  return page.evaluate(() => ({
    pause: document.getElementById('pause').getAttribute('aria-label'),
    pauseText: document.querySelector('#pause .label').textContent,
    speed: document.getElementById('speed').selectedOptions[0].textContent,
    status: document.getElementById('status').textContent,
    fullScreen: document.getElementById('fullscreen').getAttribute('aria-label'),
    focus: document.activeElement.id || document.activeElement.tagName,
    paused: window.pageState.paused,
  }));
}

// The stages into the second maze's growth, which the controls work on a few thousand calls in;
// the keys after it are the walk's.
const NAMES = [...BEFORE_GROWTH, 'x', 'right', 'down'];

// After the controls: the walk's keys still reach the program, and the pictures are exact.
async function finish(page, expected) {
  await expectPicture(page, expected.stages[3], 'the maze grown');
  await pressKey(page, 'right');
  await expectPicture(page, expected.stages[4], 'a key to the program after the controls');
  await pressKey(page, 'down');
  await expectPicture(page, expected.stages[5], 'and another');
}

test('by mouse: each control works, shows its state and hands the keys back', async () => {
  const expected = referenceFor('sinuaro', GROWTH_TICKS, NAMES);
  const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html`, {
    ticks: GROWTH_TICKS,
    viewport: { width: 1400, height: 900 },
  });
  await playIntoGrowth(page, { expected, drawn: 2000 });
  await page.click('#pause');
  await held(page);
  assert.deepEqual(await shown(page), {
    pause: 'Resume',
    pauseText: 'Resume',
    speed: '1×',
    status: 'paused at 1×',
    fullScreen: 'Full screen',
    focus: 'screen',
    paused: true,
  });
  const before = await calls(page);
  await page.click('#step');
  await held(page);
  assert.ok((await calls(page)) > before, 'the step drew nothing');
  assert.equal((await shown(page)).focus, 'screen');
  // A select opens a list of the system's own; choosing in it is what page.select does.
  await page.select('#speed', '16');
  assert.deepEqual(await shown(page), {
    pause: 'Resume',
    pauseText: 'Resume',
    speed: '4×',
    status: 'paused at 4×',
    fullScreen: 'Full screen',
    focus: 'screen',
    paused: true,
  });
  assert.equal(await changeFullScreen(page, () => page.click('#fullscreen')), true);
  await until(page, (s) => s.layout === 'stack' && document.body.classList.contains('fullscreen'));
  assert.equal((await shown(page)).fullScreen, 'Leave full screen');
  assert.equal(await page.$eval('#head', (h) => getComputedStyle(h).display), 'none');
  assert.equal(await changeFullScreen(page, () => page.click('#fullscreen')), false);
  assert.equal((await shown(page)).fullScreen, 'Full screen');
  await page.select('#speed', '4');
  await page.click('#pause');
  assert.deepEqual(await shown(page), {
    pause: 'Pause',
    pauseText: 'Pause',
    speed: '1×',
    status: 'running at 1×',
    fullScreen: 'Full screen',
    focus: 'screen',
    paused: false,
  });
  await finish(page, expected);
  // Start again: the page afresh, at the speed last chosen in this tab.
  await page.select('#speed', '2');
  await Promise.all([page.waitForNavigation(), page.click('#restart')]);
  assert.equal(await settled(page), false);
  assert.deepEqual(
    [(await shown(page)).speed, await page.evaluate(() => window.pageState.keys)],
    ['½×', 0],
  );
  expectNoProblems(page);
  await page.close();
});

test('by keyboard: Tab to each control, Enter or Space on it, then the keys go to the program', async () => {
  const expected = referenceFor('sinuaro', GROWTH_TICKS, NAMES);
  const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html`, {
    ticks: GROWTH_TICKS,
  });
  await playToGrowth(page, { expected });
  // From the picture, Tab reaches the controls in their order, each with its focus ring, and
  // none of these keys reaches the program.
  const keys = await page.evaluate(() => window.pageState.keys);
  const order = [];
  for (let i = 0; i < 5; ++i) {
    await press(page, 'Tab');
    order.push(
      await page.evaluate(() => {
        const style = getComputedStyle(document.activeElement);
        return `${document.activeElement.id} ${style.outlineStyle} ${style.outlineWidth}`;
      }),
    );
  }
  assert.deepEqual(order, [
    'pause solid 3px',
    'step solid 3px',
    'speed solid 3px',
    'fullscreen solid 3px',
    'restart solid 3px',
  ]);
  await page.focus('#screen');
  // The speed: Tab to it, Up chooses the slower one, twice, down to a quarter.
  for (const speed of ['½×', '¼×']) {
    for (let i = 0; i < 3; ++i) await press(page, 'Tab');
    await press(page, 'ArrowUp');
    assert.deepEqual([(await shown(page)).speed, (await shown(page)).focus], [speed, 'screen']);
  }

  // The maze grows at a quarter of the pace, long enough for a few keys.
  const start = await calls(page);
  await pressKey(page, 'x');
  await until(page, (s, n) => s.drawingCalls >= n, start + 500);
  await press(page, 'Tab');
  await press(page, 'Enter');
  await held(page);
  assert.deepEqual(await shown(page), {
    pause: 'Resume',
    pauseText: 'Resume',
    speed: '¼×',
    status: 'paused at ¼×',
    fullScreen: 'Full screen',
    focus: 'screen',
    paused: true,
  });
  const before = [await calls(page), await canvasDigest(page)];
  await press(page, 'Tab');
  await press(page, 'Tab');
  await press(page, 'Space');
  await held(page);
  assert.ok((await calls(page)) > before[0], 'Space on Step drew nothing');
  assert.notEqual(await canvasDigest(page), before[1]);
  assert.equal((await shown(page)).focus, 'screen');
  for (const speed of ['½×', '1×']) {
    for (let i = 0; i < 3; ++i) await press(page, 'Tab');
    await press(page, 'ArrowDown');
    assert.equal((await shown(page)).speed, speed);
  }
  await press(page, 'Tab');
  await press(page, 'Space');
  assert.deepEqual(await shown(page), {
    pause: 'Pause',
    pauseText: 'Pause',
    speed: '1×',
    status: 'running at 1×',
    fullScreen: 'Full screen',
    focus: 'screen',
    paused: false,
  });
  assert.equal(
    await page.evaluate(() => window.pageState.keys),
    keys + 1,
    "a control's key reached the program",
  );
  await finish(page, expected);
  // Start again by keyboard.
  for (let i = 0; i < 5; ++i) await press(page, 'Tab');
  assert.equal((await shown(page)).focus, 'restart');
  await Promise.all([page.waitForNavigation(), press(page, 'Enter')]);
  assert.equal(await settled(page), false);
  expectNoProblems(page);
  await page.close();
});

test('the Pause key pauses and resumes, and gives the program no key', async () => {
  const expected = referenceFor('sinuaro', GROWTH_TICKS, NAMES);
  const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html`, {
    ticks: GROWTH_TICKS,
  });
  await playIntoGrowth(page, { expected, drawn: 2000 });
  const keys = await page.evaluate(() => window.pageState.keys);
  await press(page, 'Pause');
  await held(page);
  assert.equal((await shown(page)).status, 'paused at 1×');
  await press(page, 'Pause');
  assert.equal((await shown(page)).status, 'running at 1×');
  assert.equal(await page.evaluate(() => window.pageState.keys), keys);
  await finish(page, expected);
  await page.close();
});

test("by touch: the controls on a phone, and the program's buttons after them", async () => {
  // Space, as any key other than Esc, starts the second maze where a keyboard would use x.
  const names = [...BEFORE_GROWTH, 'space', 'right', 'down'];
  const expected = referenceFor('sinuaro', GROWTH_TICKS, names);
  const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html`, {
    ticks: GROWTH_TICKS,
    device: KnownDevices['Pixel 5'],
  });
  await playIntoGrowth(page, { expected, give: tapKey, start: 'space', drawn: 2000 });
  for (const control of await page.$$('#controls button, #controls select')) {
    const box = await control.boundingBox();
    assert.ok(box.width >= 48 && box.height >= 48, `a control of ${box.width} x ${box.height}`);
  }
  await page.tap('#pause');
  await held(page);
  assert.equal((await shown(page)).paused, true);
  const before = await calls(page);
  await page.tap('#step');
  await held(page);
  assert.ok((await calls(page)) > before, 'the step drew nothing');
  await page.tap('#pause');
  assert.equal((await shown(page)).paused, false);
  await expectPicture(page, expected.stages[3], 'the maze grown');
  for (const [i, name] of [
    [3, 'right'],
    [4, 'down'],
  ]) {
    await tapKey(page, name);
    await expectPicture(page, expected.stages[i + 1], `after ${name}`);
  }
  expectNoProblems(page);
  await page.close();
});

test("every control has a name, and none of them nor the program's keys scroll the page", async () => {
  // A window short enough for the page to scroll, with the help open below the picture.
  const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html`, {
    ticks: 13,
    viewport: { width: 900, height: 560 },
  });
  await settled(page);
  const tree = await page.accessibility.snapshot({ interestingOnly: true });
  const names = [];
  const walk = (node) => {
    if (['button', 'combobox'].includes(node.role)) names.push(node.name);
    for (const child of node.children ?? []) walk(child);
  };
  walk(tree);
  assert.deepEqual(names, ['Pause', 'Step one frame', 'Speed', 'Full screen', 'Start again']);
  await page.$eval('#help', (help) => {
    help.open = true;
  });
  assert.ok(
    await page.evaluate(() => document.documentElement.scrollHeight > window.innerHeight),
    'the page does not scroll at all',
  );
  await page.focus('#screen');
  for (const key of ['Space', 'ArrowDown', 'PageDown', 'End']) await press(page, key);
  await press(page, 'Tab');
  await press(page, 'Space');
  await press(page, 'Space');
  await press(page, 'Tab');
  await press(page, 'Tab');
  await press(page, 'Space');
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  expectNoProblems(page);
  await page.close();
});
