// The page on a phone, upright and across (390x844 and 844x390, touch), and
// on a large screen with a mouse (1920x1080): taps wake the controls, touch
// targets are 44 CSS px at least, the bar sits below the picture where there
// is room, and fullscreen has a way out that stays findable at rest.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { as_seen, press_middle, site_and_browser } from './helpers.mjs';

const web = site_and_browser();

const sizes = [
  { name: 'phone upright', viewport: { width: 390, height: 844 }, touch: true, bar_below: true },
  { name: 'phone across', viewport: { width: 844, height: 390 }, touch: true, bar_below: false },
  { name: 'large screen', viewport: { width: 1920, height: 1080 }, touch: false, bar_below: false },
];

async function open(size, address) {
  const context = await web.browser.newContext({ viewport: size.viewport, hasTouch: size.touch, isMobile: size.touch });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(web.url + address);
  return { context, page, errors };
}

const box = (page, selector) => page.locator(selector).boundingBox();

// A tap or a move, as a person's would, brings the controls back.
async function wake(page, size) {
  if (size.touch) await page.touchscreen.tap(size.viewport.width / 2, 2);
  else await page.mouse.move(size.viewport.width / 2, size.viewport.height / 2 + 1);
}

describe('the page on a phone and on a large screen', () => {
  for (const size of sizes) {
    test(`${size.name}: a tap or a move wakes the controls`, { timeout: 60_000 }, async () => {
      const { context, page, errors } = await open(size, '?turbo=100');
      await page.waitForFunction(() => document.body.classList.contains('idle'), null, { timeout: 10_000 });
      // A tap beside the picture (a tap on it would end the show).
      const { width, height } = size.viewport;
      const spot = width > height ? { x: 4, y: height / 2 } : { x: width / 2, y: height - 4 };
      if (size.touch) await page.touchscreen.tap(spot.x, spot.y);
      else await page.mouse.move(spot.x, spot.y);
      await page.waitForFunction(() => !document.body.classList.contains('idle'));
      assert.equal(await page.evaluate(() => window.retrace.running), true, 'the show plays on');
      assert.deepEqual(errors, []);
      await context.close();
    });

    test(`${size.name}: the controls' size and the bar's place`, { timeout: 60_000 }, async () => {
      const { context, page, errors } = await open(size, '#p=3000');
      await page.waitForFunction(() => window.retrace.explore?.period === 3000, null, { timeout: 30_000 });
      await wake(page, size);
      // Fullscreen and the look list have joined the bar in explore mode.
      const targets = ['#bar button', '#bar .scrub', '#bar #fullscreen', '#bar #look-choice'];
      for (const selector of targets) {
        for (const element of await page.locator(selector).all()) {
          const b = await element.boundingBox();
          assert.ok(b !== null, `${selector} is shown`);
          if (size.touch) assert.ok(b.width >= 44 && b.height >= 44, `${selector}: ${b.width}x${b.height} CSS px`);
          // Within the window, not cut off by the bar's edge.
          assert.ok(b.x >= 0 && b.x + b.width <= size.viewport.width + 0.5 && b.y + b.height <= size.viewport.height + 0.5,
            `${selector} at ${b.x},${b.y} inside the window`);
        }
      }
      const picture = await box(page, '#screen');
      const bar = await box(page, '#bar');
      if (size.bar_below) {
        assert.ok(bar.y >= picture.y + picture.height - 0.5, `the bar (top ${bar.y}) below the picture (bottom ${picture.y + picture.height})`);
        assert.ok(bar.y + bar.height <= size.viewport.height, 'and inside the window');
      } else {
        assert.ok(bar.y + bar.height <= picture.y + picture.height + 0.5 && bar.y >= picture.y,
          'the bar over the bottom of the picture');
      }
      assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('screen')).touchAction),
        'manipulation', 'double taps are not zooms to wait for');
      assert.deepEqual(errors, []);
      await context.close();
    });

    test(`${size.name}: in fullscreen the button stays, as the way out, findable at rest`, { timeout: 60_000 },
      async () => {
        const { context, page, errors } = await open(size, '#p=3000');
        await page.waitForFunction(() => window.retrace.explore?.period === 3000, null, { timeout: 30_000 });
        // In explore mode the button is in the control bar, which a tap or a move brings back.
        await wake(page, size);
        await press_middle(page, size.touch, page.locator('#fullscreen'));
        await page.waitForFunction(() => document.fullscreenElement !== null);
        // The page's fullscreenchange handler names the way out.
        await page.waitForFunction(() => document.getElementById('fullscreen').textContent === 'Exit fullscreen');
        await wake(page, size);
        assert.equal(await page.locator('#fullscreen').isVisible(), true, 'visible in fullscreen');
        // At rest the bar goes, but not the way out: still seen, still pressable.
        await page.waitForFunction(() => !document.getElementById('bar').classList.contains('awake'));
        const resting = await as_seen(page, '#fullscreen');
        assert.ok(resting.opacity >= 0.3, `the way out at rest drawn at opacity ${resting.opacity}`);
        assert.ok(resting.pressable, 'and a press reaches it');
        const play = await as_seen(page, '#bar [data-act=play]');
        if (!size.bar_below) assert.equal(play.opacity, 0, 'the rest of the bar at rest is gone');
        await press_middle(page, size.touch, page.locator('#fullscreen'));
        await page.waitForFunction(() => document.fullscreenElement === null);
        await page.waitForFunction(() => document.getElementById('fullscreen').textContent === 'Fullscreen');
        assert.deepEqual(errors, []);
        await context.close();
      });
  }
});
