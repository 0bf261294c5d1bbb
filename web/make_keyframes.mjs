// Writes the page's keyframes (web/keyframes_maker.cpp) into the site:
// keyframes/index.json lists the first period each one serves, and
// keyframes/N.state.gz is the one that serves links from period N, gzipped
// (the page inflates it with DecompressionStream).
//   node make_keyframes.mjs MAKER.js SITE_DIR

import { mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import zlib from 'node:zlib';

const [maker_path, site] = process.argv.slice(2);
const make_module = createRequire(import.meta.url)(path.resolve(maker_path));
// The program's bytes handed over: left to itself it would fetch() a path.
const wasmBinary = readFileSync(maker_path.replace(/\.js$/, '.wasm'));
const M = await make_module({ wasmBinary });

const count = M._keyframes_make();
const dir = path.join(site, 'keyframes');
mkdirSync(dir, { recursive: true });
for (const name of readdirSync(dir)) rmSync(path.join(dir, name));
const periods = [];
let largest = 0;
for (let i = 0; i < count; i++) {
  const first = M._keyframes_first_period(i);
  const at = M._keyframes_bytes(i) >>> 0;
  const bytes = M.HEAPU8.subarray(at, at + M._keyframes_size(i));
  const packed = zlib.gzipSync(bytes, { level: 9 });
  largest = Math.max(largest, packed.length);
  writeFileSync(path.join(dir, `${first}.state.gz`), packed);
  periods.push(first);
}
writeFileSync(path.join(dir, 'index.json'), JSON.stringify({ periods }) + '\n');
console.log(`keyframes: ${count}, the largest ${largest} bytes gzipped`);
