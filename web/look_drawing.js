// Drawing the looks (platform/screen_look.h) for the page, in a worker
// (web/look_worker.js) or, where the browser has no OffscreenCanvas, in the
// page itself (web/looks.js): with WebGL 2 the window's shader
// (platform/look_shader.glsl, built into look_shader.js); with a 2D canvas
// what its scaling and blending offer: sharp as a whole-number enlargement
// scaled smoothly, crt as that times a pattern of the lines and the grille.
(function (root) {
  'use strict';

  const looks = ['sharp', 'pixels', 'crt'];
  const width = 320;
  const height = 200;

  function new_canvas(w, h) {
    if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(w, h);
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    return canvas;
  }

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

  function webgl_drawer(canvas, shader) {
    const gl = canvas.getContext('webgl2', { alpha: true, antialias: false, depth: false, stencil: false });
    if (!gl || typeof shader !== 'string') return null;
    const preamble = '#version 300 es\nprecision highp float;\nprecision highp int;\n';
    const source = shader;
    function compile(type, defines) {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, preamble + defines + source);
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
    let current_filter = 0;
    return {
      kind: 'webgl2',
      draw(pixels, name, w, h) {
        const index = looks.indexOf(name);
        const filter = name === 'pixels' ? gl.NEAREST : gl.LINEAR;
        gl.bindTexture(gl.TEXTURE_2D, texture);
        if (filter !== current_filter) {
          gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
          gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
          current_filter = filter;
        }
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

  // The crt look's beam lines and aperture grille over a rectangle of w x h
  // screen pixels, as factors of half the light (so that they fit a canvas;
  // the picture is then doubled): the shader's profile at every picture
  // level alike, and in levels rather than light.
  function crt_pattern(w, h) {
    const pattern = new_canvas(w, h);
    const context = pattern.getContext('2d');
    const image = context.createImageData(w, h);
    const line = h / 400;
    const sinc = (x) => (x < 1e-4 ? 1 : Math.sin(x) / x);
    const fade = (x) => Math.min(Math.max(x, 0), 1);
    const first = 0.9 * 0.75 * fade(line - 2) * sinc(Math.PI / line);
    const second = 0.18 * 0.56 * fade(line / 2 - 2) * sinc((2 * Math.PI) / line);
    const other = 0.72, gain = 3 / (1 + 2 * other), level_gain = 1.1;
    for (let y = 0; y < h; y++) {
      const t = (4 * Math.PI * (y + 0.5) * 200) / h;
      const beam = Math.sqrt(Math.max(0, 1 - first * Math.cos(t) + second * Math.cos(2 * t)));
      for (let x = 0; x < w; x++) {
        const i = (y * w + x) * 4;
        for (let c = 0; c < 3; c++) {
          const mask = Math.sqrt((x % 3 === c ? 1 : other) * gain * level_gain);
          image.data[i + c] = Math.min(255, Math.round(127.5 * beam * mask));
        }
        image.data[i + 3] = 255;
      }
    }
    context.putImageData(image, 0, 0);
    return pattern;
  }

  function canvas2d_drawer(canvas) {
    const context = canvas.getContext('2d');
    const enlarged = new_canvas(1, 1);
    const enlarged_context = enlarged.getContext('2d');
    const source = new_canvas(width, height);  // the picture (for crt with its glow mixed in)
    const source_context = source.getContext('2d');
    const source_image = source_context.createImageData(width, height);
    let pattern = null;
    return {
      kind: '2d',
      draw(pixels, name, w, h) {
        const r = picture_rect(w, h);
        context.globalCompositeOperation = 'source-over';
        context.clearRect(0, 0, w, h);
        if (name === 'crt') make_crt_picture(pixels, source_image.data);
        else source_image.data.set(pixels);
        source_context.putImageData(source_image, 0, 0);
        if (name === 'pixels') {
          context.imageSmoothingEnabled = false;
          context.drawImage(source, r.x, r.y, r.w, r.h);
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
        enlarged_context.drawImage(source, 0, 0, ew, eh);
        context.imageSmoothingEnabled = true;
        context.imageSmoothingQuality = 'low';  // bilinear
        context.drawImage(enlarged, r.x, r.y, r.w, r.h);
        if (name !== 'crt') return;
        // Times the lines and the grille (half), then the result again.
        if (pattern === null || pattern.width !== r.w || pattern.height !== r.h) pattern = crt_pattern(r.w, r.h);
        context.globalCompositeOperation = 'multiply';
        context.drawImage(pattern, r.x, r.y);
        context.globalCompositeOperation = 'color-dodge';  // over mid grey: twice the level
        context.fillStyle = 'rgb(128, 128, 128)';
        context.fillRect(r.x, r.y, r.w, r.h);
        context.globalCompositeOperation = 'source-over';
      },
    };
  }

  // WebGL 2 drawn in software costs more than the 2D canvas, and takes the
  // processor from the show's retraces and explore mode's seeks.
  function software_webgl() {
    const probe = new_canvas(1, 1).getContext('webgl2');
    if (!probe) return true;
    const info = probe.getExtension('WEBGL_debug_renderer_info');
    const renderer = String(probe.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : probe.RENDERER));
    const lose = probe.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return /swiftshader|llvmpipe|softpipe|software/i.test(renderer);
  }

  // A drawer for `canvas`: WebGL 2 where the browser has it in hardware
  // (`webgl`: even in software), unless `canvas2d`; else the 2D canvas.
  // draw(pixels, look, w, h) draws the RGBA picture into a canvas of w x h.
  function make_drawer(canvas, shader, { webgl = false, canvas2d = false } = {}) {
    if (webgl || (!canvas2d && !software_webgl())) {
      try {
        const drawer = webgl_drawer(canvas, shader);
        if (drawer !== null) return drawer;
      } catch (e) {
        // the 2D canvas, then
      }
    }
    return canvas2d_drawer(canvas);
  }

  // What the page and the worker call: a drawer that sizes `canvas` to
  // w x h, and draws only what it has not drawn already (the boot screen
  // stands still for seconds). paint() returns whether it drew.
  function make_painter(canvas, shader, options) {
    const drawer = make_drawer(canvas, shader, options);
    const drawn = new Uint32Array(width * height);
    let drawn_as = '';
    return {
      kind: drawer.kind,
      paint(pixels, look, w, h) {
        if (w === 0 || h === 0) return false;
        const as = `${look} ${w}x${h}`;
        const words = new Uint32Array(pixels.buffer, pixels.byteOffset, width * height);
        if (as === drawn_as) {
          let same = true;
          for (let i = 0; i < words.length && same; i++) same = words[i] === drawn[i];
          if (same) return false;
        }
        if (canvas.width !== w || canvas.height !== h) {
          canvas.width = w;
          canvas.height = h;
        }
        drawer.draw(pixels, look, w, h);
        drawn.set(words);
        drawn_as = as;
        return true;
      },
    };
  }

  root.retraceLookDrawing = { looks, width, height, picture_rect, make_crt_picture, make_painter };
})(self);
