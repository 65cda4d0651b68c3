// The site as an installable app in headless Chromium: the manifest and its icons, nothing
// missing for installation, both programs played through a whole round with the network gone
// after one visit, and a new version replacing the old files on the next visit.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import {
  expectNoProblems,
  expectPicture,
  openPage,
  pressKey,
  referenceFor,
  settled,
  startServer,
  setUpPages,
} from './harness.mjs';

const shared = setUpPages({ server: false });

const site = process.env.WEB_SITE;

// The width and height in a PNG's header.
function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
  return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
}

test('the manifest, linked from every page, with its icons; nothing missing to install', async () => {
  // The browser's own profile: an incognito context cannot install anything.
  const server = await startServer();
  const context = shared.browser.defaultBrowserContext();
  try {
    for (const name of ['index.html', 'orbilan.html', 'sinuaro.html']) {
      const page = await openPage(context, `${server.origin}/${name}`);
      assert.equal(
        await page.$eval('link[rel=manifest]', (l) => l.getAttribute('href')),
        'manifest.json',
        name,
      );
      await page.close();
    }
    const page = await openPage(context, `${server.origin}/index.html`);
    const session = await page.createCDPSession();
    const { url, errors, data } = await session.send('Page.getAppManifest');
    assert.equal(url, `${server.origin}/manifest.json`);
    assert.deepEqual(errors, []);
    const manifest = JSON.parse(data);
    assert.equal(manifest.display, 'standalone');
    assert.ok(manifest.name && manifest.short_name && manifest.description);
    assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/i);
    assert.match(manifest.background_color, /^#[0-9a-f]{6}$/i);
    assert.deepEqual(
      manifest.shortcuts.map((s) => s.url),
      ['orbilan.html', 'sinuaro.html'],
    );
    // Every icon is there, a PNG of the size it claims: the 192 and 512 pixel ones, one maskable.
    const icons = [...manifest.icons, ...manifest.shortcuts.flatMap((s) => s.icons)];
    for (const icon of icons) {
      assert.equal(pngSize(readFileSync(path.join(site, icon.src))), icon.sizes, icon.src);
    }
    assert.deepEqual(
      manifest.icons.map((i) => `${i.sizes} ${i.purpose}`),
      ['192x192 any', '512x512 any', '512x512 maskable'],
    );
    // The maskable icon: opaque all over, for a mask may show any of it, and all of its picture
    // inside the circle every mask leaves (four fifths of the width across).
    const maskable = await page.evaluate(async (src) => {
      const image = new Image();
      image.src = src;
      await image.decode();
      const context = new OffscreenCanvas(image.width, image.height).getContext('2d');
      context.drawImage(image, 0, 0);
      const { data, width, height } = context.getImageData(0, 0, image.width, image.height);
      let transparent = 0;
      let outside = 0;
      let inside = 0;
      for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
          const i = 4 * (y * width + x);
          if (data[i + 3] !== 255) transparent += 1;
          if (data[i] + data[i + 1] + data[i + 2] === 0) continue;
          if (Math.hypot(x + 0.5 - width / 2, y + 0.5 - height / 2) > 0.4 * width) outside += 1;
          else inside += 1;
        }
      }
      return { transparent, outside, picture: inside > 0 };
    }, manifest.icons[2].src);
    assert.deepEqual(maskable, { transparent: 0, outside: 0, picture: true });
    // Chromium's own check, once the service worker has started.
    await page.evaluate(() => navigator.serviceWorker.ready);
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    expectNoProblems(page);
    await page.close();
  } finally {
    await server.stop();
  }
});

// Waits until the page's service worker controls it and keeps every file it is to keep.
async function cached(page) {
  await page.waitForFunction(
    async () => {
      const registration = await navigator.serviceWorker.ready;
      if (registration.active === null || registration.active.state !== 'activated') return false;
      const names = await caches.keys();
      if (names.length !== 1) return false;
      const kept = await (await caches.open(names[0])).keys();
      return kept.length >= 14;
    },
    { polling: 100, timeout: 60000 },
  );
}

// A whole round of each program, checked stage by stage against the memory backend.
const ROUNDS = {
  orbilan: { ticks: 20261212, names: ['space', 'x', 'space', 'esc'] },
  sinuaro: { ticks: 7, names: ['right', 'esc', 'space', 'x', 'right', 'down', 'esc', 'x', 'esc'] },
};

async function playRound(context, origin, program) {
  const { ticks, names } = ROUNDS[program];
  const expected = referenceFor(program, ticks, names);
  const page = await openPage(context, `${origin}/${program}.html`, { ticks, offline: true });
  for (let i = 0; i < names.length; ++i) {
    await expectPicture(page, expected.stages[i], `${program} offline, stage ${i}`);
    await pressKey(page, names[i]);
  }
  assert.equal(await settled(page), true, `${program} did not end`);
  return page;
}

test('after one visit, both programs load and play a whole round with the network gone', async () => {
  const server = await startServer();
  const context = await shared.browser.createBrowserContext();
  try {
    const first = await openPage(context, `${server.origin}/orbilan.html`);
    await settled(first);
    await cached(first);
    await first.close();
    await server.stop();
    for (const program of ['orbilan', 'sinuaro']) {
      const played = await playRound(context, server.origin, program);
      // Start again, still with no network.
      await Promise.all([played.waitForNavigation(), played.click('#ended button')]);
      assert.equal(await settled(played), false);
      expectNoProblems(played);
      await played.close();
    }
  } finally {
    await context.close();
    await server.stop().catch(() => {});
  }
});

test('a new version replaces the old files on the next visit with the network, the old cache goes', async () => {
  const changed = {};
  const server = await startServer(changed);
  const context = await shared.browser.createBrowserContext();
  try {
    const page = await openPage(context, `${server.origin}/index.html`);
    await cached(page);
    const old = await page.evaluate(() => caches.keys());
    // The next version: its own cache name, and a changed index page.
    const worker = readFileSync(path.join(site, 'sw.js'), 'utf8');
    changed['/sw.js'] = worker.replace(old[0], `${old[0]}-next`);
    changed['/index.html'] = readFileSync(path.join(site, 'index.html'), 'utf8').replace(
      '<h1>',
      '<h1 id="next">',
    );
    await page.reload();
    await page.waitForFunction(
      async (name) => {
        const names = await caches.keys();
        return names.length === 1 && names[0] === name;
      },
      { polling: 100, timeout: 60000 },
      `${old[0]}-next`,
    );
    // From now on the new files, also with the network gone.
    await server.stop();
    await page.setOfflineMode(true);
    await page.reload();
    assert.equal(await page.$eval('h1', (h) => h.id), 'next');
    await page.close();
  } finally {
    await context.close();
    await server.stop().catch(() => {});
  }
});
