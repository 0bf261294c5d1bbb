// The page's drawings of the looks in headless Chromium, as the page's worker
// makes them (web/look_drawing.js), on a canvas of 1920x1080: WebGL 2 (here
// SwiftShader, in software) and the processor (the window's drawing built
// as look_drawing.wasm). Each draw is of a new picture, finished before the
// next (a pixel read back), as when the show plays. Reports the median and
// worst draw of each look. Needs the two builds: scripts/test-web makes them.
//   node bench/web_looks.mjs

import { check_builds, launch_browser, serve_site } from '../tests/web/helpers.mjs';

check_builds();
const { server, url } = await serve_site();
const browser = await launch_browser();
try {
  for (const [drawer, options] of [['webgl2', { webgl: true }], ['2d', { canvas2d: true }]]) {
    const page = await browser.newPage({ viewport: { width: 640, height: 480 } });
    await page.goto(url + '#p=5000');
    await page.waitForFunction(() => window.retrace.explore?.period === 5000 && window.retrace.drawn === 5000, null,
      { timeout: 60_000 });
    const result = await page.evaluate(async ({ options, drawer }) => {
      const w = 1920, h = 1080, draws = 60;
      const canvas = document.createElement('canvas');
      const painter = await window.retraceLookDrawing.make_painter(canvas, window.retraceLookSource, options);
      if (painter.kind !== drawer) throw new Error(`drawn by ${painter.kind}, not ${drawer}`);
      const finish = drawer === 'webgl2'
        ? () => { const gl = canvas.getContext('webgl2'); gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4)); }
        : () => canvas.getContext('2d').getImageData(0, 0, 1, 1);
      // The period's picture, and the same with one byte changed: every
      // draw is of a new picture.
      const shown = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 200).data;
      const pictures = [new Uint8Array(shown), new Uint8Array(shown)];
      pictures[1][0] ^= 1;
      const out = {};
      for (const look of window.retraceLookSource.looks) {
        painter.paint(pictures[1], look, w, h);  // the plan for this look and size
        finish();
        const times = [];
        for (let i = 0; i < draws; i++) {
          const start = performance.now();
          painter.paint(pictures[i % 2], look, w, h);
          finish();
          times.push(performance.now() - start);
        }
        times.sort((a, b) => a - b);
        out[look] = { median: times[draws >> 1], worst: times[draws - 1] };
      }
      return out;
    }, { options, drawer });
    for (const [look, { median, worst }] of Object.entries(result)) {
      console.log(`${drawer} ${look} at 1920x1080: median ${median.toFixed(2)} ms, worst ${worst.toFixed(2)} ms a draw`);
    }
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}
