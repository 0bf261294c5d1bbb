// Links far into the show open from keyframes (web/keyframes.js): the
// engine's kept states made at build time, fetched only for a link. Each
// picture is checked against the native render, and the keyframes against
// the states the page's own engine keeps.

import assert from 'node:assert/strict';
import zlib from 'node:zlib';
import { after, before, describe, test } from 'node:test';

import { check_builds, launch_browser, native_render, serve_site } from './helpers.mjs';

let server;
let url;
let sent;  // the bytes of each path, as the server sent them
let browser;
let reference;
let last;

before(async () => {
  check_builds();
  reference = await native_render(new Set());
  last = reference.digests.length - 1;
  ({ server, url, sent } = await serve_site());
  browser = await launch_browser();
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A fresh context (nothing cached) that records what the page asked for.
async function open(address, route = null) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  if (route) await context.route('**/keyframes/*.state.gz', route);
  const page = await context.newPage();
  const errors = [];
  const requested = [];  // the paths asked for, at once
  page.on('pageerror', (error) => errors.push(error));
  page.on('request', (request) => requested.push(new URL(request.url()).pathname));
  // Chromium may end a fetch whose body the page has read to its end as
  // aborted, so a request's end, either way, only says it is over.
  let ended = 0;
  page.on('requestfinished', () => { ended += 1; });
  page.on('requestfailed', () => { ended += 1; });
  await page.goto(url + address);
  await page.waitForFunction(() => window.retrace.explore?.period >= 0 || window.retrace.running, null,
    { timeout: 60_000 });
  // Resolves, once every request so far is over, to what the page asked
  // for: each path with the bytes the server sent for it. The server's own
  // count of a body sent may come in a moment after the browser's end.
  const fetched = async () => {
    const pause = () => new Promise((resolve) => setTimeout(resolve, 20));
    while (ended < requested.length) await pause();
    for (let waited = 0; waited < 5_000 && requested.some((name) => !sent.has(name)); waited += 20) await pause();
    return requested.map((name) => {
      assert.ok(sent.has(name), `${address}: ${name} was asked for and never sent whole`);
      return { name, bytes: sent.get(name) };
    });
  };
  return { context, page, errors, requested, fetched };
}

// Waits for what the page starts after its first picture: the looks'
// worker with its scripts (it says how it draws once it has them) and the
// offline worker, registered once the first picture is up (web/page.js).
const started = (page) => page.waitForFunction(async () => document.readyState === 'complete' &&
  window.retraceLooks.drawer !== null && (await navigator.serviceWorker.getRegistration()) !== undefined,
null, { polling: 20 });

const canvas_digest = (page) => page.evaluate(() => window.retrace.canvasDigest());

async function assert_shows(page, period, what) {
  const shown = await canvas_digest(page);
  assert.equal(shown.period, period, `${what}: the period drawn`);
  assert.equal(shown.digest, reference.digests[period], `${what}: period ${period}'s picture`);
}

describe('keyframes', () => {
  test('a link opens from the keyframe at or before it, exactly, and seeks both ways are exact at once',
    { timeout: 180_000 }, async () => {
      for (const period of [17, 2437, 3001, 4243, 5600, last]) {
        const { context, page, errors, requested } = await open(`#p=${period}`);
        await assert_shows(page, period, `#p=${period}`);
        const keyframes = requested.filter((name) => name.endsWith('.state.gz')).map((name) => Number(name.match(/(\d+)\.state/)[1]));
        assert.equal(keyframes.length, 1, `#p=${period}: one keyframe fetched (${keyframes})`);
        assert.ok(keyframes[0] <= period && keyframes[0] > 0, `#p=${period}: keyframe ${keyframes[0]}`);
        // Before the engine has run ahead: back, forward, far back, and to the link again.
        const seeks = [period - 1, Math.min(last, period + 30), 100, 2500, period];
        for (const p of seeks) {
          await page.evaluate((to) => window.retrace.explore.seek(to), p);
          await assert_shows(page, p, `#p=${period}, then a seek to ${p}`);
        }
        assert.deepEqual(errors, []);
        await context.close();
      }
    });

  test('the first load stays under 300 KB and fetches no keyframe; a link fetches at most 100 KB more',
    { timeout: 60_000 }, async (t) => {
      // Each file once: the test server forbids caching, so the looks'
      // worker fetches again what the page has.
      const total = (list) => [...new Map(list.map((f) => [f.name, f.bytes])).values()].reduce((a, b) => a + b, 0);
      const watching = await open('');
      await watching.page.waitForFunction(() => window.retrace.drawn >= 0);
      await started(watching.page);
      const first_load = await watching.fetched();
      const first = total(first_load);
      t.diagnostic(`first load: ${first} bytes in ${new Set(first_load.map((f) => f.name)).size} files`);
      assert.ok(first <= 300_000, `the first load is ${first} bytes`);
      assert.deepEqual(first_load.filter((f) => f.name.includes('/keyframes/')), [], 'no keyframe for watching');
      const watched = new Set(first_load.map((f) => f.name));
      await watching.context.close();

      // Everything a link fetches that watching did not: its keyframe, and
      // whatever else explore mode would load.
      let largest = 0;
      for (const period of [2437, 4948, last]) {
        const link = await open(`#p=${period}`);
        await started(link.page);
        const more = (await link.fetched()).filter((f) => !watched.has(f.name));
        const extra = total(more);
        const names = [...new Set(more.map((f) => f.name))].join(', ');
        largest = Math.max(largest, extra);
        assert.ok(more.some((f) => f.name.includes('/keyframes/') && f.name.endsWith('.state.gz')),
          `#p=${period}: its keyframe among what it fetched more (${names})`);
        assert.ok(extra <= 100_000, `#p=${period}: ${extra} bytes more than watching's first load (${names})`);
        await link.context.close();
      }
      t.diagnostic(`the most a link fetched more: ${largest} bytes`);
    });

  test('every keyframe is the state the page\'s own engine keeps for its periods', { timeout: 180_000 }, async (t) => {
    const { context, page, errors } = await open('#p=0');
    await page.waitForFunction(() => window.retrace.explore.prepared, null, { timeout: 120_000, polling: 50 });
    const result = await page.evaluate(async () => {
      const M = await window.RetraceExplore.program();  // the page's program, whose engine keeps them
      const { periods } = await (await fetch('keyframes/index.json')).json();
      const differ = [];
      for (const period of periods) {
        const fetched = await window.RetraceKeyframes.fetch_state(period);
        const size = M._explore_export(period);
        const at = M._explore_state_buffer(size) >>> 0;
        const own = M.HEAPU8.subarray(at, at + size);
        if (fetched === null || fetched.length !== size || fetched.some((b, i) => b !== own[i])) differ.push(period);
      }
      return { count: periods.length, first: periods[0], differ };
    });
    t.diagnostic(`${result.count} keyframes, the first for period ${result.first}`);
    assert.ok(result.count > 100, `${result.count} keyframes`);
    assert.deepEqual(result.differ, [], 'keyframes that differ from the engine\'s own state');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a keyframe missing, not gzip or damaged: the link still opens exactly, from the start', { timeout: 120_000 },
    async () => {
      const cases = [
        ['missing', (route) => route.fulfill({ status: 404, body: '' })],
        ['not gzip', (route) => route.fulfill({ status: 200, body: Buffer.from('not a keyframe') })],
        ['damaged', async (route) => {
          const state = zlib.gunzipSync(await (await route.fetch()).body());
          state[state.length >> 1] ^= 1;
          await route.fulfill({ status: 200, body: zlib.gzipSync(state) });
        }],
      ];
      for (const [what, route] of cases) {
        const { context, page, errors } = await open('#p=3001', route);
        await assert_shows(page, 3001, what);
        assert.deepEqual(errors, [], what);
        await context.close();
      }
    });
});
