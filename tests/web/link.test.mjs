// Links read strictly (web/link.js): #p= takes digits only, ?look= the
// looks' names; everything else gives the nearest thing and a note.

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';

const RetraceLink = createRequire(import.meta.url)('../../web/link.js');

const last = 5955;

test('#p= with digits only opens that period, without a note', () => {
  for (const [hash, period] of [['#p=0', 0], ['#p=2997', 2997], ['#p=5955', 5955], ['#p=0042', 42], ['#p=%32%30', 20]]) {
    assert.deepEqual(RetraceLink.period(hash, last), { period, note: null }, hash);
  }
});

test('a fragment that is not a period link names none', () => {
  for (const hash of ['', '#', '#p', '#P=12', '#q=12', '#x#p=12']) assert.equal(RetraceLink.period(hash, last), null, hash);
});

test('anything but digits opens period 0 and says the link was not understood', () => {
  for (const hash of ['#p=', '#p=12abc', '#p=0x10', '#p=1e3', '#p=-5', '#p=+5', '#p= 12', '#p=12 ', '#p=3.5',
    '#p=%', '#p=%zz', '#p=١٢', '#p=12&look=crt', '#p=Infinity', '#p=NaN']) {
    const asked = RetraceLink.period(hash, last);
    assert.equal(asked.period, 0, hash);
    assert.match(asked.note, /was not understood: showing period 0\.$/, hash);
  }
});

test('a period past the end opens the last one and says so', () => {
  for (const hash of ['#p=5956', '#p=10000', '#p=99999999999999999999999']) {
    const asked = RetraceLink.period(hash, last);
    assert.equal(asked.period, last, hash);
    assert.match(asked.note, /is past the show's end: showing its last period, 5955\.$/, hash);
  }
  assert.deepEqual(RetraceLink.period('#p=5955', last), { period: 5955, note: null }, 'the last period itself');
  assert.deepEqual(RetraceLink.period('#p=100000', Infinity), { period: 100000, note: null },
    'before the length is known nothing is past the end');
});

test('?look= takes only the looks\' names', () => {
  const names = ['sharp', 'pixels', 'crt'];
  assert.equal(RetraceLink.look('', names), null);
  assert.equal(RetraceLink.look('?explore', names), null);
  for (const name of names) assert.deepEqual(RetraceLink.look(`?look=${name}`, names), { look: name, note: null });
  for (const search of ['?look=bogus', '?look=', '?look=CRT', '?look=crt%20', '?turbo&look=pixel']) {
    const asked = RetraceLink.look(search, names);
    assert.equal(asked.look, null, search);
    assert.match(asked.note, /was not understood: the looks are sharp, pixels, crt\.$/, search);
  }
});
