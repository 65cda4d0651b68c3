// The page's layout in headless Chromium: the picture centred at a whole number of screen pixels a
// picture pixel (sharp at any device pixel ratio), with every control in the window, on wide
// screens and laptops, or filling a phone's width, through resizes and pixel ratio changes while
// the program draws; the touch buttons on a phone, upright and on its side; and a tab hidden and
// shown again, or left for another window, while the program works.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  BEFORE_GROWTH,
  GROWTH_TICKS,
  KnownDevices,
  countScheduling,
  drawingCallsPerSecond,
  expectNoProblems,
  expectPicture,
  held,
  openPage,
  paceOf,
  playIntoGrowth,
  playStages,
  press,
  pressKey,
  referenceFor,
  scheduledOver,
  settled,
  setUpPages,
  tapKey,
  until,
} from './harness.mjs';

const shared = setUpPages();

// Where the picture is: its box in CSS pixels, the window, scrolling and zoom, the touch buttons'
// and the controls' boxes, how the canvas is scaled and the layout's name.
function measure(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const boxes = (selector) =>
      [...document.querySelectorAll(selector)].map((b) => {
        const r = b.getBoundingClientRect();
        return {
          name: b.getAttribute('aria-label') || b.textContent,
          left: r.left,
          top: r.top,
          width: r.width,
          height: r.height,
        };
      });
    const buttons = boxes('#touch button');
    return {
      layout: window.pageState.layout,
      controls: boxes('#controls button, #controls input'),
      box: { left: box.left, top: box.top, width: box.width, height: box.height },
      ratio: window.devicePixelRatio,
      view: [document.documentElement.clientWidth, window.innerHeight],
      scroll: [
        document.documentElement.scrollWidth,
        window.scrollX,
        window.scrollY,
        window.visualViewport.scale,
      ],
      touch: !document.getElementById('touch').hidden,
      buttons,
      rendering: getComputedStyle(canvas).imageRendering,
    };
  });
}

// How many screen pixels of the picture, as the browser shows it (a screenshot of the window at
// the device pixel ratio), differ from the canvas's pixels each made a times x times square: 0
// when sharp. The browser may snap the picture's corner to the next screen pixel either way, so
// the least over the corners within one screen pixel of where the layout puts it.
async function unsharpPixels(page, m, times) {
  const shot = await page.screenshot({ encoding: 'base64', captureBeyondViewport: false });
  return page.evaluate(
    async (png, k, left, top) => {
      const image = new Image();
      image.src = `data:image/png;base64,${png}`;
      await image.decode();
      const canvas = document.getElementById('screen');
      const shown = new OffscreenCanvas(image.width, image.height).getContext('2d');
      shown.drawImage(image, 0, 0);
      const seen = shown.getImageData(0, 0, image.width, image.height);
      const drawn = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let least = Infinity;
      for (let dy = -1; dy <= 1; ++dy) {
        for (let dx = -1; dx <= 1; ++dx) {
          let wrong = 0;
          for (let y = 0; y < canvas.height * k && wrong < least; ++y) {
            for (let x = 0; x < canvas.width * k; ++x) {
              const s = 4 * ((top + dy + y) * seen.width + left + dx + x);
              const d = 4 * (Math.floor(y / k) * canvas.width + Math.floor(x / k));
              if (
                seen.data[s] !== drawn[d] ||
                seen.data[s + 1] !== drawn[d + 1] ||
                seen.data[s + 2] !== drawn[d + 2]
              )
                wrong += 1;
            }
          }
          least = Math.min(least, wrong);
        }
      }
      return least;
    },
    shot,
    times,
    Math.round(m.box.left * m.ratio),
    Math.round(m.box.top * m.ratio),
  );
}

function expectCentredAcross(m, what) {
  const left = m.box.left;
  const right = m.view[0] - m.box.left - m.box.width;
  assert.ok(
    left >= 0 && Math.abs(left - right) <= 1,
    `${what}: not centred, ${left} and ${right} beside it`,
  );
}

// The picture at a whole number of screen pixels a picture pixel, sharp, all of it in the window,
// centred unless the layout puts all else in one column beside it; and every control in the window.
async function expectWhole(page, times, what) {
  // A window change reaches the page as a resize event, handled before the next frame.
  await page.evaluate(
    () =>
      new Promise((resolve) => {
        requestAnimationFrame(() => requestAnimationFrame(resolve));
      }),
  );
  const m = await measure(page);
  // Layout keeps sizes in 1/64 CSS pixel; the screenshot below tells whether it comes out whole.
  assert.deepEqual(
    [Math.round(m.box.width * m.ratio), Math.round(m.box.height * m.ratio)],
    [800 * times, 600 * times],
    `${what}: screen pixels`,
  );
  assert.equal(m.rendering, 'pixelated', what);
  if (!m.layout.includes('one-side')) expectCentredAcross(m, what);
  assert.ok(
    m.box.top >= 0 && m.box.top + m.box.height <= m.view[1] + 0.5,
    `${what}: not all in the window`,
  );
  for (const c of m.controls) {
    assert.ok(
      c.width > 0 &&
        c.left >= 0 &&
        c.top >= 0 &&
        c.left + c.width <= m.view[0] &&
        c.top + c.height <= m.view[1],
      `${what}: ${c.name} not all in the window`,
    );
  }
  // At a fractional ratio the browser's own snapping may still move the picture by part of a
  // screen pixel; its size is all the page controls there. At a whole one, exact CSS pixels.
  if (Number.isInteger(m.ratio)) {
    assert.deepEqual(
      [m.box.width, m.box.height],
      [(800 * times) / m.ratio, (600 * times) / m.ratio],
      `${what}: CSS pixels`,
    );
    assert.equal(await unsharpPixels(page, m, times), 0, `${what}: not sharp`);
  }
  return m;
}

test('the picture is centred at the largest whole multiple of screen pixels that fits', async () => {
  const cases = [
    // A wide screen: 2x would need 1200 pixels of height.
    { viewport: { width: 1920, height: 1000 }, times: 1 },
    { viewport: { width: 1700, height: 1400 }, times: 2 },
    { viewport: { width: 2600, height: 2000 }, times: 3 },
    // Laptops' windows, too short for the title, the picture and the bar under it: the title
    // beside the picture, and the controls too where the height is shorter still, rather than
    // a smaller picture; narrower, all of them in one column right of the picture.
    { viewport: { width: 1280, height: 673 }, times: 1, layout: 'side' },
    { viewport: { width: 1280, height: 720 }, times: 1, layout: 'side' },
    { viewport: { width: 1366, height: 657 }, times: 1, layout: 'side bar-beside' },
    { viewport: { width: 1366, height: 650 }, times: 1, layout: 'side bar-beside' },
    { viewport: { width: 1100, height: 650 }, times: 1, layout: 'side bar-beside one-side' },
    { viewport: { width: 1280, height: 673, deviceScaleFactor: 2 }, times: 2 },
    { viewport: { width: 1366, height: 657, deviceScaleFactor: 2 }, times: 2 },
    { viewport: { width: 900, height: 760 }, times: 1 },
    // Two screen pixels a CSS pixel: 1600 x 1200 screen pixels, 800 x 600 CSS pixels.
    { viewport: { width: 1280, height: 800, deviceScaleFactor: 2 }, times: 2 },
    // A 125 % screen, where no CSS multiple is sharp: whole screen pixels, 640 x 480 CSS pixels,
    // also where the room left would hold a larger picture whose pixels were not all as wide.
    { viewport: { width: 1536, height: 864, deviceScaleFactor: 1.25 }, times: 1 },
    { viewport: { width: 1280, height: 673, deviceScaleFactor: 1.25 }, times: 1 },
    { viewport: { width: 2048, height: 1536, deviceScaleFactor: 1.5 }, times: 3 },
  ];
  for (const c of cases) {
    const page = await openPage(shared.browser, `${shared.origin}/orbilan.html`, {
      viewport: c.viewport,
    });
    await settled(page);
    const m = await expectWhole(page, c.times, JSON.stringify(c.viewport));
    if (c.layout) assert.equal(m.layout, c.layout, JSON.stringify(c.viewport));
    assert.equal(m.touch, false, 'touch buttons without a touch screen');
    assert.deepEqual(m.scroll.slice(1), [0, 0, 1]);
    expectNoProblems(page);
    await page.close();
  }
});

test('in a window narrower than the picture, the picture fills its width, smoothly scaled', async () => {
  const page = await openPage(shared.browser, `${shared.origin}/orbilan.html`, {
    viewport: { width: 700, height: 900 },
  });
  await settled(page);
  const m = await measure(page);
  // The page's padding of 8 pixels each side.
  assert.equal(m.box.width, 700 - 16);
  assert.equal(m.box.height, (700 - 16) * 0.75);
  assert.equal(
    m.rendering,
    'auto',
    'below one screen pixel a picture pixel, lines must not drop out',
  );
  assert.equal(m.scroll[0], 700, 'the page scrolls sideways');
  await page.close();
});

test('resizing the window and changing the pixel ratio while a maze grows: sharp and exact', async () => {
  const expected = referenceFor('sinuaro', GROWTH_TICKS, [...BEFORE_GROWTH, 'x']);
  const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html`, {
    ticks: GROWTH_TICKS,
    viewport: { width: 900, height: 760 },
  });
  const start = await playIntoGrowth(page, { expected });
  // The second maze grows in over 20,000 drawing calls; the window changes four times meanwhile.
  const steps = [
    { viewport: { width: 1800, height: 1400 }, times: 2 },
    { viewport: { width: 1280, height: 800, deviceScaleFactor: 2 }, times: 2 },
    { viewport: { width: 1500, height: 1200, deviceScaleFactor: 1.5 }, times: 2 },
    // Three screen pixels a CSS pixel: a whole CSS multiple, 3x, though 4x would fit.
    { viewport: { width: 1200, height: 1000, deviceScaleFactor: 3 }, times: 3 },
    { viewport: { width: 1000, height: 800 }, times: 1 },
  ];
  for (let i = 0; i < steps.length; ++i) {
    await until(page, (s, n) => s.drawingCalls >= n || s.waiting, start + 2000 * (i + 1));
    await page.setViewport(steps[i].viewport);
    // Paused (the Pause key), so that the screenshot and the canvas show the same picture.
    await press(page, 'Pause');
    await held(page);
    await expectWhole(page, steps[i].times, JSON.stringify(steps[i].viewport));
    await press(page, 'Pause');
  }
  assert.ok(!(await page.evaluate(() => window.pageState.waiting)), 'the maze was already grown');
  await expectPicture(page, expected.stages[3], 'the grown maze');
  expectNoProblems(page);
  await page.close();
});

// The touch buttons' boxes by name.
function buttonsByName(m) {
  return Object.fromEntries(m.buttons.map((b) => [b.name, b]));
}

// A small and a larger phone, each upright and on its side.
for (const [device, upright] of [
  ['iPhone 13 Mini', true],
  ['iPhone 13 Mini landscape', false],
  ['Pixel 5', true],
  ['Pixel 5 landscape', false],
]) {
  test(`on a phone (${device}): a direction pad and two large keys, quick taps play, nothing zooms`, async () => {
    const names = ['right', 'right', 'down', 'right', 'esc', 'space'];
    const expected = referenceFor('sinuaro', 7, names);
    const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html`, {
      ticks: 7,
      device: KnownDevices[device],
    });
    await expectPicture(page, expected.stages[0], 'start');
    const m = await measure(page);
    assert.equal(m.touch, true, 'no touch buttons');
    const b = buttonsByName(m);
    for (const button of m.buttons) {
      assert.ok(
        button.width >= 48 && button.height >= 48,
        `${button.name} is ${button.width} x ${button.height}`,
      );
      assert.ok(
        button.left >= 0 &&
          button.top >= 0 &&
          button.left + button.width <= m.view[0] &&
          button.top + button.height <= m.view[1],
        `${button.name} not all on the screen`,
      );
    }
    // A cross: Up above Down, Left and Right either side, all four around one centre.
    assert.ok(b.Up.top < b.Left.top && b.Left.top === b.Right.top && b.Right.top < b.Down.top);
    assert.ok(b.Left.left < b.Up.left && b.Up.left === b.Down.left && b.Down.left < b.Right.left);
    if (upright) {
      // The picture fills the width, the buttons under it.
      assert.equal(m.box.width, m.view[0] - 16);
      assert.ok(b.Up.top >= m.box.top + m.box.height, 'the pad is not under the picture');
    } else {
      // The pad left of the picture, Esc and Space right of it, the picture all in the window.
      assert.ok(
        b.Right.left + b.Right.width <= m.box.left && b.Esc.left >= m.box.left + m.box.width,
        'not beside the picture',
      );
      assert.ok(m.box.top >= 0 && m.box.top + m.box.height <= m.view[1]);
    }
    // Quick taps, each straight after the last: every one a key, no zoom, no scroll.
    for (let i = 0; i < 4; ++i) await tapKey(page, names[i]);
    await expectPicture(page, expected.stages[4], 'after four quick taps');
    assert.deepEqual(
      (await measure(page)).scroll.slice(1),
      [0, 0, 1],
      'the page zoomed or scrolled',
    );
    for (let i = 4; i < 6; ++i) {
      await tapKey(page, names[i]);
      await expectPicture(page, expected.stages[i + 1], `after ${names[i]}`);
    }
    expectNoProblems(page);
    await page.close();
  });
}

test('a phone turned on its side and back while a maze grows: the pad moves, the picture stays exact', async () => {
  const expected = referenceFor('sinuaro', GROWTH_TICKS, [...BEFORE_GROWTH, 'space']);
  const upright = KnownDevices['Pixel 5'];
  const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html`, {
    ticks: GROWTH_TICKS,
    device: upright,
  });
  const start = await playIntoGrowth(page, { expected, give: tapKey, start: 'space' });
  const turns = [
    {
      ...upright.viewport,
      width: upright.viewport.height,
      height: upright.viewport.width,
      isLandscape: true,
    },
    upright.viewport,
  ];
  for (let i = 0; i < turns.length; ++i) {
    await until(page, (s, n) => s.drawingCalls >= n || s.waiting, start + 3000 * (i + 1));
    await page.setViewport(turns[i]);
    await page.evaluate(
      () =>
        new Promise((resolve) => {
          requestAnimationFrame(() => requestAnimationFrame(resolve));
        }),
    );
    const m = await measure(page);
    const b = buttonsByName(m);
    assert.equal(await page.evaluate(() => window.pageState.layout), i === 0 ? 'pads' : 'stack');
    assert.ok(
      m.box.top >= 0 &&
        m.box.top + m.box.height <= m.view[1] &&
        m.box.left >= 0 &&
        m.box.left + m.box.width <= m.view[0],
      `turn ${i}: the picture is not all on the screen`,
    );
    if (i === 0)
      assert.ok(b.Right.left + b.Right.width <= m.box.left, 'the pad is not beside the picture');
    else assert.ok(b.Up.top >= m.box.top + m.box.height, 'the pad is not under the picture');
  }
  assert.ok(!(await page.evaluate(() => window.pageState.waiting)), 'the maze was already grown');
  await expectPicture(page, expected.stages[3], 'the grown maze');
  expectNoProblems(page);
  await page.close();
});

// Opens a second tab over page, so that page is hidden, for ms milliseconds; returns what page
// scheduled and drew meanwhile.
async function hiddenFor(page, ms) {
  const other = await shared.browser.newPage();
  await other.goto(`${shared.origin}/index.html`);
  await other.bringToFront();
  await until(page, () => document.visibilityState === 'hidden', null, { polling: 50 });
  const hidden = await scheduledOver(page, ms);
  await page.bringToFront();
  await other.close();
  await until(page, () => document.visibilityState === 'visible', null, { polling: 50 });
  return hidden;
}

test('a tab hidden while a maze grows, a trace runs or the program waits goes on where it was', async () => {
  const names = [...BEFORE_GROWTH, 'x', 'right', 'down', 'esc', 'x', 'space'];
  // Stages: 3 the second maze grown, 5 the walk after Right and Down, 6 the trace, 8 a third maze.
  const expected = referenceFor('sinuaro', GROWTH_TICKS, names);
  const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html`, {
    ticks: GROWTH_TICKS,
    beforeLoad: countScheduling,
  });
  const pace = await paceOf(page);

  // The second maze (over 20,000 calls) is hidden half grown, with two keys typed meanwhile.
  await playIntoGrowth(page, { expected, drawn: 4000 });
  await pressKey(page, 'right');
  await pressKey(page, 'down');
  let hidden = await hiddenFor(page, 1500);
  assert.equal(hidden.frames, 0, 'animation frames while hidden');
  // At most the normal pace, with no burst to catch up on the time hidden.
  const normal = drawingCallsPerSecond(pace, pace.normal);
  assert.ok(
    hidden.drawingCalls <= normal * 1.5 * 1.05,
    `${hidden.drawingCalls} drawing calls in 1.5 s hidden`,
  );
  // Each typed key taken once: the walk's picture after both.
  await expectPicture(page, expected.stages[5], 'the walk after the maze grew hidden');

  // The trace (again some 20,000 calls), hidden half way.
  const start = await page.evaluate(() => window.pageState.drawingCalls);
  await pressKey(page, 'esc');
  await until(page, (s, n) => s.drawingCalls >= n, start + 4000);
  hidden = await hiddenFor(page, 1500);
  assert.equal(hidden.frames, 0, 'animation frames while hidden');
  await expectPicture(page, expected.stages[6], 'the trace, hidden half way');

  // Waiting for a key: hidden, nothing at all happens; shown, the keys go on from there.
  hidden = await hiddenFor(page, 1500);
  assert.deepEqual(hidden, { scheduled: 0, frames: 0, drawingCalls: 0 });
  await pressKey(page, 'x');
  await expectPicture(page, expected.stages[7], 'a key after the tab came back');
  await pressKey(page, 'space');
  await expectPicture(page, expected.stages[8], 'the next maze');
  expectNoProblems(page);
  await page.close();
});

test('focus leaving the page with a key held: no key stuck or repeated, the program keeps its state', async () => {
  const names = ['esc', 'space', 'x', 'right', 'down', 'right'];
  const expected = referenceFor('sinuaro', 7, names);
  const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html`, { ticks: 7 });
  await playStages(page, expected, names.slice(0, 3));
  // Right goes down, and the focus goes to another window before it comes up.
  await page.keyboard.down('ArrowRight');
  const other = await shared.browser.newPage();
  await other.bringToFront();
  await until(page, () => !document.hasFocus(), null, { polling: 50 });
  await page.bringToFront();
  await other.close();
  await page.keyboard.up('ArrowRight');
  await expectPicture(page, expected.stages[4], 'one Right, once');
  await press(page, 'ArrowDown');
  await press(page, 'ArrowRight');
  await expectPicture(page, expected.stages[6], 'the keys after coming back');
  assert.equal(await page.evaluate(() => window.pageState.keys), 6);
  expectNoProblems(page);
  await page.close();
});
