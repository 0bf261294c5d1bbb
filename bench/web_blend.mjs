// The page's presents while watching in headless Chromium at 1920x1080, each
// sync in turn (web/page_screen.h through page.js): how long the screen's
// choice of each animation frame takes, with the mix of its periods in
// linear light where the frame mixes (blend at a display that is no whole
// multiple of 70 Hz), and how long handing the picture to the look's drawing
// takes on the page's thread (the drawing itself is bench/web_looks.mjs's).
// Watching from period 4900 on, where every period differs from the last,
// for 5 s of each. Needs the two builds: scripts/test-web makes them.
//   node bench/web_blend.mjs

import { check_builds, launch_browser, serve_site } from '../tests/web/helpers.mjs';

check_builds();
const { server, url } = await serve_site();
const browser = await launch_browser();
const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
try {
  for (const sync of ['even', 'blend', 'free']) {
    const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
    await page.goto(`${url}?sync=${sync}&turbo=4900`);
    await page.waitForFunction(() => window.retrace.drawn >= 4900, null, { timeout: 120_000 });
    const result = await page.evaluate(async () => {
      const M = window.Module;
      const present = M._screen_present;
      const draw = window.retraceLooks.draw;
      const times = { mixed: [], exact: [], look: [] };
      let took = null;  // the last present's time, until its picture is shown
      M._screen_present = (time, frame) => {
        const start = performance.now();
        const changed = present(time, frame);
        took = changed ? performance.now() - start : null;
        return changed;
      };
      // page.js shows the present's picture, its mix noted, then hands it
      // to the look.
      window.retraceLooks.draw = (image) => {
        if (took !== null) (window.retrace.mix !== null ? times.mixed : times.exact).push(took);
        took = null;
        const start = performance.now();
        draw(image);
        times.look.push(performance.now() - start);
      };
      await new Promise((resolve) => setTimeout(resolve, 5000));
      M._screen_present = present;
      window.retraceLooks.draw = draw;
      return { ...times, hz: window.retrace.hz, drawer: window.retraceLooks.drawer };
    });
    const line = (name, list) => {
      if (list.length === 0) return;
      list.sort((a, b) => a - b);
      // The browser's clock counts in tenths of a millisecond here: the mean
      // over every present is the finer figure.
      const mean = list.reduce((a, b) => a + b, 0) / list.length;
      console.log(`${sync} ${name}: mean ${mean.toFixed(3)} ms, median ${percentile(list, 0.5).toFixed(3)} ms, 99th percentile ` +
        `${percentile(list, 0.99).toFixed(3)} ms, worst ${list.at(-1).toFixed(3)} ms (${list.length} presents)`);
    };
    console.log(`${sync}: display ${result.hz.toFixed(3)} Hz, looks drawn by ${result.drawer}`);
    line('choice and mix of a mixing present', result.mixed);
    line('choice of an exact present', result.exact);
    line('the picture handed to the look at 1920x1080', result.look);
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}
