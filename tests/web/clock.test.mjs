// The retrace clock that paces the show in the browser (web/clock.js).

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';

const RetraceClock = createRequire(import.meta.url)('../../web/clock.js');

const period = 1000 / 70;

test('retrace k ends k/70 s after the origin, with no drift over the whole show', () => {
  const clock = new RetraceClock(500);
  let deadline = 0;
  // Each wait begins just after the previous retrace, as a light frame does.
  for (let k = 1; k <= 5955; k++) deadline = clock.next(deadline === 0 ? 500 : deadline + 1);
  assert.equal(clock.retrace, 5955);
  assert.ok(Math.abs(deadline - (500 + 85_071.428571)) < 1e-5, `deadline ${deadline}`);
});

test('a wait that starts late returns at the end of the first retrace still ahead', () => {
  const cases = [
    // [when the wait begins (ms after the origin), the retrace it returns after]
    [0, 1],
    [period - 0.001, 1],
    [period + 0.001, 2],       // retrace 1 has just ended: wait for 2
    [10 * period + 3, 11],     // a long frame: retraces 1..10 have passed
    [100 * period, 101],       // exactly at the end of a retrace: the next one
  ];
  for (const [begins, retrace] of cases) {
    const clock = new RetraceClock(0);
    const deadline = clock.next(begins);
    assert.equal(clock.retrace, retrace, `wait beginning at ${begins} ms`);
    assert.ok(Math.abs(deadline - retrace * period) < 1e-9);
    assert.ok(deadline > begins);
  }
});

test('after a late wait the grid stays where it was: no catching up, no shift', () => {
  const clock = new RetraceClock(0);
  clock.next(0);                            // retrace 1
  clock.next(5.5 * period);                 // overran to retrace 6
  const deadline = clock.next(6 * period);  // an on-time wait after it
  assert.equal(clock.retrace, 7);
  assert.ok(Math.abs(deadline - 7 * period) < 1e-9);
});

test('rebase starts the grid anew: the next retrace ends one period later', () => {
  const clock = new RetraceClock(0);
  clock.next(0);
  clock.next(period);
  clock.rebase(1234.5);
  assert.ok(Math.abs(clock.next(1234.5) - (1234.5 + period)) < 1e-9);
});

test('ended counts the retraces whose deadlines have passed, on the same grid as next', () => {
  const clock = new RetraceClock(250);
  const cases = [
    // [ms after the origin, retraces ended]
    [-5, 0],
    [0, 0],
    [period - 1e-6, 0],
    [period, 1],               // a deadline that is now has passed
    [70 * period - 1e-6, 69],
    [1000, 70],                // one second: 70 retraces
    [85_071.428572, 5955],     // the whole show
  ];
  for (const [after, ended] of cases) {
    assert.equal(clock.ended(250 + after), ended, `${after} ms after the origin`);
  }
  // Each count agrees with the deadlines themselves, at and around them.
  for (let k = 1; k < 2000; k += 37) {
    assert.equal(clock.ended(clock.deadline(k)), k);
    assert.equal(clock.ended(clock.deadline(k) - 1e-3), k - 1);
  }
});
