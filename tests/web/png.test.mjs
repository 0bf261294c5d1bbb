// The page's PNG writer (web/png.js), read back by an independent decoder:
// node's zlib inflates the rows and checks every chunk's CRC.

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';

import { decode_png } from './helpers.mjs';

const { encode_indexed_png } = createRequire(import.meta.url)('../../web/png.js');

test('an indexed PNG holds the indices, the whole palette and the pixel shape it was given', async () => {
  // Odd sizes and every index value, so that a row or entry out of place shows.
  const cases = [
    { width: 17, height: 3, shape: [6, 5] },
    { width: 1, height: 1, shape: [1, 1] },
    { width: 320, height: 200, shape: [6, 5] },
  ];
  for (const { width, height, shape } of cases) {
    const indices = new Uint8Array(width * height);
    for (let i = 0; i < indices.length; i++) indices[i] = (i * 37 + Math.floor(i / width) * 11) & 255;
    const palette = new Uint8Array(768);
    for (let i = 0; i < 256; i++) palette.set([i, 255 - i, (i * 7) & 255], 3 * i);
    const png = await encode_indexed_png({ width, height, indices, palette, shape });
    const decoded = decode_png(png);
    const what = `${width}x${height}`;
    assert.deepEqual(decoded.types, ['IHDR', 'PLTE', 'pHYs', 'IDAT', 'IEND'], what);
    assert.deepEqual(decoded.header,
      { width, height, depth: 8, colour_type: 3, compression: 0, filter: 0, interlace: 0 }, what);
    assert.deepEqual(decoded.phys, { x: shape[0], y: shape[1], unit: 0 }, what);
    assert.deepEqual(decoded.palette, palette, what);
    assert.deepEqual(decoded.indices, indices, what);
  }
});
