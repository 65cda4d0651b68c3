// The README's pictures of the pages, taken from the real pages in headless Chromium: sinuaro on
// a wide screen after the trace of its cell-size-5 maze, with the help beside the picture, and on
// a phone held upright in the middle of a walk, with its touch buttons. Run by
// scripts/web-test.sh --screenshots; writes docs/web-wide.png and docs/web-phone.png.
import { launchBrowser, openPage, press, settled, startServer } from './harness.mjs';

const PHONE = {
  viewport: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  userAgent: 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Mobile',
};

const server = await startServer();
const browser = await launchBrowser();
try {
  const shots = [
    {
      file: 'web-wide',
      program: 'sinuaro',
      ticks: 13,
      keys: ['Escape', 'Space', 'x', 'Escape'],
      viewport: { width: 1600, height: 900 },
    },
    {
      file: 'web-phone',
      program: 'sinuaro',
      ticks: 7,
      taps: ['ArrowRight', 'ArrowDown', 'ArrowDown', 'ArrowRight'],
      device: PHONE,
    },
  ];
  for (const shot of shots) {
    const page = await openPage(browser, `${server.origin}/${shot.program}.html`, shot);
    await settled(page);
    for (const key of shot.keys ?? []) {
      await press(page, key);
      await settled(page);
    }
    for (const key of shot.taps ?? []) {
      await page.tap(`#touch button[data-key="${key}"]`);
      await settled(page);
    }
    // The picture, not the focus ring of a control or a hovered button.
    await page.mouse.move(0, 0);
    await page.screenshot({ path: `docs/${shot.file}.png` });
    await page.close();
  }
} finally {
  await browser.close();
  server.server.close();
}
