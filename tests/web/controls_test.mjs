// The page's controls in headless Chromium: pause/resume, step, speed, full screen, start again
// and the link (seed_test.mjs has what the link gives), each by mouse, by keyboard (Tab to it,
// Enter, Space or the arrows on it) and by touch, each showing its state and giving the keys back
// to the program once used; the speed kept for a new start; no control moving as a name changes;
// a tap on the picture; their names and focus rings; and a page that no control or program key
// scrolls.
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
  paceOf,
  playIntoGrowth,
  playToGrowth,
  press,
  pressKey,
  referenceFor,
  setSpeed,
  settled,
  setUpPages,
  tapKey,
  until,
} from './harness.mjs';

const shared = setUpPages();

const calls = (page) => page.evaluate(() => window.pageState.drawingCalls);

// What the controls show and where the focus is: the pause button's name and the label seen on
// it, the speed's value text and the name seen beside the slider.
function shown(page) {
  return page.evaluate(() => {
    const seen = (selector) =>
      [...document.querySelectorAll(selector)]
        .filter((e) => getComputedStyle(e).visibility === 'visible')
        .map((e) => e.textContent)
        .join('|');
    return {
      pause: document.getElementById('pause').getAttribute('aria-label'),
      pauseText: seen('#pause .label > *'),
      speed: document.getElementById('speed').getAttribute('aria-valuetext'),
      speedText: seen('#speed-name > *'),
      status: document.getElementById('status').textContent,
      fullScreen: document.getElementById('fullscreen').getAttribute('aria-pressed'),
      focus: document.activeElement.id || document.activeElement.tagName,
      paused: window.pageState.paused,
    };
  });
}

// What shown gives for a page paused or not at the speed named, out of full screen, with the
// keys on the picture.
function expectedShown(paused, speed) {
  return {
    pause: paused ? 'Resume' : 'Pause',
    pauseText: paused ? 'Resume' : 'Pause',
    speed,
    speedText: speed,
    status: paused ? 'paused' : 'running',
    fullScreen: 'false',
    focus: 'screen',
    paused,
  };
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
  const pace = await paceOf(page);
  await playIntoGrowth(page, { expected, drawn: 2000 });
  // A click on the picture gives it the keys, and the program no key.
  const keys = await page.evaluate(() => window.pageState.keys);
  await page.click('#screen');
  assert.equal(await page.evaluate(() => window.pageState.keys), keys, 'a click gave a key');
  await page.click('#pause');
  await held(page);
  assert.deepEqual(await shown(page), expectedShown(true, '1 ×'));
  const before = await calls(page);
  await page.click('#step');
  await held(page);
  assert.ok((await calls(page)) > before, 'the step drew nothing');
  assert.equal((await shown(page)).focus, 'screen');
  // A click at the slider's right end: the fastest; a drag that ends at a speed: that speed.
  const slider = await (await page.$('#speed')).boundingBox();
  await page.mouse.click(slider.x + slider.width - 1, slider.y + slider.height / 2);
  assert.deepEqual(await shown(page), expectedShown(true, '8 ×'));
  await setSpeed(page, pace.normal + 2);
  assert.deepEqual(await shown(page), expectedShown(true, '4 ×'));
  assert.equal(await changeFullScreen(page, () => page.click('#fullscreen')), true);
  await until(page, (s) => s.layout === 'stack' && document.body.classList.contains('fullscreen'));
  assert.equal((await shown(page)).fullScreen, 'true');
  assert.equal(await page.$eval('#head', (h) => getComputedStyle(h).display), 'none');
  assert.equal(await changeFullScreen(page, () => page.click('#fullscreen')), false);
  assert.equal((await shown(page)).fullScreen, 'false');
  await setSpeed(page, pace.normal);
  await page.click('#pause');
  assert.deepEqual(await shown(page), expectedShown(false, '1 ×'));
  await finish(page, expected);
  // Start again: the page afresh, at the speed last chosen in this tab.
  await setSpeed(page, pace.normal - 1);
  await Promise.all([page.waitForNavigation(), page.click('#restart')]);
  assert.equal(await settled(page), false);
  assert.deepEqual(
    [(await shown(page)).speedText, await page.evaluate(() => window.pageState.keys)],
    ['1/2 ×', 0],
  );
  expectNoProblems(page);
  await page.close();
});

test('a speed kept by another version, or none of the speeds, gives the normal speed', async () => {
  const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html`, { ticks: 7 });
  const pace = await paceOf(page);
  await settled(page);
  // The page keeps the speed in this tab's storage, under a name of its own: found by its value.
  const chosen = pace.slowest + 1;
  await setSpeed(page, chosen);
  const names = await page.evaluate(
    (value) => Object.keys(sessionStorage).filter((k) => sessionStorage.getItem(k) === value),
    String(chosen),
  );
  assert.equal(names.length, 1, 'the speed is not kept');
  const cases = [
    { kept: String(pace.slowest - 1), speed: '1 ×' },
    { kept: String(pace.fastest + 1), speed: '1 ×' },
    { kept: '0.5', speed: '1 ×' },
    { kept: 'fast', speed: '1 ×' },
    { kept: String(pace.fastest), speed: '8 ×' },
    { kept: String(pace.slowest), speed: '1/1024 ×' },
  ];
  for (const c of cases) {
    await page.evaluate((name, kept) => sessionStorage.setItem(name, kept), names[0], c.kept);
    await page.reload();
    await settled(page);
    assert.equal((await shown(page)).speed, c.speed, `kept ${c.kept}`);
  }
  expectNoProblems(page);
  await page.close();
});

// Where each control is, and the speed's name beside the slider.
function controlBoxes(page) {
  return page.$$eval('#controls button, #controls input, #speed-name', (controls) =>
    controls.map((c) => {
      const r = c.getBoundingClientRect();
      return `${c.id} ${r.left} ${r.top} ${r.width} ${r.height}`;
    }),
  );
}

test('no control moves or changes size as Pause becomes Resume or the speed changes', async () => {
  for (const c of [
    { viewport: { width: 1280, height: 673 }, layout: 'side' },
    { viewport: { width: 1366, height: 657 }, layout: 'side bar-beside' },
    { viewport: { width: 900, height: 760 }, layout: 'stack' },
    { device: KnownDevices['Pixel 5'], layout: 'stack' },
  ]) {
    const page = await openPage(shared.browser, `${shared.origin}/orbilan.html`, c);
    const pace = await paceOf(page);
    await settled(page);
    assert.equal(await page.evaluate(() => window.pageState.layout), c.layout);
    const boxes = await controlBoxes(page);
    const what = `${c.layout}, ${JSON.stringify(c.viewport ?? c.device.viewport)}`;
    await page.click('#pause');
    assert.equal((await shown(page)).pauseText, 'Resume');
    assert.deepEqual(await controlBoxes(page), boxes, `${what}: paused`);
    for (const speed of [pace.slowest, pace.slowest + 4, pace.fastest]) {
      await setSpeed(page, speed);
      assert.deepEqual(await controlBoxes(page), boxes, `${what}: at speed ${speed}`);
    }
    await page.click('#pause');
    assert.deepEqual(await controlBoxes(page), boxes, `${what}: running again`);
    expectNoProblems(page);
    await page.close();
  }
});

test('by keyboard: Tab to each control, Enter, Space or the arrows on it, then the keys go to the program', async () => {
  const expected = referenceFor('sinuaro', GROWTH_TICKS, NAMES);
  const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html`, {
    ticks: GROWTH_TICKS,
  });
  await playToGrowth(page, { expected });
  // From the picture, Tab reaches the controls in their order, each with its focus ring, and
  // none of these keys reaches the program.
  const keys = await page.evaluate(() => window.pageState.keys);
  const order = [];
  for (let i = 0; i < 6; ++i) {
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
    'link solid 3px',
  ]);
  await page.focus('#screen');
  // The speed: Tab to it, then Home for the slowest, End for the fastest, Left for the next
  // slower, down to a quarter; each time the keys go back to the picture.
  for (const [key, speed] of [
    ['Home', '1/1024 ×'],
    ['End', '8 ×'],
    ['ArrowLeft', '4 ×'],
    ['ArrowLeft', '2 ×'],
    ['ArrowDown', '1 ×'],
    ['ArrowLeft', '1/2 ×'],
    ['ArrowLeft', '1/4 ×'],
  ]) {
    for (let i = 0; i < 3; ++i) await press(page, 'Tab');
    await press(page, key);
    const now = await shown(page);
    assert.deepEqual([now.speed, now.speedText, now.focus], [speed, speed, 'screen'], key);
  }

  // The maze grows at a quarter of the pace, long enough for a few keys.
  const start = await calls(page);
  await pressKey(page, 'x');
  await until(page, (s, n) => s.drawingCalls >= n, start + 500);
  await press(page, 'Tab');
  await press(page, 'Enter');
  await held(page);
  assert.deepEqual(await shown(page), expectedShown(true, '1/4 ×'));
  const before = [await calls(page), await canvasDigest(page)];
  await press(page, 'Tab');
  await press(page, 'Tab');
  await press(page, 'Space');
  await held(page);
  assert.ok((await calls(page)) > before[0], 'Space on Step drew nothing');
  assert.notEqual(await canvasDigest(page), before[1]);
  assert.equal((await shown(page)).focus, 'screen');
  for (const [key, speed] of [
    ['ArrowRight', '1/2 ×'],
    ['ArrowUp', '1 ×'],
  ]) {
    for (let i = 0; i < 3; ++i) await press(page, 'Tab');
    await press(page, key);
    assert.equal((await shown(page)).speed, speed);
  }
  await press(page, 'Tab');
  await press(page, 'Space');
  assert.deepEqual(await shown(page), expectedShown(false, '1 ×'));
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
  assert.equal((await shown(page)).status, 'paused');
  await press(page, 'Pause');
  assert.equal((await shown(page)).status, 'running');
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
  for (const control of await page.$$('#controls button, #controls input')) {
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
  // The link, where the status line is not shown (icons alone): said over the picture, until the
  // next key.
  await page.tap('#link');
  await page.waitForFunction(
    () =>
      !document.getElementById('notice').hidden &&
      document.getElementById('note').textContent === 'Link copied',
  );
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
    viewport: { width: 700, height: 560 },
  });
  await settled(page);
  assert.equal(await page.evaluate(() => window.pageState.layout), 'stack');
  const tree = await page.accessibility.snapshot({ interestingOnly: true });
  const names = [];
  const walk = (node) => {
    if (['button', 'slider'].includes(node.role)) names.push(node.name);
    for (const child of node.children ?? []) walk(child);
  };
  walk(tree);
  assert.deepEqual(names, [
    'Pause',
    'Step one frame',
    'Speed',
    'Full screen',
    'Start again',
    'Link to this game',
  ]);
  // The slider's value in words (Chromium's accessibility tree, as puppeteer reads it, gives only
  // the number).
  assert.equal((await shown(page)).speed, '1 ×');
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
  for (const key of ['PageDown', 'End']) {
    for (let i = 0; i < 3; ++i) await press(page, 'Tab');
    await press(page, key);
  }
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  expectNoProblems(page);
  await page.close();
});

test('by touch: a tap on the picture is Space on both pages; orbilan, which reads no arrow, has no pad', async () => {
  // orbilan: the tap draws the tour, a second one brings the next round. sinuaro: after the trace
  // (the Esc button), the first tap is the key that ends the round, the second builds a new maze.
  for (const c of [
    { program: 'orbilan', ticks: 20261212, buttons: [], pad: false },
    { program: 'sinuaro', ticks: 7, buttons: ['esc'], pad: true },
  ]) {
    const names = [...c.buttons, 'space', 'space'];
    const expected = referenceFor(c.program, c.ticks, names);
    const page = await openPage(shared.browser, `${shared.origin}/${c.program}.html`, {
      ticks: c.ticks,
      device: KnownDevices['Pixel 5'],
    });
    await expectPicture(page, expected.stages[0], `${c.program}: start`);
    assert.equal(
      await page.$eval('#dpad', (pad) => pad.getBoundingClientRect().width > 0),
      c.pad,
      `${c.program}: the direction pad`,
    );
    for (let i = 0; i < names.length; ++i) {
      const keys = await page.evaluate(() => window.pageState.keys);
      if (i < c.buttons.length) await tapKey(page, names[i]);
      else await page.tap('#screen');
      await expectPicture(page, expected.stages[i + 1], `${c.program}: after ${names[i]}`);
      assert.equal(await page.evaluate(() => window.pageState.keys), keys + 1, 'one key a tap');
    }
    expectNoProblems(page);
    await page.close();
  }
});
