// Indexed PNG files, as `retrace --screenshot` writes them: 8-bit palette
// indices, the whole 256-entry colour table, and a pHYs chunk giving the
// pixels' shape (unit unknown). The browser's CompressionStream makes the
// zlib stream; the chunks and their checksums are written here.
(function (root) {
  'use strict';

  const crc_table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crc_table[n] = c >>> 0;
  }

  // CRC-32 as PNG chunks use it (ISO 3309), over `bytes`.
  function crc32(bytes) {
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; i++) c = crc_table[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  // One chunk: length, type, data, and the CRC of type and data.
  function chunk(type, data) {
    const out = new Uint8Array(12 + data.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
    out.set(data, 8);
    view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
    return out;
  }

  async function deflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // The zlib stream in IDAT chunks of at most 8192 bytes, as the native
  // writer cuts it, so that the same picture gives the same file's bytes
  // (the browser's deflate and the native one agree at the default level).
  const idat_size = 8192;
  function idat_chunks(stream) {
    const chunks = [];
    for (let at = 0; at < stream.length || at === 0; at += idat_size) {
      chunks.push(chunk('IDAT', stream.subarray(at, at + idat_size)));
    }
    return chunks;
  }

  // The PNG of a `width` x `height` picture of palette `indices`, with
  // `palette` as 256 entries of red, green, blue bytes and one pixel
  // `shape` = [x, y] in relative units (6:5 for 320x200 on a 4:3 screen).
  async function encode_indexed_png({ width, height, indices, palette, shape }) {
    const header = new Uint8Array(13);
    const h = new DataView(header.buffer);
    h.setUint32(0, width);
    h.setUint32(4, height);
    header.set([8, 3, 0, 0, 0], 8);  // 8 bits, palette, deflate, filters of method 0, no interlace
    const phys = new Uint8Array(9);
    const p = new DataView(phys.buffer);
    p.setUint32(0, shape[0]);
    p.setUint32(4, shape[1]);
    phys[8] = 0;  // unit unknown: the numbers give only the shape
    // Each row is preceded by its filter type, 0: none, as the native writer
    // leaves palette rows.
    const rows = new Uint8Array((width + 1) * height);
    for (let y = 0; y < height; y++) rows.set(indices.subarray(y * width, (y + 1) * width), y * (width + 1) + 1);
    const parts = [
      new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
      chunk('IHDR', header),
      chunk('PLTE', palette),
      chunk('pHYs', phys),
      ...idat_chunks(await deflate(rows)),
      chunk('IEND', new Uint8Array(0)),
    ];
    const out = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
    let at = 0;
    for (const part of parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }

  const api = { crc32, encode_indexed_png };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.RetracePng = api;
})(this);
