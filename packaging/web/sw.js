// The page's service worker: keeps the files of one version of the site
// together, so that the page starts without the network once it has been
// visited, and never from files of two versions.
//
// - The page itself (a navigation to the site's folder or its index.html) is
//   asked of the server first, whole, so that a new version on the server is
//   used from the next start; without the network, the kept version's page.
//   It names its other files by their version (site.cmake), so whichever
//   page runs, it runs its own files.
// - Any other navigation (README.txt, licenses/) is the server's to answer;
//   without the network, a plain word that it cannot be had.
// - Everything else this version keeps comes from its cache, anything more
//   from the server.
// - A new version (this file's bytes change with every version) takes over
//   as soon as it has kept all its files, and deletes the caches of the
//   versions before it.
'use strict';

const version = '@VERSION@';
const files = [
  @FILES@
];
// Keyed by where the site is, too: two copies of it on one server (a test
// version beside the pupils' one) keep their caches apart.
const prefix = 'zorbelinge ' + self.registration.scope + ' ';
const cacheName = prefix + version;

async function keep() {
  const cache = await caches.open(cacheName);
  try {
    await Promise.all(files.map(async (file) => {
      // A versioned name never changes its contents, so whatever the browser
      // has of it will do. The others are asked of the server again, whole:
      // a server's answer that they have not changed may rest on their size
      // and time, which a new version can keep.
      const response = await fetch(file, { cache: file.startsWith('versioned/') ? 'default' : 'reload' });
      if (!response.ok)
        throw new Error(`${file}: ${response.status} ${response.statusText}`);
      // The server may have a newer version than this worker by now: its
      // page must not be kept with this version's files.
      if (file === 'index.html' && !(await response.clone().text()).includes(`data-version="${version}"`))
        throw new Error('the server has another version of the page');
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

async function page(request) {
  try {
    // Whole, not revalidated: see keep().
    return await fetch(request, { cache: 'reload' });
  } catch (offline) {
    const kept = await caches.match('index.html', { cacheName });
    if (kept)
      return kept;
    throw offline;
  }
}

async function elsewhere(request) {
  try {
    return await fetch(request);
  } catch (offline) {
    return new Response(`${new URL(request.url).pathname} cannot be loaded without the network.\n`, {
      status: 503,
      statusText: 'Offline',
      headers: { 'Content-Type': 'text/plain; charset=utf-8' },
    });
  }
}

async function file(request) {
  return (await caches.match(request, { cacheName })) || fetch(request);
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
    event.respondWith(file(request));
  else
    event.respondWith(isPage(request.url) ? page(request) : elsewhere(request));
});
