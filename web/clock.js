// The retrace clock: retrace k ends at origin + k * 1000 / 70 ms on the page's
// clock. Deadlines are absolute, so the show keeps 70 retraces per second over
// its whole run whatever the lateness of single wake-ups or the monitor's
// refresh rate. A wait that begins after the next retrace has already ended
// returns at the end of the first retrace still ahead, as on the PC: a frame
// that overruns is stretched, and nothing is caught up later.
(function (root) {
  'use strict';

  const retraces_per_second = 70;

  class RetraceClock {
    constructor(origin) {
      this.rebase(origin);
    }

    // Restarts the grid: retrace 0 ends at `origin`.
    rebase(origin) {
      this.origin = origin;
      this.retrace = 0;
    }

    deadline(retrace) {
      return this.origin + (retrace * 1000) / retraces_per_second;
    }

    // How many retraces have ended by `now`: the largest k whose deadline is
    // not after it (0 before the first).
    ended(now) {
      let k = Math.max(0, Math.floor(((now - this.origin) * retraces_per_second) / 1000));
      while (this.deadline(k + 1) <= now) k += 1;
      while (k > 0 && this.deadline(k) > now) k -= 1;
      return k;
    }

    // The deadline of the wait that begins at `now`.
    next(now) {
      let retrace = this.retrace + 1;
      if (this.deadline(retrace) <= now) {
        const ahead = Math.floor(((now - this.origin) * retraces_per_second) / 1000) + 1;
        retrace = Math.max(retrace + 1, ahead);
      }
      this.retrace = retrace;
      return this.deadline(retrace);
    }
  }

  RetraceClock.retraces_per_second = retraces_per_second;
  if (typeof module === 'object' && module.exports) module.exports = RetraceClock;
  else root.RetraceClock = RetraceClock;
})(this);
