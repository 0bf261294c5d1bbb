// Copies the page's scripts into the site without their comments and
// spacing, printed again by the JavaScript optimiser that comes with
// Emscripten: some 40% less for the first load to fetch. A script it cannot
// read (newer syntax than it knows) is copied as it is, with a warning.
//   node minify.mjs EMSCRIPTEN_ROOT OUT_DIR SCRIPT...

import { execFileSync } from 'node:child_process';
import { copyFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

const [emscripten, out, ...scripts] = process.argv.slice(2);
const optimiser = path.join(emscripten, 'tools/acorn-optimizer.js');
for (const script of scripts) {
  const target = path.join(out, path.basename(script));
  try {
    const printed = execFileSync(process.execPath, [optimiser, script, 'minifyWhitespace'],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 1 << 26 });
    if (printed.length === 0) throw new Error('nothing printed');
    writeFileSync(target, printed);
  } catch (error) {
    console.warn(`minify.mjs: ${path.basename(script)} copied as it is (${String(error.message).split('\n')[0]})`);
    copyFileSync(script, target);
  }
}
