// The page's seeks in headless Chromium: explore mode from a warm start (the
// engine has run ahead over the whole show), a seek to every period in
// shuffled order, each followed by a step one period back, as the window's
// BM_Seek does. Reports the page's own `seek` measures (request to picture
// drawn): median, 99th percentile and worst, and what opening and running
// ahead took, and steps with the inspector open, whose overlay is drawn as
// large as the window. Needs the two builds: scripts/test-web makes them.
//   node bench/web_seek.mjs

import { check_builds, launch_browser, serve_site } from '../tests/web/helpers.mjs';

check_builds();
const { server, url } = await serve_site();
const browser = await launch_browser();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  const started = Date.now();
  await page.goto(url + '#p=0');
  await page.waitForFunction(() => window.retrace.explore?.prepared, null, { timeout: 120_000, polling: 10 });
  const ready_ms = Date.now() - started;
  const result = await page.evaluate(() => {
    const explore = window.retrace.explore;
    const order = Array.from({ length: explore.last + 1 }, (_, p) => p);
    let seed = 70;
    const random = () => (seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 2 ** 32;
    for (let i = order.length - 1; i > 0; i--) {
      const j = Math.floor(random() * (i + 1));
      [order[i], order[j]] = [order[j], order[i]];
    }
    performance.clearMeasures('seek');
    for (const p of order) {
      explore.seek(p);
      if (p > 0) explore.seek(p - 1);
    }
    const seeks = performance.getEntriesByName('seek').map((m) => m.duration).sort((a, b) => a - b);
    const open = performance.getEntriesByName('open')[0].duration;
    return { seeks, open };
  });
  // With the inspector open a step also lays out and draws the player's
  // overlay, as large as the window: the whole command, seek and drawing.
  const inspecting = await page.evaluate(() => {
    const explore = window.retrace.explore;
    explore.command('goto 3000');
    explore.command('inspector on');
    const times = [];
    for (let i = 0; i < 200; i++) {
      const start = performance.now();
      explore.command(i % 2 ? 'step -1' : 'step 1');
      times.push(performance.now() - start);
    }
    return times.sort((a, b) => a - b);
  });
  const { seeks, open } = result;
  const at = (q) => seeks[Math.min(seeks.length - 1, Math.floor(seeks.length * q))];
  console.log(`seeks ${seeks.length}: median ${at(0.5).toFixed(2)} ms, 99th percentile ${at(0.99).toFixed(2)} ms, ` +
    `worst ${seeks[seeks.length - 1].toFixed(2)} ms`);
  const met = at(0.5) <= 4 && seeks[seeks.length - 1] <= 16;
  console.log(`target median <= 4 ms, worst <= 16 ms: ${met ? 'met' : 'MISSED'}`);
  console.log(`with the inspector open at 1280x720, a step with its overlay: median ` +
    `${inspecting[100].toFixed(2)} ms, worst ${inspecting[199].toFixed(2)} ms`);
  console.log(`open at period 0: ${open.toFixed(1)} ms; loaded and run ahead over the whole show: ${ready_ms} ms`);
} finally {
  await browser.close();
  server.close();
}
