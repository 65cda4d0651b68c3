// The pace in the page: at any speed, and with pauses and steps in the middle of a maze's growth
// and of its trace, the picture at the end of each stage equals the memory backend's; the slowest
// speed, kept for a new start, is slow indeed; keys typed while paused wait their turn; a paused
// page schedules nothing; and at twice the normal pace the maze is drawn at 40,000 calls a second.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  BEFORE_GROWTH,
  GROWTH_TICKS,
  canvasDigest,
  countScheduling,
  drawingCallsPerSecond,
  drawingRate,
  expectNoProblems,
  expectPicture,
  frameCalls,
  held,
  openPage,
  paceOf,
  playIntoGrowth,
  playStages,
  press,
  pressKey,
  recordWakes,
  referenceFor,
  scheduledOver,
  setSpeed,
  settled,
  setUpPages,
  until,
} from './harness.mjs';

const shared = setUpPages();

const calls = (page) => page.evaluate(() => window.pageState.drawingCalls);

// Plays names on program with seed ticks, first choosing the speed (pace => speed) on the page's
// slider; checks every stage and returns how long each stage's drawing took, on the page's clock,
// and the rate of the speed.
async function playAtSpeed(program, ticks, names, chosen) {
  const expected = referenceFor(program, ticks, names);
  const page = await openPage(shared.browser, `${shared.origin}/${program}.html`, { ticks });
  const pace = await paceOf(page);
  const speed = chosen(pace);
  await settled(page);
  await setSpeed(page, speed);
  const took = [];
  for (let i = 0; i < names.length; ++i) {
    await expectPicture(
      page,
      expected.stages[i],
      `${program} at speed ${speed}, stage ${i} (before ${names[i]})`,
    );
    const began = await page.evaluate(() => [performance.now(), window.pageState.drawingCalls]);
    await pressKey(page, names[i]);
    await settled(page);
    const ended = await page.evaluate(() => [performance.now(), window.pageState.drawingCalls]);
    took.push({ ms: ended[0] - began[0], calls: ended[1] - began[1] });
  }
  if (expected.exitCode === null)
    await expectPicture(
      page,
      expected.stages[names.length],
      `${program} at speed ${speed}, last stage`,
    );
  expectNoProblems(page);
  await page.close();
  return { took, rate: drawingCallsPerSecond(pace, speed) };
}

test('at the slowest, the normal and eight times the pace, every stage is the same picture', async () => {
  // sinuaro with seed 7: mazes of some 1,000 and 6,000 drawing calls, their walks and traces; at
  // the slowest, some 20 calls a second, orbilan's tour and next round, some 50 calls each.
  const maze = ['esc', 'space', 'x', 'right', 'down', 'esc', 'x', 'space', 'right', 'esc', 'x'];
  const cases = [
    {
      program: 'orbilan',
      ticks: 20261212,
      names: ['space', 'x'],
      speed: (p) => p.slowest,
      timed: true,
    },
    { program: 'sinuaro', ticks: 7, names: maze, speed: (p) => p.normal },
    { program: 'sinuaro', ticks: 7, names: maze, speed: (p) => p.fastest },
  ];
  for (const c of cases) {
    const { took, rate } = await playAtSpeed(c.program, c.ticks, c.names, c.speed);
    if (c.timed) {
      // However fast the machine, the slowest speed takes its time: each call after a stage's
      // first waits for its share of the second.
      const longest = took.reduce((a, b) => (b.calls > a.calls ? b : a));
      assert.ok(
        longest.ms >= ((longest.calls - 1) / rate) * 1000 * 0.9,
        `${longest.calls} calls in ${longest.ms} ms`,
      );
    }
  }
});

test('the slowest speed, kept for a new start: the first maze is still growing 3 s after it began', async () => {
  const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html`, { ticks: 7 });
  const pace = await paceOf(page);
  await setSpeed(page, pace.slowest);
  await Promise.all([page.waitForNavigation(), page.click('#restart')]);
  // A lower bound: a slower machine only draws less in the time.
  await page.waitForFunction(
    () =>
      window.pageState &&
      window.pageState.firstPictureAt !== null &&
      performance.now() - window.pageState.firstPictureAt >= 3000,
    { timeout: 60000, polling: 100 },
  );
  const now = await page.evaluate(() => ({
    speed: window.pageState.speed,
    waiting: window.pageState.waiting,
    calls: window.pageState.drawingCalls,
  }));
  assert.equal(now.speed, pace.slowest, 'the speed was not kept');
  assert.equal(now.waiting, false, `the maze was grown after ${now.calls} calls`);
  // Then at the fastest, the same maze.
  await setSpeed(page, pace.fastest);
  await expectPicture(page, referenceFor('sinuaro', 7, []).stages[0], 'the first maze');
  expectNoProblems(page);
  await page.close();
});

// Pauses with the control, then takes steps, checking that each lets one display frame's drawing
// at the speed through and no more, and that the picture stays still in between.
async function stepThrough(page, speed) {
  const pace = await paceOf(page);
  await setSpeed(page, speed);
  await held(page);
  const before = [await calls(page), await canvasDigest(page)];
  await page.click('#step');
  await held(page);
  const after = [await calls(page), await canvasDigest(page)];
  const drawn = after[0] - before[0];
  assert.ok(
    drawn > 0 && drawn <= frameCalls(pace, speed),
    `a step at speed ${speed} drew ${drawn} calls`,
  );
  assert.notEqual(after[1], before[1], 'a step changed nothing on the canvas');
  // Held: no more calls, the same picture, over several animation frames.
  await page.evaluate(
    () =>
      new Promise((resolve) => {
        let frames = 0;
        const next = () => (++frames === 5 ? resolve() : requestAnimationFrame(next));
        requestAnimationFrame(next);
      }),
  );
  assert.deepEqual(
    [await calls(page), await canvasDigest(page)],
    after,
    'the drawing went on while paused',
  );
}

test('pauses and steps in the middle of a growth and of a trace leave every stage the same', async () => {
  const names = [...BEFORE_GROWTH, 'x', 'esc', 'x', 'space'];
  const expected = referenceFor('sinuaro', GROWTH_TICKS, names);
  const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html`, {
    ticks: GROWTH_TICKS,
  });

  // The growth: paused with the mouse a few thousand calls in, stepped at three speeds, resumed.
  const pace = await paceOf(page);
  await playIntoGrowth(page, { expected, drawn: 3000 });
  await page.click('#pause');
  for (const speed of [pace.normal, pace.fastest, pace.slowest]) await stepThrough(page, speed);
  await setSpeed(page, pace.normal);
  await page.click('#pause');
  await expectPicture(page, expected.stages[3], 'the maze grown after pauses and steps');

  // The trace: paused with the Pause key, stepped, and paused and resumed again half way on.
  const start = await calls(page);
  await pressKey(page, 'esc');
  await until(page, (s, n) => s.drawingCalls >= n, start + 3000);
  await press(page, 'Pause');
  await stepThrough(page, pace.normal);
  await stepThrough(page, pace.normal + 1);
  await press(page, 'Pause');
  await until(page, (s, n) => s.drawingCalls >= n, start + 10000);
  await press(page, 'Pause');
  await held(page);
  await press(page, 'Pause');
  await expectPicture(page, expected.stages[4], 'the trace after pauses and steps');

  await pressKey(page, 'x');
  await expectPicture(page, expected.stages[5], 'stage 5');
  expectNoProblems(page);
  await page.close();
});

test('keys typed while paused wait their turn, ReadKey takes them, the drawing waits', async () => {
  const names = ['esc', 'space', 'x', 'right', 'down', 'right'];
  const expected = referenceFor('sinuaro', 7, names);
  const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html`, { ticks: 7 });
  await playStages(page, expected, names.slice(0, 3));
  await page.click('#pause');
  const still = await canvasDigest(page);
  for (const name of names.slice(3)) await pressKey(page, name);
  // The walk read the first key and waits with its first drawing call; the picture is unchanged.
  await held(page);
  assert.equal(await page.evaluate(() => window.pageState.waiting), false);
  assert.equal(await canvasDigest(page), still);
  await page.click('#pause');
  await expectPicture(page, expected.stages[6], 'the three keys, each once');
  expectNoProblems(page);
  await page.close();
});

test('a paused page schedules no timer and no animation frame', async () => {
  const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html`, {
    ticks: GROWTH_TICKS,
    beforeLoad: countScheduling,
  });
  await playIntoGrowth(page, { drawn: 3000 });
  await press(page, 'Pause');
  await held(page);
  // The measurement itself: a few seconds of pause, counted.
  assert.deepEqual(await scheduledOver(page, 3000), { scheduled: 0, frames: 0, drawingCalls: 0 });
  await press(page, 'Pause');
  await settled(page);
  expectNoProblems(page);
  await page.close();
});

test('at twice the normal pace a maze is drawn at 40,000 calls a second, within 2 %', async () => {
  // Each time the drawing wakes from a sleep, the page's clock and the calls drawn so far. The
  // pacing rule sleeps until the moment its budget is spent, so these lie on a line whose slope is
  // the rate, whatever the start and the end of a stretch.
  const page = await openPage(shared.browser, `${shared.origin}/sinuaro.html`, {
    ticks: GROWTH_TICKS,
    beforeLoad: recordWakes,
  });
  const pace = await paceOf(page);
  await settled(page);
  await setSpeed(page, pace.normal + 1);
  const stretches = [];
  // The second maze's growth and its trace, each over 20,000 calls, half a second at this pace.
  for (const key of ['Escape', 'Space', 'x', 'Escape']) {
    await page.evaluate(() => {
      window.wakes = [];
    });
    const before = await calls(page);
    await press(page, key);
    await settled(page);
    if ((await calls(page)) - before > 15000)
      stretches.push(await page.evaluate(() => window.wakes));
  }
  assert.equal(stretches.length, 2, 'the growth and the trace');
  // One line per stretch, each its own start: the slopes over the stretches' wakes, the first
  // wake of each (the budget's start) left out, weighted by the wakes.
  let weighted = 0;
  let count = 0;
  for (const wakes of stretches) {
    const { rate, points } = drawingRate(wakes);
    weighted += rate * points;
    count += points;
  }
  const rate = weighted / count;
  const goal = drawingCallsPerSecond(pace, pace.normal + 1);
  assert.ok(Math.abs(rate / goal - 1) <= 0.02, `${Math.round(rate)} calls a second, not ${goal}`);
  expectNoProblems(page);
  await page.close();
});
