// What the browser tests share: the built page served on this machine,
// Chromium driven by Playwright, and the native render as the reference.

import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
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
};

// Serves build-web/site on 127.0.0.1 at a free port; resolves to the server
// and its address.
export function serve_site() {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(site, name === '/' ? 'index.html' : name);
    if (!file.startsWith(site + path.sep) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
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
// digest of every period's image and the RGBA of the periods in `keep` and of
// the last period.
export function native_render(keep) {
  return new Promise((resolve, reject) => {
    const child = spawn(native, ['--render', '-'], { stdio: ['ignore', 'pipe', 'inherit'] });
    const digests = [];
    const images = new Map();
    let last_image = null;
    let pending = Buffer.alloc(0);
    child.stdout.on('data', (chunk) => {
      pending = pending.length === 0 ? chunk : Buffer.concat([pending, chunk]);
      let offset = 0;
      while (pending.length - offset >= record_bytes) {
        const rgba = record_to_rgba(pending.subarray(offset, offset + record_bytes));
        const period = digests.length;
        digests.push(digest(rgba));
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
        resolve({ digests, images });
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
