// What each animation frame of the page shows (web/page_screen.h): on
// simulated displays of the test's own clock, the periods each refresh shows
// under each policy, against the definition (every period for the same
// number of refreshes at a whole multiple of 70 Hz, the period due
// elsewhere, the periods within the refresh weighted by the time each
// covers) and against the same calls run natively (build/replay_presents);
// the blended picture, exact and in the look on both drawers, against the
// native linear-light mix (build/draw_look); ?sync= and the More menu
// choosing the policy, kept; the info box reporting what the display showed.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { describe, test } from 'node:test';

import { held_against, open_explore, root, site_and_browser, window_drawing } from './helpers.mjs';
import { decode_rgb_png } from './screenshot_png.mjs';

const web = site_and_browser();
const period_ms = 1000 / 70;

// Before the page's own scripts: animation frames at k / hz seconds of the
// page's clock, each callback given that time as a display's would be, until
// `window.display.hold` stops them (the frame already due still comes).
// While watching, a frame waits (in tasks of real time, the page's clock
// standing still) until the show has begun every period due by its time:
// the show begins a period in a task of its own once its deadline has
// passed, which the test's clock may or may not have let run before the
// frame's timer.
function simulated_display(hz) {
  const refresh = 1000 / hz;
  let queue = [];
  let scheduled = false;
  let last = 0;
  const ticks = new MessageChannel();
  let waiting = null;
  ticks.port1.onmessage = () => waiting();
  window.display = { hold: false, frames: 0, release() { this.hold = false; schedule(); } };
  function show_behind(time) {
    const r = window.retrace;
    if (!r || !r.running) return false;
    return r.period < Math.floor(((time - r.t0) * 70) / 1000);
  }
  function fire(k, tries) {
    if (show_behind(k * refresh) && tries < 100_000) {
      waiting = () => fire(k, tries + 1);
      ticks.port2.postMessage(0);
      return;
    }
    scheduled = false;
    last = k;
    const due = queue;
    queue = [];
    window.display.frames += 1;
    for (const callback of due) callback(k * refresh);
    schedule();
  }
  function schedule() {
    if (scheduled || window.display.hold || queue.length === 0) return;
    scheduled = true;
    const k = Math.max(last + 1, Math.floor(performance.now() / refresh) + 1);
    setTimeout(() => fire(k, 0), Math.ceil(k * refresh - performance.now()));
  }
  window.requestAnimationFrame = (callback) => {
    queue.push(callback);
    schedule();
    return queue.length;
  };
}

// The page at `query` on a display of `hz`, on the test's clock
// (helpers.mjs's open_on_test_clock), which stands still until the test
// moves it.
async function open_on_display(hz, query, viewport = { width: 640, height: 480 }) {
  const page = await web.browser.newPage({ viewport });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.clock.install({ time: 0 });
  await page.addInitScript(simulated_display, hz);
  await page.clock.pauseAt(1000);
  await page.goto(web.url + query);
  return { page, errors };
}

// The journal as frames: each present's time, kind and plan
// ([[period, weight in billionths], ...]), and each period's due time.
function read_journal(lines) {
  const frames = [];
  const due = new Map();
  for (let i = 0; i < lines.length; i++) {
    const [kind, rest] = [lines[i][0], lines[i].slice(2)];
    if (kind === 'a') {
      const [period, at] = rest.split(' ').map(Number);
      due.set(period, at);
    } else if (kind === 'f' || kind === 'n') {
      frames.push({ time: Number(rest), frame: kind === 'f', plan: JSON.parse(lines[i + 1].slice(2)) });
    }
  }
  return { frames, due };
}

// The page's choices against the same calls made natively.
function assert_as_native(lines, mode, what) {
  const native = execFileSync(path.join(root, 'build/replay_presents'), [mode], { input: `${lines.join('\n')}\n` })
    .toString().trim().split('\n');
  const page = lines.filter((l) => l.startsWith('= ')).map((l) => l.slice(2));
  assert.equal(page.length, native.length, `${what}: presents`);
  const first = page.findIndex((plan, i) => plan !== native[i]);
  assert.equal(first, -1, `${what}: present ${first} chose ${page[first]}, natively ${native[first]}`);
}

// Watching for `seconds` of the page's clock on a display of `hz`.
async function watch(hz, sync, seconds) {
  const { page, errors } = await open_on_display(hz, `?journal&sync=${sync}`);
  await page.clock.runFor(seconds * 1000);
  const state = await page.evaluate(() => ({ lines: window.retrace.journal, display: window.retrace.display,
    hz: window.retrace.hz, sync: window.retrace.sync }));
  assert.deepEqual(errors, []);
  await page.close();
  return state;
}

// The frames after the refresh has been measured (the first second) and
// before the last tenth of a second, whose periods may not have had all
// their refreshes yet.
const settled = (frames, seconds) => frames.filter((f) => f.frame && f.time >= 2000 && f.time <= 1000 + seconds * 1000 - 100);

describe('the page\'s presentation policy', () => {
  test('even at 140 Hz: every period for exactly two refreshes, as natively', { timeout: 180_000 }, async (t) => {
    for (const sync of ['even', 'blend']) {
      const { lines, display, hz } = await watch(140, sync, 6);
      assert_as_native(lines, sync, `${sync} at 140 Hz`);
      assert.ok(Math.abs(hz - 140) < 0.01, `the refresh measured at ${hz} Hz`);
      const frames = settled(read_journal(lines).frames, 6);
      const shown = new Map();
      for (const { plan } of frames) {
        assert.equal(plan.length, 1, `${sync} at a whole multiple mixes nothing: ${JSON.stringify(plan)}`);
        shown.set(plan[0][0], (shown.get(plan[0][0]) ?? 0) + 1);
      }
      const periods = [...shown.keys()];
      // The first and last may be cut by the window of frames looked at.
      for (const period of periods.slice(1, -1)) assert.equal(shown.get(period), 2, `${sync}: period ${period}`);
      assert.equal(periods.at(-1) - periods[0] + 1, periods.length, `${sync}: no period left out`);
      assert.ok(display.some((l) => l.startsWith(`sync: ${sync}: 140.000 Hz is 2 x 70 Hz`)), display.join('\n'));
      t.diagnostic(`${sync}: ${periods.length} periods over ${frames.length} refreshes`);
    }
  });

  test('even at 60 Hz: the period due at each refresh, one in seven never shown, as natively',
    { timeout: 120_000 }, async () => {
      const { lines, display } = await watch(60, 'even', 6);
      assert_as_native(lines, 'even', 'even at 60 Hz');
      const frames = settled(read_journal(lines).frames, 6);
      let skipped = 0;
      for (let i = 0; i < frames.length; i++) {
        assert.equal(frames[i].plan.length, 1, 'an exact picture');
        if (i === 0) continue;
        const step = frames[i].plan[0][0] - frames[i - 1].plan[0][0];
        assert.ok(step === 1 || step === 2, `from frame ${i - 1} to ${i}: ${step} periods on`);
        skipped += step - 1;
      }
      // 70 periods a second on 60 refreshes: 10 never shown.
      const seconds = (frames.at(-1).time - frames[0].time) / 1000;
      assert.ok(Math.abs(skipped - 10 * seconds) <= 1, `${skipped} periods left out in ${seconds} s`);
      assert.ok(display.some((l) => l.startsWith('sync: even: 60.000 Hz is no whole multiple')), display.join('\n'));
      assert.ok(display.some((l) => l.startsWith('periods never shown: ')), display.join('\n'));
    });

  test('blend at 60 Hz: the periods within each refresh, weighted by the time each covers, as natively',
    { timeout: 120_000 }, async () => {
      const { lines } = await watch(60, 'blend', 6);
      assert_as_native(lines, 'blend', 'blend at 60 Hz');
      const { frames, due } = read_journal(lines);
      const refresh = 1000 / 60;
      const offsets = [];
      for (const { time, plan } of settled(frames, 6)) {
        assert.ok(plan.length >= 2 && plan.length <= 3, `a refresh of 1/60 s covers two or three periods: ${JSON.stringify(plan)}`);
        const sum = plan.reduce((s, [, w]) => s + w, 0);
        assert.ok(Math.abs(sum - 1e9) <= plan.length, `the weights sum to ${sum / 1e9}`);
        for (let k = 1; k < plan.length; k++) assert.equal(plan[k][0], plan[k - 1][0] + 1, 'neighbouring periods');
        // The interval begins where the first period's share ends before the
        // next one's due time: one refresh long, the same lead on every frame.
        const begins = due.get(plan[1][0]) - (plan[0][1] / 1e9) * refresh;
        offsets.push(begins - time);
        if (plan.length === 3) {
          assert.ok(Math.abs(plan[1][1] / 1e9 - period_ms / refresh) < 1e-6, 'a period within the refresh, whole');
        }
      }
      const spread = Math.max(...offsets) - Math.min(...offsets);
      assert.ok(spread < 1e-3, `the refresh's interval stands ${Math.min(...offsets)} to ${Math.max(...offsets)} ms from its frame`);
    });

  test('explore mode plays through the same policy: every period twice at 140 Hz', { timeout: 120_000 }, async () => {
    const { page, errors } = await open_on_display(140, '?explore&journal');
    await page.clock.runFor(4000);
    const lines = await page.evaluate(() => window.retrace.journal);
    const frames = read_journal(lines).frames.filter((f) => f.frame && f.time >= 2000 && f.time <= 4900);
    const shown = new Map();
    for (const { plan } of frames) shown.set(plan[0][0], (shown.get(plan[0][0]) ?? 0) + 1);
    const periods = [...shown.keys()];
    assert.ok(periods.length > 100, `${periods.length} periods shown`);
    for (const period of periods.slice(1, -1)) assert.equal(shown.get(period), 2, `period ${period}`);
    assert.equal(periods.at(-1) - periods[0] + 1, periods.length, 'no period left out');
    assert.deepEqual(errors, []);
    await page.close();
  });

  for (const [drawer, query] of [['2d', 'canvas2d'], ['webgl2', 'webgl']]) {
    test(`${drawer}: a blended refresh is the linear-light mix of its periods, within a level, in its look too`,
      { timeout: 120_000 }, async (t) => {
        const viewport = { width: 640, height: 480 };
        // Far enough into the show for every period to differ from the last.
        const { page, errors } = await open_on_display(60, `?sync=blend&turbo=4900&${query}`, viewport);
        await page.addStyleTag({ content: '#corner, #note { visibility: hidden !important; }' });
        await page.clock.runFor(3000);
        // The display stopped at a refresh that mixes, the show going on.
        let mix = null;
        for (let tries = 0; mix === null && tries < 20; tries++) {
          await page.evaluate(() => { window.display.hold = true; });
          await page.clock.runFor(20);
          mix = await page.evaluate(() => window.retrace.mix);
          if (mix === null) await page.evaluate(() => window.display.release());
        }
        assert.ok(mix !== null, 'a refresh that mixes');
        const parts = mix.map(([p, w]) => `${p}:${Math.round(w * 1e9)}`).join(',');
        const screen = await page.evaluate(() => window.retrace.canvasImage());
        const picture = new Uint8Array(Buffer.from(screen.rgba, 'base64'));
        const reference = window_drawing(parts, 'none', 320, 200);
        let worst = 0;
        for (let i = 0; i < picture.length; i++) worst = Math.max(worst, Math.abs(picture[i] - reference[i]));
        assert.ok(worst <= 1, `the canvas's mix of ${parts} is ${worst} levels from the native mix`);
        // A mix that shows the fault: unlike each of its periods' pictures.
        for (const [period] of mix) {
          const alone = window_drawing(period, 'none', 320, 200);
          let differ = 0;
          for (let i = 0; i < alone.length; i += 4) if (alone[i] !== reference[i] || alone[i + 1] !== reference[i + 1]) differ++;
          assert.ok(differ > 1000, `the mix differs from period ${period}'s picture in ${differ} pixels`);
        }

        // The look drawn from it (sharp), as the window draws the same mix.
        await page.waitForFunction(() => window.retraceLooks.drawer !== null && window.retraceLooks.settled, null,
          { timeout: 30_000, polling: 20 });
        assert.equal(await page.evaluate(() => window.retraceLooks.drawer), drawer);
        const drawing = window_drawing(parts, 'sharp', viewport.width, viewport.height);
        const until = Date.now() + 20_000;
        let e;
        do {
          e = held_against(decode_rgb_png(await page.screenshot()), drawing);
        } while (e.apart > 0 && Date.now() < until);
        t.diagnostic(`${parts}: largest difference ${e.worst} level(s) over ${e.compared} pixels`);
        assert.equal(e.apart, 0, `${e.apart} pixels more than a level apart, the first at ${e.first}`);
        assert.deepEqual(errors, []);
        await page.close();
      });
  }

  test('?sync= and the More menu choose the policy, which is kept; a bad one is said', { timeout: 120_000 }, async () => {
    const context = await web.browser.newContext({ viewport: { width: 1280, height: 720 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error));
    await page.goto(`${web.url}?sync=fast#p=3000`);
    await page.waitForFunction(() => window.retrace.explore?.period === 3000, null, { timeout: 30_000 });
    assert.match(await page.locator('#note').textContent(), /The link's sync "fast" was not understood: the choices are even, blend, free\./);
    assert.equal(await page.evaluate(() => window.retrace.explore.sync), 'even', 'even by default');

    // By the keyboard: Shift+Tab to More, Enter, the arrows to the choice.
    for (let tabs = 0; (await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))) !== 'More'; tabs++) {
      assert.ok(tabs < 12, 'More within twelve Shift+Tabs');
      await page.keyboard.press('Shift+Tab');
    }
    await page.keyboard.press('Enter');
    const checked = () => page.evaluate(() => Object.fromEntries([...document.querySelectorAll('[role=menuitemradio]')]
      .map((item) => [item.textContent, item.getAttribute('aria-checked')])));
    assert.deepEqual(await checked(), { 'Sync: even': 'true', 'Sync: blend': 'false', 'Sync: free': 'false' });
    for (let keys = 0; (await page.evaluate(() => document.activeElement?.textContent)) !== 'Sync: blend'; keys++) {
      assert.ok(keys < 12, 'Sync: blend within twelve arrows');
      await page.keyboard.press('ArrowDown');
    }
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.retrace.explore.sync === 'blend' && !window.retrace.explore.menu);
    assert.deepEqual(await checked(), { 'Sync: even': 'false', 'Sync: blend': 'true', 'Sync: free': 'false' });
    assert.equal(await page.evaluate(() => window.retrace.explore.period), 3000, 'the period stays');

    // Kept for the next visit, which a link's ?sync= overrides.
    await page.goto(web.url);
    await page.waitForFunction(() => window.retrace.drawn >= 0, null, { timeout: 30_000 });
    assert.equal(await page.evaluate(() => window.retrace.sync), 'blend', 'the choice kept');
    await page.goto(`${web.url}?sync=free`);
    await page.waitForFunction(() => window.retrace.drawn >= 0, null, { timeout: 30_000 });
    assert.equal(await page.evaluate(() => window.retrace.sync), 'free');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the info box reports the display\'s rate, the policy and what each period got', { timeout: 120_000 }, async () => {
    const { page, errors } = await open_explore(web.browser, `${web.url}?explore&sync=blend`,
      { viewport: { width: 1280, height: 720 } });
    await page.keyboard.press('i');
    // Once a second the figures are read again, from the presents of that time.
    await page.waitForFunction(() => {
      const info = window.retrace.explore.info.join('\n');
      return /periods due while playing/.test(info) && !/\(0 periods due/.test(info);
    }, null, { timeout: 30_000, polling: 100 });
    const info = await page.evaluate(() => window.retrace.explore.info);
    const display = info.find((l) => l.startsWith('display: '));
    assert.match(display, /^display: \d+\.\d{3} Hz, (measured from \d+ presents|assumed)/);
    assert.ok(info.some((l) => l.startsWith('sync: blend: ')), info.join('\n'));
    assert.match(info.find((l) => l.startsWith('refreshes per period (')), /: 0: \d+, 1: \d+, 2: \d+, 3: \d+, 4: \d+, 5\+: \d+$/);
    assert.ok(info.some((l) => l.startsWith('periods never shown: ') && l.includes('uneven steps: ')), info.join('\n'));
    // And drawn in the box over the picture.
    const box = await page.evaluate(() => window.retrace.explore.layout.text.find((t) => t.what === 'info'));
    assert.ok(box.lines.some((l) => l.startsWith('display: ')), box.lines.join('\n'));
    assert.deepEqual(errors, []);
    await page.close();
  });
});
