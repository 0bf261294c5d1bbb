// The show in the browser, against the native render of the same periods.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  as_seen, check_builds, first_difference, height, launch_browser, native_render, open_on_test_clock, serve_site, width,
} from './helpers.mjs';

// Display periods spread over the run: the first two, the boot screen, the
// boot's last period and the first timeline frames, the scenes, the hold.
const wanted = [0, 1, 100, 2435, 2436, 2440, 3000, 4000, 5455];

const period_ms = 1000 / 70;

let server;
let url;
let browser;
let reference;  // the native render: { digests, images }
let checked;    // the wanted periods the show has, and its last

before(async () => {
  check_builds();
  reference = await native_render(new Set(wanted));
  const last = reference.digests.length - 1;
  checked = wanted.filter((period) => period < last).concat([last]);
  ({ server, url } = await serve_site());
  browser = await launch_browser();
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function open(query, viewport = { width: 1280, height: 720 }) {
  const page = await browser.newPage({ viewport });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(url + query);
  return { page, errors };
}

describe('the show in the browser', () => {
  test('every period image is the native render\'s, and the show ends by itself', { timeout: 600_000 },
    async (t) => {
      const last = reference.digests.length - 1;
      const { page, errors } = await open(`?turbo&digests&capture=${checked.join(',')}`);
      await page.waitForFunction(() => window.retrace.ended, null, { timeout: 540_000, polling: 200 });
      const state = await page.evaluate(() => ({
        images: window.retrace.images,
        endPeriod: window.retrace.endPeriod,
        digests: window.retrace.digests,
      }));
      assert.equal(state.endPeriod, last, 'the browser\'s last period');
      assert.equal(state.images, last + 1, 'one image per period');

      // Exact RGBA at the chosen periods.
      for (const period of checked) {
        const expected = reference.images.get(period);
        const base64 = await page.evaluate((p) => window.retrace.capturedBase64(p), period);
        assert.ok(base64 !== null, `period ${period} was captured`);
        const actual = new Uint8Array(Buffer.from(base64, 'base64'));
        assert.equal(actual.length, width * height * 4);
        assert.equal(first_difference(actual, expected), null, `period ${period}`);
      }
      // Every other period through its digest.
      const differing = [];
      for (let period = 0; period <= last; period++) {
        if (state.digests[period] !== reference.digests[period]) differing.push(period);
      }
      assert.deepEqual(differing.slice(0, 20), [], `${differing.length} periods differ`);
      t.diagnostic(`${last + 1} periods identical, ${checked.length} compared byte for byte: ${checked.join(' ')}`);

      await page.locator('#ended').waitFor({ state: 'visible' });
      assert.equal(await page.locator('#screen').isVisible(), false, 'no picture after the show');
      assert.deepEqual(errors, []);
      await page.close();
    });

  // How many retraces a second the page keeps on the machine's own clock is
  // bench/web_pace.mjs's business; here the page runs on the test's clock.
  test('on the page\'s clock retraces come 70 a second, each at its deadline, and the canvas shows the period images',
    { timeout: 60_000 }, async () => {
      const { page, errors } = await open_on_test_clock(browser, url, { viewport: { width: 1280, height: 720 } });
      await page.waitForFunction(() => window.retrace.running, null, { timeout: 30_000, polling: 50 });
      const sample = () => page.evaluate(() => ({
        period: window.retrace.period,
        time: window.retrace.periodTime,
        t0: window.retrace.t0,
      }));
      await page.clock.runFor(1000);
      const first = await sample();
      await page.clock.runFor(10_000);
      const second = await sample();
      // 10 s hold 700 deadlines of the 70 Hz grid; each period begins at its own.
      assert.equal(second.period - first.period, 700, `periods ${first.period} to ${second.period} in 10 s`);
      for (const { period, time, t0 } of [first, second]) {
        const deadline = t0 + period * period_ms;
        assert.ok(Math.abs(time - deadline) < 1e-6, `period ${period} began at ${time}, its deadline ${deadline}`);
      }

      // What the canvas shows is exactly the image of the period it names,
      // drawn at the last animation frame.
      const shown = await page.evaluate(() => window.retrace.canvasDigest());
      assert.ok(shown.period >= second.period - 2 && shown.period <= second.period,
        `the canvas shows period ${shown.period}, the show is at ${second.period}`);
      assert.equal(shown.digest, reference.digests[shown.period], `canvas at period ${shown.period}`);
      assert.deepEqual(errors, []);
      await page.close();
    });

  // How soon after the key it ends is bench/web_pace.mjs's business.
  test('a key press ends the show in the next period, the end screen plays it again, a click ends that',
    { timeout: 120_000 }, async (t) => {
      // Fast to a timeline frame, where each period polls the keyboard, then real time.
      const { page, errors } = await open('?turbo=2500');
      const ended_after_input = async (input, what) => {
        await page.waitForFunction(() => window.retrace.running && window.retrace.period >= 2520, null,
          { timeout: 60_000, polling: 20 });
        await input();
        await page.waitForFunction(() => window.retrace.ended, null, { timeout: 10_000, polling: 10 });
        const state = await page.evaluate(() => ({
          key: window.retrace.key, endPeriod: window.retrace.endPeriod, endTime: window.retrace.endTime,
        }));
        assert.ok(state.key !== null, `the page saw the ${what}`);
        // It enters the buffer as the next period begins; that period's poll ends the show.
        assert.equal(state.endPeriod, state.key.period + 1, `${what} in period ${state.key.period}`);
        t.diagnostic(`${what} in period ${state.key.period}, show ended in period ${state.endPeriod}`);
        await page.locator('#ended').waitFor({ state: 'visible' });
        assert.match(await page.locator('#ended').innerText(), /The show has ended\./);
        assert.equal(await page.locator('#screen').isVisible(), false);
      };

      await ended_after_input(() => page.keyboard.press('a'), 'key press');
      await page.locator('#again').click();
      await page.waitForFunction(() => window.retrace.run === 2 && !window.retrace.ended);
      assert.equal(await page.locator('#ended').isVisible(), false);
      await ended_after_input(() => page.locator('#screen').click(), 'click');
      assert.deepEqual(errors, []);
      await page.close();
    });

  test('the picture fills the window at 4:3 with sharp pixels, letterboxed', { timeout: 60_000 }, async () => {
    const cases = [
      { viewport: { width: 1280, height: 720 }, box: { x: 160, y: 0, width: 960, height: 720 } },
      { viewport: { width: 800, height: 800 }, box: { x: 0, y: 100, width: 800, height: 600 } },
      { viewport: { width: 640, height: 480 }, box: { x: 0, y: 0, width: 640, height: 480 } },
    ];
    for (const { viewport, box } of cases) {
      const { page } = await open('', viewport);
      const screen = page.locator('#screen');
      await screen.waitFor({ state: 'visible' });
      assert.deepEqual(await screen.boundingBox(), box, `window ${viewport.width}x${viewport.height}`);
      assert.equal(await screen.evaluate((e) => getComputedStyle(e).imageRendering), 'pixelated');
      assert.ok(await page.locator('#fullscreen').isVisible(), 'a fullscreen button');
      await page.close();
    }
  });

  test('the fullscreen button fills the screen with the page and is no key press', { timeout: 60_000 },
    async () => {
      const { page, errors } = await open('', { width: 1000, height: 600 });
      await page.locator('#screen').waitFor({ state: 'visible' });
      await page.locator('#fullscreen').click();
      await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
      // The button stays, as the way out, named so by the page's fullscreenchange handler.
      await page.waitForFunction(() => document.getElementById('fullscreen').textContent === 'Exit fullscreen');
      assert.deepEqual(await page.locator('#screen').boundingBox(), { x: 100, y: 0, width: 800, height: 600 });
      // At rest the other controls fade; the way out stays findable and pressable.
      await page.mouse.move(500, 300);  // off the button, which a hover would show
      await page.waitForFunction(() => document.body.classList.contains('idle'));
      const resting = await as_seen(page, '#fullscreen');
      assert.ok(resting.opacity >= 0.3, `the way out at rest drawn at opacity ${resting.opacity}`);
      assert.ok(resting.pressable, 'and a press reaches it');
      assert.equal((await as_seen(page, '#explore')).opacity, 0, 'the Explore button fades at rest');
      await page.evaluate(() => document.exitFullscreen());
      await page.waitForFunction(() => document.fullscreenElement === null);
      assert.ok(await page.locator('#fullscreen').isVisible());
      const state = await page.evaluate(() => ({ key: window.retrace.key, running: window.retrace.running }));
      assert.deepEqual(state, { key: null, running: true });
      assert.deepEqual(errors, []);
      await page.close();
    });
});
