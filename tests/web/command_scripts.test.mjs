// The table of command scripts every front end runs alike
// (tests/fixtures/command_scripts.txt; tests/test_command_scripts.cpp runs it
// headless, in the window and in the terminal), run on the page from
// ?commands=: the same pictures, byte for byte those --screenshot N gives,
// the same lines said, the same exit status as the session keeps it.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { check_builds, launch_browser, native, root, serve_site } from './helpers.mjs';

// The table, read as the C++ test reads it.
function read_cases(file) {
  const cases = [];
  let part = null;
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    if (line.startsWith('=== ')) {
      cases.push({ name: line.slice(4), text: '', shots: [], said: [], status: -1 });
      part = 'text';
    } else if (cases.length === 0) {
      continue;
    } else if (line.startsWith('--- status ')) {
      cases.at(-1).status = Number(line.slice(11));
    } else if (line.startsWith('--- ')) {
      part = line.slice(4);
    } else if (part === 'text') {
      cases.at(-1).text += `${line}\n`;
    } else if (part === 'shots' && line !== '') {
      const [name, period] = line.split(' ');
      cases.at(-1).shots.push([name, Number(period)]);
    } else if (part === 'said' && line !== '') {
      cases.at(-1).said.push(line);
    }
  }
  return cases;
}

const cases = read_cases(path.join(root, 'tests/fixtures/command_scripts.txt'));
// Each case's command file, served beside the page under its own name.
const overrides = new Map(cases.map((c) => [`/${c.name}.commands`, Buffer.from(c.text)]));

let web = null;
let browser = null;
let scratch = null;
const references = new Map();

before(async () => {
  check_builds();
  web = await serve_site(overrides);
  browser = await launch_browser();
  scratch = mkdtempSync(path.join(os.tmpdir(), 'retrace-scripts-'));
});

after(async () => {
  await browser?.close();
  web?.server.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

function reference(period) {
  if (!references.has(period)) {
    const file = path.join(scratch, `reference-${period}.png`);
    execFileSync(native, ['--screenshot', String(period), file]);
    references.set(period, readFileSync(file));
  }
  return references.get(period);
}

describe('the command scripts every front end runs alike, on the page', () => {
  test('the table has its cases', () => {
    assert.ok(cases.length >= 4);
    for (const c of cases) assert.ok(c.status >= 0, c.name);
  });

  for (const c of cases) {
    test(c.name, { timeout: 120_000 }, async () => {
      const page = await browser.newPage({ viewport: { width: 960, height: 720 }, acceptDownloads: true });
      const errors = [];
      page.on('pageerror', (error) => errors.push(error));
      const downloads = [];
      page.on('download', (download) => downloads.push(download));
      await page.goto(`${web.url}?commands=${encodeURIComponent(`/${c.name}.commands`)}`);
      await page.waitForFunction(() => window.retrace.explore?.script?.done, null, { timeout: 60_000 });
      const script = await page.evaluate(() => window.retrace.explore.script);
      assert.deepEqual(script.said, c.said);
      assert.equal(script.status, c.status);
      // The last download of a name is the file as the case leaves it.
      const last = new Map(downloads.map((d) => [d.suggestedFilename(), d]));
      assert.deepEqual([...last.keys()].sort(), c.shots.map(([name]) => name).sort());
      for (const [name, period] of c.shots) {
        const saved = path.join(scratch, `${c.name}-${name}`);
        await last.get(name).saveAs(saved);
        assert.ok(readFileSync(saved).equals(reference(period)), `${name}: the picture of period ${period}`);
      }
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});
