// Explore mode: the show as a player that pauses, steps both ways and jumps
// to any display period at once. The session itself is the program's
// (web/explore.cpp: the same explore session the window, the terminal and
// the headless reader run, over the seek engine): its transport, its one
// command table and key bindings, its messages, command files and their
// timing, the layout and drawing of what is shown over the picture. This
// file is the page's side of it, the DOM only: it hands the session the keys
// (as the character typed), the mouse, the controls' commands and command
// files, runs it at each animation frame, draws the picture and the overlay
// it presents, shows the help as text of the page, and carries out what only
// the page can do (downloads, fullscreen, the look), reporting the outcome
// back. The
// address's fragment follows the shown period (#p=N), so that a moment can
// be shared by its link.
//
// It opens from the Explore button, from ?explore (period 0, playing) or from
// #p=N (paused at N). page.js hands it the page through RetraceExplore.install
// and asks it first whether the page should open exploring. ?commands=URL
// runs a command file once it has opened, as `retrace --commands` does.
//
// Every seek that an input asks for is recorded as performance.measure
// 'seek', from the input event that asked for it to the picture drawn; the
// first picture, which runs from the start or from a link's keyframe
// (web/keyframes.js), as 'open'. The page's state for the browser tests is
// window.retrace.explore.
(function (root) {
  'use strict';

  const width = 320;
  const height = 200;
  const pixels = width * height;
  const pixel_shape = [6, 5];        // one pixel of 320x200 on a 4:3 screen, as --screenshot states it
  const run_ahead_ms = 4;            // one slice of running ahead: the longest a key waits for it
  const wheel_notch = 100;           // pixels of a wheel's delta that make one notch
  const min_text_css_px = 12;        // the overlay's glyphs are at least this tall
  const touch_bar_css_px = 52;       // a bar that holds touch targets of 44 CSS px
  const one_row_css_px = 520;        // narrower, the bar takes two rows: the scrub bar above
  const min_scrub_em = 8;            // the scrub bar's room, which the position's text leaves it

  let page = null;  // page.js's hooks
  let ex = null;    // the explorer, once open

  // Runs a task next, with no clamped delay: the page's hand-off.
  const soon = (task) => page.soon(task);

  // The period a fragment asks for (web/link.js), within the show once
  // the program has told its length: null without '#p='. A link
  // that cannot be taken as it is says so on the screen.
  function asked_period(hash, M) {
    const asked = RetraceLink.period(hash, M._explore_last_period() >>> 0);
    if (asked !== null && asked.note !== null) page.say(asked.note);
    return asked === null ? null : asked.period;
  }
  const has_link = (hash) => RetraceLink.period(hash, Infinity) !== null;

  // Whether the focused control keeps a key as its own rather than the
  // player: Tab and Shift+Tab move between controls; a button keeps Space
  // and Enter; the Look list its Tab, Space, Enter, arrows and Home/End;
  // the slider its arrows, Home, End and Page keys (handled by the slider).
  // Escape always reaches the player.
  const list_keys = new Set([' ', 'Enter', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End',
    'PageUp', 'PageDown']);
  // The slider's own keys, as a slider's: back and forward by the arrows
  // (5 s, with Shift 1 s), the ends by Home and End, sections by the Page keys.
  const scrub_keys = new Map([
    ['ArrowRight', (shift) => `skip ${shift ? 1 : 5}`], ['ArrowUp', (shift) => `skip ${shift ? 1 : 5}`],
    ['ArrowLeft', (shift) => `skip -${shift ? 1 : 5}`], ['ArrowDown', (shift) => `skip -${shift ? 1 : 5}`],
    ['Home', () => 'goto 0'], ['End', () => 'goto end'],
    ['PageDown', () => 'section next'], ['PageUp', () => 'section previous'],
  ]);
  function control_keeps(event) {
    const target = event.target instanceof Element ? event.target : null;
    if (target === null || target === document.body || event.key === 'Escape') return false;
    if (event.key === 'Tab') return target.closest('button, select, input, a[href], [tabindex]') !== null;
    if (target.closest('select, input, textarea')) return list_keys.has(event.key);
    if (target.closest('button')) return event.key === ' ' || event.key === 'Enter';
    if (target.closest('[role=slider]')) return scrub_keys.has(event.key);
    return false;
  }

  // AltGr types characters; some systems report it as Ctrl+Alt.
  function alt_graph(event) {
    return (event.getModifierState && event.getModifierState('AltGraph')) ||
      (event.ctrlKey && event.altKey && event.key.length === 1);
  }

  // The modifiers as the player takes them: 1 Shift, 2 Ctrl, 4 Alt, 8 Meta.
  // With AltGr, Ctrl and Alt are part of the character typed.
  function modifiers(event) {
    const typed = alt_graph(event);
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey && !typed ? 2 : 0) | (event.altKey && !typed ? 4 : 0) |
      (event.metaKey ? 8 : 0);
  }

  function c_string(heap, pointer) {
    let text = '';
    while (heap[pointer] !== 0) text += String.fromCharCode(heap[pointer++]);
    return text;
  }

  const icons = {
    back: '<path d="M5 4h2v16H5zM19 4v16L8 12z"/>',
    forward: '<path d="M17 4h2v16h-2zM5 4v16l11-8z"/>',
    play: '<path d="M6 4v16l14-8z"/>',
    pause: '<path d="M6 4h4v16H6zM14 4h4v16h-4z"/>',
    slower: '<path d="M4 11h16v2H4z"/>',
    faster: '<path d="M11 4h2v7h7v2h-7v7h-2v-7H4v-2h7z"/>',
    more: '<path d="M10 4h4v4h-4zM10 10h4v4h-4zM10 16h4v4h-4z"/>',
  };
  const icon = (name) => `<svg viewBox="0 0 24 24" aria-hidden="true" focusable="false">${icons[name]}</svg>`;

  // The bar's buttons and the command each runs.
  const bar_commands = { back: 'step -1', play: 'toggle-pause', forward: 'step 1', slower: 'slower', faster: 'faster',
    inspector: 'inspector toggle', info: 'info toggle', save: 'screenshot', help: 'help toggle' };

  // What the bar's More menu holds, for the actions a keyboard reaches by a
  // key: [action, its name, its key, the player's state that shows it on].
  const menu_items = [
    ['inspector', 'Inspector', 'Tab', 'inspector'], ['info', 'Information', 'i', 'info'],
    ['save', 'Save picture', 's', null], ['help', 'Keys and mouse', '?', 'help'],
  ];

  // The presentation policies as the menu names them: [name, what it does].
  const sync_items = {
    even: 'every period for the same number of refreshes at a multiple of 70 Hz, else the period due',
    blend: 'periods mixed by the time each covers where the display is no multiple of 70 Hz',
    free: 'each period drawn when it is due, for adaptive-sync displays',
  };

  function make_menu() {
    const menu = document.createElement('div');
    menu.id = 'more-menu';
    menu.hidden = true;
    menu.setAttribute('role', 'menu');
    menu.setAttribute('aria-label', 'More');
    const add_sync_items = () => {
      const line = document.createElement('div');
      line.setAttribute('role', 'separator');
      menu.append(line);
      for (const name of page.sync_names) {
        const item = document.createElement('button');
        item.type = 'button';
        item.dataset.sync = name;
        item.tabIndex = -1;
        item.setAttribute('role', 'menuitemradio');
        item.setAttribute('aria-checked', String(name === page.sync));
        item.title = `Sync ${name}: ${sync_items[name]}`;
        item.textContent = `Sync: ${name}`;
        menu.append(item);
      }
    };
    for (const [act, name, key, on] of menu_items) {
      const item = document.createElement('button');
      item.type = 'button';
      item.dataset.act = act;
      item.tabIndex = -1;
      item.setAttribute('role', on === null ? 'menuitem' : 'menuitemcheckbox');
      if (on !== null) item.setAttribute('aria-checked', 'false');
      item.title = `${name} (${key})`;
      item.textContent = name;
      menu.append(item);
    }
    add_sync_items();
    return menu;
  }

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
      <button type="button" data-act="faster" aria-label="Faster" title="Faster (])">${icon('faster')}</button>
      <button type="button" class="more" aria-label="More" title="More" aria-haspopup="menu" aria-expanded="false"
              aria-controls="more-menu">${icon('more')}</button>`;
    return bar;
  }

  // The help as text of the page, from the player's one command table.
  function make_help(lines) {
    const help = document.createElement('section');
    help.id = 'help';
    help.hidden = true;
    help.tabIndex = -1;
    help.setAttribute('role', 'dialog');
    help.setAttribute('aria-labelledby', 'help-title');
    const title = document.createElement('h2');
    title.id = 'help-title';
    title.textContent = 'Keys and mouse';
    const table = document.createElement('table');
    for (const [keys, does] of lines) {
      const row = table.insertRow();
      const th = document.createElement('th');
      th.scope = 'row';
      th.textContent = keys;
      row.append(th);
      row.insertCell().textContent = does;
    }
    help.append(title, table);
    return help;
  }

  const look_index = (name) => Math.max(0, ['sharp', 'pixels', 'crt'].indexOf(name));

  // The position on the bar, longest first: the period out of the last one,
  // and the time; then without the last; then the period alone. The bar
  // shows the longest that leaves the scrub bar its room, always whole.
  function where_forms(period, last, time) {
    const p = String(period).padStart(4, '0');
    return [`${p} / ${last} ${time}`, `${p} ${time}`, p];
  }

  class Explorer {
    constructor(M, start, paused) {
      this.M = M;
      const look = window.retraceLooks ? window.retraceLooks.look : 'sharp';
      this.last = M._explore_open(start, paused, look_index(look), performance.now()) >>> 0;
      this.sections = [];
      const count = M._explore_section_count();
      for (let i = 0; i < count; i++) {
        this.sections.push({
          first: M._explore_section_first(i) >>> 0,
          title: c_string(M.HEAPU8, M._explore_section_title(i) >>> 0),
        });
      }

      this.shown = -1;
      this.player = null;      // the player's last state
      this.drawn_as = '';      // what the overlay was last drawn from
      this.layout = null;      // the player's layout of it, in device pixels
      this.view = '';
      this.ratio = 1;
      this.bar_extra = 0;  // device pixels the bar grows by on a touch screen
      this.bar_rows = 1;   // and its rows of controls there
      this.wheel = 0;
      this.bar_hover = false;
      this.where_fit = '';   // what the position's form was chosen for
      this.where_form = 0;
      this.bar_top = '';
      this.scrubbing = false;
      this.menu_open = false;
      this.asked = null;       // when the input came whose seek has yet to be drawn
      this.free_timer = 0;

      // What the tests read: where the player is and what it shows, with
      // the boxes of the overlay and of the page's elements in CSS pixels.
      this.state = {
        active: true, last: this.last, period: -1, frame: 0, playing: false, speed: 1,
        prepared: false, overlay: false, inspector: false, help: false, sections: this.sections,
        info: [], roles: null, hover: '', messages: [], look: look, layout: null, saved: 0, menu: false,
        // A command line, as a control or a script runs it; false for a bad one.
        command: (line) => this.input(null, () => this.command(line)),
        // A seek as a control asks for it (bench/web_seek.mjs).
        seek: (period) => this.input(null, () => this.command(`goto ${period}`)),
      };
      page.state.explore = this.state;

      this.build();
      this.sync(null);
      requestAnimationFrame((t) => this.tick(t));
      soon(() => this.run_ahead());
    }

    command(line) {
      return this.M.ccall('explore_command', 'boolean', ['string', 'number'], [line, performance.now()]);
    }

    // Handles an input: the action hands it to the player, then the page
    // follows; a seek it caused is measured from `event`'s time.
    input(event, action) {
      const result = action();
      this.sync(event === null ? performance.now() : event.timeStamp);
      return result;
    }

    // The page's parts of explore mode: the bar with the page's controls,
    // the overlay, the help.
    build() {
      this.bar = make_bar(this.last);
      this.overlay = document.createElement('canvas');
      this.overlay.id = 'overlay';
      this.overlay.setAttribute('aria-hidden', 'true');
      this.help = make_help(JSON.parse(this.M.ccall('explore_help', 'string', [], [])));
      // The look and fullscreen controls join the bar, out of the overlay's way.
      const looks = document.getElementById('looks');
      const fullscreen = document.getElementById('fullscreen');
      if (looks) this.bar.append(looks);
      if (fullscreen) this.bar.append(fullscreen);
      // The newest message again as page text, which a screen reader speaks.
      this.said = document.createElement('div');
      this.said.id = 'said';
      this.said.setAttribute('aria-live', 'polite');
      this.menu = make_menu();
      document.body.append(this.overlay, this.help, this.bar, this.menu, this.said);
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

      this.more = this.bar.querySelector('.more');

      this.bar.addEventListener('click', (event) => {
        const button = event.target.closest('button[data-act]');
        if (button) this.input(event, () => this.command(bar_commands[button.dataset.act]));
        else if (event.target.closest('.more')) this.open_menu(!this.menu_open, event.detail === 0);
      });
      // A mouse press on the bar leaves the focus where it was, so that the
      // next Space still plays or pauses rather than pressing that button again.
      for (const part of [this.bar, this.menu]) {
        part.addEventListener('mousedown', (event) => {
          if (event.target.closest('button, [role=slider]')) event.preventDefault();
        });
      }
      // A choice from the menu runs the player's command and closes it; from
      // the keyboard the focus goes back to the More button.
      this.menu.addEventListener('click', (event) => {
        const item = event.target.closest('button[data-act], button[data-sync]');
        if (!item) return;
        const keyboard = event.detail === 0;
        this.open_menu(false, keyboard);
        if (item.dataset.sync) {
          page.set_sync(item.dataset.sync, true);
          this.input(event, () => {});
        } else {
          this.input(event, () => this.command(bar_commands[item.dataset.act]));
        }
      });
      // The menu's own keys: up and down its items, Escape (and Tab) closes it.
      this.menu.addEventListener('keydown', (event) => {
        const items = [...this.menu.querySelectorAll('button')];
        const at = items.indexOf(document.activeElement);
        const to = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: items.length - 1 }[event.key];
        if (to !== undefined) items[(to + items.length) % items.length].focus();
        else if (event.key === 'Escape' || event.key === 'Tab') this.open_menu(false, true);
        else return;
        if (event.key !== 'Tab') event.preventDefault();
        event.stopPropagation();
      });
      // A press anywhere else closes the menu, and does what it does.
      window.addEventListener('pointerdown', (event) => {
        if (!this.menu_open || !(event.target instanceof Element)) return;
        if (!event.target.closest('#more-menu, #bar .more')) this.open_menu(false, false);
      }, true);

      // The scrub bar: a press or a drag seeks there. Pointer moves come at
      // most once per animation frame, so each one seeks at once.
      const scrub_to = (event) => {
        const box = this.scrub.getBoundingClientRect();
        const at = Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
        this.input(event, () => this.command(`goto ${Math.round(at * this.last)}`));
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
      // Focused, the slider moves with its own keys.
      this.scrub.addEventListener('keydown', (event) => {
        const to = scrub_keys.get(event.key);
        if (!to || event.ctrlKey || event.metaKey || event.altKey) return;
        event.preventDefault();
        event.stopPropagation();
        this.input(event, () => this.command(to(event.shiftKey)));
      });
      this.bar.addEventListener('pointerenter', () => { this.bar_hover = true; });
      this.bar.addEventListener('pointerleave', () => { this.bar_hover = false; });

      // The mouse over the page is the player's mouse, in device pixels: it
      // shows the timeline bar, names what it is over in the inspector, and
      // a press on the picture runs the click binding. A touch shows the bar.
      const own = (target) => !(target instanceof Element) ||
        target.closest('#bar, #help, #corner, #update, #note, button, select, a') === null;
      const at = (event) => [Math.round(event.clientX * this.ratio), Math.round(event.clientY * this.ratio)];
      window.addEventListener('pointermove', (event) => {
        if (event.pointerType !== 'mouse') return;
        this.input(event, () => this.M._explore_mouse(0, ...at(event), performance.now()));
      });
      window.addEventListener('pointerdown', (event) => {
        if (!own(event.target)) return;
        if (event.pointerType === 'mouse') {
          if (event.button === 0) this.input(event, () => this.M._explore_mouse(1, ...at(event), performance.now()));
        } else {
          this.input(event, () => this.M._explore_mouse(0, ...at(event), performance.now()));
        }
      });
      window.addEventListener('pointerup', (event) => {
        if (event.pointerType === 'mouse' && event.button === 0) {
          this.input(event, () => this.M._explore_mouse(2, ...at(event), performance.now()));
        }
      });
      // A mouse leaving the page; a finger leaves whenever it lifts, and the
      // bar it asked for stays its while.
      document.documentElement.addEventListener('pointerleave', (event) => {
        if (event.pointerType !== 'mouse') return;
        this.input(event, () => this.M._explore_mouse(3, 0, 0, performance.now()));
      });
      // The wheel steps periods; with Ctrl or Meta it is the browser's zoom
      // (a trackpad's pinch too), so the player leaves it alone.
      window.addEventListener('wheel', (event) => {
        if (event.target.closest && event.target.closest('#bar, #help')) return;
        if (event.ctrlKey || event.metaKey) return;
        event.preventDefault();
        let steps = 0;
        if (event.deltaMode === 0) {
          this.wheel += event.deltaY;
          steps = Math.trunc(this.wheel / wheel_notch);
          this.wheel -= steps * wheel_notch;
        } else {
          steps = Math.sign(event.deltaY);
        }
        if (steps !== 0) this.input(event, () => this.M._explore_wheel(-steps, false, performance.now()));
      }, { passive: false });

      window.addEventListener('keydown', (event) => this.key(event));
      document.addEventListener('fullscreenchange', () => this.M._explore_fullscreen(!!document.fullscreenElement));
      // A look chosen with the Look list is the player's look too.
      const choice = document.getElementById('look-choice');
      if (choice) choice.addEventListener('change', () => this.input(null, () => this.command(`look ${choice.value}`)));
      window.addEventListener('resize', () => this.sync(null));
    }

    // A key, read as the character typed (event.key), so that it works on
    // any keyboard layout, goes to the player unless a focused control keeps
    // it; the player's bindings say what it does, and whether it does it
    // again while the key is held. Keys with Ctrl or Meta, and unbound keys,
    // stay the browser's.
    key(event) {
      if (event.isComposing) return;  // an input method's keys are its own
      if (event.key === 'Escape' && this.menu_open) {
        this.open_menu(false, this.menu.contains(document.activeElement) || document.activeElement === this.more);
        event.preventDefault();
        return;
      }
      if (control_keeps(event)) return;
      const s = this.player;
      if (event.key === 'Escape' && !s.help && !s.inspector) {
        // Nothing to close: the keys go back from a control to the picture;
        // the page has nothing to quit.
        if (event.target instanceof Element && event.target !== document.body) {
          event.target.blur();
          event.preventDefault();
        }
        return;
      }
      const bound = this.input(event, () => this.M.ccall('explore_key', 'boolean',
        ['string', 'number', 'boolean', 'number'], [event.key, modifiers(event), event.repeat, performance.now()]));
      if (bound) event.preventDefault();
    }

    // Opens or closes the More menu, above its button and inside the window.
    // `keyboard`: opened from the keyboard the focus goes to its first item,
    // closed back to the button; else no control keeps the focus.
    open_menu(open, keyboard) {
      this.menu_open = open;
      this.state.menu = open;
      this.menu.hidden = !open;
      this.more.setAttribute('aria-expanded', String(open));
      if (open) {
        this.place_menu();
        if (keyboard) this.menu.querySelector('button').focus();
      } else if (keyboard) {
        this.more.focus();
      } else if (this.menu.contains(document.activeElement) || document.activeElement === this.more) {
        document.activeElement.blur();
      }
      this.bar.classList.toggle('awake', open || this.bar.classList.contains('awake'));
    }

    place_menu() {
      const button = this.more.getBoundingClientRect();
      const bar = this.bar.getBoundingClientRect();
      const ms = this.menu.style;
      ms.fontSize = getComputedStyle(this.bar).getPropertyValue('--bar-font');
      const width = this.menu.offsetWidth;
      const height = this.menu.offsetHeight;
      ms.left = `${Math.max(0, Math.min(window.innerWidth - width, button.right - width))}px`;
      // Above the bar where there is room, else below it.
      ms.top = `${bar.top >= height ? bar.top - height : Math.min(window.innerHeight - height, bar.bottom)}px`;
    }

    // A present of the screen: at an animation frame (`frame`, `time` its
    // timestamp) or at once; what the policy chose goes on the canvas, the
    // border following, and a seek asked for is measured once its picture
    // is drawn.
    present(time, frame) {
      if (!page.present(time, frame)) return;
      this.shown = page.state.drawn;
      if (this.asked !== null) {
        performance.measure('seek', { start: this.asked, end: performance.now(), detail: { period: this.shown } });
        this.asked = null;
      }
    }

    // The page follows the session: it runs what is due (a script's lines,
    // the period's picture), and the picture it presented is shown, its
    // requests carried out, the overlay, the bar and the help brought up to
    // date. `asked`: when the input that may have moved it came (null:
    // playing moved it), for the seek measure. `frame`: the timestamp of the
    // animation frame it runs at, whose refresh the screen presents for;
    // otherwise a new picture shows at once where an input made it, while
    // paused and with free, and while playing at the next animation frame.
    sync(asked, frame = null) {
      const M = this.M;
      this.fit_view();
      const was = this.player;
      const now = performance.now();
      const changed = M._explore_run(now);
      if ((changed & 1) !== 0 && asked !== null) this.asked = Math.min(this.asked ?? Infinity, asked, now);
      this.requests();
      this.take_said();
      const s = this.read_state();
      this.player = s;
      if (frame !== null) this.present(frame, true);
      const at_once = was === null || asked !== null || !s.playing || page.sync === 'free';
      if ((changed & 1) !== 0 && at_once) this.present(performance.now(), false);
      this.follow_free(s, now);
      if (was !== null && (asked !== null && this.shown !== this.state.period || (was.playing && !s.playing))) {
        this.follow_address();
      }
      this.draw_overlay(s);
      this.follow(s);
      this.follow_script();
    }

    read_state() {
      return JSON.parse(this.M.ccall('explore_state', 'string', [], []));
    }

    // What the session said, in order: its errors (a bad line of a script,
    // a picture not saved) on the console, and every line in the tests'
    // state while a script runs; a script's status answers on the console.
    take_said() {
      const said = JSON.parse(this.M.ccall('explore_said', 'string', [], []));
      for (const [error, line] of said) {
        if (error) console.warn(`retrace: ${line}`);
        if (this.state.script) {
          this.state.script.said.push(line);
          if (error) this.state.script.errors.push(line);
        }
      }
      const answers = this.M.ccall('explore_answers', 'string', [], []).split('\n').filter((l) => l !== '');
      for (const line of answers) console.log(line);
      if (this.state.script) this.state.script.answers.push(...answers);
    }

    // The player's view: the window in device pixels, and a text unit that
    // keeps the font's 8-pixel glyphs at least 12 CSS pixels tall, larger on
    // a large window as in the native one.
    fit_view() {
      const ratio = window.devicePixelRatio || 1;
      const w = Math.round(window.innerWidth * ratio);
      const h = Math.round(window.innerHeight * ratio);
      const unit = this.M._explore_text_unit(w, h, Math.ceil((min_text_css_px * ratio) / 8));
      // A touch screen's bar, and a narrow window's of two rows, is taller
      // than the player's: the player lays out over the window less the
      // strip it grows by.
      const touch = window.matchMedia('(pointer: coarse)').matches;
      const view = `${w}x${h}x${unit}${touch ? 't' : ''}`;
      if (view === this.view) return;
      this.view = view;
      this.ratio = ratio;
      this.unit = unit;
      const bar_h = this.M._explore_bar_height(w, h, unit);
      const rows = window.innerWidth < one_row_css_px ? 2 : 1;
      this.bar_rows = rows;
      this.bar.classList.toggle('two-rows', rows === 2);
      const row_h = touch ? Math.round(touch_bar_css_px * ratio) : bar_h;
      this.bar_extra = Math.max(0, Math.min(h - bar_h, rows * row_h - bar_h));
      this.M._explore_view(w, h - this.bar_extra, unit);
      this.overlay.width = w;
      this.overlay.height = h;
      this.drawn_as = '';
    }

    // What only the page can do, in the order the player asked.
    requests() {
      for (;;) {
        const text = this.M.ccall('explore_request', 'string', [], []);
        if (text === '') return;
        const r = JSON.parse(text);
        if (r.kind === 'screenshot') this.download(r.period, r.file);  // before the next request is taken
        else if (r.kind === 'fullscreen') {
          if (r.on !== !!document.fullscreenElement) page.toggle_fullscreen();
        } else if (r.kind === 'look') {
          if (window.retraceLooks) window.retraceLooks.set(r.look);
        }
      }
    }

    // Period `period`'s picture, which the session handed over with the
    // request, as the exact indexed PNG that --screenshot writes, downloaded
    // as `file` (its last part) or retrace-NNNN.png. The picture is copied
    // at once; the session hears whether the download went.
    download(period, file) {
      const M = this.M;
      const heap = M.HEAPU8;
      const at = M._explore_save_indices() >>> 0;
      const indices = heap.slice(at, at + pixels);
      const colours = heap.slice(M._explore_save_colours() >>> 0, (M._explore_save_colours() >>> 0) + 256 * 4);
      const palette = new Uint8Array(256 * 3);
      for (let i = 0; i < 256; i++) palette.set(colours.subarray(4 * i, 4 * i + 3), 3 * i);
      const name = file !== '' ? file.split(/[\\/]/).pop() : `retrace-${String(period).padStart(4, '0')}.png`;
      RetracePng.encode_indexed_png({ width, height, indices, palette, shape: pixel_shape }).then((png) => {
        const url = URL.createObjectURL(new Blob([png], { type: 'image/png' }));
        const link = document.createElement('a');
        link.href = url;
        link.download = name;
        document.body.append(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60_000);
        this.state.saved += 1;
        M.ccall('explore_saved', null, ['string', 'number'], [name, performance.now()]);
      }, (error) => {
        M.ccall('explore_not_saved', null, ['string', 'number'], [String(error.message || error), performance.now()]);
      }).finally(() => this.sync(null));
    }

    // The player's overlay: laid out and drawn by it, piece by piece, at
    // the window's device pixels; drawn again only when what it shows changed.
    draw_overlay(s) {
      const M = this.M;
      const as = JSON.stringify({ ...s, hover: '' }) + this.view;
      if (as === this.drawn_as) return;
      this.drawn_as = as;
      const count = M._explore_overlay();
      this.layout = JSON.parse(M.ccall('explore_layout', 'string', [], []));
      const context = this.overlay.getContext('2d');
      context.clearRect(0, 0, this.overlay.width, this.overlay.height);
      const boxes = [];
      for (let i = 0; i < count; i++) {
        const piece = (M._explore_piece(i) >>> 0) >>> 2;
        const [x, y, w, h] = M.HEAP32.subarray(piece, piece + 4);
        const data = M.HEAPU32[piece + 4] >>> 0;
        context.putImageData(new ImageData(new Uint8ClampedArray(M.HEAPU8.buffer, data, w * h * 4), w, h), x, y);
        boxes.push({ x, y, w, h });
      }
      this.overlay.hidden = count === 0;
      this.pieces = boxes;
      // A hover over the inspector is named only once the overlay is laid out.
      s.hover = JSON.parse(M.ccall('explore_state', 'string', [], [])).hover;
    }

    // The page's elements and the tests' state after the player's.
    follow(s) {
      const r = this.ratio;
      const css = (b) => (b ? { x: b.x / r, y: b.y / r, width: b.w / r, height: b.h / r } : null);
      const l = this.layout;

      const play_label = s.playing ? 'Pause' : 'Play';
      if (this.play_button.getAttribute('aria-label') !== play_label) {
        this.play_button.setAttribute('aria-label', play_label);
        this.play_button.innerHTML = icon(s.playing ? 'pause' : 'play');
      }
      const at = `${(100 * this.shown) / this.last}%`;
      this.fill.style.width = at;
      this.thumb.style.left = at;
      this.scrub.setAttribute('aria-valuenow', String(this.shown));
      this.scrub.setAttribute('aria-valuetext',
        `period ${this.shown}, ${s.time}, ${s.section}`);
      // The window's title names the moment, as a link to it would.
      const title = `retrace - ${s.playing ? '' : `${this.shown} - `}${s.section}`;
      if (document.title !== title) document.title = title;

      // The bar where the player's layout puts its timeline bar, shown when
      // the player shows it (the mouse moved, a keyboard seek), while the
      // pointer is over it, or a drag goes on.
      const bar = css({ ...l.bar, h: l.bar.h + this.bar_extra });
      const style = this.bar.style;
      style.left = `${bar.x}px`;
      style.top = `${bar.y}px`;
      style.width = `${bar.width}px`;
      style.height = `${bar.height}px`;
      const bar_font = `${Math.max(min_text_css_px, (bar.height / this.bar_rows) * 0.32)}px`;
      style.fontSize = bar_font;
      style.setProperty('--bar-font', bar_font);
      // The update's offer goes just above the bar (explore.css).
      if (this.bar_top !== style.top) {
        this.bar_top = style.top;
        document.documentElement.style.setProperty('--bar-top', style.top);
      }
      this.speed_label.textContent = s.speed_text;
      const forms = where_forms(this.shown, this.last, s.time);
      const fit = `${this.view} ${style.width} ${style.height} ${s.speed_text} ${forms.map((f) => f.length)}`;
      if (fit !== this.where_fit) {
        this.where_fit = fit;
        this.where_form = this.fit_where(forms);
      }
      this.where.textContent = forms[this.where_form];
      this.bar.classList.toggle('awake', s.bar || this.bar_hover || this.scrubbing || this.menu_open);
      if (this.menu_open) this.place_menu();
      for (const item of this.menu.querySelectorAll('[aria-checked]')) {
        const on = item.dataset.sync ? String(item.dataset.sync === page.sync)
          : String(!!s[menu_items.find((m) => m[0] === item.dataset.act)[3]]);
        if (item.getAttribute('aria-checked') !== on) item.setAttribute('aria-checked', on);
      }

      // The help where the player's layout puts it, in its text unit.
      const help_box = css(l.help);
      const help_open = s.help && help_box !== null;
      if (help_open) {
        const hs = this.help.style;
        hs.left = `${help_box.x}px`;
        hs.top = `${help_box.y}px`;
        hs.width = `${help_box.width}px`;
        hs.height = `${help_box.height}px`;
        hs.fontSize = `${(8 * l.unit) / r}px`;
      }
      if (this.help.hidden === help_open) {
        this.help.hidden = !help_open;
        if (help_open) this.help.focus({ preventScroll: true });
        else if (this.help.contains(document.activeElement)) document.activeElement.blur();
      }
      document.body.classList.toggle('inspecting', s.inspector);
      const newest = s.messages.length > 0 ? s.messages[s.messages.length - 1] : '';
      if (newest !== '' && this.said.textContent !== newest) this.said.textContent = newest;

      const st = this.state;
      st.period = this.shown;
      st.frame = s.frame;
      st.playing = s.playing;
      st.speed = 2 ** s.speed_exponent;
      st.overlay = s.info;
      st.inspector = s.inspector;
      st.help = s.help;
      st.info = s.info_lines;
      st.messages = s.messages;
      st.roles = s.roles;
      st.hover = s.hover;
      st.look = s.look;
      st.sync = page.sync;
      st.bar = s.bar;
      st.paused_mark = s.paused_mark;
      const inspector = l.inspector;
      st.layout = {
        unit: l.unit,
        ratio: r,
        bar: bar,
        help: help_open ? help_box : null,
        text: l.text.map((t) => ({ what: t.what, lines: t.lines, ...css(t.box) })),
        pieces: this.pieces.map(css),
        inspector: inspector === null ? null : {
          header: css(inspector.header),
          pages: inspector.pages.map((p) => ({
            label: css(p.label), label_text: p.label_text, ...css(p.picture),
            cols: p.picture_view ? width : 256, rows: p.picture_view ? height : 256,
          })),
          palette_label: css(inspector.palette_label),
          notes: css(inspector.notes),
          table: { ...css(inspector.palette), cols: 16, rows: 16, size: inspector.cell / r },
        },
      };
    }

    // The longest form of the position that leaves the scrub bar its room,
    // as the bar is laid out now; where even the shortest does not, the
    // speed's words give way too.
    fit_where(forms) {
      const room = min_scrub_em * parseFloat(this.bar.style.fontSize);
      this.speed_label.hidden = false;
      for (let i = 0; i < forms.length; i++) {
        this.where.textContent = forms[i];
        if (this.scrub.getBoundingClientRect().width >= room) return i;
      }
      this.speed_label.hidden = true;
      return forms.length - 1;
    }

    follow_address() {
      const hash = `#p=${this.shown}`;
      if (location.hash !== hash) history.replaceState(history.state, '', hash);
    }

    // One animation frame: the player says which period is due, the
    // screen which of the periods this refresh shows.
    tick(timestamp) {
      this.sync(null, timestamp);
      page.follow_report(timestamp);
      requestAnimationFrame((t) => this.tick(t));
    }

    // With free, each period is drawn when it comes due, animation frame or not.
    follow_free(s, now) {
      clearTimeout(this.free_timer);
      if (page.sync !== 'free' || !s.playing) return;
      const wait = this.M._explore_next_wake(now);
      if (wait >= 0) this.free_timer = setTimeout(() => this.sync(null), wait);
    }

    // Runs the engine ahead, one short slice per task, until it covers the
    // whole show and every seek is fast: input and animation frames get
    // their turn between two slices.
    run_ahead() {
      this.state.prepared = this.M._explore_prepare(run_ahead_ms) !== 0;
      if (!this.state.prepared) soon(() => this.run_ahead());
    }

    // A command file, run by the session line after line as if typed; each
    // `wait S` waits S seconds from when it was due.
    run_script(name, text) {
      this.state.script = { done: false, errors: [], said: [], answers: [], status: 0 };
      this.input(null, () => this.M.ccall('explore_script', null, ['string', 'string', 'number'],
        [name, text, performance.now()]));
    }

    // While a script runs the session is run again when its next line is
    // due, animation frame or not (a tab in the background has none).
    follow_script() {
      const script = this.state.script;
      if (!script || script.done) return;
      script.status = this.M._explore_status();
      if (this.M._explore_script_done()) {
        script.done = true;
        return;
      }
      clearTimeout(this.script_timer);
      const wait = this.M._explore_next_wake(performance.now());
      if (wait >= 0) this.script_timer = setTimeout(() => this.sync(null), Math.min(wait, 1000));
    }
  }

  // The player is in the show's own program, which the page has loaded.
  const program = () => Promise.resolve(page.module());

  // Opens explore mode at `period`, playing or paused; the play under way,
  // if any, ends first. `period` is a number, or a function that reads it
  // from the program once that has loaded (a link, which needs
  // the show's length).
  let opening = null;
  function open(period, playing) {
    if (opening !== null) {
      return opening.then(() => open(period, playing));
    }
    const period_in = (M) => Math.max(0, typeof period === 'function' ? period(M) : period);
    if (ex !== null) {
      ex.state.command(`goto ${period_in(ex.M)}`);
      ex.state.command(playing ? 'play' : 'pause');
      return Promise.resolve();
    }
    const start = performance.now();
    opening = Promise.all([program(), page.stop_watching()]).then(([M]) => {
      const at = period_in(M);
      // A moment far into the show starts from its keyframe (web/keyframes.js).
      const keyframe = root.RetraceKeyframes && at > 0 ? root.RetraceKeyframes.give(at, M) : null;
      return Promise.resolve(keyframe).then(() => [M, at]);
    }).then(([M, at]) => {
      opening = null;
      page.show_picture();
      ex = new Explorer(M, at, !playing);
      performance.measure('open', { start, end: performance.now(), detail: { period: ex.shown } });
      if (!playing) ex.follow_address();
    }, (error) => {
      opening = null;
      page.say(`Explore mode could not start: ${String(error.message || error)}.`);
    });
    return opening;
  }
  const open_link = (hash) => open((M) => asked_period(hash, M), false);

  // ?commands=URL: a command file to run once explore mode is open.
  function run_commands_asked() {
    const address = new URLSearchParams(location.search).get('commands');
    if (!address || ex === null) return;
    fetch(address).then((response) => {
      if (!response.ok) throw new Error(`${address}: ${response.status}`);
      return response.text();
    }).then((text) => ex.run_script(address.startsWith('data:') ? 'commands' : address.split('/').pop(), text), (error) => {
      ex.state.script = { done: true, errors: [String(error.message || error)], said: [], answers: [], status: 1 };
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
      if (!has_link(location.hash)) return;
      page.clear_notes();  // the notes of the link before
      open_link(location.hash);
    });
  }

  // Called once the program has loaded: opens explore mode if the address
  // asks for it and returns whether it did.
  function open_if_asked() {
    ready = true;
    document.getElementById('explore').disabled = false;
    const params = new URLSearchParams(location.search);
    if (has_link(location.hash)) {
      open_link(location.hash).then(run_commands_asked);
      return true;
    }
    if (params.has('explore') || params.has('commands')) {
      open(0, !params.has('commands')).then(run_commands_asked);
      return true;
    }
    return false;
  }

  // program(): the program the player is in, once it has loaded (a promise), else null.
  root.RetraceExplore = { install, open_if_asked, program: () => (ready ? program() : null) };
})(this);
