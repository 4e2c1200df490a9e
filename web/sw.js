// The service worker: keeps one version of the game (the page, its code, its data, the manifest
// and the icons) so that it starts with no network after the first visit. web/finish_site.py
// writes the version and its list of files into the copy in the built site.
//
// A new version installs beside the one in use, all of its files or none, then takes over at
// once: a game in progress has all it needs already and plays on; a page still loading is loaded
// again by web/shell.html, so the next start is the new version's. Every answer comes from the
// active version's own cache, and an address of another version gets no answer at all, so a page
// never runs on a mix of old and new files. The saved game is in IndexedDB, which no version of
// this worker touches. The page and the game's worker script carry the headers that make the
// page cross-origin isolated (see isolated() below).
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'picquiz-' + VERSION;
const PAGE = './';

// A file whose address carries the version never changes: the copy the browser already fetched
// for the page serves. The page itself is asked for again, and must be this version's.
function fetchForCache(file) {
  const versioned = file.includes('?v=');
  return fetch(new Request(file, { cache: versioned ? 'force-cache' : 'no-cache' })).then((response) => {
    if (!response.ok) throw new Error(`${file}: ${response.status}`);
    if (file !== PAGE) return response;
    return response.clone().text().then((html) => {
      if (!html.includes(`content="${VERSION}"`)) throw new Error('the page on the server is another version');
      return response;
    });
  });
}

self.addEventListener('install', (event) => {
  event.waitUntil(
    Promise.all(FILES.map(fetchForCache))
      .then((responses) => caches.open(CACHE).then((cache) => Promise.all(responses.map((r, i) => cache.put(FILES[i], r)))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('picquiz-') && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  const version = new URL(request.url).searchParams.get('v');
  if (version !== null && version !== VERSION) {
    event.respondWith(Response.error());
    return;
  }
  const key = request.mode === 'navigate' ? PAGE : request;
  event.respondWith(
    caches.open(CACHE)
      .then((cache) => cache.match(key))
      .then((hit) => hit || fetch(request))
      .then((response) => (request.mode === 'navigate' || request.destination === 'worker' ? isolated(response) : response)),
  );
});

// The game shares its memory with a worker, which the browser allows only a cross-origin
// isolated page: the page and the worker's script carry the two headers for it, so that the
// game runs even on a server that does not send them. The code and the data, of the page's own
// origin, need neither, and are answered as the cache has them: a new answer around them would
// pass their megabytes through this worker's script.
function isolated(response) {
  if (!response || response.type === 'opaque' || response.status === 0) return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}
