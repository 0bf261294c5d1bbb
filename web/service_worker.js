// The page's service worker: it keeps every file of the first load, and
// each keyframe once fetched, so that once visited the page opens and plays
// with no network. Each build comes as a new worker (its version and its
// list of files are written in by make_service_worker.mjs); the page says
// when one is ready and hands over to it when asked.
'use strict';

const version = '@VERSION@';
const files = @FILES@;
const cache_name = `retrace-${version}`;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cache_name).then((cache) => cache.addAll(files)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('retrace-') && n !== cache_name)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The page's "Reload" on an update: the waiting worker takes over.
self.addEventListener('message', (event) => {
  if (event.data === 'update') self.skipWaiting();
});

// The kept copy where there is one (the page for any query, since options
// do not change its files), else the network; keyframes are kept as they
// come.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  const key = request.mode === 'navigate' ? new URL('./', self.location).href : url.origin + url.pathname;
  event.respondWith(caches.open(cache_name).then(async (cache) => {
    const kept = await cache.match(key);
    if (kept) return kept;
    const response = await fetch(request);
    if (response.ok && url.pathname.includes('/keyframes/')) await cache.put(key, response.clone());
    return response;
  }));
});
