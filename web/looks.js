// The looks on the page (platform/screen_look.h): the exact 320x200 picture
// stays in the first canvas, #screen, which the page draws and tests read;
// this draws it again into a second canvas, #look, over the first, at the
// device's own resolution, in the chosen look (web/look_drawing.js). The
// drawing runs in a worker (web/look_worker.js) where the browser can hand
// it the canvas, so that it never holds up the show's retraces or explore
// mode's seeks; elsewhere at the page's next animation frame.
//
// The look comes from ?look=sharp|pixels|crt (web/link.js reads it), else from the last choice made
// with the control beside Fullscreen (kept in the browser's local storage),
// else sharp. WebGL 2 draws where the browser has it in hardware, elsewhere
// the window's drawing on the processor; ?webgl asks for WebGL 2 in software
// too, ?canvas2d for the processor always.
//
// page.js calls retraceLooks.draw(image_data) whenever it gives #screen a
// new picture.
(function () {
  'use strict';

  const { looks, width, height, make_painter } = window.retraceLookDrawing;
  const stored_key = 'retrace.look';

  const params = new URLSearchParams(location.search);
  const screen = document.getElementById('screen');
  const canvas = document.getElementById('look');
  const choice = document.getElementById('look-choice');
  const screen_context = screen.getContext('2d', { alpha: false });
  const options = { webgl: params.has('webgl'), canvas2d: params.has('canvas2d') };

  function stored_look() {
    try {
      return localStorage.getItem(stored_key);
    } catch (e) {
      return null;  // storage refused (private windows, policies)
    }
  }
  // A ?look= that names no look is said on the screen (page.js shows the note).
  const asked = window.RetraceLink.look(location.search, looks);
  let look = [asked && asked.look, stored_look()].find((name) => looks.includes(name)) || 'sharp';

  // The drawing: a worker with the canvas, or a painter here.
  let worker = null;
  let painter = null;
  let kind = null;      // 'webgl2', '2d', or 'none' where the looks cannot be drawn, once known
  let posted = 0;       // pictures handed to the worker
  let done = 0;         // and drawn by it
  if (typeof canvas.transferControlToOffscreen === 'function' && typeof Worker === 'function') {
    try {
      worker = new Worker('look_worker.js');
    } catch {
      worker = null;  // not here (a page opened from a file): drawn on the page instead
    }
  }
  if (worker !== null) {
    const offscreen = canvas.transferControlToOffscreen();
    worker.onmessage = ({ data }) => {
      if (data.kind !== undefined) kind = data.kind;
      if (data.error !== undefined) console.warn(`The looks cannot be drawn: ${data.error}`);
      if (data.done !== undefined) done = data.done;
    };
    worker.postMessage({ canvas: offscreen, options }, [offscreen]);
  } else {
    make_painter(canvas, window.retraceLookSource, options).then((made) => {
      painter = made;
      kind = painter.kind;
      draw();
    }, (error) => {
      kind = 'none';  // the exact picture under the canvas stays in sight
      console.warn(`The looks cannot be drawn: ${error}`);
    });
  }

  // The canvas matches the device's pixels wherever the browser says how
  // many there are; otherwise its size in CSS pixels times the pixel ratio.
  let device_w = 0;
  let device_h = 0;
  function size_from_layout() {
    device_w = Math.round(canvas.clientWidth * devicePixelRatio);
    device_h = Math.round(canvas.clientHeight * devicePixelRatio);
  }
  size_from_layout();
  if (typeof ResizeObserver === 'function') {
    new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      const box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      if (box) {
        device_w = box.inlineSize;
        device_h = box.blockSize;
      } else {
        size_from_layout();
      }
      draw();
    }).observe(canvas);
  } else {
    window.addEventListener('resize', () => {
      size_from_layout();
      draw();
    });
  }

  // The picture last given, kept for drawing again at another size or look:
  // the RGBA page.js gave (a view of the program's memory, so it may have
  // moved on to a later period, which is as good), or the canvas's own.
  let pixels = null;

  // `image`: the ImageData that #screen has just been given, drawn at once:
  // the page gives one at most at each animation frame, as the presentation
  // policy chooses it (and with free as each period comes due). Without it
  // (a new size, a new look) the picture last given, or the canvas's own, is
  // drawn at the next animation frame, once however often asked.
  let frame_asked = false;
  function draw(image) {
    if (image !== undefined) {
      pixels = image.data;
      draw_now();
      return;
    }
    if (frame_asked) return;
    frame_asked = true;
    requestAnimationFrame(() => {
      frame_asked = false;
      draw_now();
    });
  }

  function draw_now() {
    if (screen.hidden || device_w === 0 || device_h === 0) return;
    if (pixels === null || pixels.length === 0) pixels = screen_context.getImageData(0, 0, width, height).data;
    if (worker === null) {
      if (painter !== null) painter.paint(pixels, look, device_w, device_h);
      return;
    }
    const copy = new Uint8Array(pixels);  // the worker takes it
    posted += 1;
    worker.postMessage({ pixels: copy.buffer, look, w: device_w, h: device_h, serial: posted }, [copy.buffer]);
  }

  function set_look(name) {
    if (!looks.includes(name)) return;
    look = name;
    choice.value = name;
    draw();
  }

  // A choice made with the mouse gives the keys back to the show; one made
  // with the keys keeps the focus on the list, whose keys they are.
  let chosen_by_keys = false;
  choice.addEventListener('keydown', () => { chosen_by_keys = true; });
  choice.addEventListener('pointerdown', () => { chosen_by_keys = false; });
  choice.value = look;
  choice.addEventListener('change', () => {
    set_look(choice.value);
    try {
      localStorage.setItem(stored_key, look);
    } catch (e) {
      // not kept; the choice still holds for this visit
    }
    if (!chosen_by_keys) choice.blur();  // keys go to the show again
  });

  window.retraceLooks = {
    draw,
    note: asked && asked.note,  // what ?look= asked for that is no look
    set: set_look,
    // The next look, as explore mode's c key gives it; not kept (the
    // control's choice is).
    cycle() { set_look(looks[(looks.indexOf(look) + 1) % looks.length]); },
    get look() { return look; },
    // 'webgl2', '2d' or 'none' (null until the drawing is ready).
    get drawer() { return kind; },
    // Whether everything asked for is on the canvas (for tests).
    get settled() { return !frame_asked && done === posted; },
    names: looks.slice(),
  };
})();
