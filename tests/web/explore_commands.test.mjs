// Command scripts on the page: ?commands= runs the same tour as
// `retrace --commands` headless, and its screenshots are the same files,
// byte for byte; window.retrace.explore.command runs one line.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { native, root, site_and_browser } from './helpers.mjs';

const tour = path.join(root, 'tests/fixtures/tour.commands');

const web = site_and_browser();
let scratch;

before(() => {
  scratch = mkdtempSync(path.join(os.tmpdir(), 'retrace-commands-'));
});

after(() => {
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

const commands_address = (text) => `?commands=${encodeURIComponent(`data:text/plain,${encodeURIComponent(text)}`)}`;

async function open(address) {
  const page = await web.browser.newPage({ viewport: { width: 1280, height: 720 }, acceptDownloads: true });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  const downloads = [];
  page.on('download', (download) => downloads.push(download));
  await page.goto(web.url + address);
  await page.waitForFunction(() => window.retrace.explore?.period >= 0, null, { timeout: 30_000 });
  return { page, errors, downloads };
}

describe('command scripts on the page', () => {
  test('the tour gives the files retrace --commands writes headless, byte for byte', { timeout: 120_000 },
    async (t) => {
      // The native run, headless, in a directory of its own.
      const native_dir = path.join(scratch, 'native');
      execFileSync('mkdir', ['-p', native_dir]);
      execFileSync(native, ['--commands', tour], { cwd: native_dir });
      const names = readdirSync(native_dir).filter((n) => n.endsWith('.png')).sort();
      assert.deepEqual(names, ['tour-1.png', 'tour-2.png', 'tour-3.png', 'tour-4.png', 'tour-5.png', 'tour-6.png']);

      const { page, errors, downloads } = await open(commands_address(readFileSync(tour, 'utf8')));
      await page.waitForFunction(() => window.retrace.explore.script?.done, null, { timeout: 60_000 });
      await page.waitForFunction(() => window.retrace.explore.saved === 6);
      assert.deepEqual(await page.evaluate(() => window.retrace.explore.script.errors), []);
      assert.deepEqual(downloads.map((d) => d.suggestedFilename()).sort(), names);
      for (const download of downloads) {
        const name = download.suggestedFilename();
        const saved = path.join(scratch, `page-${name}`);
        await download.saveAs(saved);
        assert.ok(readFileSync(saved).equals(readFileSync(path.join(native_dir, name))), `${name}: the same bytes`);
      }
      // The tour's end, as the script left the player.
      const state = await page.evaluate(() => ({ ...window.retrace.explore, sections: undefined, layout: undefined }));
      assert.equal(state.period, 5449);
      assert.equal(state.speed, 1 / 4);
      assert.equal(state.look, 'crt');
      assert.equal(state.inspector, true);
      assert.equal(await page.evaluate(() => window.retraceLooks.look), 'crt', 'the look the page draws with');
      t.diagnostic(`${downloads.length} screenshots, each the native file`);
      assert.deepEqual(errors, []);
      await page.close();
    });

  test('a bad line is reported with its number, shown on the screen, and the rest runs', { timeout: 120_000 },
    async () => {
      const text = 'pause\ngoto 100\njump 3\nspeed 9\nstep 2\n';
      const { page, errors } = await open(commands_address(text));
      await page.waitForFunction(() => window.retrace.explore.script?.done, null, { timeout: 30_000 });
      const state = await page.evaluate(() => ({ period: window.retrace.explore.period,
        errors: window.retrace.explore.script.errors, messages: window.retrace.explore.messages }));
      assert.equal(state.period, 102, 'the lines after the bad ones ran');
      assert.equal(state.errors.length, 2);
      assert.match(state.errors[0], /^commands:3: .*jump/);
      assert.match(state.errors[1], /^commands:4: .*speed/);
      assert.ok(state.messages.some((m) => m.includes('speed')), `the error is on the screen: ${state.messages}`);

      // One line at a time through the page's hook: the same commands.
      // [line, accepted, period after it]
      const cases = [['goto 3000', true, 3000], ['step -3', true, 2997], ['skip 1', true, 3067],
        ['goto', false, 3067], ['section next', true, null]];
      for (const [line, ok, period] of cases) {
        assert.equal(await page.evaluate((l) => window.retrace.explore.command(l), line), ok, line);
        if (period !== null) assert.equal(await page.evaluate(() => window.retrace.explore.period), period, line);
      }
      assert.deepEqual(errors, []);
      await page.close();
    });
});
