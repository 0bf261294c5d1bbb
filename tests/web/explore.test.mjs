// Explore mode in the browser, driven as a user would (keys, the control bar,
// links), against the native render of the same periods.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  assert_same_as_native_screenshot, check_builds, first_difference, launch_browser, native_render, native_screenshot,
  open_explore, open_on_test_clock, serve_site,
} from './helpers.mjs';

const period_ms = 1000 / 70;

let server;
let url;
let browser;
let reference;  // the native render: { digests, colour0, images }
let last;
let scratch;

before(async () => {
  check_builds();
  reference = await native_render(new Set([0, 2997]));
  last = reference.digests.length - 1;
  ({ server, url } = await serve_site());
  browser = await launch_browser();
  scratch = mkdtempSync(path.join(os.tmpdir(), 'retrace-explore-'));
});

after(async () => {
  await browser?.close();
  server?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

async function open(address, viewport = { width: 1280, height: 720 }) {
  return open_explore(browser, url + address, { viewport, acceptDownloads: true });
}

const explore_state = (page) => page.evaluate(() => ({ ...window.retrace.explore, sections: undefined }));
const hash = (page) => page.evaluate(() => location.hash);

// The canvas against the native render's period: its digest, and which
// period the page says it shows.
async function assert_canvas_is(page, period, what) {
  const shown = await page.evaluate(() => window.retrace.canvasDigest());
  assert.equal(shown.period, period, `${what}: the period drawn`);
  assert.equal(shown.digest, reference.digests[period], `${what}: the canvas holds period ${period}'s picture`);
}

async function seek_measures(page) {
  return page.evaluate(() => performance.getEntriesByType('measure').filter((m) => m.name === 'seek')
    .map((m) => m.duration));
}

describe('explore mode in the browser', () => {
  test('#p=3000 and three steps back give period 2997 exactly; s downloads it as --screenshot writes it',
    { timeout: 120_000 }, async (t) => {
      const { page, errors } = await open('#p=3000');
      let state = await explore_state(page);
      assert.equal(state.period, 3000);
      assert.equal(state.playing, false, 'a link opens paused');
      const entries = await page.evaluate(() => history.length);
      for (let i = 0; i < 3; i++) await page.keyboard.press(',');
      state = await explore_state(page);
      assert.equal(state.period, 2997);
      assert.equal(state.playing, false);

      const rgba = await page.evaluate(() => window.retrace.canvasImage());
      assert.equal(rgba.period, 2997);
      assert.equal(first_difference(new Uint8Array(Buffer.from(rgba.rgba, 'base64')), reference.images.get(2997)),
        null, 'the canvas at period 2997');
      assert.equal(await hash(page), '#p=2997');
      assert.equal(await page.evaluate(() => history.length), entries, 'no history entry per seek');
      const seeks = await seek_measures(page);
      assert.equal(seeks.length, 3, 'one seek measure per step');
      t.diagnostic(`the three steps took ${seeks.map((d) => d.toFixed(1)).join(', ')} ms`);

      const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('s')]);
      assert.equal(download.suggestedFilename(), 'retrace-2997.png');
      // The page reports the download to the player, whose message says so.
      await page.waitForFunction(() => window.retrace.explore.messages.includes('saved retrace-2997.png'));
      const saved = path.join(scratch, 'page-2997.png');
      await download.saveAs(saved);
      const ours = assert_same_as_native_screenshot(saved, 2997, scratch);
      // And both are the picture the stream holds.
      const expected = reference.images.get(2997);
      for (let i = 0; i < ours.indices.length; i += 997) {
        const entry = ours.indices[i];
        assert.deepEqual(Array.from(ours.palette.subarray(3 * entry, 3 * entry + 3)),
          [expected[4 * i], expected[4 * i + 1], expected[4 * i + 2]], `pixel ${i}`);
      }
      assert.deepEqual(errors, []);
      await page.close();
    });

  test('every key lands where the window\'s does, on the exact picture, and keeps playing or paused',
    { timeout: 180_000 }, async () => {
      const { page, errors } = await open('#p=3000');
      // [key, from period, landing]
      const cases = [
        ['.', 3000, 3001],
        [',', 3000, 2999],
        ['ArrowRight', 3000, 3350],
        ['ArrowLeft', 3000, 2650],
        ['Shift+ArrowRight', 3000, 3070],
        ['Shift+ArrowLeft', 3000, 2930],
        ['Home', 3000, 0],
        ['End', 3000, last],
        [',', 0, 0],                    // nothing before the first period
        ['ArrowLeft', 100, 0],
        ['.', last, last],              // nor after the last
        ['ArrowRight', last - 10, last],
        ['Shift+ArrowRight', last - 69, last],
      ];
      for (const [key, from, landing] of cases) {
        await page.evaluate((p) => { location.hash = `#p=${p}`; }, from);
        await page.waitForFunction((p) => window.retrace.explore.period === p, from);
        await page.keyboard.press(key);
        const state = await explore_state(page);
        assert.equal(state.period, landing, `${key} from ${from}`);
        assert.equal(state.playing, false, `${key} from ${from} stays paused`);
        await assert_canvas_is(page, landing, `${key} from ${from}`);
        assert.equal(await hash(page), `#p=${landing}`, `${key} from ${from}: the address`);
      }

      // Jumps while playing go on playing; the steps pause.
      await page.evaluate(() => { location.hash = '#p=3000'; });
      await page.waitForFunction(() => window.retrace.explore.period === 3000);
      await page.keyboard.press(' ');
      assert.equal((await explore_state(page)).playing, true);
      await page.keyboard.press('ArrowLeft');
      let state = await explore_state(page);
      assert.equal(state.playing, true, 'a jump keeps playing');
      assert.ok(state.period >= 2650 && state.period < 2700, `playing on from 2650: ${state.period}`);
      await page.keyboard.press('.');
      state = await explore_state(page);
      assert.equal(state.playing, false, 'a step pauses');
      await assert_canvas_is(page, state.period, 'after the step');
      assert.equal(await hash(page), `#p=${state.period}`);
      assert.deepEqual(errors, []);
      await page.close();
    });

  test('Page Down and Page Up go from section start to section start, the engine\'s sections',
    { timeout: 120_000 }, async () => {
      const { page, errors } = await open('#p=0');
      const sections = await page.evaluate(() => window.retrace.explore.sections);
      assert.deepEqual(sections.map((s) => s.title), ['boot screen', 'fractal', 'sine warp', 'turned solid',
        'spiked ball', 'turned solid in relief', 'finned ball in relief', 'closing logo']);
      assert.equal(sections[0].first, 0);
      const starts = sections.map((s) => s.first);
      for (let i = 1; i < starts.length; i++) assert.ok(starts[i] > starts[i - 1], `sections in order: ${starts}`);
      // Down from the start and from just before each section start, up from
      // each start and from inside each section.
      for (let i = 1; i < starts.length; i++) {
        for (const from of [starts[i - 1], starts[i] - 1]) {
          await page.evaluate((p) => { location.hash = `#p=${p}`; }, from);
          await page.waitForFunction((p) => window.retrace.explore.period === p, from);
          await page.keyboard.press('PageDown');
          assert.equal((await explore_state(page)).period, starts[i], `Page Down from ${from}`);
          await assert_canvas_is(page, starts[i], `Page Down from ${from}`);
        }
      }
      await page.keyboard.press('End');
      await page.keyboard.press('PageDown');
      assert.equal((await explore_state(page)).period, last, 'Page Down in the last section: its end');
      // Within a second (70 periods) of a section's start Page Up goes to the
      // one before, paused as playing; a second or more on, to its start.
      for (let i = starts.length - 1; i >= 1; i--) {
        const end = i + 1 < starts.length ? starts[i + 1] : last + 1;
        const cases = [[starts[i], starts[i - 1]]];
        if (starts[i] + 69 < end) cases.push([starts[i] + 69, starts[i - 1]]);
        if (starts[i] + 70 < end) cases.push([starts[i] + 70, starts[i]]);
        for (const [from, landing] of cases) {
          await page.evaluate((p) => { location.hash = `#p=${p}`; }, from);
          await page.waitForFunction((p) => window.retrace.explore.period === p, from);
          await page.keyboard.press('PageUp');
          assert.equal((await explore_state(page)).period, landing, `Page Up from ${from}`);
          await assert_canvas_is(page, landing, `Page Up from ${from}`);
        }
      }
      assert.deepEqual(errors, []);
      await page.close();
    });

  test('a fragment that is not digits opens period 0, one past the end the last period, and the page says so',
    { timeout: 120_000 }, async () => {
      const not_understood = /^The link's period .* was not understood: showing period 0\.$/;
      const past_the_end = new RegExp(`^The link's period \\d+ is past the show's end: showing its last period, ${last}\\.$`);
      const cases = [
        ['#p=-1', 0, not_understood],
        ['#p=99999', last, past_the_end],
        ['#p=abc', 0, not_understood],
        ['#p=', 0, not_understood],
        ['#p=12.6', 0, not_understood],
        ['#p=12abc', 0, not_understood],
        ['#p=0x10', 0, not_understood],
        ['#p=1e3', 0, not_understood],
        ['#p=%', 0, not_understood],
        ['#p=2997&x=1', 0, not_understood],
        [`#p=${last}`, last, null],
        ['#p=2997', 2997, null],
      ];
      for (const [fragment, period, note] of cases) {
        const { page, errors } = await open(fragment);
        assert.equal((await explore_state(page)).period, period, fragment);
        await assert_canvas_is(page, period, fragment);
        assert.equal(await hash(page), `#p=${period}`, `${fragment}: the address says where it opened`);
        const said = await page.evaluate(() => {
          const line = document.getElementById('note');
          return line.hidden ? null : line.textContent;
        });
        if (note === null) assert.equal(said, null, `${fragment}: nothing to say`);
        else assert.match(said ?? '', note, `${fragment}: the note on the screen`);
        assert.deepEqual(errors, [], fragment);
        await page.close();
      }
    });

  test('every note of a link is shown; the next link, good or not, clears those of the one before',
    { timeout: 120_000 }, async () => {
      const notes = (page) => page.evaluate(() => {
        const list = document.getElementById('note');
        return list.hidden ? [] : [...list.children].map((line) => line.textContent);
      });
      const go = async (page, fragment, period) => {
        await page.evaluate((f) => { location.hash = f; }, fragment);
        await page.waitForFunction((p) => window.retrace.explore.period === p, period);
      };
      // Two problems in one link: the look and the period, each said.
      const { page, errors } = await open('?look=nope#p=abc');
      assert.deepEqual(await notes(page), [
        'The link\'s look "nope" was not understood: the looks are sharp, pixels, crt.',
        'The link\'s period "abc" was not understood: showing period 0.',
      ]);
      // A good link: nothing left of the one before, at once.
      await go(page, '#p=100', 100);
      assert.deepEqual(await notes(page), [], 'a good link clears the notes');
      // A link with a problem of its own: only its note.
      await go(page, '#p=99999', last);
      assert.deepEqual(await notes(page), [`The link's period 99999 is past the show's end: showing its last period, ${last}.`]);
      await go(page, '#p=x', 0);
      assert.deepEqual(await notes(page), ['The link\'s period "x" was not understood: showing period 0.']);
      assert.deepEqual(errors, []);
      await page.close();
    });

  test('the border shows colour 0: white in a flash, black elsewhere, in explore mode and watching',
    { timeout: 120_000 }, async (t) => {
      assert.deepEqual(reference.colour0[2437], [255, 255, 255], 'period 2437 is a white flash');
      assert.deepEqual(reference.colour0[3000], [0, 0, 0]);
      for (const period of [2437, 2438, 2439, 3000, 4244, 5449, 5451]) {
        const { page, errors } = await open(`#p=${period}`);
        // The page's corner as the screen shows it.
        const shot = await page.screenshot({ clip: { x: 0, y: 0, width: 2, height: 2 } });
        const pixel = await page.evaluate(async (bytes) => {
          const bitmap = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: 'image/png' }));
          const c = new OffscreenCanvas(2, 2).getContext('2d');
          c.drawImage(bitmap, 0, 0);
          return Array.from(c.getImageData(0, 0, 1, 1).data.subarray(0, 3));
        }, Array.from(shot));
        assert.deepEqual(pixel, reference.colour0[period], `the corner at period ${period}`);
        assert.deepEqual(errors, []);
        await page.close();
      }

      // Watching: each change of the border comes with the drawn period whose
      // colour 0 it is, through the flash that begins at 2437.
      const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
      const errors = [];
      page.on('pageerror', (error) => errors.push(error));
      await page.addInitScript(() => {
        window.borders = [];
        new MutationObserver(() => {
          if (document.body) window.borders.push([window.retrace.drawn, getComputedStyle(document.body).backgroundColor]);
        }).observe(document, { attributes: true, subtree: true, attributeFilter: ['style'] });
      });
      await page.goto(url + '?turbo=2430');
      await page.waitForFunction(() => window.retrace.period >= 2460, null, { timeout: 60_000, polling: 50 });
      const borders = await page.evaluate(() => window.borders);
      t.diagnostic(`watching, the border changed with periods ${borders.map(([d, c]) => `${d} ${c}`).join(', ')} drawn`);
      const css = ([r, g, b]) => `rgb(${r}, ${g}, ${b})`;
      for (const [drawn, colour] of borders) {
        assert.equal(colour, css(reference.colour0[Math.max(0, drawn)]), `the border with period ${drawn} drawn`);
      }
      assert.ok(borders.some(([drawn, colour]) => drawn >= 2437 && drawn <= 2438 && colour === 'rgb(255, 255, 255)'),
        `white during the flash: ${JSON.stringify(borders)}`);
      assert.equal(borders[borders.length - 1][1], 'rgb(0, 0, 0)', 'black again after it');
      assert.deepEqual(errors, []);
      await page.close();
    });

  // How fast these are is bench/web_seek.mjs's business; here each jump must
  // land on the exact picture, with one seek measure per key.
  test('seeks after the engine has run ahead land on the exact picture, both ways',
    { timeout: 120_000 }, async (t) => {
      const { page, errors } = await open('#p=0');
      await page.waitForFunction(() => window.retrace.explore.prepared, null, { timeout: 60_000, polling: 100 });
      // Jumps all over the show, both ways, and runs of steps back.
      const keys = [];
      for (let round = 0; round < 2; round++) {
        keys.push('End', 'PageUp', 'ArrowLeft', ',', ',', ',', 'Shift+ArrowLeft', 'PageUp', 'Home', 'PageDown',
          'PageDown', 'ArrowRight', '.', 'PageDown', 'Shift+ArrowRight', 'PageDown', ',', 'PageDown', 'ArrowLeft');
      }
      const visited = new Set();
      for (const key of keys) {
        await page.keyboard.press(key);
        const { period } = await explore_state(page);
        visited.add(period);
        await assert_canvas_is(page, period, `after ${key}`);
      }
      const seeks = (await seek_measures(page)).sort((a, b) => a - b);
      t.diagnostic(`${seeks.length} seeks to ${visited.size} periods: median ` +
        `${seeks[Math.floor(seeks.length / 2)].toFixed(2)} ms, worst ${seeks[seeks.length - 1].toFixed(2)} ms`);
      assert.equal(seeks.length, keys.length, 'one seek measure per key');
      assert.ok(visited.has(0) && visited.has(last), 'the run went from end to end');
      assert.deepEqual(errors, []);
      await page.close();
    });

  // How the page keeps up on the machine's own clock is bench/web_pace.mjs's
  // business; here it runs on the test's clock, which moves only when told.
  test('playing moves on 70 x speed periods a second on the page\'s clock: slow speeds hold, fast ones skip',
    { timeout: 120_000 }, async (t) => {
      const { page, errors } = await open_on_test_clock(browser, url + '#p=2700', { viewport: { width: 1280, height: 720 } });
      await page.waitForFunction(() => window.retrace.explore?.period === 2700, null, { timeout: 30_000, polling: 50 });
      await page.keyboard.press(' ');
      // [keys that set the speed, the speed]
      const cases = [[[], 1], [[']', ']', ']'], 4], [['Backspace', '[', '[', '[', '[', '[', '['], 1 / 16],
        [[']', ']'], 1 / 4], [['Backspace', ']'], 2]];
      for (const [keys, speed] of cases) {
        for (const key of keys) await page.keyboard.press(key);
        assert.equal((await explore_state(page)).speed, speed, `after ${keys.join(' ')}`);
        // What each animation frame shows, over 1.5 s of the page's clock.
        await page.evaluate(() => {
          window.draws = [];
          const frame = (now) => {
            window.draws.push([now, window.retrace.explore.period]);
            if (now - window.draws[0][0] < 1500) requestAnimationFrame(frame);
          };
          requestAnimationFrame(frame);
        });
        await page.clock.runFor(1600);
        const draws = await page.evaluate(() => window.draws);
        const [t0, p0] = draws[0];
        const [t1, p1] = draws[draws.length - 1];
        const expected = ((t1 - t0) * 70 * speed) / 1000;
        t.diagnostic(`speed ${speed}: ${p1 - p0} periods in ${(t1 - t0).toFixed(1)} ms, ${expected.toFixed(1)} expected`);
        // Each end may be off by one frame's worth of periods and one period.
        const slack = 2 * (1 + (70 * speed) / 60);
        assert.ok(Math.abs(p1 - p0 - expected) <= slack, `speed ${speed}: ${p1 - p0} periods, ${expected} expected`);
        const steps = draws.slice(1).map(([, p], i) => p - draws[i][1]);
        assert.ok(steps.every((d) => d >= 0), 'never backwards');
        if (speed < 1) assert.ok(steps.filter((d) => d === 0).length > steps.length / 2, 'slow: pictures held');
        if (speed === 4) assert.ok(Math.max(...steps) >= 4, 'fast: periods skipped');
      }
      // Beyond the ends of the range the speed stays.
      for (const key of [']', ']', ']', ']', ']']) await page.keyboard.press(key);
      assert.equal((await explore_state(page)).speed, 4);
      for (let i = 0; i < 8; i++) await page.keyboard.press('[');
      assert.equal((await explore_state(page)).speed, 1 / 16);
      await page.keyboard.press(' ');
      let state = await explore_state(page);
      assert.equal(state.playing, false);
      assert.equal(await hash(page), `#p=${state.period}`, 'pausing writes the address');
      await assert_canvas_is(page, state.period, 'paused after playing');

      // Playing stops at the last period; playing from there starts again at 0.
      await page.keyboard.press('Backspace');
      await page.evaluate((p) => { location.hash = `#p=${p}`; }, last - 20);
      await page.waitForFunction((p) => window.retrace.explore.period === p, last - 20, { polling: 50 });
      await page.keyboard.press(' ');
      await page.clock.runFor(1000);  // 70 periods' time for the 20 left
      state = await explore_state(page);
      assert.equal(state.playing, false, 'stopped at the end');
      assert.equal(state.period, last, 'played to the end');
      assert.equal(await hash(page), `#p=${last}`);
      await assert_canvas_is(page, last, 'at the end');
      await page.keyboard.press(' ');
      state = await explore_state(page);
      assert.equal(state.playing, true);
      assert.ok(state.period < 35, `from the start again: ${state.period}`);
      assert.deepEqual(errors, []);
      await page.close();
    });

  test('i shows the info overlay and Tab the inspector, over the picture and never in it', { timeout: 120_000 },
    async () => {
      const { page, errors } = await open('#p=3000');
      await page.keyboard.press('i');
      let state = await explore_state(page);
      assert.equal(state.overlay, true);
      // The frame and roles at 3000 and 4243 as the engine's own tests pin
      // them; the times at 70 periods a second, rounded down.
      assert.deepEqual(state.info.slice(0, 5), ['period  3000 / 5955', 'time    0:42.85 / 1:25.07', 'frame   565',
        'section sine warp', 'speed   1x  paused']);
      // Then what the display showed (tests/web/page_sync.test.mjs).
      assert.ok(state.info[5].startsWith('display: '), state.info[5]);
      const inked = await page.evaluate(() => {
        const overlay = document.getElementById('overlay');
        const data = overlay.getContext('2d').getImageData(0, 0, overlay.width, overlay.height).data;
        let n = 0;
        for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) n++;
        return n;
      });
      assert.ok(inked > 1000, `the overlay has its text (${inked} pixels)`);
      await assert_canvas_is(page, 3000, 'with the overlay');
      await page.keyboard.press('i');
      state = await explore_state(page);
      assert.equal(state.overlay, false);
      assert.deepEqual(state.layout.text.map((t) => t.what), ['messages', 'paused'], 'no info box: "info off", "paused"');

      await page.keyboard.press('Tab');
      state = await explore_state(page);
      assert.equal(state.inspector, true);
      // Drawn opaque over the whole window, under the other pieces.
      const whole = { x: 0, y: 0, width: 1280, height: 720 };
      assert.deepEqual(state.layout.pieces[0], whole, 'the inspector covers the window');
      assert.deepEqual(state.roles, { draw: 'B', show: 'B', map: 'A' }, 'roles at 3000');
      // The map page as the 256x256 map it holds, the shown one in its picture view.
      assert.deepEqual([state.layout.inspector.pages[0].cols, state.layout.inspector.pages[0].rows], [256, 256]);
      assert.equal(state.layout.inspector.pages[0].width, state.layout.inspector.pages[0].height, 'a map is square');
      assert.deepEqual([state.layout.inspector.pages[1].cols, state.layout.inspector.pages[1].rows], [320, 200]);
      // Laid out as the window's: the pages two by two, the 16 x 16 swatches beside them.
      const tiles = state.layout.inspector.pages;
      const inspector_table = state.layout.inspector.table;
      assert.ok(tiles[1].x > tiles[0].x + tiles[0].width && tiles[3].x > tiles[2].x + tiles[2].width, 'two across');
      assert.ok(tiles[2].y > tiles[0].y + tiles[0].height && tiles[3].y > tiles[1].y + tiles[1].height, 'two down');
      assert.deepEqual([inspector_table.cols, inspector_table.rows], [16, 16]);
      assert.ok(tiles.every((t) => inspector_table.x >= t.x + t.width), 'the swatches beside the pages');
      await assert_canvas_is(page, 3000, 'with the inspector');

      // The pointer on a pixel of the shown page names that pixel's entry, with
      // the 6-bit levels behind its 8-bit colour in --screenshot's palette.
      const shown = state.layout.inspector.pages[1];
      const native_png = native_screenshot(3000, scratch);
      const six_bits = (entry) => Array.from(native_png.palette.subarray(3 * entry, 3 * entry + 3)).map((v) => v >> 2)
        .join(' ');
      for (const [px, py] of [[160, 100], [10, 190], [300, 30]]) {
        await page.mouse.move(shown.x + ((px + 0.5) * shown.width) / 320, shown.y + ((py + 0.5) * shown.height) / 200);
        const entry = native_png.indices[py * 320 + px];
        assert.equal((await explore_state(page)).hover, `page_b x ${px} y ${py}: entry ${entry}, levels ${six_bits(entry)}`,
          `page B at ${px},${py}`);
      }
      // And on a swatch: its entry.
      const table = state.layout.inspector.table;
      for (const entry of [0, 37, 255]) {
        const x = table.x + ((entry % table.cols) + 0.5) * table.size;
        const y = table.y + (Math.floor(entry / table.cols) + 0.5) * table.size;
        await page.mouse.move(x, y);
        assert.equal((await explore_state(page)).hover, `entry ${entry}: levels ${six_bits(entry)}`, `swatch ${entry}`);
      }
      // Stepping with the inspector open shows the new period's pages.
      await page.evaluate(() => { location.hash = '#p=4244'; });
      await page.waitForFunction(() => window.retrace.explore.period === 4244);
      await page.keyboard.press(',');
      state = await explore_state(page);
      assert.equal(state.period, 4243);
      assert.deepEqual(state.roles, { draw: 'B', show: 'C', map: 'A' }, 'roles at 4243, lit into page C');
      await assert_canvas_is(page, 4243, 'stepped with the inspector open');
      await page.keyboard.press('Tab');
      assert.equal((await explore_state(page)).inspector, false);
      assert.ok((await explore_state(page)).layout.pieces.every((p) => p.width < 1280), 'the inspector gone');
      assert.deepEqual(errors, []);
      await page.close();
    });

  test('the control bar: named buttons, reachable from the keyboard, a scrub bar with the sections, hides at rest',
    { timeout: 120_000 }, async () => {
      const { page, errors } = await open('#p=3000');
      const bar = page.locator('#bar');
      const labels = await bar.locator('button').evaluateAll((buttons) =>
        buttons.map((b) => b.getAttribute('aria-label') ?? b.textContent.trim()));
      assert.deepEqual(labels, ['One period back', 'Play', 'One period forward', 'Slower', 'Faster', 'More', 'Fullscreen']);
      const slider = bar.locator('[role=slider]');
      assert.equal(await slider.getAttribute('aria-valuenow'), '3000');
      // Where it is, in words for a reader and on the bar: period 3000 at 3000/70 s, in the sine warp.
      assert.equal(await slider.getAttribute('aria-valuetext'), 'period 3000, 0:42.85, sine warp');
      assert.equal(await bar.locator('.where').textContent(), `3000 / ${last} 0:42.85`, 'with room, the long form');
      assert.equal(await bar.locator('.speed').textContent(), '1x');
      assert.equal(await slider.getAttribute('aria-valuemax'), String(last));
      const sections = await page.evaluate(() => window.retrace.explore.sections.length);
      assert.equal(await bar.locator('.mark').count(), sections - 1, 'each section after the first marked');

      // The mouse: the bar shows while it moves; buttons step and play.
      await page.mouse.move(640, 300);
      await page.mouse.move(650, 310);
      await page.locator('[aria-label="One period back"]').click();
      assert.equal((await explore_state(page)).period, 2999);
      await page.locator('[aria-label="One period forward"]').click();
      await page.locator('[aria-label="One period forward"]').click();
      assert.equal((await explore_state(page)).period, 3001);
      await assert_canvas_is(page, 3001, 'after the buttons');
      await page.locator('[aria-label="Play"]').click();
      assert.equal((await explore_state(page)).playing, true);
      await page.locator('[aria-label="Pause"]').click();
      assert.equal((await explore_state(page)).playing, false);
      await page.locator('[aria-label="Faster"]').click();
      assert.equal((await explore_state(page)).speed, 2);
      await page.locator('[aria-label="Slower"]').click();
      assert.equal((await explore_state(page)).speed, 1);

      // A press on the scrub bar seeks there.
      const box = await slider.boundingBox();
      for (const at of [0.25, 0.5, 0.9]) {
        await page.mouse.click(box.x + box.width * at, box.y + box.height / 2);
        const period = (await explore_state(page)).period;
        assert.ok(Math.abs(period - at * last) <= last / box.width + 1, `scrubbed to ${at}: ${period}`);
        await assert_canvas_is(page, period, `scrubbed to ${at}`);
        assert.equal(await slider.getAttribute('aria-valuenow'), String(period));
      }

      // At rest the bar hides; a move brings it back.
      await page.mouse.move(640, 200);
      assert.equal(await bar.evaluate((e) => e.classList.contains('awake')), true);
      await page.waitForFunction(() => getComputedStyle(document.getElementById('bar')).opacity === '0');
      await page.mouse.move(600, 220);
      await page.waitForFunction(() => getComputedStyle(document.getElementById('bar')).opacity === '1');

      // The keyboard: Shift+Tab from the picture reaches the controls, which
      // show while one has the focus; Tab moves on; Space presses a button;
      // Escape gives the keys back to the picture.
      await page.keyboard.press('Escape');
      assert.equal(await page.evaluate(() => document.activeElement === document.body), true, 'Escape');
      await page.waitForFunction(() => getComputedStyle(document.getElementById('bar')).opacity === '0');
      await page.keyboard.press('Shift+Tab');
      const focused = () => page.evaluate(() => document.activeElement.closest('#bar') === null ? null
        : document.activeElement.getAttribute('aria-label'));
      assert.notEqual(await focused(), null, 'Shift+Tab reaches the bar');
      await page.waitForFunction(() => getComputedStyle(document.getElementById('bar')).opacity === '1');
      for (let i = 0; i < 6 && await focused() !== 'One period back'; i++) await page.keyboard.press('Shift+Tab');
      const order = [await focused()];
      for (let i = 0; i < 5; i++) {
        await page.keyboard.press('Tab');
        order.push(await focused());
      }
      assert.deepEqual(order, ['One period back', 'Play', 'One period forward', 'Display period', 'Slower', 'Faster']);
      assert.equal((await explore_state(page)).inspector, false, 'Tab among the controls is no inspector key');
      const before_step = (await explore_state(page)).period;
      for (let i = 0; i < 5; i++) await page.keyboard.press('Shift+Tab');
      assert.equal(await focused(), 'One period back');
      await page.keyboard.press(' ');
      assert.equal((await explore_state(page)).period, before_step - 1, 'Space pressed the step back button');
      assert.equal((await explore_state(page)).playing, false);
      assert.deepEqual(errors, []);
      await page.close();
    });

  test('the Explore button takes over from watching at the shown period; ?explore opens at 0 playing',
    { timeout: 120_000 }, async () => {
      const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
      const errors = [];
      page.on('pageerror', (error) => errors.push(error));
      await page.goto(url + '?turbo=2500');
      await page.waitForFunction(() => window.retrace.running && window.retrace.period >= 2520, null,
        { timeout: 60_000, polling: 20 });
      await page.locator('#explore').click();
      await page.waitForFunction(() => window.retrace.explore?.period >= 0, null, { timeout: 10_000 });
      let state = await explore_state(page);
      const watch = await page.evaluate(() => ({
        running: window.retrace.running, ended: window.retrace.ended, key: window.retrace.key,
      }));
      assert.deepEqual(watch, { running: false, ended: false, key: null }, 'watching stopped, not ended by a key');
      assert.equal(state.playing, true, 'it goes on playing');
      assert.ok(state.period >= 2520 && state.period < 2600, `from the watched period: ${state.period}`);
      assert.equal(await page.locator('#ended').isVisible(), false);
      assert.equal(await page.locator('#explore').isVisible(), false, 'no Explore button while exploring');
      await page.keyboard.press(' ');
      state = await explore_state(page);
      assert.equal(state.playing, false);
      await assert_canvas_is(page, state.period, 'explored from watching');
      assert.equal(await hash(page), `#p=${state.period}`);
      assert.deepEqual(errors, []);
      await page.close();

      // A link pasted while watching opens explore mode there, paused.
      const pasted = await browser.newPage({ viewport: { width: 1280, height: 720 } });
      pasted.on('pageerror', (error) => errors.push(error));
      await pasted.goto(url);
      await pasted.waitForFunction(() => window.retrace.running && window.retrace.period >= 10);
      await pasted.evaluate(() => { location.hash = '#p=2997'; });
      await pasted.waitForFunction(() => window.retrace.explore?.period === 2997, null, { timeout: 10_000 });
      assert.equal((await explore_state(pasted)).playing, false);
      assert.equal(await pasted.evaluate(() => window.retrace.running), false);
      await assert_canvas_is(pasted, 2997, 'a link pasted while watching');
      assert.deepEqual(errors, []);
      await pasted.close();

      const opened = await open('?explore');
      state = await explore_state(opened.page);
      assert.equal(state.playing, true);
      assert.ok(state.period < 70, `from the start: ${state.period}`);
      assert.deepEqual(opened.errors, []);
      await opened.page.close();
    });
});
