// Keyframes for links far into the show: the seek engine's state kept just
// before the link's period, made at build time (web/make_keyframes.mjs) and
// fetched only when a link needs one, while the program itself loads. The
// engine takes it before the first picture and runs a few frames from
// there instead of the whole show from its start. Without it (offline and
// not cached, a damaged file, an old browser) the engine runs from the
// start: slower, the same picture.
(function (root) {
  'use strict';

  // The kept state for links to `period`, inflated, or null.
  async function fetch_state(period) {
    try {
      const index = await fetch('keyframes/index.json');
      if (!index.ok || typeof DecompressionStream !== 'function') return null;
      const { periods } = await index.json();
      let first = -1;
      for (const p of periods) if (p <= period) first = p;
      if (first < 0) return null;  // before the first keyframe: the start is as near
      const response = await fetch(`keyframes/${first}.state.gz`);
      if (!response.ok) return null;
      const inflated = response.body.pipeThrough(new DecompressionStream('gzip'));
      return new Uint8Array(await new Response(inflated).arrayBuffer());
    } catch {
      return null;
    }
  }

  // The address's link, fetched at once.
  const asked = root.RetraceLink ? root.RetraceLink.period(location.hash, Infinity) : null;
  let early = asked !== null && asked.period > 0 ? { period: asked.period, state: fetch_state(asked.period) } : null;

  // Gives the engine of the loaded program `M` the keyframe for `period`;
  // resolves once it has it, or knows it will do without.
  async function give(period, M) {
    const state = await (early !== null && early.period === period ? early.state : fetch_state(period));
    early = null;
    if (state === null) return false;
    M.HEAPU8.set(state, M._explore_state_buffer(state.length) >>> 0);
    return M._explore_import() !== 0;
  }

  root.RetraceKeyframes = { give, fetch_state };
})(this);
