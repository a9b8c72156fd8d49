// The page's service worker: keeps the files of one version of the site
// together, so that the page starts without the network once it has been
// visited, and never from files of two versions, nor from a file that is not
// its version's own.
//
// - The page itself (a navigation to the site's folder or its index.html) is
//   asked of the server first, whole, so that a new version on the server is
//   used from the next start; without the network, or where the server does
//   not answer within a few seconds, the kept version's page. It names its
//   other files by their version (site.cmake), so whichever page runs, it
//   runs its own files.
// - Any other navigation (README.txt, licenses/) is the server's to answer;
//   without the network, a plain word that it cannot be had.
// - Everything else this version keeps comes from its cache, anything more
//   from the server. A file is kept, and handed out from the cache, only
//   with the bytes of its hash (`integrity`, which site.cmake writes): one
//   that came damaged (cut short, changed, or another in its place) is
//   never kept, and one found changed in the cache is asked of the server
//   again. A request that goes past the browser's cache (`cache: 'reload'`,
//   as the page asks again for a file it found damaged) goes past this one
//   too.
// - A new version (this file's bytes change with every version) takes over
//   as soon as it has kept all its files, and deletes the caches of the
//   versions before it.
'use strict';

const version = '@VERSION@';
const files = [
  @FILES@
];
const integrity = {
  @INTEGRITIES@
};
// Keyed by where the site is, too: two copies of it on one server (a test
// version beside the pupils' one) keep their caches apart.
const prefix = 'zorbelinge ' + self.registration.scope + ' ';
const cacheName = prefix + version;
// How long the page is waited for before the kept one is taken: the page,
// a kilobyte or two, comes within a second from a school's server even over
// a slow network (the connection, TLS and the page at 1.5 Mbit/s and 150 ms
// there and back: about 0.6 s); four seconds leave room for a busy server
// and Wi-Fi, and are still short of what a pupil takes a white tab for
// broken. A network that takes the connection and never answers (a captive
// portal, a filter that holds it) is so passed over.
const pageWait = 4000;

// The file of this version at `url`, or undefined.
function fileOf(url) {
  const address = new URL(url);
  if (address.origin !== location.origin)
    return undefined;
  const file = address.pathname.slice(new URL(self.registration.scope).pathname.length);
  return Object.hasOwn(integrity, file) ? file : undefined;
}

// Whether `bytes` have the hash of `file`.
async function matches(file, bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return integrity[file] === 'sha256-' + btoa(String.fromCharCode(...digest));
}

// `response` with its bytes read, whether they are `file`'s, and a copy of
// it to hand on.
async function read(file, response) {
  const bytes = await response.arrayBuffer();
  const copy = new Response(bytes, { status: response.status, statusText: response.statusText,
    headers: response.headers });
  return { response: copy, right: response.ok && await matches(file, bytes) };
}

async function keep() {
  const cache = await caches.open(cacheName);
  try {
    await Promise.all(files.map(async (file) => {
      if (file === 'index.html') {
        // The server may have a newer version than this worker by now: its
        // page must not be kept with this version's files. Asked for whole,
        // not revalidated: a server's answer that it has not changed may
        // rest on its size and time, which a new version can keep.
        const response = await fetch(file, { cache: 'reload' });
        if (!response.ok)
          throw new Error(`${file}: ${response.status} ${response.statusText}`);
        if (!(await response.clone().text()).includes(`data-version="${version}"`))
          throw new Error('the server has another version of the page');
        await cache.put(file, response);
        return;
      }
      // A versioned name never changes its contents, so whatever the browser
      // has of it will do, if it has the right bytes; else, and for the
      // others, the server's, whole. The browser checks the bytes.
      let response;
      try {
        response = await fetch(file, { cache: file.startsWith('versioned/') ? 'default' : 'reload',
          integrity: integrity[file] });
      } catch {
        response = await fetch(file, { cache: 'reload', integrity: integrity[file] });
      }
      if (!response.ok)
        throw new Error(`${file}: ${response.status} ${response.statusText}`);
      await cache.put(file, response);
    }));
  } catch (error) {
    // Tried again at the next visit.
    await caches.delete(cacheName);
    throw error;
  }
}

async function dropOtherVersions() {
  for (const name of await caches.keys()) {
    if (name.startsWith(prefix) && name !== cacheName)
      await caches.delete(name);
  }
}

// The addresses of the page: the site's folder and its index.html, with any
// query (?debug-log=...).
function isPage(url) {
  const path = new URL(url).pathname;
  const folder = new URL(self.registration.scope).pathname;
  return path === folder || path === folder + 'index.html';
}

// A plain word in place of a page that cannot be had.
function word(text, status, statusText) {
  return new Response(text + '\n', { status, statusText, headers: { 'Content-Type': 'text/plain; charset=utf-8' } });
}

async function page(request) {
  try {
    // Whole, not revalidated (see keep()), and whole within the time.
    const signal = AbortSignal.timeout(pageWait);
    const response = await fetch(request, { cache: 'reload', signal });
    const body = await response.arrayBuffer();
    return new Response(body, { status: response.status, statusText: response.statusText, headers: response.headers });
  } catch (failure) {
    const kept = await caches.match('index.html', { cacheName });
    if (kept)
      return kept;
    if (failure.name === 'TimeoutError') {
      return word(`Zorbelinge could not be loaded: the server at ${location.host} does not answer. Check the `
        + 'connection to the network, then reload the page.', 504, 'Gateway Timeout');
    }
    return word('Zorbelinge cannot be loaded without the network. Check the connection to the network, then '
      + 'reload the page.', 503, 'Offline');
  }
}

async function elsewhere(request) {
  try {
    return await fetch(request);
  } catch (offline) {
    return word(`${new URL(request.url).pathname} cannot be loaded without the network.`, 503, 'Offline');
  }
}

// A file of the site: this version's from its cache, where the cache has it
// with the right bytes (and the request does not go past caches); else the
// server's, kept where it is this version's and came right.
async function file(event) {
  const request = event.request;
  const own = fileOf(request.url);
  const cache = await caches.open(cacheName);
  if (own && !['reload', 'no-store', 'no-cache'].includes(request.cache)) {
    const kept = await cache.match(own);
    if (kept) {
      const { response, right } = await read(own, kept);
      if (right)
        return response;
      await cache.delete(own);
    }
  } else if (!own) {
    const kept = await cache.match(request);
    if (kept)
      return kept;
  }
  const response = await fetch(request);
  if (!own || !response.ok || !response.body)
    return response;
  // Handed on as it comes (the page counts and compiles it as it arrives),
  // and kept once it is whole and right.
  const [onward, checked] = response.body.tee();
  const init = { status: response.status, statusText: response.statusText, headers: response.headers };
  event.waitUntil(read(own, new Response(checked, init)).then(async ({ response: whole, right }) => {
    if (right)
      await cache.put(own, whole);
  }).catch(() => {}));
  return new Response(onward, init);
}

self.addEventListener('install', (event) => {
  event.waitUntil(keep().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(dropOtherVersions().then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin)
    return;
  if (request.mode !== 'navigate')
    event.respondWith(file(event));
  else
    event.respondWith(isPage(request.url) ? page(request) : elsewhere(request));
});
