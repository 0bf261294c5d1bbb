// How soon a link shows its picture in headless Chromium: #p=0, #p=2437 and
// #p=5955, each opened 3 times in a fresh browser context (nothing cached),
// with the processor as it is and slowed 4 times (Chrome DevTools Protocol
// Emulation.setCPUThrottlingRate). The time is from navigation to the end
// of the page's own `open` measure (the first picture drawn); the median of
// the 3 is compared with #p=0's at the same speed. The target, slowed 4
// times as on a mid-range phone: every link within 1.5 times #p=0's time. Needs the two builds: scripts/test-web makes them.
//   node bench/web_open.mjs
// The runs take turns between the links, so that a busy moment of a shared
// machine falls on each alike.

import { check_builds, launch_browser, serve_site } from '../tests/web/helpers.mjs';

const links = [0, 2437, 5955];
const rates = [1, 4];
const runs = 3;
const target = 1.5;
const target_rate = 4;

check_builds();
const { server, url } = await serve_site();
const browser = await launch_browser();

async function open_once(period, rate) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  try {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    await page.goto(`${url}#p=${period}`);
    await page.waitForFunction(() => performance.getEntriesByName('open').length > 0, null,
      { timeout: 120_000, polling: 10 });
    return await page.evaluate((asked) => {
      const open = performance.getEntriesByName('open')[0];
      if (window.retrace.explore.period !== asked) throw new Error(`opened ${window.retrace.explore.period}`);
      return open.startTime + open.duration;
    }, period);
  } finally {
    await context.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
let all_met = true;
try {
  for (const rate of rates) {
    const times = new Map(links.map((period) => [period, []]));
    for (let i = 0; i < runs; i++) for (const period of links) times.get(period).push(await open_once(period, rate));
    const base = median(times.get(0));
    for (const period of links) {
      const m = median(times.get(period));
      const ratio = m / base;
      if (rate === target_rate && ratio > target) all_met = false;
      console.log(`${rate}x slowed  #p=${String(period).padEnd(5)} median ${m.toFixed(0).padStart(5)} ms ` +
        `(${times.get(period).map((t) => t.toFixed(0)).join(', ')}), ${ratio.toFixed(2)} times #p=0`);
    }
  }
  console.log(`target ${target_rate}x slowed, every link within ${target} times #p=0: ${all_met ? 'met' : 'MISSED'}`);
} finally {
  await browser.close();
  server.close();
}
