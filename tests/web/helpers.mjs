// What the browser tests share: the built page served on this machine,
// Chromium driven by Playwright, and the native render as the reference.

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import zlib from 'node:zlib';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const site = path.join(root, 'build-web/site');
export const native = path.join(root, 'build/retrace');

export const width = 320;
export const height = 200;
export const pixels = width * height;
export const record_bytes = pixels + 1024;  // one period of the raw pal8 stream

export function check_builds() {
  for (const file of [path.join(site, 'index.html'), path.join(site, 'retrace.wasm'), native]) {
    if (!existsSync(file)) throw new Error(`${file} is missing: run scripts/test-web (it builds both)`);
  }
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

// Serves build-web/site on 127.0.0.1 at a free port; resolves to the server,
// its address and `sent`: each path served whole, with the bytes of its body,
// as the server counts them (the browser's own account of a fetch can say
// aborted for a body the page read to its end). `overrides` maps a path
// ('/retrace.wasm') to the bytes to serve instead, or to null for a missing
// file; it may change while serving.
export function serve_site(overrides = new Map()) {
  const sent = new Map();
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(site, name === '/' ? 'index.html' : name);
    const override = overrides.get(name);
    if (override === null || (override === undefined && (!file.startsWith(site + path.sep) || !existsSync(file)))) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    const body = override ?? readFileSync(file);
    response.on('finish', () => sent.set(name, body.length));
    response.end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/`, sent }));
  });
}

// For a test file that opens pages of the built site: serves it and launches
// Chromium before the file's tests, closes both after them. The object's `url`
// and `browser` are set once the file's tests begin.
export function site_and_browser() {
  const web = {};
  before(async () => {
    check_builds();
    ({ server: web.server, url: web.url } = await serve_site());
    web.browser = await launch_browser();
  });
  after(async () => {
    await web.browser?.close();
    web.server?.close();
  });
  return web;
}

// A new page of `browser` at `address`, once explore mode has shown its
// first picture; the page's uncaught errors are gathered in `errors`.
export async function open_explore(browser, address, page_options) {
  const page = await browser.newPage(page_options);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(address);
  await page.waitForFunction(() => window.retrace.explore?.period >= 0, null, { timeout: 30_000 });
  return { page, errors };
}

// A new page of `browser` at `address` on a clock of the test's own: it
// stands still until the test moves it (page.clock.runFor), and the page's
// timers, animation frames and performance.now() follow it alone, so what
// the page does in a stretch of its time does not depend on how busy the
// machine is. Polling for a state must then go by real time (`polling: N`),
// not by the page's animation frames.
export async function open_on_test_clock(browser, address, page_options) {
  const page = await browser.newPage(page_options);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
  await page.goto(address);
  return { page, errors };
}

// A tap (on a touch screen) or a click at the middle of `locator`, as a
// person's would: whatever lies there takes it.
export async function press_middle(page, touch, locator) {
  const b = await locator.boundingBox();
  assert.ok(b !== null, 'the control is shown');
  const x = b.x + b.width / 2;
  const y = b.y + b.height / 2;
  if (touch) await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
}

// How a control is seen where it stands, once no transition runs on it or
// around it: the opacity it is drawn with (its own times its ancestors'),
// and whether a press at its middle reaches it.
export async function as_seen(page, selector) {
  await page.waitForFunction((s) => {
    for (let e = document.querySelector(s); e !== null; e = e.parentElement) {
      if (e.getAnimations().length > 0) return false;
    }
    return true;
  }, selector, { polling: 50 });
  return page.evaluate((s) => {
    const control = document.querySelector(s);
    let opacity = 1;
    for (let e = control; e !== null; e = e.parentElement) opacity *= Number(getComputedStyle(e).opacity);
    const r = control.getBoundingClientRect();
    const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
    return { opacity, pressable: hit !== null && control.contains(hit) };
  }, selector);
}

// The window's drawing on the processor (build/draw_look, built with the
// program: looks/look_cpu.* and looks/crt_picture.*) of a period's picture
// in a look on a w x h surface: RGBA, transparent outside the picture.
// `what` is a period, or a linear-light mix of periods as
// 'A:WEIGHT,B:WEIGHT' with the weights in billionths; look `none` gives the
// 320x200 picture itself.
export function window_drawing(what, look, w, h) {
  return execFileSync(path.join(root, 'build/draw_look'), [what, look, w, h].map(String), { maxBuffer: w * h * 4 + 1 });
}

// How far a screenshot (w pixels wide) is from the window's drawing over
// the picture (where the drawing is opaque): the largest difference of a
// colour, how many pixels are more than a level apart and the first of them.
export function held_against(shot, drawing) {
  let compared = 0, apart = 0, worst = 0, first = null;
  for (let i = 0; i < drawing.length; i += 4) {
    if (drawing[i + 3] !== 255) continue;
    compared++;
    let d = 0;
    for (let c = 0; c < 3; c++) d = Math.max(d, Math.abs(shot.rgba[i + c] - drawing[i + c]));
    worst = Math.max(worst, d);
    if (d > 1 && apart++ === 0) {
      const at = i / 4;
      first = `(${at % shot.width}, ${Math.floor(at / shot.width)}): page ${Array.from(shot.rgba.subarray(i, i + 3))}, ` +
        `window ${Array.from(drawing.subarray(i, i + 3))}`;
    }
  }
  return { compared, apart, worst, first };
}

export function launch_browser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

// One raw record as RGBA: each palette index through its palette word, stored
// as bytes blue, green, red, 255.
export function record_to_rgba(record) {
  const rgba = new Uint8Array(pixels * 4);
  for (let i = 0; i < pixels; i++) {
    const word = pixels + 4 * record[i];
    rgba[4 * i + 0] = record[word + 2];
    rgba[4 * i + 1] = record[word + 1];
    rgba[4 * i + 2] = record[word + 0];
    rgba[4 * i + 3] = record[word + 3];
  }
  return rgba;
}

// The page's digest of an RGBA image (web/page.js), computed the same way.
export function digest(rgba) {
  const words = new Uint32Array(rgba.buffer, rgba.byteOffset, rgba.length >>> 2);
  let a = 0x811c9dc5;
  let b = 0x9e3779b9;
  for (let i = 0; i < words.length; i++) {
    const w = words[i];
    a = Math.imul(a ^ w, 0x01000193);
    b = (Math.imul(b ^ (b >>> 15), 0x85ebca6b) + w) | 0;
  }
  return (a >>> 0).toString(16).padStart(8, '0') + (b >>> 0).toString(16).padStart(8, '0');
}

// Renders the whole show natively (build/retrace --render -) and keeps the
// digest of every period's image, its colour 0 as [red, green, blue], and the
// RGBA of the periods in `keep` and of the last period.
export function native_render(keep) {
  return new Promise((resolve, reject) => {
    const child = spawn(native, ['--render', '-'], { stdio: ['ignore', 'pipe', 'inherit'] });
    const digests = [];
    const colour0 = [];
    const images = new Map();
    let last_image = null;
    let pending = Buffer.alloc(0);
    child.stdout.on('data', (chunk) => {
      pending = pending.length === 0 ? chunk : Buffer.concat([pending, chunk]);
      let offset = 0;
      while (pending.length - offset >= record_bytes) {
        const record = pending.subarray(offset, offset + record_bytes);
        const rgba = record_to_rgba(record);
        const period = digests.length;
        digests.push(digest(rgba));
        colour0.push([record[pixels + 2], record[pixels + 1], record[pixels]]);
        if (keep.has(period)) images.set(period, rgba);
        last_image = rgba;
        offset += record_bytes;
      }
      pending = pending.subarray(offset);
    });
    child.on('error', reject);
    child.on('close', (code) => {
      if (code !== 0) reject(new Error(`build/retrace --render - exited with ${code}`));
      else if (pending.length !== 0) reject(new Error(`the native stream ends in a partial record`));
      else {
        if (digests.length > 0) images.set(digests.length - 1, last_image);
        resolve({ digests, colour0, images });
      }
    });
  });
}

// The first pixel where two RGBA images differ, as a message, or null.
export function first_difference(actual, expected) {
  for (let i = 0; i < pixels; i++) {
    for (let c = 0; c < 4; c++) {
      if (actual[4 * i + c] !== expected[4 * i + c]) {
        const show = (image) => Array.from(image.subarray(4 * i, 4 * i + 4)).join(',');
        return `pixel (${i % width}, ${Math.floor(i / width)}): browser ${show(actual)}, native ${show(expected)}`;
      }
    }
  }
  return null;
}

// A PNG file's parts, read by the book: the signature, every chunk's CRC
// (node's zlib computes it), the header, the palette, pHYs, and the rows
// inflated by node's zlib and unfiltered (any of the five filter types).
export function decode_png(bytes) {
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (!signature.every((b, i) => bytes[i] === b)) throw new Error('not a PNG signature');
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const chunks = [];
  for (let at = 8; at < bytes.length;) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    const data = bytes.subarray(at + 8, at + 8 + length);
    const crc = view.getUint32(at + 8 + length);
    if (zlib.crc32(bytes.subarray(at + 4, at + 8 + length)) !== crc) throw new Error(`${type}: bad CRC`);
    chunks.push({ type, data });
    at += 12 + length;
  }
  const types = chunks.map((c) => c.type);
  if (types[0] !== 'IHDR' || types[types.length - 1] !== 'IEND') throw new Error(`chunk order ${types}`);
  const ihdr = new DataView(chunks[0].data.buffer, chunks[0].data.byteOffset, 13);
  const header = {
    width: ihdr.getUint32(0), height: ihdr.getUint32(4), depth: ihdr.getUint8(8), colour_type: ihdr.getUint8(9),
    compression: ihdr.getUint8(10), filter: ihdr.getUint8(11), interlace: ihdr.getUint8(12),
  };
  const plte = chunks.find((c) => c.type === 'PLTE');
  const phys_chunk = chunks.find((c) => c.type === 'pHYs');
  let phys = null;
  if (phys_chunk) {
    const p = new DataView(phys_chunk.data.buffer, phys_chunk.data.byteOffset, 9);
    phys = { x: p.getUint32(0), y: p.getUint32(4), unit: p.getUint8(8) };
  }
  const idat = Buffer.concat(chunks.filter((c) => c.type === 'IDAT').map((c) => c.data));
  const raw = zlib.inflateSync(idat);
  // One byte per pixel (8-bit palette): the filters work on the byte to the left and above.
  const { width: w, height: h } = header;
  if (header.depth !== 8 || header.colour_type !== 3 || header.interlace !== 0) {
    throw new Error(`not an 8-bit palette image without interlace: ${JSON.stringify(header)}`);
  }
  if (raw.length !== (w + 1) * h) throw new Error(`inflated ${raw.length} bytes for ${w}x${h}`);
  const indices = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) {
    const filter = raw[y * (w + 1)];
    for (let x = 0; x < w; x++) {
      const value = raw[y * (w + 1) + 1 + x];
      const a = x > 0 ? indices[y * w + x - 1] : 0;
      const b = y > 0 ? indices[(y - 1) * w + x] : 0;
      const c = x > 0 && y > 0 ? indices[(y - 1) * w + x - 1] : 0;
      let predictor;
      if (filter === 0) predictor = 0;
      else if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else throw new Error(`row ${y}: filter type ${filter}`);
      indices[y * w + x] = (value + predictor) & 255;
    }
  }
  return { types, header, palette: plte ? new Uint8Array(plte.data) : null, phys, indices };
}

// The native program's --screenshot of a period, saved in `folder`, decoded.
export function native_screenshot(period, folder) {
  const file = path.join(folder, `native-${period}.png`);
  execFileSync(native, ['--screenshot', String(period), file]);
  return decode_png(new Uint8Array(readFileSync(file)));
}

// A PNG the page saved holds what the native screenshot of that period does:
// the header, the pixel shape, the colour table and every index.
export function assert_same_as_native_screenshot(saved, period, folder) {
  const ours = decode_png(new Uint8Array(readFileSync(saved)));
  const native_png = native_screenshot(period, folder);
  assert.deepEqual(ours.header, native_png.header);
  assert.deepEqual(ours.phys, native_png.phys, 'the same pixel shape');
  assert.deepEqual(ours.palette, native_png.palette, 'the same colour table');
  assert.deepEqual(ours.indices, native_png.indices, 'the same indices');
  return ours;
}
