// The control bar's More menu: the inspector, the information box, saving
// the picture and the help, reached without a keyboard. On a phone upright
// and across (touch) and on a large screen (mouse): every control inside the
// window, touch targets of 44 CSS px, nothing overlapping, a tap on each item
// reaching the player's state; and the menu by the keyboard alone, each item
// it reaches ringed where it has the focus.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { assert_same_as_native_screenshot, press_middle, site_and_browser } from './helpers.mjs';

const web = site_and_browser();
let scratch;

before(() => {
  scratch = mkdtempSync(path.join(os.tmpdir(), 'retrace-menu-'));
});

after(() => {
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

const sizes = [
  { name: 'phone upright', viewport: { width: 390, height: 844 }, touch: true },
  { name: 'phone across', viewport: { width: 844, height: 390 }, touch: true },
  { name: 'large screen', viewport: { width: 1920, height: 1080 }, touch: false },
];

async function open(size, address) {
  const context = await web.browser.newContext({ viewport: size.viewport, hasTouch: size.touch, isMobile: size.touch,
    acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(web.url + address);
  await page.waitForFunction(() => window.retrace.explore?.period >= 0, null, { timeout: 30_000 });
  return { context, page, errors };
}

const state = (page) => page.evaluate(() => {
  const s = window.retrace.explore;
  return { period: s.period, playing: s.playing, inspector: s.inspector, info: s.overlay, help: s.help,
    menu: s.menu, saved: s.saved };
});
const focused = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return e === document.body || e === null ? 'body' : e.id || e.getAttribute('aria-label') || e.textContent;
});

const press = (page, size, locator) => press_middle(page, size.touch, locator);

// The bar woken, as a tap beside the picture or a mouse move wakes it.
async function wake(page, size) {
  if (size.touch) await page.touchscreen.tap(size.viewport.width / 2, 2);
  else await page.mouse.move(size.viewport.width / 2, size.viewport.height / 2 + 1);
  await page.waitForFunction(() => getComputedStyle(document.getElementById('bar')).opacity === '1');
}

// The ring round the focused element, as the browser draws it: its style,
// width, and its colour's contrast with the item's own background and the
// menu's (WCAG's ratio of relative luminances, at least 3 for a focus ring).
const focus_ring = (page) => page.evaluate(() => {
  const rgb = (text) => text.match(/[\d.]+/g).slice(0, 3).map(Number);
  const luminance = (colour) => {
    const [r, g, b] = rgb(colour).map((v) => {
      const c = v / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const contrast = (a, b) => {
    const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  };
  const e = document.activeElement;
  const style = getComputedStyle(e);
  const menu = getComputedStyle(document.getElementById('more-menu'));
  return {
    style: style.outlineStyle, width: parseFloat(style.outlineWidth),
    against_item: contrast(style.outlineColor, style.backgroundColor),
    against_menu: contrast(style.outlineColor, menu.backgroundColor),
  };
});

const overlap = (a, b) => Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x) > 0.5 &&
  Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y) > 0.5;

// Every control of the bar and of the open menu: inside the window, 44 CSS
// px on a touch screen, none over another.
async function check_controls(page, size) {
  const controls = [];
  for (const selector of ['#bar button', '#bar .scrub', '#bar #look-choice', '#more-menu button']) {
    for (const element of await page.locator(selector).all()) {
      const name = `${selector} ${await element.getAttribute('aria-label') ?? await element.textContent()}`;
      const b = await element.boundingBox();
      assert.ok(b !== null, `${name} is shown`);
      if (size.touch) assert.ok(b.width >= 44 && b.height >= 44, `${name}: ${b.width}x${b.height} CSS px`);
      assert.ok(b.x >= -0.5 && b.y >= -0.5 && b.x + b.width <= size.viewport.width + 0.5 &&
        b.y + b.height <= size.viewport.height + 0.5, `${name} at ${b.x},${b.y} ${b.width}x${b.height} inside the window`);
      controls.push({ name, ...b });
    }
  }
  for (let i = 0; i < controls.length; i++) {
    for (let j = i + 1; j < controls.length; j++) {
      assert.ok(!overlap(controls[i], controls[j]), `${controls[i].name} and ${controls[j].name} overlap`);
    }
  }
  // The menu lies over no part of the bar.
  assert.ok(!overlap(await page.locator('#more-menu').boundingBox(), await page.locator('#bar').boundingBox()),
    'the menu beside the bar');
  return controls.length;
}

describe('the control bar\'s More menu', () => {
  for (const size of sizes) {
    test(`${size.name}: each item reaches its state, every control fits`, { timeout: 120_000 }, async (t) => {
      const { context, page, errors } = await open(size, '#p=3000');
      const more = page.getByRole('button', { name: 'More' });
      assert.equal(await more.getAttribute('aria-haspopup'), 'menu');
      await wake(page, size);
      assert.equal(await more.getAttribute('aria-expanded'), 'false');
      await press(page, size, more);
      assert.equal((await state(page)).menu, true, 'a tap on More opens the menu');
      assert.equal(await more.getAttribute('aria-expanded'), 'true');
      assert.equal(await focused(page), 'body', 'the tap leaves no control focused');
      t.diagnostic(`${await check_controls(page, size)} controls, none overlapping`);

      // [the item's role and name, the state it turns on (null: the save)]
      const items = [
        ['menuitemcheckbox', 'Inspector', 'inspector'],
        ['menuitemcheckbox', 'Information', 'info'],
        ['menuitemcheckbox', 'Keys and mouse', 'help'],
        ['menuitem', 'Save picture', null],
      ];
      for (const [role, name, field] of items) {
        // Twice: a toggle turns on and then off again, a save saves again.
        for (const on of [true, false]) {
          await wake(page, size);
          if (!(await state(page)).menu) await press(page, size, more);
          const item = page.getByRole(role, { name });
          if (field !== null) assert.equal(await item.getAttribute('aria-checked'), String(!on), `${name} checked`);
          if (field === null) {
            const [download] = await Promise.all([page.waitForEvent('download'), press(page, size, item)]);
            assert.equal(download.suggestedFilename(), 'retrace-3000.png');
            if (on) {
              const saved = path.join(scratch, `page-${size.viewport.width}.png`);
              await download.saveAs(saved);
              assert_same_as_native_screenshot(saved, 3000, scratch);
            }
          } else {
            await press(page, size, item);
          }
          const s = await state(page);
          if (field !== null) assert.equal(s[field], on, `${name}: ${field} ${on ? 'on' : 'off'}`);
          assert.equal(s.menu, false, `${name} closes the menu`);
          assert.equal(await more.getAttribute('aria-expanded'), 'false');
          assert.equal(s.period, 3000, 'the period stays');
          assert.equal(s.playing, false, 'and paused');
          const at = await focused(page);
          assert.ok(at === 'body' || at === 'help', `${name}: the focus on ${at}, not on a control`);
        }
      }
      assert.equal((await state(page)).saved, 2);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('by the keyboard: Tab reaches More, Enter opens it, Escape closes it', { timeout: 120_000 }, async () => {
    const { context, page, errors } = await open(sizes[2], '#p=3000');
    // Tab from the picture is the inspector's key: the bar is reached with
    // Shift+Tab, and within it Tab and Shift+Tab move.
    let tabs = 0;
    while ((await focused(page)) !== 'More') {
      assert.ok(++tabs <= 12, 'More within twelve Shift+Tabs');
      await page.keyboard.press('Shift+Tab');
    }
    assert.equal((await state(page)).inspector, false, 'Shift+Tab moved the focus only');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'More', 'Tab comes back to More');
    await page.keyboard.press('Enter');
    assert.equal((await state(page)).menu, true, 'Enter opens the menu');
    assert.equal(await focused(page), 'Inspector', 'on its first item');
    // Each item the arrows reach shows a ring that stands out from it and from the menu.
    for (const name of ['Inspector', 'Information', 'Save picture', 'Keys and mouse', 'Sync: even', 'Sync: blend',
      'Sync: free']) {
      assert.equal(await focused(page), name);
      const ring = await focus_ring(page);
      assert.ok(ring.style !== 'none' && ring.width >= 2, `${name}: a ring ${ring.style} ${ring.width} px wide`);
      assert.ok(ring.against_item >= 3 && ring.against_menu >= 3,
        `${name}: the ring's contrast ${ring.against_item.toFixed(2)} with the item, ${ring.against_menu.toFixed(2)} with the menu`);
      await page.keyboard.press('ArrowDown');
    }
    assert.equal(await focused(page), 'Inspector', 'round to the first again');
    await page.keyboard.press('ArrowDown');
    assert.equal(await focused(page), 'Information');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    assert.equal(await focused(page), 'Sync: free', 'the arrows go round');
    // Escape closes the menu, and nothing else: not the player's Escape.
    await page.keyboard.press('Escape');
    let s = await state(page);
    assert.deepEqual([s.menu, s.inspector, s.help, s.period, s.playing], [false, false, false, 3000, false]);
    assert.equal(await focused(page), 'More', 'the focus back on More');
    // Escape with the menu open and the focus on More closes it too.
    await page.keyboard.press(' ');
    assert.equal((await state(page)).menu, true, 'Space opens it');
    await page.locator('#bar .more').focus();
    await page.keyboard.press('Escape');
    assert.equal((await state(page)).menu, false, 'Escape on More closes it');
    // An item chosen with Enter runs the player's command.
    await page.keyboard.press('Enter');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    s = await state(page);
    assert.deepEqual([s.menu, s.info, s.inspector], [false, true, false], 'Information chosen with Enter');
    assert.equal(await focused(page), 'More');
    // Tab leaves the menu and closes it.
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    assert.equal((await state(page)).menu, false, 'Tab closes the menu');
    assert.notEqual(await focused(page), 'Inspector');
    assert.deepEqual(errors, []);
    await context.close();
  });
});
