// The looks on the page (platform/screen_look.h): the exact 320x200 picture
// stays in the first canvas, #screen, which the page draws and tests read;
// this draws it again into a second canvas, #look, over the first, at the
// device's own resolution, in the chosen look. With WebGL 2 it runs the
// window's shader (platform/look_shader.glsl, built into look_shader.js);
// without, a 2D canvas draws the pixels and sharp looks (sharp as a
// whole-number enlargement scaled smoothly, crt as sharp).
//
// The look comes from ?look=sharp|pixels|crt, else from the last choice made
// with the control beside Fullscreen (kept in the browser's local storage),
// else sharp. ?canvas2d draws with the 2D canvas even where WebGL 2 is there.
//
// page.js calls retraceLooks.draw(image_data) whenever it gives #screen a new
// picture.
(function () {
  'use strict';

  const looks = ['sharp', 'pixels', 'crt'];
  const stored_key = 'retrace.look';
  const width = 320;
  const height = 200;

  const params = new URLSearchParams(location.search);
  const screen = document.getElementById('screen');
  const canvas = document.getElementById('look');
  const choice = document.getElementById('look-choice');
  const screen_context = screen.getContext('2d', { alpha: false });

  function stored_look() {
    try {
      return localStorage.getItem(stored_key);
    } catch (e) {
      return null;  // storage refused (private windows, policies)
    }
  }
  let look = [params.get('look'), stored_look()].find((name) => looks.includes(name)) || 'sharp';

  // Where the picture goes on a surface of w x h pixels: the largest 4:3
  // rectangle, centred (letterbox_rect in platform/screen_geometry.h).
  function picture_rect(w, h) {
    if (w <= 0 || h <= 0) return { x: 0, y: 0, w: 0, h: 0 };
    let rw, rh;
    if (w * 3 <= h * 4) {
      rw = w;
      rh = Math.floor((w * 3 + 2) / 4);
    } else {
      rh = h;
      rw = Math.floor((h * 4 + 1) / 3);
    }
    return { x: Math.floor((w - rw) / 2), y: Math.floor((h - rh) / 2), w: rw, h: rh };
  }

  // The crt look's picture: a little glow mixed in (make_crt_picture in
  // platform/screen_look.cpp, step for step).
  const crt_glow_share = 28;
  const near = [5, 7, 7, 5];
  const side = [-1, -1, 1, 1];
  function make_crt_picture(picture, out) {
    const bw = 80, bh = 50, row = width * 4;
    const blocks = new Uint16Array(bh * bw * 4);
    for (let y = 0; y < height; y++) {
      const p = y * row, b = (y >> 2) * bw * 4;
      for (let i = 0; i < bw * 4; i++) {
        const q = p + (i >> 2) * 16 + (i & 3);
        blocks[b + i] += picture[q] + picture[q + 4] + picture[q + 8] + picture[q + 12];
      }
    }
    const across = new Uint16Array(bh * row);
    for (let by = 0; by < bh; by++) {
      for (let x = 0; x < width; x++) {
        const bx = x >> 2, ox = Math.min(Math.max(bx + side[x & 3], 0), bw - 1), w = near[x & 3];
        for (let c = 0; c < 4; c++) {
          across[by * row + x * 4 + c] =
            (w * blocks[(by * bw + bx) * 4 + c] + (8 - w) * blocks[(by * bw + ox) * 4 + c] + 4) >> 3;
        }
      }
    }
    for (let y = 0; y < height; y++) {
      const by = y >> 2, oy = Math.min(Math.max(by + side[y & 3], 0), bh - 1), w = near[y & 3];
      for (let i = 0; i < row; i++) {
        const glow = (w * across[by * row + i] + (8 - w) * across[oy * row + i]) >> 7;
        out[y * row + i] = (picture[y * row + i] * (256 - crt_glow_share) + glow * crt_glow_share + 128) >> 8;
      }
    }
  }

  // ---- WebGL 2: the window's shader.

  function webgl_drawer() {
    const gl = canvas.getContext('webgl2', { alpha: true, antialias: false, depth: false, stencil: false });
    if (!gl || typeof window.retraceLookShader !== 'string') return null;
    const preamble = '#version 300 es\nprecision highp float;\nprecision highp int;\n';
    function compile(type, defines) {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, preamble + defines + window.retraceLookShader);
      gl.compileShader(shader);
      return shader;
    }
    const programs = new Map();
    function program(index, wide) {
      const key = index * 2 + (wide ? 1 : 0);
      if (!programs.has(key)) {
        const p = gl.createProgram();
        gl.attachShader(p, compile(gl.VERTEX_SHADER, '#define VERTEX_STAGE\n'));
        gl.attachShader(p, compile(gl.FRAGMENT_SHADER,
          `#define FRAGMENT_STAGE\n#define LOOK ${index}\n${wide ? '#define WIDE\n' : ''}`));
        gl.linkProgram(p);
        if (!gl.getProgramParameter(p, gl.LINK_STATUS)) {
          throw new Error(`the looks' shader does not build: ${gl.getProgramInfoLog(p)}`);
        }
        programs.set(key, {
          id: p,
          surface: gl.getUniformLocation(p, 'u_surface'),
          rect: gl.getUniformLocation(p, 'u_rect'),
          picture: gl.getUniformLocation(p, 'u_picture'),
          image: gl.getUniformLocation(p, 'u_image'),
        });
      }
      return programs.get(key);
    }
    looks.forEach((name, index) => program(index, false));  // a fault shows at once, not at the first change
    gl.bindVertexArray(gl.createVertexArray());  // the quad's corners come from gl_VertexID
    const texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, width, height);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    const crt_picture = new Uint8Array(width * height * 4);
    return {
      kind: 'webgl2',
      draw(pixels, name, w, h) {
        const index = looks.indexOf(name);
        const filter = name === 'pixels' ? gl.NEAREST : gl.LINEAR;
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
        let upload = pixels;
        if (name === 'crt') {
          make_crt_picture(pixels, crt_picture);
          upload = crt_picture;
        }
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE,
          new Uint8Array(upload.buffer, upload.byteOffset, upload.byteLength));
        const r = picture_rect(w, h);
        const p = program(index, r.w < width || r.h < height);
        gl.viewport(0, 0, w, h);
        gl.clearColor(0, 0, 0, 0);  // the border is the page's own
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.useProgram(p.id);
        gl.uniform2f(p.surface, w, h);
        gl.uniform4f(p.rect, r.x, r.y, r.w, r.h);
        gl.uniform2f(p.picture, width, height);
        gl.uniform1i(p.image, 0);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      },
    };
  }

  // ---- 2D canvas: what its scaling offers.

  function canvas2d_drawer() {
    const context = canvas.getContext('2d');
    const enlarged = document.createElement('canvas');
    const enlarged_context = enlarged.getContext('2d');
    return {
      kind: '2d',
      draw(pixels, name, w, h) {
        const r = picture_rect(w, h);
        context.clearRect(0, 0, w, h);
        if (name === 'pixels') {
          context.imageSmoothingEnabled = false;
          context.drawImage(screen, r.x, r.y, r.w, r.h);
          return;
        }
        // Enlarged by whole numbers with hard pixels, then smoothly to the
        // rectangle: rows and columns even to about a tenth of a pixel.
        const ew = width * Math.max(1, Math.floor(r.w / width));
        const eh = height * Math.max(1, Math.floor(r.h / height));
        if (enlarged.width !== ew || enlarged.height !== eh) {
          enlarged.width = ew;
          enlarged.height = eh;
        }
        enlarged_context.imageSmoothingEnabled = false;
        enlarged_context.drawImage(screen, 0, 0, ew, eh);
        context.imageSmoothingEnabled = true;
        context.imageSmoothingQuality = 'low';  // bilinear
        context.drawImage(enlarged, r.x, r.y, r.w, r.h);
      },
    };
  }

  let drawer = null;
  if (!params.has('canvas2d')) {
    try {
      drawer = webgl_drawer();
    } catch (e) {
      drawer = null;
    }
  }
  if (drawer === null) drawer = canvas2d_drawer();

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

  // The picture last drawn, kept for drawing again at another size or look:
  // the RGBA page.js gave (a view of the program's memory, so it may have
  // moved on to a later period, which is as good), or the canvas's own.
  let pixels = null;

  // `image`: the ImageData that #screen has just been given, to spare
  // reading it back; without it the canvas is read.
  function draw(image) {
    if (image !== undefined) pixels = image.data;
    if (pixels === null || pixels.length === 0) pixels = screen_context.getImageData(0, 0, width, height).data;
    if (screen.hidden || device_w === 0 || device_h === 0) return;
    if (canvas.width !== device_w || canvas.height !== device_h) {
      canvas.width = device_w;
      canvas.height = device_h;
    }
    drawer.draw(pixels, look, canvas.width, canvas.height);
  }

  function set_look(name) {
    if (!looks.includes(name)) return;
    look = name;
    choice.value = name;
    draw();
  }

  choice.value = look;
  choice.addEventListener('change', () => {
    set_look(choice.value);
    try {
      localStorage.setItem(stored_key, look);
    } catch (e) {
      // not kept; the choice still holds for this visit
    }
    choice.blur();  // keys go to the show again
  });

  window.retraceLooks = {
    draw,
    set: set_look,
    // The next look, as explore mode's c key gives it; not kept (the
    // control's choice is).
    cycle() { set_look(looks[(looks.indexOf(look) + 1) % looks.length]); },
    get look() { return look; },
    get drawer() { return drawer.kind; },
    names: looks.slice(),
  };
})();
