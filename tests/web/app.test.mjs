// The page as an app: offline once visited, an update offered when one is
// ready, a plain message when it cannot run, the title naming the moment,
// and the end screen offering to play again or to explore.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { check_builds, launch_browser, native_render, press_middle, serve_site, site } from './helpers.mjs';

let server;
let url;
let browser;
let reference;
const overrides = new Map();

before(async () => {
  check_builds();
  reference = await native_render(new Set());
  ({ server, url } = await serve_site(overrides));
  browser = await launch_browser();
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function new_page(context) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  return { page, errors };
}

const status_text = (page) => page.evaluate(() => {
  const line = document.getElementById('status');
  return line.hidden ? null : line.textContent;
});

// Waits until the page's service worker has kept the files and controls it.
async function wait_offline_ready(page) {
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    while (!navigator.serviceWorker.controller) await new Promise((resolve) => setTimeout(resolve, 50));
  });
}

// Serves the offline worker of a newer build, `version`, in place of this
// one's, until the function it returns is called.
function serve_newer_worker(version) {
  const worker = readFileSync(path.join(site, 'service_worker.js'), 'utf8');
  const current = worker.match(/const version = '([0-9a-f]+)'/)[1];
  overrides.set('/service_worker.js', worker.replace(current, version));
  return () => overrides.delete('/service_worker.js');
}

describe('the page as an app', () => {
  test('once visited it opens and plays with no network, a link it has opened too', { timeout: 120_000 }, async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    let { page, errors } = await new_page(context);
    await page.goto(url);
    await wait_offline_ready(page);
    await page.goto(`${url}#p=3001`);  // a link's keyframe is kept as it is fetched
    await page.waitForFunction(() => window.retrace.explore?.period === 3001, null, { timeout: 30_000 });
    await page.waitForFunction(async () => {
      const keyframes = performance.getEntriesByType('resource').map((r) => r.name).filter((n) => n.includes('/keyframes/'));
      const kept = await Promise.all(keyframes.map((name) => caches.match(name)));
      return keyframes.length > 0 && kept.every((response) => response !== undefined);
    }, null, { polling: 50 });
    await page.close();

    await context.setOffline(true);
    ({ page, errors } = await new_page(context));
    await page.goto(url);
    await page.waitForFunction(() => window.retrace.running && window.retrace.drawn >= 20, null, { timeout: 30_000 });
    const shown = await page.evaluate(() => window.retrace.canvasDigest());
    assert.equal(shown.digest, reference.digests[shown.period], `offline, the picture of period ${shown.period}`);
    await page.close();

    ({ page, errors } = await new_page(context));
    await page.goto(`${url}?explore#p=3001`);
    await page.waitForFunction(() => window.retrace.explore?.period === 3001, null, { timeout: 30_000 });
    const link = await page.evaluate(() => ({
      shown: window.retrace.canvasDigest(),
      keyframe: performance.getEntriesByType('resource').some((r) => r.name.endsWith('.state.gz')),
    }));
    assert.equal(link.shown.digest, reference.digests[3001], 'offline, the link\'s picture');
    assert.ok(link.keyframe, 'offline, the link opened from its kept keyframe');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a newer build is offered as a reload, which brings it', { timeout: 120_000 }, async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    const { page, errors } = await new_page(context);
    await page.goto(url);
    await wait_offline_ready(page);
    assert.equal(await page.locator('#update').isVisible(), false, 'nothing to offer yet');

    const stop_newer = serve_newer_worker('fedcba9876543210');
    try {
      await page.reload();  // the browser looks for a newer worker on every visit
      await page.locator('#update').waitFor({ state: 'visible', timeout: 30_000 });
      assert.match(await page.locator('#update').innerText(), /An update of the page is ready\./);
      // Watching, Escape on the offer puts it away and is no key press of the show's.
      await page.locator('#reload').focus();
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('#update').isVisible(), false, 'Escape put the offer away');
      assert.deepEqual(await page.evaluate(() => [window.retrace.key, window.retrace.running]), [null, true]);
      await page.reload();  // offered again while the newer build waits
      await page.locator('#update').waitFor({ state: 'visible', timeout: 30_000 });
      await Promise.all([page.waitForEvent('load', { timeout: 30_000 }), page.locator('#reload').click()]);
      await page.waitForFunction(async () => (await caches.keys()).join() === 'retrace-fedcba9876543210', null,
        { timeout: 30_000, polling: 100 });
      await page.waitForFunction(() => window.retrace.drawn >= 0, null, { timeout: 30_000 });
      assert.equal(await page.locator('#update').isVisible(), false, 'after the reload: the new build');
    } finally {
      stop_newer();
    }
    assert.deepEqual(errors, []);
    await context.close();
  });

  // [what, the window, touch]
  const offer_sizes = [['large screen', { width: 1280, height: 720 }, false],
    ['phone across', { width: 844, height: 390 }, true], ['phone upright', { width: 390, height: 844 }, true]];
  for (const [what, viewport, touch] of offer_sizes) {
    test(`${what}, exploring: the update's offer sits clear of the bar, and Escape or its close button puts it away`,
      { timeout: 120_000 }, async () => {
        const context = await browser.newContext({ viewport, hasTouch: touch, isMobile: touch });
        const { page, errors } = await new_page(context);
        await page.goto(`${url}#p=3000`);
        await wait_offline_ready(page);
        const stop_newer = serve_newer_worker('0123456789abcdef');
        try {
          const offered = async () => {
            await page.reload();
            await page.waitForFunction(() => window.retrace.explore?.period >= 0, null, { timeout: 30_000 });
            await page.locator('#update').waitFor({ state: 'visible', timeout: 30_000 });
            await page.evaluate(() => { window.same_page = true; });
          };
          await offered();
          const press = (locator) => press_middle(page, touch, locator);
          // The bar shown (a tap or a move), its controls and the offer apart.
          if (touch) await page.touchscreen.tap(viewport.width / 2, 2);
          else await page.mouse.move(viewport.width / 2, viewport.height / 2);
          await page.waitForFunction(() => getComputedStyle(document.getElementById('bar')).opacity === '1');
          const offer = await page.locator('#update').boundingBox();
          const bar = await page.locator('#bar').boundingBox();
          assert.ok(offer.y + offer.height <= bar.y, `the offer (${JSON.stringify(offer)}) above the bar (top ${bar.y})`);
          assert.ok(offer.x >= 0 && offer.y >= 0 && offer.x + offer.width <= viewport.width, 'inside the window');
          // A press on a control of the bar is that control's.
          const period = await page.evaluate(() => window.retrace.explore.period);
          await press(page.getByRole('button', { name: 'One period forward' }));
          await page.waitForFunction((p) => window.retrace.explore.period === p + 1, period);
          assert.equal(await page.evaluate(() => window.same_page), true, 'no reload');

          // Escape with the focus on the offer puts it away, and is no key of the player's.
          await page.locator('#reload').focus();
          await page.keyboard.press('Escape');
          assert.equal(await page.locator('#update').isVisible(), false, 'Escape put it away');
          const s = await page.evaluate(() => ({ ...window.retrace.explore, sections: undefined, layout: undefined }));
          assert.deepEqual([s.period, s.playing, s.help, s.inspector], [period + 1, false, false, false]);
          // Offered again on the next visit; its close button puts it away.
          await offered();
          await press(page.getByRole('button', { name: 'Dismiss' }));
          assert.equal(await page.locator('#update').isVisible(), false, 'the close button put it away');
          assert.equal(await page.evaluate(() => window.same_page), true, 'and did not reload');
        } finally {
          stop_newer();
        }
        assert.deepEqual(errors, []);
        await context.close();
      });
  }

  test('opened from a file, or without its program, it says in one line what is wrong', { timeout: 60_000 },
    async () => {
      const cases = [
        ['opened from a file', `file://${site}/index.html`, null, /^This page must be served, not opened from a file: run scripts\/web /],
        ['retrace.wasm missing', url, ['/retrace.wasm', null], /^The show's program, retrace\.wasm, is missing \(the server answered 404\)/],
        ['retrace.wasm damaged', url, ['/retrace.wasm', Buffer.from('<!doctype html>not found')],
          /^The show's program, retrace\.wasm, is damaged \(24 bytes that are no WebAssembly program\)/],
        ['retrace.js missing', url, ['/retrace.js', null], /^The show's program loader, retrace\.js, is missing/],
      ];
      for (const [what, address, override, said] of cases) {
        if (override) overrides.set(...override);
        try {
          const context = await browser.newContext();
          const { page } = await new_page(context);
          await page.goto(address);
          await page.waitForFunction(() => !document.getElementById('status').hidden &&
            !document.getElementById('status').textContent.startsWith('Loading'), null, { timeout: 20_000 });
          const text = await status_text(page);
          assert.match(text, said, what);
          assert.ok(!text.includes('\n'), `${what}: one line`);
          assert.equal(await page.locator('#screen').isVisible(), false, `${what}: no picture`);
          await context.close();
        } finally {
          if (override) overrides.delete(override[0]);
        }
      }
    });

  test('exploring, the title names the period and the section; the page says what it is', { timeout: 60_000 },
    async () => {
      const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
      const { page, errors } = await new_page(context);
      // Frames 6 to 605 are the sine warp (period 3000 is frame 565), the
      // turned solid's scene follows for 600 frames; the sections are named
      // as the info box names them.
      await page.goto(`${url}#p=2997`);
      await page.waitForFunction(() => window.retrace.explore?.period === 2997, null, { timeout: 30_000 });
      assert.equal(await page.title(), 'retrace - 2997 - sine warp');
      await page.evaluate(() => { location.hash = '#p=3400'; });
      await page.waitForFunction(() => document.title === 'retrace - 3400 - turned solid');
      await page.keyboard.press('.');
      await page.waitForFunction(() => document.title === 'retrace - 3401 - turned solid');
      await page.keyboard.press('Home');
      await page.waitForFunction(() => document.title === 'retrace - 0 - boot screen');

      const meta = await page.evaluate(() => Object.fromEntries(
        [...document.querySelectorAll('meta[name], meta[property]')].map((m) => [m.name || m.getAttribute('property'), m.content])));
      assert.match(meta.description, /VGA show/);
      assert.equal(meta['og:title'], 'retrace');
      assert.match(meta['og:description'], /link to any moment/);
      assert.equal(meta['og:image'], 'preview.png');
      const manifest = await page.evaluate(async () =>
        (await fetch(document.querySelector('link[rel=manifest]').href)).json());
      assert.equal(manifest.start_url, './');
      assert.equal((await page.request.get(new URL(manifest.icons[0].src, url).href)).status(), 200, 'the icon');
      assert.equal((await page.request.get(`${url}preview.png`)).status(), 200, 'the preview picture');
      assert.deepEqual(errors, []);
      await context.close();
    });

  test('watching, a key ends the show; the end screen plays it again or explores', { timeout: 60_000 }, async () => {
    for (const [what, button] of [['play again', '#again'], ['explore', '#explore-ended']]) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
      const { page, errors } = await new_page(context);
      await page.goto(`${url}?turbo=2500`);
      await page.waitForFunction(() => window.retrace.running && window.retrace.period >= 2510, null,
        { timeout: 30_000, polling: 20 });
      await page.keyboard.press('x');
      await page.locator('#ended').waitFor({ state: 'visible' });
      assert.equal(await page.locator('#again').isVisible(), true);
      assert.equal(await page.locator('#explore-ended').isVisible(), true);
      await page.locator(button).click();
      if (what === 'play again') {
        await page.waitForFunction(() => window.retrace.run === 2 && window.retrace.running);
      } else {
        await page.waitForFunction(() => window.retrace.explore?.period >= 0, null, { timeout: 30_000 });
        assert.equal(await page.evaluate(() => window.retrace.explore.active), true);
        assert.equal(await page.locator('#ended').isVisible(), false);
      }
      assert.deepEqual(errors, [], what);
      await context.close();
    }
  });
});
