// Explore mode: the show as a player that pauses, steps both ways and jumps
// to any display period at once, through the seek engine (web/explore.cpp).
// The keys are the window's (retrace --explore); for mouse and touch there is
// a control bar over the bottom of the picture. The address's fragment
// follows the shown period (#p=N), so that a moment can be shared by its link.
//
// It opens from the Explore button, from ?explore (period 0, playing) or from
// #p=N (paused at N). page.js hands it the page through RetraceExplore.install
// and asks it first whether the page should open exploring.
//
// Every seek that a control asks for is recorded as performance.measure
// 'seek', from the input event that asked for it to the picture drawn; the
// first picture, which runs from the start or from a link's keyframe
// (web/keyframes.js), as 'open'. The page's state for the browser
// tests is window.retrace.explore.
(function (root) {
  'use strict';

  const width = 320;
  const height = 200;
  const pixels = width * height;
  const periods_per_second = 70;
  const pixel_shape = [6, 5];        // one pixel of 320x200 on a 4:3 screen, as --screenshot states it
  const slowest = -4;                // speeds are 2^e: 1/16x ...
  const fastest = 2;                 // ... 4x
  const bar_rest_ms = 2000;          // the bar hides after this long without pointer movement
  const run_ahead_ms = 4;            // one slice of running ahead: the longest a key waits for it
  const roles = ['draw', 'show', 'map'];

  let page = null;  // page.js's hooks
  let ex = null;    // the explorer, once open

  // Runs a task next, with no clamped delay: the page's hand-off.
  const soon = (task) => page.soon(task);

  // The period a fragment asks for (web/link.js): null without '#p='; a
  // link that cannot be taken as it is says so on the screen.
  function asked_period(hash) {
    if (RetraceLink.period(hash, Infinity) === null) return null;  // no link: no engine needed yet
    const asked = RetraceLink.period(hash, page.module()._explore_open() >>> 0);
    if (asked !== null && asked.note !== null) page.say(asked.note);
    return asked === null ? null : asked.period;
  }

  function c_string(heap, pointer) {
    let text = '';
    while (heap[pointer] !== 0) text += String.fromCharCode(heap[pointer++]);
    return text;
  }

  // m:ss.ss at the start of `period`.
  function time_text(period) {
    const hundredths = Math.floor((period * 100) / periods_per_second);
    const seconds = Math.floor(hundredths / 100) % 60;
    return `${Math.floor(hundredths / 6000)}:${String(seconds).padStart(2, '0')}.` +
      String(hundredths % 100).padStart(2, '0');
  }

  function speed_text(e) {
    return e >= 0 ? `${1 << e}x` : `1/${1 << -e}x`;
  }

  const icons = {
    back: '<path d="M5 4h2v16H5zM19 4v16L8 12z"/>',
    forward: '<path d="M17 4h2v16h-2zM5 4v16l11-8z"/>',
    play: '<path d="M6 4v16l14-8z"/>',
    pause: '<path d="M6 4h4v16H6zM14 4h4v16h-4z"/>',
    slower: '<path d="M4 11h16v2H4z"/>',
    faster: '<path d="M11 4h2v7h7v2h-7v7h-2v-7H4v-2h7z"/>',
  };
  const icon = (name) => `<svg viewBox="0 0 24 24" aria-hidden="true" focusable="false">${icons[name]}</svg>`;

  function make_bar(last) {
    const bar = document.createElement('div');
    bar.id = 'bar';
    bar.setAttribute('role', 'group');
    bar.setAttribute('aria-label', 'Explore controls');
    bar.innerHTML = `
      <button type="button" data-act="back" aria-label="One period back" title="One period back (,)">${icon('back')}</button>
      <button type="button" data-act="play" aria-label="Play" title="Play or pause (Space)">${icon('play')}</button>
      <button type="button" data-act="forward" aria-label="One period forward" title="One period forward (.)">${icon('forward')}</button>
      <div class="scrub" role="slider" tabindex="0" aria-label="Display period" aria-valuemin="0"
           aria-valuemax="${last}" aria-valuenow="0"><div class="track"><div class="fill"></div></div><div class="thumb"></div></div>
      <span class="where"></span>
      <button type="button" data-act="slower" aria-label="Slower" title="Slower ([)">${icon('slower')}</button>
      <span class="speed"></span>
      <button type="button" data-act="faster" aria-label="Faster" title="Faster (])">${icon('faster')}</button>`;
    return bar;
  }

  function full_canvas(id) {
    const canvas = document.createElement('canvas');
    canvas.id = id;
    canvas.hidden = true;
    canvas.setAttribute('aria-hidden', 'true');
    return canvas;
  }

  class Explorer {
    constructor(M) {
      this.M = M;
      this.last = M._explore_open() >>> 0;
      const heap = M.HEAPU8;
      this.sections = [];
      const count = M._explore_section_count();
      for (let i = 0; i < count; i++) {
        const title = c_string(heap, M._explore_section_title(i) >>> 0);
        this.sections.push({
          first: M._explore_section_first(i) >>> 0,
          title: M._explore_section_in_relief(i) ? `${title} in relief` : title,
        });
      }
      const font = M._explore_font() >>> 0;
      this.text = new GlyphText(heap.slice(font, font + 1024));

      this.shown = -1;
      this.frame = 0;
      this.playing = false;
      this.speed = 0;          // the exponent: 2^speed periods per retrace
      this.clock = null;       // while playing: retraces since the last start, on the page's clock
      this.base = 0;           // while playing: the period shown at that start
      this.prepared = false;
      this.overlay_on = false;
      this.inspector_on = false;
      this.pointer = null;     // the pointer over the inspector, in its pixels
      this.wheel = 0;
      this.image = null;
      this.request = null;     // when the input event being handled happened

      // What the tests read: where the player is, what the overlay says, and
      // what the inspector shows (roles as page letters, the entry the
      // pointer names, and where its swatches and pages lie in CSS pixels).
      const state = {
        active: true, last: this.last, period: -1, frame: 0, playing: false, speed: 1,
        prepared: false, overlay: false, inspector: false, sections: this.sections,
        info: [], roles: null, pointed: null, layout: null,
        seek: (period) => this.seek(period),  // as a control asks for it (bench/web_seek.mjs)
      };
      this.state = state;
      page.state.explore = state;

      this.build();
      requestAnimationFrame((now) => this.tick(now));
      soon(() => this.run_ahead());
    }

    // Handles an input event, whose time the seeks it asks for start from.
    asked(event, action) {
      this.request = event.timeStamp;
      try {
        action();
      } finally {
        this.request = null;
      }
    }

    // The page's parts of explore mode: the bar, the overlay, the inspector.
    build() {
      this.bar = make_bar(this.last);
      this.overlay = full_canvas('overlay');
      this.inspector = full_canvas('inspector');
      this.inspector_pages = [0, 1, 2, 3].map(() => {
        const c = document.createElement('canvas');
        c.width = width;
        c.height = height;
        return c;
      });
      document.body.append(this.overlay, this.inspector, this.bar);
      document.body.classList.add('exploring');
      page.canvas.title = 'A click plays or pauses';

      const marks = this.bar.querySelector('.track');
      for (const section of this.sections) {
        if (section.first === 0) continue;
        const mark = document.createElement('div');
        mark.className = 'mark';
        mark.style.left = `${(100 * section.first) / this.last}%`;
        mark.title = section.title;
        marks.append(mark);
      }
      this.scrub = this.bar.querySelector('.scrub');
      this.fill = this.bar.querySelector('.fill');
      this.thumb = this.bar.querySelector('.thumb');
      this.where = this.bar.querySelector('.where');
      this.speed_label = this.bar.querySelector('.speed');
      this.play_button = this.bar.querySelector('[data-act=play]');

      this.bar.addEventListener('click', (event) => this.asked(event, () => {
        const button = event.target.closest('button');
        if (!button) return;
        const act = button.dataset.act;
        if (act === 'play') this.toggle();
        else if (act === 'back') this.step(-1);
        else if (act === 'forward') this.step(1);
        else if (act === 'slower') this.set_speed(this.speed - 1);
        else if (act === 'faster') this.set_speed(this.speed + 1);
      }));

      // The scrub bar: a press or a drag seeks there. Pointer moves come at
      // most once per animation frame, so each one seeks at once.
      const scrub_to = (event) => {
        const box = this.scrub.getBoundingClientRect();
        const at = Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
        this.asked(event, () => this.seek(Math.round(at * this.last)));
      };
      this.scrub.addEventListener('pointerdown', (event) => {
        if (event.button !== 0) return;
        this.scrub.setPointerCapture(event.pointerId);
        this.scrubbing = true;
        scrub_to(event);
      });
      this.scrub.addEventListener('pointermove', (event) => {
        if (this.scrubbing) scrub_to(event);
      });
      const scrub_end = () => { this.scrubbing = false; };
      this.scrub.addEventListener('pointerup', scrub_end);
      this.scrub.addEventListener('pointercancel', scrub_end);

      // The picture: a click plays or pauses; a tap shows or hides the bar;
      // the wheel steps periods (up: forward).
      page.canvas.addEventListener('pointerdown', (event) => {
        if (event.pointerType === 'mouse') {
          if (event.button === 0) this.asked(event, () => this.toggle());
        } else if (this.bar.classList.contains('awake')) {
          this.bar_rest(0);
        } else {
          this.bar_wake();
        }
      });
      window.addEventListener('wheel', (event) => {
        if (event.target.closest && event.target.closest('#bar')) return;
        event.preventDefault();
        let steps = 0;
        if (event.deltaMode === 0) {
          this.wheel += event.deltaY;
          steps = Math.trunc(this.wheel / 100);
          this.wheel -= steps * 100;
        } else {
          steps = Math.sign(event.deltaY);
        }
        if (steps !== 0) this.asked(event, () => this.step(-steps));
      }, { passive: false });

      window.addEventListener('pointermove', (event) => {
        if (event.pointerType === 'mouse') this.bar_wake();
        if (this.inspector_on && event.target === this.inspector) {
          const ratio = window.devicePixelRatio || 1;
          this.pointer = { x: event.clientX * ratio, y: event.clientY * ratio };
          this.draw_inspector();
        }
      });
      this.bar.addEventListener('pointerenter', () => { this.bar_hover = true; });
      this.bar.addEventListener('pointerleave', () => { this.bar_hover = false; this.bar_wake(); });
      window.addEventListener('keydown', (event) => this.asked(event, () => this.key(event)));
      window.addEventListener('resize', () => this.refresh());
      this.bar_wake();
    }

    bar_wake() {
      this.bar.classList.add('awake');
      this.bar_rest(bar_rest_ms);
    }

    bar_rest(after) {
      clearTimeout(this.bar_timer);
      this.bar_timer = setTimeout(() => {
        if (this.bar_hover || this.scrubbing) this.bar_rest(bar_rest_ms);
        else this.bar.classList.remove('awake');
      }, after);
    }

    // Makes `period` the picture on the canvas and everything that shows it
    // follow: the border, the bar, the overlay and the inspector.
    show(period) {
      const M = this.M;
      const pointer = M._explore_seek(period) >>> 0;
      const heap = M.HEAPU8;
      if (this.image === null || this.image.data.buffer !== heap.buffer || this.image_pointer !== pointer) {
        this.image = new ImageData(new Uint8ClampedArray(heap.buffer, pointer, pixels * 4), width, height);
        this.image_pointer = pointer;
      }
      page.context.putImageData(this.image, 0, 0);
      if (window.retraceLooks) window.retraceLooks.draw(this.image);  // the picture again, in the chosen look
      this.shown = M._explore_period() >>> 0;
      this.frame = M._explore_frame() >>> 0;
      page.set_border(M.HEAPU32[(M._explore_colours() >>> 0) >>> 2]);
      page.state.drawn = this.shown;
      this.refresh();
    }

    // A seek asked for by a control: the playing state stays as it is.
    seek(period) {
      const start = Math.min(this.request ?? Infinity, performance.now());
      period = Math.min(this.last, Math.max(0, Math.round(period)));
      this.show(period);
      performance.measure('seek', { start, end: performance.now(), detail: { period: this.shown } });
      if (this.playing) this.start_clock(performance.now());
      this.follow_address();
    }

    step(periods) {
      this.pause();
      this.seek(this.shown + periods);
    }

    start_clock(now) {
      this.clock = new RetraceClock(now);
      this.base = this.shown;
    }

    play() {
      if (this.playing) return;
      if (this.shown >= this.last) this.seek(0);  // at the end, play starts the show again
      this.playing = true;
      this.start_clock(performance.now());
      this.refresh();
    }

    pause() {
      if (!this.playing) return;
      this.playing = false;
      this.clock = null;
      this.follow_address();
      this.refresh();
    }

    toggle() {
      if (this.playing) this.pause();
      else this.play();
    }

    set_speed(e) {
      e = Math.min(fastest, Math.max(slowest, e));
      if (e === this.speed) return;
      this.speed = e;
      if (this.playing) this.start_clock(performance.now());
      this.refresh();
    }

    // The start of the next section after the shown period, or of the last
    // one that starts before it.
    next_section() {
      const next = this.sections.find((s) => s.first > this.shown);
      return next ? next.first : this.last;
    }

    previous_section() {
      const before = this.sections.filter((s) => s.first < this.shown);
      return before.length > 0 ? before[before.length - 1].first : 0;
    }

    section_of(period) {
      let section = this.sections[0];
      for (const s of this.sections) if (s.first <= period) section = s;
      return section;
    }

    follow_address() {
      const hash = `#p=${this.shown}`;
      if (location.hash !== hash) history.replaceState(history.state, '', hash);
    }

    // The keys of the window's explore mode. Keys with Ctrl, Alt or Meta are
    // the browser's; Space and Enter on a button press the button; Tab and
    // Shift+Tab move between the controls once one has the focus (Shift+Tab
    // from the picture goes to the last of them), Escape leaves them.
    key(event) {
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      const on_button = event.target instanceof Element && event.target.closest('button') !== null;
      const on_control = on_button || (event.target instanceof Element && event.target.closest('[tabindex]') !== null);
      const shift = event.shiftKey;
      switch (event.key) {
        case ' ':
          if (on_button) return;
          this.toggle();
          break;
        case '.': this.step(1); break;
        case ',': this.step(-1); break;
        case 'ArrowRight': this.seek(this.shown + (shift ? 1 : 5) * periods_per_second); break;
        case 'ArrowLeft': this.seek(this.shown - (shift ? 1 : 5) * periods_per_second); break;
        case 'Home': this.seek(0); break;
        case 'End': this.seek(this.last); break;
        case 'PageDown': this.seek(this.next_section()); break;
        case 'PageUp': this.seek(this.previous_section()); break;
        case ']': this.set_speed(this.speed + 1); break;
        case '[': this.set_speed(this.speed - 1); break;
        case 'Backspace': this.set_speed(0); break;
        case 'i': case 'I': this.set_overlay(!this.overlay_on); break;
        case 'Tab':
          if (on_control || shift) return;
          this.set_inspector(!this.inspector_on);
          break;
        case 'Escape':  // closes the inspector, or gives the keys back to the picture
          if (this.inspector_on) this.set_inspector(false);
          else if (on_control) event.target.blur();
          else return;
          break;
        case 'f': case 'F': page.toggle_fullscreen(); break;
        case 's': case 'S': this.download(); break;
        case 'c': case 'C': if (window.retraceLooks) window.retraceLooks.cycle(); break;
        default: return;
      }
      event.preventDefault();
    }

    set_overlay(on) {
      this.overlay_on = on;
      this.overlay.hidden = !on;
      this.refresh();
    }

    set_inspector(on) {
      this.inspector_on = on;
      this.inspector.hidden = !on;
      document.body.classList.toggle('inspecting', on);
      this.inspected = -1;
      this.M._explore_keep_pages(on);  // with pages kept, the shown picture is taken again
      this.refresh();
    }

    // The shown period as the exact indexed PNG that --screenshot writes.
    download() {
      const M = this.M;
      const heap = M.HEAPU8;
      const at = M._explore_indices() >>> 0;
      const indices = heap.slice(at, at + pixels);
      const colours = new Uint8Array(heap.buffer, M._explore_colours() >>> 0, 256 * 4);
      const palette = new Uint8Array(256 * 3);
      for (let i = 0; i < 256; i++) palette.set(colours.subarray(4 * i, 4 * i + 3), 3 * i);
      const name = `retrace-${String(this.shown).padStart(4, '0')}.png`;
      RetracePng.encode_indexed_png({ width, height, indices, palette, shape: pixel_shape }).then((png) => {
        const url = URL.createObjectURL(new Blob([png], { type: 'image/png' }));
        const link = document.createElement('a');
        link.href = url;
        link.download = name;
        document.body.append(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60_000);
      });
    }

    // One animation frame: playing moves on by the retraces that have
    // ended since it started, 2^speed periods each (never a blend: slow
    // speeds hold a picture, fast ones skip).
    tick(now) {
      if (this.playing) {
        const retraces = this.clock.ended(now);
        const target = Math.min(this.last, this.base + Math.floor(retraces * 2 ** this.speed));
        if (target !== this.shown) this.show(target);
        if (target >= this.last) this.pause();
      }
      requestAnimationFrame((t) => this.tick(t));
    }

    // Runs the engine ahead, one short slice per task, until it covers the
    // whole show and every seek is fast: input and animation frames get
    // their turn between two slices.
    run_ahead() {
      this.prepared = this.M._explore_prepare(run_ahead_ms) !== 0;
      this.state.prepared = this.prepared;
      if (!this.prepared) soon(() => this.run_ahead());
    }

    refresh() {
      const s = this.state;
      s.period = this.shown;
      s.frame = this.frame;
      s.playing = this.playing;
      s.speed = 2 ** this.speed;
      s.overlay = this.overlay_on;
      s.inspector = this.inspector_on;
      s.info = this.info_lines();

      const play_label = this.playing ? 'Pause' : 'Play';
      if (this.play_button.getAttribute('aria-label') !== play_label) {
        this.play_button.setAttribute('aria-label', play_label);
        this.play_button.innerHTML = icon(this.playing ? 'pause' : 'play');
      }
      const at = `${(100 * this.shown) / this.last}%`;
      this.fill.style.width = at;
      this.thumb.style.left = at;
      this.where.textContent = `${String(this.shown).padStart(4, '0')} ${time_text(this.shown)}`;
      this.speed_label.textContent = speed_text(this.speed);
      // The window's title names the moment, as a link to it would.
      const title = `retrace - ${this.playing ? '' : `${this.shown} - `}${this.section_of(this.shown).title}`;
      if (document.title !== title) document.title = title;
      this.scrub.setAttribute('aria-valuenow', String(this.shown));
      this.scrub.setAttribute('aria-valuetext',
        `period ${this.shown}, ${time_text(this.shown)}, ${this.section_of(this.shown).title}`);
      if (this.overlay_on) this.draw_overlay();
      if (this.inspector_on) this.draw_inspector();
    }

    // Sizes a full-window canvas to the window's device pixels.
    fit(canvas) {
      const ratio = window.devicePixelRatio || 1;
      const w = Math.round(window.innerWidth * ratio);
      const h = Math.round(window.innerHeight * ratio);
      if (canvas.width !== w || canvas.height !== h) {
        canvas.width = w;
        canvas.height = h;
      }
      return ratio;
    }

    info_lines() {
      return [
        `period ${this.shown} / ${this.last}`,
        `time ${time_text(this.shown)}`,
        `frame ${this.frame}`,
        `section ${this.section_of(this.shown).title}`,
        `speed ${speed_text(this.speed)}`,
        this.playing ? 'playing' : 'paused',
      ];
    }

    // The info overlay, over the picture's top left corner, at the window's
    // resolution and never in the picture itself.
    draw_overlay() {
      const canvas = this.overlay;
      const ratio = this.fit(canvas);
      const context = canvas.getContext('2d');
      context.clearRect(0, 0, canvas.width, canvas.height);
      const box = page.canvas.getBoundingClientRect();
      const scale = Math.max(1, Math.floor((box.height * ratio) / 300));
      const lines = this.info_lines();
      const line = 10 * scale;
      const pad = 4 * scale;
      const w = Math.max(...lines.map((l) => GlyphText.width(l, scale))) + 2 * pad;
      const x = Math.round(box.left * ratio) + pad;
      const y = Math.round(box.top * ratio) + pad;
      context.fillStyle = 'rgba(0, 0, 0, 0.65)';
      context.fillRect(x, y, w, lines.length * line + 2 * pad - 2 * scale);
      lines.forEach((l, i) => this.text.draw(context, l, x + pad, y + pad + i * line, scale, '#fff'));
    }

    // The inspector: the four pages as they stood when the picture was taken,
    // with their roles, and the colour table as swatches; the entry under the
    // pointer (on a swatch or a page's pixel) is named with its index and its
    // 6-bit levels.
    draw_inspector() {
      const M = this.M;
      const canvas = this.inspector;
      const ratio = this.fit(canvas);
      const context = canvas.getContext('2d');
      const W = canvas.width;
      const H = canvas.height;
      context.imageSmoothingEnabled = false;
      context.fillStyle = '#111';
      context.fillRect(0, 0, W, H);
      const scale = Math.max(1, Math.floor(Math.min(W / 480, H / 300)));
      const margin = 8 * scale;
      const line = 10 * scale;
      const heap = M.HEAPU8;
      const colours = new Uint32Array(heap.buffer, M._explore_colours() >>> 0, 256);
      const dac = heap.subarray(M._explore_dac() >>> 0, (M._explore_dac() >>> 0) + 768);
      const text = (t, x, y, colour = '#ccc') => this.text.draw(context, t, x, y, scale, colour);

      // The header, on two lines where one is too narrow.
      let y = margin;
      const head = `period ${this.shown} / ${this.last}  frame ${this.frame}`;
      const section = this.section_of(this.shown).title;
      if (GlyphText.width(`${head}  ${section}`, scale) <= W - 2 * margin) {
        text(`${head}  ${section}`, margin, y, '#fff');
      } else {
        text(head, margin, y, '#fff');
        y += line;
        text(section, margin, y, '#fff');
      }
      y += line + margin;

      // The pages as the show uses them: those drawn into or shown in their
      // 320x200 picture view, in the picture's 4:3 shape; the others as the
      // 256x256 maps they hold, square. Four in a row, or two rows of two
      // where a row of four leaves no room for their labels.
      const across = (W - 5 * margin) / 4 >= GlyphText.width('page_a: draw, show', scale) ? 4 : 2;
      const page_w = Math.floor((W - (across + 1) * margin) / across);
      const page_h = Math.floor((page_w * 3) / 4);
      const page_row = line + page_h + margin;
      const role_of = roles.map((_, r) => M._explore_role(r));
      this.state.roles = Object.fromEntries(roles.map((name, r) => [name, 'ABCD'[role_of[r]]]));
      const pages = [];
      for (let p = 0; p < 4; p++) {
        const x = margin + (p % across) * (page_w + margin);
        const top = y + Math.floor(p / across) * page_row;
        const held = roles.filter((_, r) => role_of[r] === p);
        const picture_view = held.includes('draw') || held.includes('show');
        const view = picture_view ? { cols: width, rows: height } : { cols: 256, rows: 256 };
        text(`page_${'abcd'[p]}${held.length ? ': ' + held.join(', ') : ''}${picture_view ? '' : '  (a 256x256 map)'}`,
          x, top, held.length ? '#fff' : '#888');
        const bytes = heap.subarray(M._explore_page(p) >>> 0, (M._explore_page(p) >>> 0) + view.cols * view.rows);
        const off = this.inspector_pages[p];
        if (this.inspected !== this.shown || off.width !== view.cols) {
          off.width = view.cols;
          off.height = view.rows;
          const image = new ImageData(view.cols, view.rows);
          const words = new Uint32Array(image.data.buffer);
          for (let i = 0; i < words.length; i++) words[i] = colours[bytes[i]];
          off.getContext('2d').putImageData(image, 0, 0);
        }
        // A map keeps its square shape inside the page's place, centred.
        const w = picture_view ? page_w : page_h;
        const px = x + Math.floor((page_w - w) / 2);
        context.drawImage(off, px, top + line, w, page_h);
        pages.push({ x: px, y: top + line, w, h: page_h, bytes, cols: view.cols, rows: view.rows });
      }
      this.inspected = this.shown;
      y += (4 / across) * page_row;

      // The colour table: 32 x 8 or 16 x 16 swatches, whichever is larger,
      // above the room the bar takes along the window's bottom.
      const room_h = H - y - 2 * line - margin - Math.ceil(this.bar.getBoundingClientRect().height * ratio);
      const room_w = W - 2 * margin;
      const grids = [[32, 8], [16, 16]].map(([cols, rows]) =>
        ({ cols, rows, size: Math.max(1, Math.floor(Math.min(room_w / cols, room_h / rows))) }));
      const grid = grids[0].size >= grids[1].size ? grids[0] : grids[1];
      for (let i = 0; i < 256; i++) {
        const w = colours[i];
        context.fillStyle = `rgb(${w & 255}, ${(w >>> 8) & 255}, ${(w >>> 16) & 255})`;
        context.fillRect(margin + (i % grid.cols) * grid.size, y + Math.floor(i / grid.cols) * grid.size,
          grid.size, grid.size);
      }

      // What the pointer is over.
      let entry = -1;
      let where = '';
      let on_page = null;
      const at = this.pointer;
      if (at !== null) {
        const col = Math.floor((at.x - margin) / grid.size);
        const row = Math.floor((at.y - y) / grid.size);
        if (col >= 0 && col < grid.cols && row >= 0 && row < grid.rows) entry = row * grid.cols + col;
        pages.forEach((pg, p) => {
          const px = Math.floor(((at.x - pg.x) * pg.cols) / pg.w);
          const py = Math.floor(((at.y - pg.y) * pg.rows) / pg.h);
          if (at.x >= pg.x && px < pg.cols && at.y >= pg.y && py < pg.rows) {
            entry = pg.bytes[py * pg.cols + px];
            where = `page_${'abcd'[p]} ${px},${py}: `;
            on_page = { page: 'ABCD'[p], x: px, y: py };
          }
        });
      }
      this.state.layout = {
        table: { x: margin / ratio, y: y / ratio, cols: grid.cols, rows: grid.rows, size: grid.size / ratio },
        pages: pages.map((pg) => ({ x: pg.x / ratio, y: pg.y / ratio, width: pg.w / ratio, height: pg.h / ratio,
          cols: pg.cols, rows: pg.rows })),
      };
      this.state.pointed = entry < 0 ? null
        : { entry, levels: Array.from(dac.subarray(3 * entry, 3 * entry + 3)), on_page };
      const name_y = y + grid.rows * grid.size + margin / 2;
      if (entry >= 0) {
        const x = margin + (entry % grid.cols) * grid.size;
        const sy = y + Math.floor(entry / grid.cols) * grid.size;
        context.lineWidth = Math.max(1, scale);
        context.strokeStyle = '#fff';
        context.strokeRect(x + 0.5, sy + 0.5, grid.size - 1, grid.size - 1);
        context.strokeStyle = '#000';
        context.strokeRect(x + 1.5 + scale, sy + 1.5 + scale, grid.size - 3 - 2 * scale, grid.size - 3 - 2 * scale);
        const name = `${where}colour ${entry}`;
        const levels = `6-bit levels ${dac[3 * entry]} ${dac[3 * entry + 1]} ${dac[3 * entry + 2]}`;
        if (GlyphText.width(`${name}: ${levels}`, scale) <= W - 2 * margin) {
          text(`${name}: ${levels}`, margin, name_y, '#fff');
        } else {
          text(name, margin, name_y, '#fff');
          text(levels, margin, name_y + line, '#fff');
        }
      } else {
        text('colour table: point at a swatch or a pixel', margin, name_y, '#888');
      }
    }
  }

  // Opens explore mode at `period`, playing or paused; the play under way,
  // if any, ends first.
  let opening = null;
  function open(period, playing) {
    if (opening !== null) {
      opening.then(() => open(period, playing));
      return;
    }
    if (ex !== null) {
      ex.seek(period);
      if (playing) ex.play();
      else ex.pause();
      return;
    }
    const start = performance.now();
    // A link far into the show starts from its keyframe (web/keyframes.js).
    const keyframe = () => (root.RetraceKeyframes && period > 0 ? root.RetraceKeyframes.give(period, page.module()) : null);
    opening = page.stop_watching().then(keyframe).then(() => {
      opening = null;
      page.show_picture();
      ex = new Explorer(page.module());
      const at = Math.min(ex.last, Math.max(0, period));
      ex.show(at);
      performance.measure('open', { start, end: performance.now(), detail: { period: ex.shown } });
      if (playing) ex.play();
      else ex.follow_address();
    });
  }

  // Installs the ways into explore mode: the button, and later changes of
  // the fragment (a pasted link).
  let ready = false;  // the program has loaded
  function install(hooks) {
    page = hooks;
    const button = document.getElementById('explore');
    button.disabled = true;
    button.addEventListener('click', () => {
      button.blur();
      const state = page.state;
      if (state.running) open(Math.max(0, state.drawn), true);
      else open(0, true);
    });
    window.addEventListener('hashchange', () => {
      if (!ready) return;  // the fragment is read once the program has loaded
      const period = asked_period(location.hash);
      if (period !== null) open(period, false);
    });
  }

  // Called once the program has loaded: opens explore mode if the address
  // asks for it and returns whether it did.
  function open_if_asked() {
    ready = true;
    document.getElementById('explore').disabled = false;
    const period = asked_period(location.hash);
    if (period !== null) {
      open(period, false);
      return true;
    }
    if (new URLSearchParams(location.search).has('explore')) {
      open(0, true);
      return true;
    }
    return false;
  }

  root.RetraceExplore = { install, open_if_asked };
})(this);
