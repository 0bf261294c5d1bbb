// The page's pace on the machine's own clock, in headless Chromium: what the
// browser tests check on a clock of their own, measured here in real time.
// Watching: the retraces a second over 10 s and how far the last period began
// after its deadline on the 70 Hz grid; how soon after a key press or a click
// the show ends (it ends in the period after). Exploring: the periods played
// in 1.5 s at each speed against 70 x speed a second. Needs the two builds:
// scripts/test-web makes them.
//   node bench/web_pace.mjs

import { check_builds, launch_browser, serve_site } from '../tests/web/helpers.mjs';

const period_ms = 1000 / 70;
const key_rounds = 5;

check_builds();
const { server, url } = await serve_site();
const browser = await launch_browser();
const new_page = () => browser.newPage({ viewport: { width: 1280, height: 720 } });
try {
  // Watching: 10 s of retraces from period 35 on.
  let page = await new_page();
  await page.goto(url);
  const sample = () => page.evaluate(() => ({
    period: window.retrace.period, time: window.retrace.periodTime, t0: window.retrace.t0,
  }));
  await page.waitForFunction(() => window.retrace.period >= 35, null, { timeout: 60_000, polling: 10 });
  const first = await sample();
  await page.waitForTimeout(10_000);
  const second = await sample();
  await page.close();
  const rate = ((second.period - first.period) * 1000) / (second.time - first.time);
  // Periods the show fell behind the grid by (a late wait is not caught up)
  // and how late the last one began against its own deadline on the grid.
  const grid = Math.round((second.time - second.t0) / period_ms);
  const late = second.time - (second.t0 + grid * period_ms);
  console.log(`watching: ${second.period - first.period} periods in ${(second.time - first.time).toFixed(1)} ms, ` +
    `${rate.toFixed(3)} a second (70 due); ${grid - second.period} periods behind the grid at period ` +
    `${second.period}, which began ${late.toFixed(2)} ms after its deadline`);
  console.log(`target 69.5 to 70.5 a second: ${rate >= 69.5 && rate <= 70.5 ? 'met' : 'MISSED'}`);

  // A key press and a click on the picture: from the input to the end screen.
  const delays = [];
  for (let round = 0; round < key_rounds; round++) {
    page = await new_page();
    await page.goto(url + '?turbo=2500');
    await page.waitForFunction(() => window.retrace.running && window.retrace.period >= 2520, null,
      { timeout: 60_000, polling: 10 });
    if (round % 2 === 0) await page.keyboard.press('a');
    else await page.locator('#screen').click();
    await page.waitForFunction(() => window.retrace.ended, null, { timeout: 10_000, polling: 5 });
    delays.push(await page.evaluate(() => window.retrace.endTime - window.retrace.key.time));
    await page.close();
  }
  delays.sort((a, b) => a - b);
  console.log(`input to the end of the show, ${key_rounds} runs: median ${delays[key_rounds >> 1].toFixed(2)} ms, ` +
    `worst ${delays[key_rounds - 1].toFixed(2)} ms`);
  console.log(`target worst <= 100 ms: ${delays[key_rounds - 1] <= 100 ? 'met' : 'MISSED'}`);

  // Exploring: what each animation frame shows for 1.5 s at each speed.
  page = await new_page();
  await page.goto(url + '#p=2700');
  await page.waitForFunction(() => window.retrace.explore?.period === 2700, null, { timeout: 60_000 });
  await page.keyboard.press(' ');
  // [keys that set the speed, the speed]
  for (const [keys, speed] of [[[], 1], [[']', ']', ']'], 4], [['Backspace', '[', '[', '[', '['], 1 / 16]]) {
    for (const key of keys) await page.keyboard.press(key);
    const [[t0, p0], [t1, p1]] = await page.evaluate(() => new Promise((resolve) => {
      const seen = [];
      const frame = (now) => {
        seen.push([now, window.retrace.explore.period]);
        if (now - seen[0][0] >= 1500) resolve([seen[0], seen[seen.length - 1]]);
        else requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    }));
    const due = ((t1 - t0) * 70 * speed) / 1000;
    console.log(`exploring at ${speed}x: ${p1 - p0} periods in ${(t1 - t0).toFixed(1)} ms, ${due.toFixed(1)} due`);
  }
  await page.close();
} finally {
  await browser.close();
  server.close();
}
