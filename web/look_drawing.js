// Drawing the looks (platform/screen_look.h) for the page, in a worker
// (web/look_worker.js) or, where the browser has no OffscreenCanvas, in the
// page itself (web/looks.js), with the window's own code: its drawing on the
// processor, the crt look's picture and the picture's rectangle built into
// look_drawing.wasm (web/look_wasm.cpp), and its shader for WebGL 2
// (looks/look_shader.glsl with the looks' constants, in look_shader.js).
(function (root) {
  'use strict';

  const { looks } = root.retraceLookSource;
  const width = 320;
  const height = 200;

  function new_canvas(w, h) {
    if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(w, h);
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    return canvas;
  }

  // The window's drawing built for the page (web/look_wasm.cpp): one
  // module for the page or its worker. Its memory grows with the surface,
  // so views of it are made anew after each call.
  async function load_module() {
    const response = await fetch('look_drawing.wasm');
    if (!response.ok) throw new Error(`look_drawing.wasm: ${response.status}`);
    const imports = {
      env: { browser_sin: Math.sin, browser_cos: Math.cos, emscripten_notify_memory_growth() {} },
      wasi_snapshot_preview1: { proc_exit(code) { throw new Error(`the looks' module ended (${code})`); } },
    };
    const { instance } = await WebAssembly.instantiate(await response.arrayBuffer(), imports);
    const e = instance.exports;
    e._initialize();
    const bytes = (at, length) => new Uint8Array(e.memory.buffer, at, length);
    const picture_bytes = width * height * 4;
    return {
      // Where the picture goes on a surface of w x h: the largest 4:3
      // rectangle, centred (letterbox_rect in platform/screen_geometry.h).
      rect(w, h) {
        const [x, y, rw, rh] = new Int32Array(e.memory.buffer, e.look_rect(w, h), 4);
        return { x, y, w: rw, h: rh };
      },
      set_picture(pixels) { bytes(e.look_picture(), picture_bytes).set(pixels); },
      // The picture given, with the crt look's glow mixed in.
      crt_picture() { return bytes(e.look_crt_picture(), picture_bytes); },
      // The picture given, in `look` on a surface of w x h: RGBA, transparent
      // outside the picture's rectangle.
      draw(look, w, h) {
        e.look_plan(looks.indexOf(look), w, h);
        return new Uint8ClampedArray(e.memory.buffer, e.look_draw(), w * h * 4);
      },
    };
  }

  // ---- WebGL 2: the window's shader.

  function webgl_drawer(canvas, shader, module) {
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
          module.set_picture(pixels);
          upload = module.crt_picture();
        }
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE,
          new Uint8Array(upload.buffer, upload.byteOffset, upload.byteLength));
        const r = module.rect(w, h);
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

  // ---- The processor: the window's drawing, into a 2D canvas.

  function canvas2d_drawer(canvas, module) {
    const context = canvas.getContext('2d');
    return {
      kind: '2d',
      draw(pixels, name, w, h) {
        module.set_picture(pixels);
        const surface = module.draw(name, w, h);
        const r = module.rect(w, h);
        // Only the picture's rectangle: the rest stays as the canvas was
        // made at this size, transparent.
        context.putImageData(new ImageData(surface, w, h), 0, 0, r.x, r.y, r.w, r.h);
      },
    };
  }

  // WebGL 2 drawn in software costs more than the processor's drawing
  // (bench/web_looks.mjs times both), and takes the processor from the
  // show's retraces and explore mode's seeks.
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
  // (`webgl`: even in software), unless `canvas2d`; else the processor.
  // draw(pixels, look, w, h) draws the RGBA picture into a canvas of w x h.
  function make_drawer(canvas, shader, module, { webgl = false, canvas2d = false } = {}) {
    if (webgl || (!canvas2d && !software_webgl())) {
      try {
        const drawer = webgl_drawer(canvas, shader, module);
        if (drawer !== null) return drawer;
      } catch (e) {
        // the processor, then
      }
    }
    return canvas2d_drawer(canvas, module);
  }

  // What the page and the worker call: a drawer that sizes `canvas` to
  // w x h, and draws only what it has not drawn already (the boot screen
  // stands still for seconds). paint() returns whether it drew. `source` is
  // look_shader.js's. A promise, fulfilled once the module is ready.
  async function make_painter(canvas, source, options) {
    const drawer = make_drawer(canvas, source.shader, await load_module(), options);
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

  root.retraceLookDrawing = { looks, width, height, make_painter };
})(self);
