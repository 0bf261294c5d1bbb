// Explore mode's input on the page as a user meets it: held keys, keyboard
// layouts, the page's own controls keeping their keys, the wheel with Ctrl,
// and where the focus goes after a click.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { open_explore, site_and_browser } from './helpers.mjs';

const web = site_and_browser();

async function open(address, viewport = { width: 1280, height: 720 }) {
  return open_explore(web.browser, web.url + address, { viewport, acceptDownloads: true });
}

const state = (page) => page.evaluate(() => {
  const s = window.retrace.explore;
  return { period: s.period, playing: s.playing, speed: s.speed, inspector: s.inspector, help: s.help };
});
const focused = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return e === document.body || e === null ? 'body' : e.id || e.getAttribute('aria-label') || e.tagName;
});
const go = async (page, period) => {
  await page.evaluate((p) => { location.hash = `#p=${p}`; }, period);
  await page.waitForFunction((p) => window.retrace.explore.period === p, period);
};

describe('explore mode\'s input on the page', () => {
  test('a held key: moves repeat, toggles and saves act once', { timeout: 120_000 }, async () => {
    const { page, errors } = await open('#p=3000');
    let downloads = 0;
    let downloaded = () => {};
    page.on('download', () => {
      downloads += 1;
      downloaded();
    });
    // Resolves once `n` downloads have come.
    const expect_downloads = (n) => new Promise((resolve) => {
      downloaded = () => { if (downloads >= n) resolve(); };
      downloaded();
    });
    // Playwright's keyboard.down on a key already down sends a repeat.
    // [key, what to read after each press, the readings over five presses]
    const cases = [
      ['.', (s) => s.period, [3001, 3002, 3003, 3004, 3005]],
      [' ', (s) => s.playing, [true, true, true, true, true]],
      ['Tab', (s) => s.inspector, [true, true, true, true, true]],
    ];
    for (const [key, read, readings] of cases) {
      await go(page, 3000);
      const seen = [];
      for (let i = 0; i < readings.length; i++) {
        await page.keyboard.down(key);
        seen.push(read(await state(page)));
      }
      await page.keyboard.up(key);
      assert.deepEqual(seen, readings, `holding ${JSON.stringify(key)}`);
      // Back to paused, without the inspector, for the next case.
      if ((await state(page)).playing) await page.keyboard.press(' ');
      if ((await state(page)).inspector) await page.keyboard.press('Escape');
    }

    // Each picture saved is encoded first: counted as the page asks for it,
    // while the key events are handled, so once the key is up the count is
    // final and the downloads it asked for can be waited for.
    await page.evaluate(() => {
      window.encodes = 0;
      const encode = window.RetracePng.encode_indexed_png;
      window.RetracePng.encode_indexed_png = (...args) => {
        window.encodes += 1;
        return encode(...args);
      };
    });
    for (let i = 0; i < 6; i++) await page.keyboard.down('s');
    await page.keyboard.up('s');
    const encodes = await page.evaluate(() => window.encodes);
    await page.waitForFunction((n) => window.retrace.explore.saved === n, encodes);
    await expect_downloads(encodes);
    assert.equal(encodes, 1, 'holding s saves the picture once');
    assert.equal(downloads, 1, 'and downloads it once');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('keys are read as the character typed, on any layout', { timeout: 120_000 }, async () => {
    const { page, errors } = await open('#p=3000');
    // Key events as layouts other than US send them. [what, event, speed, period]
    const cases = [
      ['German ] (AltGr+9), AltGr as Linux reports it', { key: ']', code: 'Digit9', modifierAltGraph: true }, 2, 3000],
      ['German ] (AltGr+9), AltGr as Ctrl+Alt', { key: ']', code: 'Digit9', ctrlKey: true, altKey: true }, 2, 3000],
      ['German [ (AltGr+8)', { key: '[', code: 'Digit8', ctrlKey: true, altKey: true }, 0.5, 3000],
      ['French . (Shift+;)', { key: '.', code: 'Comma', shiftKey: true }, 1, 3001],
      ['French , (the m key\'s place)', { key: ',', code: 'KeyM' }, 1, 2999],
      ['Ctrl+] is the browser\'s', { key: ']', code: 'BracketRight', ctrlKey: true }, 1, 3000],
      ['Alt+. is the browser\'s', { key: '.', code: 'Period', altKey: true }, 1, 3000],
    ];
    for (const [what, init, speed, period] of cases) {
      await go(page, 3000);
      await page.keyboard.press('Backspace');  // speed 1
      const prevented = await page.evaluate((init) => {
        const event = new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
        document.body.dispatchEvent(event);
        return event.defaultPrevented;
      }, init);
      const s = await state(page);
      assert.deepEqual([s.speed, s.period], [speed, period], what);
      assert.equal(prevented, speed !== 1 || period !== 3000, `${what}: the browser's default kept or not`);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the Look list keeps Tab, Space and its arrows; the slider its arrows', { timeout: 120_000 }, async () => {
    const { page, errors } = await open('#p=3000');
    const look = () => page.evaluate(() => window.retraceLooks.look);

    await page.focus('#look-choice');
    const before_look = await look();
    await page.keyboard.press(' ');
    assert.equal((await state(page)).playing, false, 'Space on the Look list does not play');
    assert.equal(await focused(page), 'look-choice', 'Space leaves the focus on the list');
    await page.keyboard.press('Escape');  // closes the list Space may have opened
    await page.focus('#look-choice');
    await page.keyboard.press('ArrowDown');
    assert.notEqual(await look(), before_look, 'ArrowDown chooses the next look');
    assert.equal(await focused(page), 'look-choice', 'and the list keeps the focus');
    assert.equal((await state(page)).period, 3000, 'no seek');
    await page.keyboard.press('Tab');
    assert.equal((await state(page)).inspector, false, 'Tab on the Look list is no inspector key');
    assert.notEqual(await focused(page), 'look-choice', 'Tab moves the focus on');
    assert.notEqual(await focused(page), 'body');

    // The slider: its arrows move it, by the keyboard's small seek, and it
    // keeps the focus. [key, landing]
    await page.focus('[role=slider]');
    const cases = [['ArrowRight', 3350], ['ArrowUp', 3700], ['ArrowDown', 3350], ['ArrowLeft', 3000],
      ['Shift+ArrowLeft', 2930], ['Home', 0]];
    for (const [key, landing] of cases) {
      await page.keyboard.press(key);
      assert.equal((await state(page)).period, landing, `${key} on the slider`);
      assert.equal(await focused(page), 'Display period', `${key}: the slider keeps the focus`);
      assert.equal(await page.locator('[role=slider]').getAttribute('aria-valuenow'), String(landing));
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('Ctrl or Meta with the wheel is the browser\'s zoom; the wheel alone steps', { timeout: 120_000 },
    async () => {
      const { page, errors } = await open('#p=3000');
      await page.evaluate(() => {
        window.wheels = [];
        window.addEventListener('wheel', (event) => window.wheels.push(event.defaultPrevented));
      });
      await page.mouse.move(640, 300);
      // [modifier, period after a wheel notch up, the page takes the event]
      const cases = [['Control', 3000, false], ['Meta', 3000, false], [null, 3001, true]];
      for (const [modifier, period, taken] of cases) {
        await go(page, 3000);
        await page.evaluate(() => { window.wheels = []; });
        if (modifier) await page.keyboard.down(modifier);
        await page.mouse.wheel(0, -100);
        if (modifier) await page.keyboard.up(modifier);
        await page.waitForFunction(() => window.wheels.length > 0);
        assert.equal((await state(page)).period, period, `${modifier ?? 'no modifier'}: the period`);
        assert.deepEqual(await page.evaluate(() => window.wheels), [taken], `${modifier}: default prevented`);
      }
      assert.deepEqual(errors, []);
      await page.close();
    });

  test('a tap on the picture shows the bar and neither plays nor pauses', { timeout: 120_000 }, async () => {
    const page = await web.browser.newPage({ viewport: { width: 800, height: 600 }, hasTouch: true });
    const errors = [];
    page.on('pageerror', (error) => errors.push(error));
    await page.goto(web.url + '#p=3000');
    await page.waitForFunction(() => window.retrace.explore?.period >= 0, null, { timeout: 30_000 });
    await page.waitForFunction(() => !document.getElementById('bar').classList.contains('awake'), null,
      { timeout: 10_000 });
    await page.touchscreen.tap(400, 250);
    assert.equal(await page.evaluate(() => document.getElementById('bar').classList.contains('awake')), true);
    assert.deepEqual([(await state(page)).playing, (await state(page)).period], [false, 3000]);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a mouse click on the bar leaves no focus there: the next Space plays', { timeout: 120_000 }, async () => {
    const { page, errors } = await open('#p=3000');
    await page.mouse.move(640, 300);
    for (const [label, period] of [['One period back', 2999], ['One period forward', 3000]]) {
      await page.locator(`[aria-label="${label}"]`).click();
      assert.equal((await state(page)).period, period, label);
      assert.equal(await focused(page), 'body', `after a click on ${label}`);
    }
    const box = await page.locator('[role=slider]').boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    const scrubbed = (await state(page)).period;
    assert.equal(await focused(page), 'body', 'after a click on the slider');
    await page.keyboard.press(' ');
    const s = await state(page);
    assert.equal(s.playing, true, 'Space plays');
    assert.ok(s.period >= scrubbed && s.period < scrubbed + 35, `from where the click went: ${s.period}`);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
