// Explore mode's help and layout on the page: the help as text of the page,
// made from the player's one binding table; Escape closes what is open
// first; and over a table of window sizes, the player's overlay boxes and
// the page's own elements neither overlap nor run off the window, with
// text at least 12 CSS pixels tall.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import { open_explore, root, site_and_browser } from './helpers.mjs';

const web = site_and_browser();

async function open(address, viewport = { width: 1280, height: 720 }, deviceScaleFactor = 1) {
  return open_explore(web.browser, web.url + address, { viewport, deviceScaleFactor });
}

const state = (page) => page.evaluate(() => ({ ...window.retrace.explore, sections: undefined }));

// The bindings as the player's table (player/bindings.h) lists them:
// [input, command, what it does].
function binding_table() {
  const header = readFileSync(path.join(root, 'player/bindings.h'), 'utf8');
  const table = header.slice(header.indexOf('default_bindings'));
  return [...table.matchAll(/\{"([^"]+)", "([^"]*)", "([^"]+)"\}/g)].map((m) => [m[1], m[2], m[3]]);
}

const overlapping = (a, b) => a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 &&
  a.x < b.x + b.width - 0.01 && b.x < a.x + a.width - 0.01 && a.y < b.y + b.height - 0.01 && b.y < a.y + a.height - 0.01;
const inside = (a, w, h) => a.x >= -0.01 && a.y >= -0.01 && a.x + a.width <= w + 0.01 && a.y + a.height <= h + 0.01;

function assert_apart(boxes, what) {
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      assert.ok(!overlapping(boxes[i].box, boxes[j].box),
        `${what}: ${boxes[i].name} ${JSON.stringify(boxes[i].box)} overlaps ${boxes[j].name} ${JSON.stringify(boxes[j].box)}`);
    }
  }
}

// The page's own elements in CSS pixels, as the browser laid them out.
const dom_box = (page, selector) => page.evaluate((s) => {
  const e = document.querySelector(s);
  if (e === null || e.hidden) return null;
  const r = e.getBoundingClientRect();
  return { x: r.x, y: r.y, width: r.width, height: r.height, font: parseFloat(getComputedStyle(e).fontSize) };
}, selector);

describe('explore mode\'s help and layout on the page', () => {
  test('? and F1 show the help as text of the page, from the player\'s table; Escape closes it first',
    { timeout: 120_000 }, async () => {
      const { page, errors } = await open('#p=3000');
      await page.keyboard.press('?');
      const dialog = page.getByRole('dialog', { name: 'Keys and mouse' });
      assert.ok(await dialog.isVisible(), 'the help is shown, a dialog named for what it holds');
      assert.equal((await state(page)).help, true);
      assert.equal(await page.locator('#said').textContent(), 'help on', 'the message as text a reader speaks');
      const rows = await page.locator('#help tr').evaluateAll((trs) =>
        trs.map((tr) => [tr.cells[0].textContent, tr.cells[1].textContent]));
      // Every line of the table is there, inputs that do the same joined.
      const table = binding_table();
      assert.ok(table.length >= 20, `the table read: ${table.length} bindings`);
      assert.deepEqual(rows.map(([, does]) => does).sort(), [...new Set(table.map(([, , does]) => does))].sort());
      const row = (does) => rows.find(([, d]) => d === does)[0];
      assert.equal(row('this help'), '? / F1');
      const mouse = new Set(['Click', 'WheelUp', 'WheelDown', 'Drag', 'Move']);  // named for people in the help
      for (const [input, , does] of table.filter(([input]) => !mouse.has(input))) {
        assert.ok(row(does).split(' / ').includes(input), `${input} listed for "${does}": ${row(does)}`);
      }
      assert.equal(await page.evaluate(() => document.activeElement.id), 'help', 'the focus in the help, for a reader');

      // Escape closes the help, then the inspector, then there is nothing to close.
      await page.keyboard.press('Escape');
      assert.equal(await dialog.isVisible(), false);
      await page.keyboard.press('Tab');
      await page.keyboard.press('F1');
      let s = await state(page);
      assert.deepEqual([s.help, s.inspector], [true, true], 'F1 opens the help over the inspector');
      assert.ok(await dialog.isVisible());
      const steps = [];
      for (let i = 0; i < 3; i++) {
        await page.keyboard.press('Escape');
        s = await state(page);
        steps.push([s.help, s.inspector]);
      }
      assert.deepEqual(steps, [[false, true], [false, false], [false, false]]);
      assert.equal(s.period, 3000);
      assert.deepEqual(errors, []);
      await page.close();
    });

  // The position on the bar, by the bar's rule: the longest form that leaves
  // the scrub bar its room, of the period of how many and the time (at 3000,
  // 3000 / 70 s rounded down), without the total, the period alone.
  const forms = ['3000 / 5955 0:42.85', '3000 0:42.85', '3000'];
  test('the position is on the bar at every width, whole, in one of its forms', { timeout: 180_000 }, async (t) => {
    const widths = [320, 360, 390, 480, 519, 520, 560, 600, 639, 640, 800, 1024, 1280, 1920];
    for (const touch of [false, true]) {
      const context = await web.browser.newContext({ viewport: { width: 1280, height: 720 }, hasTouch: touch, isMobile: touch });
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error));
      await page.goto(web.url + '#p=3000');
      await page.waitForFunction(() => window.retrace.explore?.period === 3000, null, { timeout: 30_000 });
      // Told after explore mode's own handler has laid the bar out again.
      await page.evaluate(() => window.addEventListener('resize', () => { window.resized = innerWidth; }));
      const shown = [];
      for (const w of widths) {
        const size = `${w} CSS px${touch ? ', touch' : ''}`;
        await page.setViewportSize({ width: w, height: w < 600 ? Math.round(w * 1.8) : Math.round(w * 0.5625) });
        await page.waitForFunction((width) => window.resized === width, w);
        const where = await page.evaluate(() => {
          const box = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
          const e = document.querySelector('#bar .where');
          const others = [...document.querySelectorAll('#bar > *')]
            .filter((o) => o !== e && getComputedStyle(o).display !== 'none').map((o) => ({ name: o.className || o.id, box: box(o) }));
          return { text: e.textContent, shown: getComputedStyle(e).display !== 'none', box: box(e), cut: e.scrollWidth > e.clientWidth,
            bar: box(document.getElementById('bar')), others };
        });
        shown.push(`${w}: ${where.text}`);
        assert.ok(where.shown && where.box.width > 0, `${size}: the position shown`);
        assert.ok(forms.includes(where.text), `${size}: "${where.text}" is one of the position's forms`);
        assert.equal(where.cut, false, `${size}: its text whole`);
        const bar = where.bar;
        assert.ok(where.box.x >= bar.x && where.box.x + where.box.width <= Math.min(w, bar.x + bar.width) + 0.01 &&
          where.box.y >= bar.y && where.box.y + where.box.height <= bar.y + bar.height + 0.01,
        `${size}: the position ${JSON.stringify(where.box)} inside the bar ${JSON.stringify(bar)} and the window`);
        for (const other of where.others) {
          assert.ok(!overlapping(where.box, other.box), `${size}: the position over ${other.name} ${JSON.stringify(other.box)}`);
        }
        if (w >= 1024) assert.equal(where.text, forms[0], `${size}: with room, the long form`);
      }
      t.diagnostic(`${touch ? 'touch' : 'mouse'}: ${shown.join(', ')}`);
      assert.deepEqual(errors, []);
      await context.close();
    }
  });

  // [width, height, device pixels per CSS pixel]
  const sizes = [[320, 480, 1], [360, 640, 3], [640, 400, 1], [800, 600, 1], [1280, 800, 1], [1280, 720, 2],
    [1920, 1080, 1], [2560, 1440, 1], [3840, 2160, 1], [480, 320, 2]];
  test('from 320x480 to 3840x2160 the overlay and the page\'s elements fit, apart, text at least 12 CSS px',
    { timeout: 300_000 }, async (t) => {
      for (const [w, h, ratio] of sizes) {
        const size = `${w}x${h}@${ratio}`;
        const { page, errors } = await open('#p=3000', { width: w, height: h }, ratio);
        await page.keyboard.press('i');
        await page.mouse.move(w / 2, h / 3);
        let s = await state(page);
        assert.ok(s.bar, `${size}: the mouse shows the bar`);
        assert.ok((8 * s.layout.unit) / ratio >= 12, `${size}: the overlay's text ${(8 * s.layout.unit) / ratio} px`);
        const bar = await dom_box(page, '#bar');
        assert.ok(bar.font >= 12, `${size}: the bar's text ${bar.font} px`);
        for (const side of ['x', 'y', 'width', 'height']) {
          assert.ok(Math.abs(bar[side] - s.layout.bar[side]) < 0.5,
            `${size}: the bar where the player's layout puts it: ${JSON.stringify(bar)}, ${JSON.stringify(s.layout.bar)}`);
        }
        // The bar's controls inside it, the slider wide enough to use.
        const controls = await page.locator('#bar > *').evaluateAll((items) => items
          .filter((e) => getComputedStyle(e).display !== 'none')
          .map((e) => { const r = e.getBoundingClientRect(); return { name: e.className || e.id || e.tagName,
            box: { x: r.x, y: r.y, width: r.width, height: r.height } }; }));
        for (const c of controls) assert.ok(inside(c.box, bar.x + bar.width, bar.y + bar.height) && c.box.x >= bar.x &&
          c.box.y >= bar.y, `${size}: ${c.name} inside the bar ${JSON.stringify(c.box)}`);
        assert_apart(controls, `${size}, the bar's controls`);
        assert.ok(controls.find((c) => c.name === 'scrub').box.width >= 40, `${size}: the slider's width`);

        // The plain view: info box, message, paused mark and bar.
        let boxes = [...s.layout.text.map((b) => ({ name: b.what, box: b })), { name: 'bar', box: bar }];
        assert.deepEqual(s.layout.text.map((b) => b.what).sort(), ['info', 'messages', 'paused'], size);
        for (const b of boxes) assert.ok(inside(b.box, w, h), `${size}: ${b.name} inside the window`);
        assert_apart(boxes, size);

        // The help, text of the page where the layout puts it.
        await page.keyboard.press('?');
        await page.mouse.move(w / 2 + 1, h / 3);
        s = await state(page);
        const help = await dom_box(page, '#help');
        assert.ok(help !== null && help.width > 0 && help.height > 0, `${size}: the help shown`);
        assert.ok(help.font >= 12, `${size}: the help's text ${help.font} px`);
        const [scroll_w, client_w] = await page.evaluate(() => {
          const e = document.getElementById('help');
          return [e.scrollWidth, e.clientWidth];
        });
        assert.ok(scroll_w <= client_w, `${size}: the help's text within its width (${scroll_w} > ${client_w})`);
        boxes = [...s.layout.text.map((b) => ({ name: b.what, box: b })), { name: 'bar', box: await dom_box(page, '#bar') },
          { name: 'help', box: help }];
        for (const b of boxes) assert.ok(inside(b.box, w, h), `${size}: ${b.name} inside the window`);
        assert_apart(boxes, `${size} with the help`);
        await page.keyboard.press('Escape');

        // The inspector: header, labels, pages, swatches and notes apart, the
        // labels' text within their boxes, the bar over none of the pages.
        await page.keyboard.press('Tab');
        await page.mouse.move(w / 2, h / 3 + 1);
        s = await state(page);
        const inspector = s.layout.inspector;
        const glyph = (8 * s.layout.unit) / ratio;
        boxes = [{ name: 'header', box: inspector.header }, { name: 'colour table label', box: inspector.palette_label },
          { name: 'colour table', box: inspector.table }, { name: 'notes', box: inspector.notes },
          { name: 'bar', box: await dom_box(page, '#bar') },
          ...s.layout.text.map((b) => ({ name: b.what, box: b }))];
        inspector.pages.forEach((p, i) => {
          boxes.push({ name: `page ${i} label`, box: p.label }, { name: `page ${i}`, box: p });
          if (p.label.width > 0) {
            assert.ok(p.label_text.length * glyph <= p.label.width + 0.01 && p.label.x + p.label.width <= w,
              `${size}: "${p.label_text}" fits its label`);
          }
          assert.ok(p.width > 0 && p.height > 0, `${size}: page ${i} shown`);
        });
        for (const b of boxes) assert.ok(inside(b.box, w, h), `${size}: ${b.name} inside the window`);
        assert_apart(boxes, `${size} with the inspector`);
        t.diagnostic(`${size}: text ${glyph} CSS px, pages ${Math.round(inspector.pages[1].width)} CSS px wide, ` +
          `labels ${inspector.pages.map((p) => JSON.stringify(p.label_text)).join(' ')}`);
        assert.deepEqual(errors, [], size);
        await page.close();
      }
    });
});
