// The looks on the page, from screenshots of the browser: every look as the
// window draws it on the processor, the sharp look against the same scaling
// computed here, every picture row and column even, the crt look's lines and
// brightness, the drawing on the processor where WebGL is missing or in
// software, the choice.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { height, held_against, site_and_browser, width, window_drawing } from './helpers.mjs';
import { decode_rgb_png } from './screenshot_png.mjs';

const web = site_and_browser();

// A boot screen with text on it; the page opens there paused (explore mode).
const boot_period = 2300;

// Where the picture goes: the largest centred 4:3 rectangle (letterbox_rect).
function picture_rect(w, h) {
  if (w * 3 <= h * 4) {
    const rh = Math.floor((w * 3 + 2) / 4);
    return { x: 0, y: Math.floor((h - rh) / 2), w, h: rh };
  }
  const rw = Math.floor((h * 4 + 1) / 3);
  return { x: Math.floor((w - rw) / 2), y: 0, w: rw, h };
}

// The sharp look's shares along one axis (sharp_taps in
// platform/screen_look.cpp), in single precision as there.
function sharp_taps(pixels, screen, index) {
  const f = Math.fround;
  const scale = f(pixels / screen);
  const span = Math.min(scale, 2);
  const per_span = f(1 / span);
  const centre = f(f(index + 0.5) * scale);
  const b = f(centre + f(0.5 * span));
  if (span <= 1) {
    const boundary = Math.floor(b);
    const share = Math.min(Math.max(f(f(b - boundary) * per_span), 0), 1);
    return { first: boundary - 1, share: [1 - share, share, 0] };
  }
  const a = f(centre - f(0.5 * span));
  const first = Math.floor(a);
  return {
    first,
    share: [f(f(Math.min(b, first + 1) - a) * per_span), f(f(Math.min(Math.max(b, first + 1), first + 2) - (first + 1)) * per_span),
      f(f(Math.max(b, first + 2) - (first + 2)) * per_span)],
  };
}

// The picture (RGBA, 320x200) in the sharp look on a w x h surface, inside
// the picture's rectangle only (the page's border is its own).
function sharp_on_cpu(picture, w, h) {
  const r = picture_rect(w, h);
  const across = Array.from({ length: r.w }, (_, i) => sharp_taps(width, r.w, i));
  const down = Array.from({ length: r.h }, (_, i) => sharp_taps(height, r.h, i));
  const out = new Uint8Array(r.w * r.h * 4);
  for (let y = 0; y < r.h; y++) {
    for (let x = 0; x < r.w; x++) {
      const c = [0, 0, 0];
      for (let j = 0; j < 3; j++) {
        if (down[y].share[j] === 0) continue;
        const py = Math.min(Math.max(down[y].first + j, 0), height - 1);
        for (let i = 0; i < 3; i++) {
          if (across[x].share[i] === 0) continue;
          const px = Math.min(Math.max(across[x].first + i, 0), width - 1);
          const weight = down[y].share[j] * across[x].share[i];
          for (let k = 0; k < 3; k++) c[k] += weight * picture[(py * width + px) * 4 + k];
        }
      }
      for (let k = 0; k < 3; k++) out[(y * r.w + x) * 4 + k] = Math.round(c[k]);
      out[(y * r.w + x) * 4 + 3] = 255;
    }
  }
  return out;
}

const lit = (p, i) => Math.max(p[i], p[i + 1], p[i + 2]) >= 128;
const dark = (p, i) => p[i] === 0 && p[i + 1] === 0 && p[i + 2] === 0;

// For every lit picture pixel with dark neighbours above and below (left
// and right): the screen column (row) through its middle, added up over its
// rows (columns) as a share of its level. The largest difference from the
// even share, and how many were measured. `shot` is { width, rgba }.
function evenness(shot, picture, r) {
  const row_share = r.h / height, column_share = r.w / width;
  const middle = (i, length, n) => Math.floor(((2 * i + 1) * length) / (2 * n));
  const level = (x, y, c) => shot.rgba[((r.y + y) * shot.width + r.x + x) * 4 + c];
  let worst = 0, rows = 0, columns = 0;
  for (let py = 1; py < height - 1; py++) {
    for (let px = 1; px < width - 1; px++) {
      const i = (py * width + px) * 4;
      if (!lit(picture, i)) continue;
      const channel = [0, 1, 2].reduce((best, c) => (picture[i + c] > picture[i + best] ? c : best), 0);
      if (dark(picture, i - width * 4) && dark(picture, i + width * 4)) {
        const sx = middle(px, r.w, width);
        let sum = 0;
        for (let sy = Math.max(0, Math.floor(py * row_share) - 2); sy <= Math.min(r.h - 1, Math.floor((py + 1) * row_share) + 2); sy++) {
          sum += level(sx, sy, channel);
        }
        worst = Math.max(worst, Math.abs(sum / picture[i + channel] - row_share));
        rows++;
      }
      if (dark(picture, i - 4) && dark(picture, i + 4)) {
        const sy = middle(py, r.h, height);
        let sum = 0;
        for (let sx = Math.max(0, Math.floor(px * column_share) - 2); sx <= Math.min(r.w - 1, Math.floor((px + 1) * column_share) + 2); sx++) {
          sum += level(sx, sy, channel);
        }
        worst = Math.max(worst, Math.abs(sum / picture[i + channel] - column_share));
        columns++;
      }
    }
  }
  return { worst, rows, columns };
}

// The page opened at `period` in explore mode (paused): a screenshot, and
// the exact picture #screen holds.
async function screenshot_at(period, query, viewport) {
  const page = await web.browser.newPage({ viewport });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(web.url + query + `#p=${period}`);
  await page.waitForFunction((p) => window.retrace.explore?.period === p && window.retrace.drawn === p, period,
    { timeout: 60_000, polling: 20 });
  // The buttons and bars over the picture are not the picture.
  await page.addStyleTag({ content: '#corner, #bar, #overlay { visibility: hidden !important; }' });
  // The look drawn, in its worker, and shown.
  await page.waitForFunction(() => window.retraceLooks.drawer !== null && window.retraceLooks.settled, null,
    { timeout: 30_000, polling: 20 });
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const shot = decode_rgb_png(await page.screenshot());
  const screen = await page.evaluate(() => window.retrace.canvasImage());
  const drawer = await page.evaluate(() => window.retraceLooks.drawer);
  await page.close();
  assert.equal(screen.period, period);
  assert.deepEqual(errors, []);
  return { shot, picture: new Uint8Array(Buffer.from(screen.rgba, 'base64')), drawer };
}

function mean_level(rgba, stride, r) {
  let sum = 0;
  for (let y = 0; y < r.h; y++) {
    for (let x = 0; x < r.w; x++) {
      const i = ((r.y + y) * stride + r.x + x) * 4;
      sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
    }
  }
  return sum / (3 * r.w * r.h);
}

describe('the looks on the page', () => {
  // Sizes that take each of the drawings' ways: smaller than the picture
  // (three picture pixels a way), enlarged by a fraction (two, blended as a
  // texture unit blends them), upright, and tall enough for the crt look's
  // first harmonic (3 screen pixels a beam line) and its second (4.8), the
  // last at twice the CSS pixels.
  const sizes = [
    { viewport: { width: 300, height: 200 } },
    { viewport: { width: 1280, height: 720 } },
    { viewport: { width: 600, height: 900 } },
    { viewport: { width: 1600, height: 1200 } },
    { viewport: { width: 2560, height: 1920 } },
  ];
  // The boot screen's text on black, and a picture of every colour.
  const periods = [boot_period, 5000];
  for (const [drawn_by, query] of [['webgl2', '?webgl'], ['2d', '?canvas2d']]) {
    test(`${drawn_by}: every look as the window draws it on the processor, within a level`, { timeout: 600_000 },
      async (t) => {
        for (const { viewport, deviceScaleFactor = 1 } of sizes) {
          const w = viewport.width * deviceScaleFactor, h = viewport.height * deviceScaleFactor;
          const page = await web.browser.newPage({ viewport, deviceScaleFactor });
          const errors = [];
          page.on('pageerror', (error) => errors.push(error));
          await page.goto(web.url + query + `#p=${periods[0]}`);
          await page.addStyleTag({ content: '#corner, #bar, #overlay { visibility: hidden !important; }' });
          for (const period of periods) {
            await page.evaluate((p) => { location.hash = `#p=${p}`; }, period);
            await page.waitForFunction((p) => window.retrace.explore?.period === p && window.retrace.drawn === p,
              period, { timeout: 60_000, polling: 20 });
            for (const look of ['sharp', 'pixels', 'crt']) {
              await page.evaluate((name) => window.retraceLooks.set(name), look);
              await page.waitForFunction(() => window.retraceLooks.drawer !== null && window.retraceLooks.settled,
                null, { timeout: 30_000, polling: 20 });
              // The texture unit samples the picture, and SwiftShader's
              // rounding is not llvmpipe's, which the processor's drawing
              // follows to the level; the crt look's curve, up to 1.6
              // steep, makes a level of the sample up to two of the look.
              const within = (e) => (drawn_by === 'webgl2' && look === 'crt'
                ? e.worst <= 2 && e.apart <= e.compared / 1000 : e.apart === 0);
              // A frame the worker has drawn reaches the screen a moment
              // later, the later the larger and the busier the machine:
              // screenshots until the drawing is there (a wrong one never
              // is, and fails at the deadline).
              const drawing = window_drawing(period, look, w, h);
              const until = Date.now() + 20_000;
              let shot, e;
              do {
                await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
                shot = decode_rgb_png(await page.screenshot());
                e = held_against(shot, drawing);
              } while (!within(e) && Date.now() < until);
              assert.equal(await page.evaluate(() => window.retraceLooks.drawer), drawn_by);
              assert.deepEqual([shot.width, shot.height], [w, h]);
              const r = picture_rect(w, h);
              const name = `${look} at ${w}x${h}, period ${period}`;
              t.diagnostic(`${name}: largest difference ${e.worst} level(s), ${e.apart} pixels two or more`);
              assert.equal(e.compared, r.w * r.h, `${name}: the picture's rectangle`);
              const apart = `${name}: ${e.apart} pixels more than a level apart, the first at ${e.first}`;
              assert.ok(within(e), `${apart}; ${e.worst} the most`);
            }
          }
          await page.close();
          assert.deepEqual(errors, []);
        }
      });
  }

  test('sharp: the same as the scaling computed here, every picture row and column even', { timeout: 180_000 },
    async (t) => {
      const viewport = { width: 1280, height: 720 };
      const { shot, picture, drawer } = await screenshot_at(boot_period, '?webgl', viewport);
      assert.equal(drawer, 'webgl2');
      const r = picture_rect(viewport.width, viewport.height);
      const expected = sharp_on_cpu(picture, viewport.width, viewport.height);
      let worst = 0;
      for (let y = 0; y < r.h; y++) {
        for (let x = 0; x < r.w; x++) {
          for (let c = 0; c < 3; c++) {
            const d = Math.abs(shot.rgba[((r.y + y) * shot.width + r.x + x) * 4 + c] - expected[(y * r.w + x) * 4 + c]);
            worst = Math.max(worst, d);
          }
        }
      }
      assert.ok(worst <= 1, `${worst} levels apart`);
      const e = evenness(shot, picture, r);
      t.diagnostic(`largest difference ${worst} level(s); evenness within ${e.worst.toFixed(3)} screen pixels ` +
        `(${e.rows} rows, ${e.columns} columns)`);
      assert.ok(e.rows >= 50 && e.columns >= 10, `${e.rows} rows, ${e.columns} columns`);
      assert.ok(e.worst <= 0.35, `evenness ${e.worst}`);
    });

  test('with the 2D canvas (WebGL missing or in software) the rows and columns stay even', { timeout: 180_000 },
    async (t) => {
    const viewport = { width: 1280, height: 720 };
    const { shot, picture, drawer } = await screenshot_at(boot_period, '?canvas2d', viewport);
    assert.equal(drawer, '2d');
    const e = evenness(shot, picture, picture_rect(viewport.width, viewport.height));
    t.diagnostic(`evenness within ${e.worst.toFixed(3)} screen pixels (${e.rows} rows, ${e.columns} columns)`);
    assert.ok(e.rows >= 50);
    assert.ok(e.worst <= 0.35, `evenness ${e.worst}`);
  });

  for (const [drawn_by, query] of [['webgl2', '?webgl&look=crt'], ['2d', '?canvas2d&look=crt']]) {
    test(`crt (${drawn_by}): about as bright as sharp, with 400 lines where there are pixels for them`,
      { timeout: 180_000 }, async (t) => {
        const viewport = { width: 1280, height: 720 };
        const { shot, picture, drawer } = await screenshot_at(boot_period, query, viewport);
        assert.equal(drawer, drawn_by);
        const r = picture_rect(viewport.width, viewport.height);
        const crt = mean_level(shot.rgba, shot.width, r);
        const sharp = mean_level(sharp_on_cpu(picture, viewport.width, viewport.height), r.w,
          { x: 0, y: 0, w: r.w, h: r.h });
        t.diagnostic(`mean level ${crt.toFixed(2)}, the sharp look's ${sharp.toFixed(2)}`);
        assert.ok(Math.abs(crt / sharp - 1) <= 0.1, `crt ${crt}, sharp ${sharp}`);

        // On the white flash, lit all over, on a screen with 3 pixels a line.
        const { shot: flash } = await screenshot_at(2437, query, { width: 1600, height: 1200 });
        const box = picture_rect(1600, 1200);
        const profile = [];
        for (let y = box.y; y < box.y + box.h; y++) {
          let sum = 0;
          for (let x = box.x; x < box.x + box.w; x++) {
            const i = (y * flash.width + x) * 4;
            sum += flash.rgba[i] + flash.rgba[i + 1] + flash.rgba[i + 2];
          }
          profile.push(sum / box.w);
        }
        const mean = profile.reduce((a, b) => a + b, 0) / profile.length;
        const strength = (k) => {
          let re = 0, im = 0;
          profile.forEach((v, i) => {
            re += (v - mean) * Math.cos((2 * Math.PI * k * i) / profile.length);
            im -= (v - mean) * Math.sin((2 * Math.PI * k * i) / profile.length);
          });
          return Math.hypot(re, im);
        };
        let around = 0;
        for (let k = 340; k <= 460; k++) if (Math.abs(k - 400) > 4) around = Math.max(around, strength(k));
        t.diagnostic(`400-line strength ${strength(400).toFixed(1)}, the strongest nearby ${around.toFixed(1)}`);
        assert.ok(strength(400) > 4 * around);
      });
  }

  test('the look comes from ?look, else the last choice, and the control sets it', { timeout: 120_000 }, async () => {
    const context = await web.browser.newContext({ viewport: { width: 1000, height: 700 } });
    const errors = [];
    const open = async (query) => {
      const page = await context.newPage();
      page.on('pageerror', (error) => errors.push(error));
      await page.goto(web.url + query);
      await page.waitForFunction(() => window.retraceLooks !== undefined && window.retrace.drawn >= 0);
      return page;
    };
    let page = await open('');
    assert.equal(await page.evaluate(() => window.retraceLooks.look), 'sharp', 'the default');
    assert.ok(await page.locator('#look-choice').isVisible(), 'a control beside Fullscreen');
    await page.locator('#look-choice').selectOption('crt');
    assert.equal(await page.evaluate(() => window.retraceLooks.look), 'crt');
    const state = await page.evaluate(() => ({ key: window.retrace.key, running: window.retrace.running }));
    assert.deepEqual(state, { key: null, running: true }, 'choosing is no key press');
    await page.close();

    page = await open('');
    assert.equal(await page.evaluate(() => window.retraceLooks.look), 'crt', 'remembered');
    assert.equal(await page.locator('#look-choice').inputValue(), 'crt');
    await page.close();
    // A name that is no look keeps the chosen one, and the page says so.
    for (const [query, look, said] of [['?look=pixels', 'pixels', null], ['?look=sharp', 'sharp', null],
      ['?look=bogus', 'crt', 'The link\'s look "bogus" was not understood: the looks are sharp, pixels, crt.']]) {
      page = await open(query);
      assert.equal(await page.evaluate(() => window.retraceLooks.look), look, query);
      const note = await page.evaluate(() => {
        const line = document.getElementById('note');
        return line.hidden ? null : line.textContent;
      });
      assert.equal(note, said, `${query}: the note on the screen`);
      await page.close();
    }
    page = await open('');
    assert.equal(await page.evaluate(() => window.retraceLooks.look), 'crt', '?look is for that visit only');
    await page.close();
    assert.deepEqual(errors, []);
    await context.close();
  });
});
