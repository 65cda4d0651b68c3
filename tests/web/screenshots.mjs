// The README's pictures of the two pages, taken from the real pages in headless Chromium:
// orbilan with its tour drawn, sinuaro after the trace of its first maze. Run by
// scripts/web-test.sh --screenshots; writes docs/web-orbilan.png and docs/web-sinuaro.png.
import { launchBrowser, openPage, press, settled, startServer } from './harness.mjs';

const server = await startServer();
const browser = await launchBrowser();
try {
  const shots = [
    { program: 'orbilan', ticks: 20261212, keys: ['Space'] },
    { program: 'sinuaro', ticks: 13, keys: ['ArrowRight', 'ArrowDown', 'Escape'] },
  ];
  for (const shot of shots) {
    const page = await openPage(browser, `${server.origin}/${shot.program}.html`, {
      ticks: shot.ticks, viewport: { width: 816, height: 680 },
    });
    await settled(page);
    for (const key of shot.keys) {
      await press(page, key);
      await settled(page);
    }
    await page.screenshot({ path: `docs/web-${shot.program}.png` });
    await page.close();
  }
} finally {
  await browser.close();
  server.server.close();
}
