// What a link asks for, read strictly: #p=N names display period N in
// digits only, ?look=NAME one of the looks, ?sync=NAME one of the
// presentation policies. What cannot be taken as asked
// gives the nearest thing that can and a note saying so, which the page
// shows. Pure functions: page, explore mode and the keyframes share them,
// and the tests run them in Node.js.
(function (root) {
  'use strict';

  // The period a fragment asks for: null when it names none (no '#p='),
  // else { period, note }, the period within 0..last and a note (null when
  // the link was taken as it is). `last` may be Infinity while the show's
  // length is not known yet.
  function period(hash, last) {
    if (typeof hash !== 'string' || !hash.startsWith('#p=')) return null;
    let text = hash.slice(3);
    try {
      text = decodeURIComponent(text);
    } catch {
      // a stray '%': not digits either
    }
    if (!/^[0-9]+$/.test(text)) {
      return { period: 0, note: `The link's period "${text.slice(0, 24)}" was not understood: showing period 0.` };
    }
    const asked = Number(text);
    if (asked > last) {
      const shown = text.length > 12 ? `${text.slice(0, 12)}...` : text;
      return { period: last, note: `The link's period ${shown} is past the show's end: showing its last period, ${last}.` };
    }
    return { period: asked, note: null };
  }

  // What a query string asks for of `key`: null when it names none (no
  // 'KEY='), else { [key]: name, note }: the name, or null with a note
  // saying what the choices (`plural`) are when it is not one of `names`.
  function choice(search, key, names, plural) {
    const asked = new URLSearchParams(search).get(key);
    if (asked === null) return null;
    if (names.includes(asked)) return { [key]: asked, note: null };
    return { [key]: null, note: `The link's ${key} "${asked.slice(0, 24)}" was not understood: the ${plural} are ` +
      `${names.join(', ')}.` };
  }

  // The look (?look=) and the presentation policy (?sync=) a query string asks for.
  const look = (search, names) => choice(search, 'look', names, 'looks');
  const sync = (search, names) => choice(search, 'sync', names, 'choices');

  const link = { period, look, sync };
  if (typeof module === 'object' && module.exports) module.exports = link;
  else root.RetraceLink = link;
})(this);
