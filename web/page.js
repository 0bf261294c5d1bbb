// The page around the show: paces its retraces on the browser's clock, draws
// the latest period image on every animation frame, turns key presses and
// clicks on the picture into the show's key presses, and offers to play again
// once the show has ended. The border around the picture shows the display's
// colour 0, as a monitor's did. Explore mode (web/explore.js) can take over
// from watching.
//
// Each animation frame shows what the presentation policy, in the program
// (web/page_screen.h), chooses of the periods that have come: at a refresh
// rate that is a whole multiple of 70 Hz every period for the same number of
// refreshes, elsewhere the period due (even) or the periods within the
// refresh mixed in linear light (blend); with free each period is drawn when
// it is due. The policy comes from ?sync=even|blend|free, else from the last
// choice made in explore mode's More menu (kept as the look is), else even.
//
// Options (query string):
//   ?sync=NAME    the presentation policy, as above
//   ?turbo        the whole show runs as fast as it can (no retrace waits)
//   ?turbo=N      periods up to N begin without waiting, then real time
//   ?capture=A,B  keeps the RGBA image of those periods in retrace.captured
//   ?digests      keeps a digest of every period's image in retrace.digests
//   ?journal      keeps the screen's inputs and choices in retrace.journal
//
// Once visited it works offline (web/service_worker.js); opened from a file,
// or without its program, it says why it cannot run.
//
// window.retrace is the page's state, read by the browser tests. `drawn` is
// the period the canvas shows, or where it shows a mix (blend), the period
// that covers most of the refresh; `mix` then lists the periods mixed with
// their weights (null for an exact picture). The captures and digests are
// always each period's exact picture.
(function () {
  'use strict';

  const width = 320;
  const height = 200;
  const image_bytes = width * height * 4;
  const yield_after_ms = 25;  // the longest stretch a fast run keeps the page busy
  const note_ms = 8000;       // how long a note stays, to be read
  const sync_names = ['even', 'blend', 'free'];  // the policies, by their number in the program
  const sync_key = 'retrace.sync';
  const report_ms = 1000;     // how often the report of what the display showed is read again

  const params = new URLSearchParams(location.search);
  const turbo_until = !params.has('turbo')
    ? 0
    : params.get('turbo') === '' ? Infinity : Number(params.get('turbo'));
  const capture = new Set(
    (params.get('capture') || '').split(',').filter((s) => s !== '').map(Number));

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const ended_panel = document.getElementById('ended');
  const again_button = document.getElementById('again');
  const fullscreen_button = document.getElementById('fullscreen');
  const status_line = document.getElementById('status');
  const note_list = document.getElementById('note');
  const update_note = document.getElementById('update');

  // The policy: the link's, else the last one chosen, else even. A ?sync=
  // that names none is said on the screen.
  const sync_asked = RetraceLink.sync(location.search, sync_names);
  function stored_sync() {
    try {
      return localStorage.getItem(sync_key);
    } catch {
      return null;  // storage refused (private windows, policies)
    }
  }
  let sync = [sync_asked && sync_asked.sync, stored_sync()].find((name) => sync_names.includes(name)) || 'even';

  const retrace = {
    run: 0,            // plays so far, counting the current one
    running: false,
    ended: false,
    t0: 0,             // when period 0 began (performance.now)
    period: 0,         // the current display period
    periodTime: 0,     // when it began
    images: 0,         // period images received in this play
    latest: -1,        // the period of the latest image
    drawn: -1,         // the period whose image the canvas shows (the main one of a mix)
    mix: null,         // a mix on the canvas: [[period, weight], ...]; null for an exact picture
    get sync() { return sync; },  // the presentation policy
    // What the display showed, as --stats reports it, one line each (read at
    // most once a second), and the refresh rate measured.
    display: [],
    hz: 0,
    // With ?journal: the screen's inputs while watching and its choices, one
    // line each, for a native run of the same (tests/tools/replay_presents.cpp).
    journal: params.has('journal') ? [] : null,
    key: null,         // the first key press or click of this play: { period, time }
    longest: { work: 0, period: -1 },  // the period whose work took longest, in ms
    endPeriod: -1,     // the show's last period
    endTime: 0,
    captured: {},      // period -> Uint8Array of RGBA, for the periods in ?capture
    digests: null,     // with ?digests: period -> digest(RGBA)
    update_ready: false,  // a newer build of the page waits to take over
    // Base64 of a captured period's RGBA, or null.
    capturedBase64(period) {
      const bytes = this.captured[period];
      return bytes ? to_base64(bytes) : null;
    },
    // What the canvas shows now: the period, the mix, and its RGBA in base64.
    canvasImage() {
      const data = context.getImageData(0, 0, width, height).data;
      return { period: this.drawn, mix: this.mix, rgba: to_base64(data) };
    },
    // What the canvas shows now: the period, the mix, and the digest of its RGBA.
    canvasDigest() {
      const data = context.getImageData(0, 0, width, height).data;
      return { period: this.drawn, mix: this.mix, digest: digest(new Uint8Array(data.buffer)) };
    },
  };
  window.retrace = retrace;

  // A 64-bit digest of an RGBA image (two independent 32-bit mixes over its
  // pixels), to compare every period with a reference cheaply. The browser
  // tests compute the same function.
  function digest(bytes) {
    const words = new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.length >>> 2);
    let a = 0x811c9dc5;
    let b = 0x9e3779b9;
    for (let i = 0; i < words.length; i++) {
      const w = words[i];
      a = Math.imul(a ^ w, 0x01000193);
      b = Math.imul(b ^ (b >>> 15), 0x85ebca6b) + w | 0;
    }
    return (a >>> 0).toString(16).padStart(8, '0') + (b >>> 0).toString(16).padStart(8, '0');
  }

  function to_base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  // Zero-delay task hand-off: unlike setTimeout(0) it is never clamped.
  const channel = new MessageChannel();
  const soon_queue = [];
  channel.port1.onmessage = () => soon_queue.shift()();
  function soon(task) {
    soon_queue.push(task);
    channel.port2.postMessage(0);
  }

  let clock = null;
  let last_yield = 0;
  let pending_keys = 0;
  let period_due = 0;     // when the period under way began: its retrace's deadline
  let waiting = null;     // ends the retrace wait under way at once
  let stopped = null;     // set while a play is being ended for explore mode: resolves when it has

  // The border shows colour 0 of the shown period (white in the flashes).
  let border = -1;
  function set_border(word) {
    if (word === border) return;
    border = word;
    document.body.style.backgroundColor = `rgb(${word & 255}, ${(word >>> 8) & 255}, ${(word >>> 16) & 255})`;
  }

  // The show waits for the retrace that begins `period`; wake_up resumes it
  // with the key presses that arrived meanwhile.
  function wait_retrace(period, wake_up) {
    let begun = false;
    const begin = () => {
      if (begun) return;
      begun = true;
      waiting = null;
      retrace.period = period;
      retrace.periodTime = performance.now();
      period_due = deadline === null ? retrace.periodTime : deadline;
      const keys = pending_keys;
      pending_keys = 0;
      wake_up(keys);
    };
    const now = performance.now();
    const work = now - retrace.periodTime;
    if (work > retrace.longest.work) retrace.longest = { work, period: period - 1 };
    let deadline = null;
    if (period <= turbo_until) {
      clock.rebase(now);  // real time, when it takes over, starts from here
      if (now - last_yield < yield_after_ms) {
        begin();  // resumes at once, without suspending
      } else {
        soon(() => {
          last_yield = performance.now();
          begin();
        });
      }
      return;
    }
    deadline = clock.next(now);
    waiting = begin;
    const check = () => {
      const left = deadline - performance.now();
      if (left >= 1) setTimeout(check, left);
      else if (left > 0) soon(check);
      else begin();
    };
    soon(check);
  }

  function period_image(period, pointer) {
    retrace.images += 1;
    retrace.latest = period;
    if (retrace.journal !== null) retrace.journal.push(`a ${period} ${period_due}`);
    // With free, each period is drawn as it comes due.
    if (sync === 'free') present(performance.now(), false);
    if (capture.has(period)) {
      retrace.captured[period] = Module.HEAPU8.slice(pointer, pointer + image_bytes);
    }
    if (retrace.digests !== null) {
      retrace.digests[period] = digest(Module.HEAPU8.subarray(pointer, pointer + image_bytes));
    }
  }

  // A string the program hands out. Not through ccall, which takes a call
  // made while the show is suspended for one that suspended.
  const decoder = new TextDecoder();
  function text_at(pointer) {
    const heap = Module.HEAPU8;
    const at = pointer >>> 0;
    return decoder.decode(heap.subarray(at, heap.indexOf(0, at)));
  }

  // The screen's picture lives in the program's memory; the view over it is
  // made again when the memory grows.
  let image_data = null;
  let report_at = -Infinity;
  function show_screen() {
    const M = Module;
    const pointer = M._screen_rgba() >>> 0;
    if (image_data === null || image_data.data.buffer !== M.HEAPU8.buffer || image_data.data.byteOffset !== pointer) {
      image_data = new ImageData(new Uint8ClampedArray(M.HEAPU8.buffer, pointer, image_bytes), width, height);
    }
    context.putImageData(image_data, 0, 0);
    set_border(M._screen_border() >>> 0);
    retrace.drawn = M._screen_period();
    const plan = JSON.parse(text_at(M._screen_plan()));
    retrace.mix = plan.length > 1 ? plan.map(([p, w]) => [p, w / 1e9]) : null;
    if (window.retraceLooks) window.retraceLooks.draw(image_data);  // the picture again, in the chosen look
  }

  // What the display showed, read again at most once a second.
  function follow_report(now) {
    if (now - report_at < report_ms) return;
    report_at = now;
    retrace.display = JSON.parse(text_at(Module._screen_report(now)));
    retrace.hz = Module._screen_hz();
  }

  // Each animation frame, at its timestamp: the refresh the policy chooses
  // for (explore mode presents its own).
  function draw(timestamp) {
    if (retrace.running) {
      present(timestamp, true);
      follow_report(timestamp);
    }
    requestAnimationFrame(draw);
  }

  // A present of the screen, watching or exploring: at an animation frame
  // (`frame`, `time` its timestamp) or at once. Returns whether the canvas
  // took a new picture.
  function present(time, frame) {
    const changed = Module._screen_present(time, frame) !== 0;
    if (retrace.journal !== null) {
      retrace.journal.push(`${frame ? 'f' : 'n'} ${time}`, `= ${text_at(Module._screen_plan())}`);
    }
    if (changed) show_screen();
    return changed;
  }

  // The policy chosen: in the program, and kept for the next visit.
  function set_sync(name, keep) {
    if (!sync_names.includes(name)) return;
    sync = name;
    Module._screen_set_sync(sync_names.indexOf(name));
    report_at = -Infinity;
    if (!keep) return;
    try {
      localStorage.setItem(sync_key, name);
    } catch {
      // not kept; the choice still holds for this visit
    }
  }

  // Any key that would enter the PC's keyboard buffer: the shift and lock
  // keys alone do not.
  const not_keystrokes = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock',
    'NumLock', 'ScrollLock', 'Fn', 'FnLock', 'Hyper', 'Super', 'Symbol', 'SymbolLock']);
  function key_press() {
    if (!retrace.running) return;
    pending_keys += 1;
    if (retrace.key === null) retrace.key = { period: retrace.period, time: performance.now() };
  }
  window.addEventListener('keydown', (event) => {
    if (not_keystrokes.has(event.key)) return;
    if (event.target instanceof Node && update_note.contains(event.target)) return;  // the offer's own keys
    key_press();
  });
  canvas.addEventListener('pointerdown', key_press);

  function play() {
    retrace.run += 1;
    retrace.running = true;
    retrace.ended = false;
    retrace.period = 0;
    retrace.images = 0;
    retrace.latest = -1;
    retrace.drawn = -1;
    retrace.mix = null;
    retrace.key = null;
    retrace.longest = { work: 0, period: -1 };
    retrace.endPeriod = -1;
    retrace.captured = {};
    retrace.digests = params.has('digests') ? [] : null;
    pending_keys = 0;
    ended_panel.hidden = true;
    canvas.hidden = false;
    context.fillRect(0, 0, width, height);
    clock = new RetraceClock(performance.now());
    retrace.t0 = retrace.periodTime = last_yield = clock.origin;
    set_border(0xff000000);
    Module.ccall('web_run', 'number', [], [], { async: true }).then((last) => {
      retrace.running = false;
      if (stopped !== null) {
        // Ended for explore mode, which shows the picture from here on.
        stopped();
        stopped = null;
        return;
      }
      // Text mode: the picture is gone.
      set_border(0xff000000);
      retrace.ended = true;
      retrace.endPeriod = last >>> 0;
      retrace.endTime = performance.now();
      canvas.hidden = true;
      ended_panel.hidden = false;
      again_button.focus();
    });
  }

  again_button.addEventListener('click', play);
  // Explore from the end screen, as the corner's button does.
  document.getElementById('explore-ended').addEventListener('click', () => document.getElementById('explore').click());

  function toggle_fullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  }
  fullscreen_button.hidden = !document.fullscreenEnabled;
  // In fullscreen the same button is the way out, and says so.
  document.addEventListener('fullscreenchange', () => {
    fullscreen_button.textContent = document.fullscreenElement ? 'Exit fullscreen' : 'Fullscreen';
  });
  fullscreen_button.addEventListener('click', () => {
    fullscreen_button.blur();  // a later Space must not press the button again
    toggle_fullscreen();
  });

  // Lines over the top of the picture for what the page could not do as
  // asked (a link it did not understand): each one shown until it has been
  // read; the same line said again is shown once, for its time anew. A new
  // link clears the notes of the one before (clear_notes).
  function say(text) {
    for (const line of [...note_list.children]) if (line.textContent === text) line.remove();
    const line = document.createElement('p');
    line.textContent = text;
    note_list.append(line);
    note_list.hidden = false;
    setTimeout(() => {
      line.remove();
      note_list.hidden = note_list.childElementCount === 0;
    }, note_ms);
  }
  function clear_notes() {
    note_list.replaceChildren();
    note_list.hidden = true;
  }

  // Ends the play under way, if any, without the end screen: it runs on to
  // its next key poll without waiting or showing anything more.
  function stop_watching() {
    if (!retrace.running) return Promise.resolve();
    return new Promise((resolve) => {
      stopped = resolve;
      Module._web_stop();
      if (waiting !== null) waiting();
    });
  }

  if (window.retraceLooks && window.retraceLooks.note) say(window.retraceLooks.note);
  if (sync_asked && sync_asked.note) say(sync_asked.note);

  RetraceExplore.install({
    state: retrace,
    canvas,
    context,
    module: () => Module,
    set_border,
    say,
    clear_notes,
    soon,
    toggle_fullscreen,
    stop_watching,
    present,
    follow_report,
    sync_names,
    get sync() { return sync; },
    set_sync,
    show_picture() {
      ended_panel.hidden = true;
      status_line.hidden = true;
      canvas.hidden = false;
    },
  });

  // The buttons and the pointer fade out while the pointer rests; a move
  // or a tap brings them back.
  let idle_timer = 0;
  function controls_awake() {
    document.body.classList.remove('idle');
    clearTimeout(idle_timer);
    idle_timer = setTimeout(() => document.body.classList.add('idle'), 2500);
  }
  window.addEventListener('pointermove', controls_awake);
  window.addEventListener('pointerdown', controls_awake);  // a tap, where no pointer moves
  controls_awake();

  // Why the program did not start, in words: opened from a file, or
  // retrace.js or retrace.wasm missing or damaged.
  const served = 'This page must be served, not opened from a file: run scripts/web in the source tree and open ' +
    'http://127.0.0.1:8070/ (or put build-web/site on any web server).';
  function cannot_run(text) {
    status_line.textContent = text;
    status_line.hidden = false;
    canvas.hidden = true;
  }
  async function program_fault(what) {
    if (location.protocol === 'file:') return served;
    try {
      const response = await fetch('retrace.wasm', { cache: 'no-store' });
      if (!response.ok) {
        return `The show's program, retrace.wasm, is missing (the server answered ${response.status}): ` +
          'build the site again with scripts/web --build-only.';
      }
      const bytes = await response.arrayBuffer();
      if (!WebAssembly.validate(bytes)) {
        return `The show's program, retrace.wasm, is damaged (${bytes.byteLength} bytes that are no WebAssembly ` +
          'program): build the site again with scripts/web --build-only.';
      }
    } catch {
      return 'The show\'s program, retrace.wasm, could not be fetched: the server does not answer.';
    }
    return `The show could not run: ${what}`;
  }
  if (location.protocol === 'file:') cannot_run(served);
  // The loader's script comes after this one: its failure is caught on the way down.
  window.addEventListener('error', (event) => {
    const element = event.target;
    if (!(element instanceof HTMLScriptElement) || !element.src.endsWith('/retrace.js')) return;
    cannot_run(location.protocol === 'file:' ? served
      : 'The show\'s program loader, retrace.js, is missing: build the site again with scripts/web --build-only.');
  }, true);

  // Offline once visited (web/service_worker.js), registered once the first
  // picture is up so that it never competes with the first load; a newer
  // build waiting to take over is offered as a reload.
  let worker_registered = false;
  function offer_update(registration) {
    if (!registration.waiting || !navigator.serviceWorker.controller) return;
    update_note.hidden = false;
    retrace.update_ready = true;
    document.getElementById('reload').onclick = () => {
      if (registration.waiting) registration.waiting.postMessage('update');
    };
  }
  // The offer can be put away: its close button, or Escape while it has the
  // focus (the key is then the offer's, not the show's). It is made again
  // on the next visit while the newer build waits.
  function dismiss_update() {
    if (update_note.contains(document.activeElement)) document.activeElement.blur();
    update_note.hidden = true;
  }
  document.getElementById('update-close').addEventListener('click', dismiss_update);
  update_note.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    dismiss_update();
  });
  function register_worker() {
    worker_registered = true;
    if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (retrace.update_ready) location.reload();
    });
    navigator.serviceWorker.register('service_worker.js').then((registration) => {
      offer_update(registration);
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        if (worker) {
          worker.addEventListener('statechange', () => {
            if (worker.state === 'installed') offer_update(registration);
          });
        }
      });
    }).catch(() => {});
  }
  function register_after_first_picture() {
    if (retrace.drawn >= 0) register_worker();
    else requestAnimationFrame(register_after_first_picture);
  }

  window.Module = {
    onAbort(what) {
      program_fault(String(what)).then(cannot_run);
    },
    onRuntimeInitialized() {
      status_line.hidden = true;
      set_sync(sync, false);
      requestAnimationFrame(draw);
      if (!RetraceExplore.open_if_asked()) play();
      if (!worker_registered) register_after_first_picture();
    },
    retraceWait: wait_retrace,
    retraceDue: () => period_due,
    retraceImage: period_image,
  };
  if (typeof WebAssembly !== 'object') status_line.textContent = 'This browser cannot run WebAssembly.';
})();
