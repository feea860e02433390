// The site's service worker: every file of this version of the site is kept in a cache of its
// own, so that a page loaded once starts again without the network.
//
// - The page itself (index.html) comes from the network whenever there is one, checked against
//   the server's copy, so that a new version of the site reaches the next load; without a
//   network it comes from the cache.
// - Every other file's name carries a hash of its content (the build names them), so a file
//   of one name never changes: it comes from the cache first. A page of one version thus only
//   ever loads that version's files.
// - The cache is named by this worker's scope and version: a new version's worker removes the
//   caches of earlier versions of the same site, and never those of another copy of the site
//   on the same host.
// The build puts the version and the files in place of the two names in at-signs.
'use strict';

const VERSION = '@SITE_VERSION@';
const FILES = @SITE_FILES@;
const PREFIX = 'lumavero ' + self.registration.scope + ' ';
const CACHE = PREFIX + VERSION;

self.addEventListener('install', event => {
  event.waitUntil(caches.open(CACHE)
                      .then(cache => cache.addAll(FILES.map(file => new Request(file, {cache: 'no-cache'}))))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
                      .then(names => Promise.all(names.filter(name => name.startsWith(PREFIX) &&
                                                                      name !== CACHE)
                                                     .map(name => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || !request.url.startsWith(self.registration.scope)) return;
  if (request.mode === 'navigate') {
    event.respondWith(fetch(request, {cache: 'no-cache'}).catch(() =>
        caches.open(CACHE).then(cache => cache.match(self.registration.scope))
              .then(page => page || Response.error())));
    return;
  }
  event.respondWith(caches.open(CACHE)
                        .then(cache => cache.match(request, {ignoreSearch: true}))
                        .then(kept => kept || fetch(request)));
});
