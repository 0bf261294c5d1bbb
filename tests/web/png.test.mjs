// The page's PNG writer (web/png.js), read back by an independent decoder:
// node's zlib inflates the rows and checks every chunk's CRC.

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';

import { decode_png } from './helpers.mjs';

const { encode_indexed_png } = createRequire(import.meta.url)('../../web/png.js');

function idat_sizes(png) {
  const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
  const sizes = [];
  for (let at = 8; at < png.length; at += 12 + view.getUint32(at)) {
    if (String.fromCharCode(...png.subarray(at + 4, at + 8)) === 'IDAT') sizes.push(view.getUint32(at));
  }
  return sizes;
}

test('an indexed PNG holds the indices, the whole palette and the pixel shape it was given', async () => {
  // Odd sizes and every index value, so that a row or entry out of place shows.
  const cases = [
    { width: 17, height: 3, shape: [6, 5] },
    { width: 1, height: 1, shape: [1, 1] },
    { width: 320, height: 200, shape: [6, 5] },
    { width: 320, height: 200, shape: [6, 5], noise: true },  // a zlib stream of several IDAT chunks
  ];
  for (const { width, height, shape, noise } of cases) {
    const indices = new Uint8Array(width * height);
    let seed = 12345;
    for (let i = 0; i < indices.length; i++) {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      indices[i] = noise ? seed >>> 24 : (i * 37 + Math.floor(i / width) * 11) & 255;
    }
    const palette = new Uint8Array(768);
    for (let i = 0; i < 256; i++) palette.set([i, 255 - i, (i * 7) & 255], 3 * i);
    const png = await encode_indexed_png({ width, height, indices, palette, shape });
    const decoded = decode_png(png);
    const what = `${width}x${height}`;
    // The zlib stream cut as the native writer cuts it: IDAT chunks of 8192
    // bytes, the last one shorter or equal.
    const idat = idat_sizes(png);
    assert.ok(idat.length >= (noise ? 8 : 1), `${what}: ${idat.length} IDAT chunks`);
    assert.ok(idat.slice(0, -1).every((n) => n === 8192) && idat[idat.length - 1] <= 8192 &&
      idat[idat.length - 1] > 0, `${what}: IDAT sizes ${idat}`);
    assert.deepEqual(decoded.types, ['IHDR', 'PLTE', 'pHYs', ...idat.map(() => 'IDAT'), 'IEND'], what);
    assert.deepEqual(decoded.header,
      { width, height, depth: 8, colour_type: 3, compression: 0, filter: 0, interlace: 0 }, what);
    assert.deepEqual(decoded.phys, { x: shape[0], y: shape[1], unit: 0 }, what);
    assert.deepEqual(decoded.palette, palette, what);
    assert.deepEqual(decoded.indices, indices, what);
  }
});
