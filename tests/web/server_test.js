#!/usr/bin/env node
// The site as each web server sends it, in headless Chromium as the harness
// drives it (harness/index.js), whose DevTools protocol shows what came
// over the network: the types, compressed copies and headers; a second
// visit; an update on the server; a start without the network. Each case
// runs on each server of harness/servers.js: CASE on scripts/web-serve.js,
// CASE.apache, CASE.apache-default and CASE.nginx on Debian's Apache (with
// the site's .htaccess, with mod_headers and mod_rewrite and with Debian's
// default modules only) and nginx (with docs/deploy/web.md's block); brotli, over
// https, where a server sends it.
//
//   server_test.js CASE chromium SITE OUTDIR   runs one case against the site in SITE
//   server_test.js --list                      names the cases
//
// OUTDIR is the build tree (build/web), whose site.cmake makes another
// version of the site for the update. Exits 77 (skipped) where Chromium,
// puppeteer-core or the server is missing.
'use strict';

const { execFileSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const { fail, notChecked, sleep, waitFor, withPage, run } = require('./harness');
const { kinds, serverMissing } = require('./harness/servers.js');
const { damagingProxy, rawRequest } = require('./harness/faults.js');
const { headers: siteHeaders } = require('../../scripts/web-serve.js');
const { skip } = require('./harness/report.js');
const {
  serviceWorkerReady, cacheNames, versionOf, logAnError, expectRowsWork, anotherVersion, expectVersion, startAgain,
} = require('./harness/site.js');
const { root } = require('./harness/form.js');

// What each server sends, as docs/deploy/web.md says: the types; which files go
// compressed (the copies beside them, or where Apache has neither
// mod_headers nor mod_rewrite, mod_deflate's own compression of the types
// Debian's deflate.conf names); whether it says what browsers may keep.
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
};
const copies = ['.html', '.js', '.css', '.wasm', '.svg'];
// Debian's deflate.conf: what mod_deflate compresses (with gzip) as it
// sends it, where it is on.
const deflated = ['.html', '.js', '.css', '.wasm', '.txt'];
const sends = {
  node: { coding: (extension, br) => (copies.includes(extension) ? (br ? 'br' : 'gzip') : ''), cacheControl: true },
  apache: {
    coding: (extension, br) => (copies.includes(extension) ? (br ? 'br' : 'gzip') : deflated.includes(extension) ? 'gzip' : ''),
    cacheControl: true,
  },
  'apache-default': { coding: (extension) => (deflated.includes(extension) ? 'gzip' : ''), cacheControl: false },
  nginx: { coding: (extension, br) => (copies.includes(extension) ? (br ? 'br' : 'gzip') : ''), cacheControl: true },
};
// Where the server has brotli to send, and https to send it over.
const sendsBrotli = ['apache', 'nginx'];

// From now on the page asks the server for `codings` alone (the
// Accept-Encoding Chromium sends on the machine's own address and over
// https names brotli first), until the function returned is called.
async function asking(p, codings) {
  const ask = (request) => request.continue({ headers: { ...request.headers(), 'accept-encoding': codings } });
  await p.b.page.setRequestInterception(true);
  p.b.page.on('request', ask);
  return async () => {
    p.b.page.off('request', ask);
    await p.b.page.setRequestInterception(false);
  };
}

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// The site's files a browser may ask for: those of the page and the worker,
// README.txt and a licence.
function siteFiles(site) {
  return [...versionOf(site).files, 'sw.js', 'README.txt', 'licenses/GPL-3.0.txt'];
}

// Each of `files` as the page, at `address`, gets it from the server (past
// the browser's cache and the service worker): status, headers and the
// body's hash, as the browser has decoded it.
async function fetched(p, files) {
  return p.b.page.evaluate(async (names) => {
    const toHex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
    const result = {};
    for (const name of names) {
      const response = await fetch(name, { cache: 'no-store' });
      const body = await response.arrayBuffer();
      result[name] = {
        status: response.status,
        headers: Object.fromEntries(response.headers),
        hash: toHex(await crypto.subtle.digest('SHA-256', body)),
      };
    }
    return result;
  }, files);
}

// The page's own requests and what came back, from the DevTools protocol:
// url, status, the response's headers (names in lower case) and whether the
// service worker answered.
async function recordResponses(p) {
  const responses = [];
  await p.b.cdp.send('Network.enable');
  p.b.cdp.on('Network.responseReceived', ({ response }) => {
    responses.push({
      url: response.url,
      status: response.status,
      headers: Object.fromEntries(Object.entries(response.headers).map(([k, v]) => [k.toLowerCase(), v])),
      fromServiceWorker: response.fromServiceWorker,
    });
  });
  return responses;
}

// Where the site's folder is on the server, for the paths in its log.
const folderOf = (p) => new URL(p.server.address).pathname;

// The page's browser from now on as one without service workers (as a
// browser is over plain http).
async function withoutServiceWorkers(p) {
  await p.b.page.evaluateOnNewDocument(() => {
    delete Navigator.prototype.serviceWorker;
  });
}

// The copies a release makes, made here in the process: gzip at its best,
// brotli at its best with the release's window.
const gzipped = (bytes) => zlib.gzipSync(bytes, { level: 9 });
const brotlied = (bytes) => zlib.brotliCompressSync(bytes, {
  params: {
    [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
    [zlib.constants.BROTLI_PARAM_LGWIN]: 24,
    [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
  },
});

// A gzip copy `extra` bytes longer, by a comment in its header (FCOMMENT,
// which every decoder skips): the same file, decoded.
function longerGzip(copy, extra) {
  if (extra === 0)
    return copy;
  if (copy[3] !== 0)
    fail('a gzip copy with header fields already');
  const header = Buffer.from(copy.subarray(0, 10));
  header[3] = 0x10;
  const comment = Buffer.alloc(extra, 'x');
  comment[extra - 1] = 0;
  return Buffer.concat([header, comment, copy.subarray(10)]);
}

// Sets the files of `later` that keep their names from version to version
// (index.html, sw.js and their compressed copies) to the sizes of those of
// `first`, and every file of both to one time, as a rebuild unpacked from
// the release's zip may well have them: the same names (hashes of one
// length), sizes and times. Each pair gets as many blanks at its end, some
// of them random, until their brotli copies come out of one size; the
// smaller gzip copy then takes a comment of the difference.
function sameSizesAndTimes(first, later) {
  const length = 64;
  let seed = 1;
  const blanks = (random) => Buffer.from(Array.from({ length }, (_, i) => {
    if (i >= random)
      return ' ';
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return ' \n\t'[Math.floor(seed / 2147483648 * 3)];
  }).join(''));
  for (const name of ['index.html', 'sw.js']) {
    const [a, b] = [first, later].map((site) => fs.readFileSync(path.join(site, name)));
    if (a.length !== b.length)
      fail(`the versions' ${name} differ in size (${a.length}, ${b.length}): their names are not of one length`);
    // Candidates for each by the size of their brotli copy, from all
    // spaces (the smallest) to all random (the largest), until two match.
    const tried = [new Map(), new Map()];
    let found;
    for (let attempt = 0; attempt < 4000 && !found; ++attempt) {
      for (const [which, plain] of [[0, a], [1, b]]) {
        const pad = blanks(attempt % (length + 1));
        const key = brotlied(Buffer.concat([plain, pad])).length;
        tried[which].set(key, pad);
        if (tried[1 - which].has(key)) {
          found = which === 0 ? [pad, tried[1].get(key)] : [tried[0].get(key), pad];
          break;
        }
      }
    }
    if (!found)
      fail(`no blanks at the end of ${name} gave both versions' brotli copies one size`);
    const plains = [a, b].map((plain, i) => Buffer.concat([plain, found[i]]));
    const gzips = plains.map(gzipped);
    const longest = Math.max(...gzips.map((copy) => copy.length));
    [first, later].forEach((site, i) => {
      fs.writeFileSync(path.join(site, name), plains[i]);
      fs.writeFileSync(path.join(site, name + '.gz'), longerGzip(gzips[i], longest - gzips[i].length));
      fs.writeFileSync(path.join(site, name + '.br'), brotlied(plains[i]));
    });
  }
  const time = fs.statSync(path.join(first, 'index.html')).mtime;
  for (const site of [first, later]) {
    for (const entry of fs.readdirSync(site, { recursive: true }))
      fs.utimesSync(path.join(site, entry), time, time);
    fs.utimesSync(site, time, time);
  }
}

// Two versions of the site in `folder`, as two releases unpacked on a
// server: the first a copy of the site tested, the next one made from it
// as a rebuild would (site.cmake, the files `cmake --install` adds, the
// compressed copies of compress.cmake), with the first's sizes and times.
function twoVersions(t, folder) {
  const first = path.join(folder, 'first');
  fs.cpSync(t.site, first, { recursive: true, preserveTimestamps: true });
  const later = anotherVersion(t, folder);
  for (const name of ['.htaccess', 'README.txt', 'licenses'])
    fs.cpSync(path.join(t.site, name), path.join(later, name), { recursive: true });
  // Brotli's copies at a lower quality than the release's: the same files,
  // in seconds rather than a minute on a busy machine.
  execFileSync(process.env.ZORBELINGE_CMAKE || 'cmake',
    [`-DSITE=${later}`, '-DBROTLI_QUALITY=5', '-P', path.join(root, 'packaging', 'web', 'compress.cmake')],
    { stdio: 'ignore' });
  sameSizesAndTimes(first, later);
  for (const name of ['index.html', 'index.html.gz', 'index.html.br', 'sw.js', 'sw.js.gz', 'sw.js.br']) {
    const [a, b] = [first, later].map((site) => fs.statSync(path.join(site, name)));
    if (a.size !== b.size || a.mtimeMs !== b.mtimeMs || sha256(fs.readFileSync(path.join(first, name)))
      === sha256(fs.readFileSync(path.join(later, name))))
      fail(`${name} of the two versions: not the same size and time, or the same file`);
  }
  // Readable by the servers' workers (servers.js).
  for (const dir of [folder, path.dirname(later)])
    fs.chmodSync(dir, 0o755);
  return { first, later };
}

// A host name that is not this machine's own address, for Chromium
// (--host-resolver-rules): a page at it over plain http is no secure context,
// and has no service worker, as a school's site without https.
const plainHost = 'zorbelinge.test';

// The mirror's "Fibonacci" row works: read from the page's elements, not the
// clipboard, which a page without a secure context has not.
async function expectFibonacciWorks(p) {
  await p.typeInto('e_fibo', '10');
  await p.click('b_fibo');
  await p.expectShown('Fibonacci: Ausgabe', '89', 10);
}

// What the worker has kept: each file's Subresource Integrity as its bytes
// give it, by name within the site.
async function keptIntegrities(p) {
  return p.b.page.evaluate(async () => {
    const result = {};
    const site = new URL('.', document.baseURI).href;
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      for (const request of await cache.keys()) {
        const bytes = await (await cache.match(request)).arrayBuffer();
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
        result[request.url.slice(site.length)] = 'sha256-' + btoa(String.fromCharCode(...digest));
      }
    }
    return result;
  });
}

// A file that arrives damaged (`fault`, harness/faults.js, on the files
// `file` picks) on its way from the server, once, and until the network is
// mended, with the service worker and, over plain http, without it: once,
// the page asks for it again past every cache and starts without a word;
// for good, it says that the file arrived damaged (having asked for it
// again), and once the network is mended, "Try again" starts it. The worker
// never keeps a wrong byte, and keeps the right ones once they come; the
// next starts work from what the browser and the worker kept.
async function damaged(t, server, { fault, file, name }) {
  const expected = versionOf(t.site);
  // Every file the worker has kept is as it is; with `all`, every file.
  const expectKeptRight = async (p, how, all) => {
    const kept = await keptIntegrities(p);
    const wrong = expected.files.filter((each) => each !== 'index.html'
      && (each in kept || all) && kept[each] !== expected.integrity[each]);
    if (wrong.length)
      fail(`${how}: the worker kept ${wrong.join(', ')} not as they are${all ? ' (or not at all)' : ''}`);
  };
  for (const worker of [true, false]) {
    for (const once of [true, false]) {
      const how = `${fault} ${once ? 'once' : 'until mended'} ${worker ? 'with the worker' : 'over plain http'}`;
      const args = worker ? [] : [`--host-resolver-rules=MAP ${plainHost} 127.0.0.1`];
      await withPage(t, { server, args }, async (p) => {
        const proxy = await damagingProxy(p.server.address,
          { fault, times: once ? 1 : Infinity, picks: (path) => file.test(path) });
        try {
          p.address = worker ? proxy.address : proxy.address.replace('127.0.0.1', plainHost);
          await p.b.goto(p.address);
          if (!once) {
            const said = await waitFor(`${how}: the page does not say that ${name} arrived damaged`,
              () => p.b.evaluate(() => {
                const status = document.getElementById('status');
                return status && status.getAttribute('role') === 'alert' ? status.innerText : undefined;
              }), 60);
            if (!said.includes(`${name} arrived damaged or changed on the way: ask whoever runs the school's network`)
                || await p.b.evaluate(() => !!document.querySelector('#screen canvas')))
              fail(`${how}: the page says: ${said}`);
            if (proxy.damaged() < 2)
              fail(`${how}: the page said so after ${proxy.damaged()} damaged answer, without asking again`);
            if (worker)
              await expectKeptRight(p, how, false);
            await p.screenshot(`damaged-${fault}`);
            proxy.mend();
            await p.clickElement('#try-again');
          }
          await p.waitForWindow();
          await expectFibonacciWorks(p);
          if (once && proxy.damaged() !== 1)
            fail(`${how}: the proxy damaged ${proxy.damaged()} answers, not one`);
          await startAgain(p);
          await expectFibonacciWorks(p);
          if (worker) {
            await serviceWorkerReady(p);
            await expectKeptRight(p, how, true);
            await startAgain(p);
            await expectFibonacciWorks(p);
          }
        } finally {
          await proxy.stop();
        }
      });
    }
  }
}

// The files each damage meets: the program's code cut short without a
// length and with a wrong one, one byte of it changed, a filter's page in
// place of emscripten's runtime and of the page's own script.
const damages = {
  'damaged-wasm-cut': { fault: 'cut', file: /\/versioned\/zorbelinge\.[0-9a-f]{16}\.wasm$/, name: 'zorbelinge.wasm' },
  'damaged-wasm-short': { fault: 'short', file: /\/versioned\/zorbelinge\.[0-9a-f]{16}\.wasm$/, name: 'zorbelinge.wasm' },
  'damaged-wasm-byte': { fault: 'byte', file: /\/versioned\/zorbelinge\.[0-9a-f]{16}\.wasm$/, name: 'zorbelinge.wasm' },
  'damaged-runtime': { fault: 'filter-page', file: /\/versioned\/zorbelinge\.[0-9a-f]{16}\.js$/, name: 'zorbelinge.js' },
  'damaged-page-script': { fault: 'filter-page', file: /\/versioned\/page\.[0-9a-f]{16}\.js$/, name: 'page.js',
    servers: ['node'] },
};

const cases = {
  // Each file of the site with its type; the compressed ones compressed,
  // with brotli to Chromium (which asks for it on the machine's own address
  // as over https) where the server sends brotli, with gzip to a browser that
  // asks only for gzip, each with Vary: Accept-Encoding, and decoded the same
  // bytes as the file; the headers of what browsers may keep. The page loads
  // its program as it streams in (which it can only where the .wasm comes as
  // application/wasm).
  async types(t, server) {
    const expected = sends[server];
    await withPage(t, { server }, async (p) => {
      // A page of the site that is not the program's: no worker yet.
      await p.b.page.goto(p.address + 'README.txt', { waitUntil: 'load' });
      const files = siteFiles(t.site);
      let done = async () => {};
      for (const asks of [null, 'gzip, deflate']) {
        if (asks)
          done = await asking(p, asks);
        const got = await fetched(p, files);
        for (const file of files) {
          const { status, headers, hash } = got[file];
          const extension = path.extname(file);
          const what = `${file} from ${server} to a browser asking for ${asks || 'what Chromium asks for'}`;
          if (status !== 200)
            fail(`${what}: ${status}`);
          if (headers['content-type'] !== types[extension])
            fail(`${what}: Content-Type ${headers['content-type']}, not ${types[extension]}`);
          if (hash !== sha256(fs.readFileSync(path.join(t.site, file))))
            fail(`${what}: not the file's bytes`);
          const coding = expected.coding(extension, !asks);
          if ((headers['content-encoding'] || '') !== coding)
            fail(`${what}: Content-Encoding ${headers['content-encoding']}, not ${coding || 'none'}`);
          if (coding && !/\baccept-encoding\b/i.test(headers.vary || ''))
            fail(`${what}: Vary ${headers.vary}`);
          const keep = file.startsWith('versioned/') ? 'public, max-age=31536000, immutable' : 'no-cache';
          if (expected.cacheControl ? headers['cache-control'] !== keep : headers['cache-control'])
            fail(`${what}: Cache-Control ${headers['cache-control']}`);
          // The policy, nosniff and Referrer-Policy, as scripts/web-serve.js
          // sends them (none from Apache without mod_headers).
          for (const [name, value] of Object.entries(siteHeaders)) {
            if (expected.cacheControl ? headers[name.toLowerCase()] !== value : headers[name.toLowerCase()])
              fail(`${what}: ${name} ${headers[name.toLowerCase()]}`);
          }
        }
      }
      await done();
      if (!expected.cacheControl)
        notChecked(t, 'what browsers may keep and the policy: Apache without mod_headers sends no Cache-Control and '
          + 'no policy (docs/deploy/web.md)');
      await p.load();
      await expectRowsWork(p);
      const whole = p.b.consoleLines().filter((line) => line.includes('compiling the program as a whole'));
      if (whole.length)
        fail(`the program was not compiled as it loaded:\n${whole.join('\n')}`);
    });
  },

  // Over https, brotli to a browser that asks for it, for the page, its
  // scripts and style sheet and the program; gzip to one that asks only for
  // gzip; each with its type and Vary: Accept-Encoding; and the page works
  // either way.
  async brotli(t, server) {
    await withPage(t, { server, https: true }, async (p) => {
      const responses = await recordResponses(p);
      // What the server sends, not what the worker kept.
      await p.b.cdp.send('Network.setBypassServiceWorker', { bypass: true });
      await p.b.page.setCacheEnabled(false);
      for (const [asks, encoding] of [[null, 'br'], ['gzip, deflate', 'gzip']]) {
        if (asks)
          await asking(p, asks);
        responses.length = 0;
        await p.load();
        await expectRowsWork(p);
        const base = new URL(p.address);
        const seen = [];
        for (const response of responses) {
          const url = new URL(response.url);
          if (url.origin !== base.origin || response.fromServiceWorker)
            continue;
          const name = url.pathname === base.pathname ? 'index.html' : url.pathname.slice(base.pathname.length);
          const extension = path.extname(name);
          if (!['.html', '.js', '.css', '.wasm'].includes(extension))
            continue;
          const what = `${name} from ${server} to a browser asking for ${asks || 'brotli'}`;
          if (response.status !== 200 || response.headers['content-encoding'] !== encoding)
            fail(`${what}: ${response.status}, Content-Encoding ${response.headers['content-encoding']}`);
          if (response.headers['content-type'] !== types[extension])
            fail(`${what}: Content-Type ${response.headers['content-type']}`);
          if (!/\baccept-encoding\b/i.test(response.headers.vary || ''))
            fail(`${what}: Vary ${response.headers.vary}`);
          seen.push(extension);
        }
        for (const extension of ['.html', '.js', '.css', '.wasm'])
          if (!seen.includes(extension))
            fail(`no ${extension} among the page's files over https: ${responses.map((r) => r.url).join(', ')}`);
      }
    });
  },

  // A second visit asks the server only for what is not versioned: the page
  // (whole, from the worker) and the worker's own file, a few KB in all;
  // the program comes from the worker's cache. In a browser without service
  // workers (as over plain http), the browser's cache keeps the versioned
  // files and asks for the page, and whether the manifest and icons have
  // changed.
  async 'second-visit'(t, server) {
    for (const worker of [true, false]) {
      await withPage(t, { server }, async (p) => {
        if (!worker)
          await withoutServiceWorkers(p);
        await p.load();
        if (worker)
          await serviceWorkerReady(p);
        await sleep(1000);
        const before = p.server.requests().length;
        await startAgain(p);
        // Everything the page runs is asked for before its window shows.
        await expectRowsWork(p);
        const asked = p.server.requests().slice(before)
          .map((request) => ({ ...request, path: request.path.slice(folderOf(p).length) }));
        const what = `the second visit ${worker ? 'with' : 'without'} the service worker on ${server} asked for`;
        const list = asked.map((r) => `${r.path || './'} (${r.status}${r.bytes ? `, ${r.bytes} bytes` : ''})`)
          .join(', ');
        console.log(`${what}: ${list || 'nothing'}`);
        const page = (request) => /^(index\.html)?(\?.*)?$/.test(request.path);
        // The browser's own look at the manifest and its icons is a question
        // whether they have changed.
        const others = asked.filter((request) => !page(request) && !/^sw\.js\?/.test(request.path)
          && !(request.status === 304 && !request.path.startsWith('versioned/')));
        if (others.length)
          fail(`${what} more than the page, the worker and questions whether the rest has changed: ${list}`);
        if (server !== 'apache-default' || worker) {
          if (!asked.some(page))
            fail(`${what} no page: ${list}`);
        } else if (!asked.some(page)) {
          notChecked(t, 'that a browser without the worker asks for the page: Apache without mod_headers '
            + 'sends no Cache-Control, and the browser kept the page (docs/deploy/web.md)');
        }
        if (server !== 'node') {
          const bytes = asked.reduce((sum, request) => sum + request.bytes, 0);
          if (bytes > 8000)
            fail(`${what} ${bytes} bytes: ${list}`);
        }
      });
    }
  },

  // A new version on the server, unpacked in place of the old one, whose
  // page, worker and their copies have the old ones' sizes and times: at
  // the next start the page is the new version and loads only its files,
  // and the worker of the new version takes over and deletes the old one's
  // cache; and in a browser without service workers, the page is the new
  // version too.
  async update(t, server) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zorbelinge-update-'));
    try {
      const { first, later } = twoVersions(t, folder);
      const [before, after] = [versionOf(first), versionOf(later)];
      if (before.version === after.version)
        fail('the other version has the same version');
      for (const worker of [true, false]) {
        const how = worker ? 'with the worker' : 'without service workers';
        await withPage({ ...t, site: first }, { server }, async (p) => {
          if (!worker)
            await withoutServiceWorkers(p);
          await p.load();
          if (worker) {
            await serviceWorkerReady(p);
            const old = await cacheNames(p);
            if (old.length !== 1 || !old[0].endsWith(' ' + before.version))
              fail(`the first version's caches: ${old.join(', ')}`);
          }
          await expectVersion(p, before, `the first version ${how}`);
          await sleep(1000);
          p.server.serve(later);
          await startAgain(p);
          if (!worker && server === 'apache-default'
            && await p.b.page.evaluate(() => document.documentElement.dataset.version) === before.version) {
            notChecked(t, 'the update in a browser without service workers: Apache without mod_headers sends '
              + 'no Cache-Control, and the browser kept the page (docs/deploy/web.md)');
            return;
          }
          await expectVersion(p, after, `the page after the update ${how}`);
          await expectRowsWork(p);
          if (!worker)
            return;
          await waitFor(`the new version's worker did not take over ${how}`, async () => {
            const now = await cacheNames(p);
            const scriptURL = await p.b.page.evaluate(() => navigator.serviceWorker.controller
              && navigator.serviceWorker.controller.scriptURL);
            return now.length === 1 && now[0].endsWith(' ' + after.version) && scriptURL
              && scriptURL.includes(after.version);
          }, 30);
        });
      }
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  },

  // After one visit, with the server gone, the page starts (also with a
  // debug log), works, and the log is saved. The site's other pages
  // (README.txt, licenses/) are the server's: with the server there it
  // sends them; without it they are a plain word that they cannot be had
  // (or what the browser kept of them), never the program's page.
  async offline(t, server) {
    await withPage(t, { server }, async (p) => {
      await p.load();
      await serviceWorkerReady(p);
      const others = ['README.txt', 'licenses/GPL-3.0.txt'];
      const text = () => p.b.page.evaluate(() => ({ text: document.body ? document.body.innerText : '',
        program: !!document.getElementById('screen') }));
      for (const other of others) {
        await p.b.page.goto(p.address + other, { waitUntil: 'load' });
        const shown = await text();
        const file = fs.readFileSync(path.join(t.site, other), 'utf8');
        if (shown.program || shown.text.trim() !== file.trim())
          fail(`${other} with the server there is not the file: ${shown.text.slice(0, 200)}`);
      }
      await p.server.stop();
      const gone = await p.b.page.evaluate(() => fetch('sw.js', { cache: 'no-store' }).then(() => false, () => true));
      if (!gone)
        fail('the server still answers');
      for (const query of ['', '?debug-log=offline.log']) {
        await p.load(query);
        await expectRowsWork(p);
      }
      await logAnError(p);
      if (!(await p.saveLog()).text.includes('TApplication.HandleException "x" is an invalid integer'))
        fail('the log of the page started without the network lacks its entry');
      // (Or the file itself, where the browser has kept it: Apache without
      // mod_headers lets it keep the file a while without asking.)
      for (const other of others) {
        await p.b.page.goto(p.address + other, { waitUntil: 'load' });
        const shown = await text();
        const kept = shown.text.trim() === fs.readFileSync(path.join(t.site, other), 'utf8').trim();
        if (shown.program || !(shown.text.includes('cannot be loaded without the network') || kept))
          fail(`${other} without the network: ${shown.program ? 'the program\'s page' : shown.text.slice(0, 200)}`);
        if (kept)
          notChecked(t, `the word that ${other} cannot be loaded without the network: the browser had kept it`);
      }
    });
  },
};

for (const [name, damage] of Object.entries(damages)) {
  cases[name] = (t, server) => damaged(t, server, damage);
  cases[name].servers = damage.servers;
}

// Requests no browser sends, as a neighbour or a scanner may: a NUL in the
// path, a path that reads as another host's address, the site's .htaccess.
// The server answers each without a way elsewhere (no redirect but to
// itself), serves nothing of .htaccess, and goes on serving. No browser.
cases['odd-requests'] = async (t, server) => {
  const { startServer } = require('./harness/servers.js');
  const running = await startServer(server, t.site);
  try {
    const port = new URL(running.address).port;
    const folder = new URL(running.address).pathname;
    for (const [asked, what] of [[`${folder}%00`, 'a NUL'], [`/%00`, 'a NUL at the root'],
      [`//other.example${folder}versioned`, 'another host\'s address as its path'],
      [`${folder}.htaccess`, 'the .htaccess']]) {
      const answer = await rawRequest(port, asked);
      if (!answer)
        fail(`${server}: GET ${asked} (${what}): no answer`);
      if (answer.location && !answer.location.startsWith('/') && !answer.location.startsWith(running.address))
        fail(`${server}: GET ${asked} (${what}): ${answer.status} to ${answer.location}`);
      if (answer.location && answer.location.startsWith('//'))
        fail(`${server}: GET ${asked} (${what}): ${answer.status} to ${answer.location}, another host`);
      if (answer.status < 300 || answer.status >= 500)
        fail(`${server}: GET ${asked} (${what}): ${answer.status}`);
      const page = await rawRequest(port, folder);
      if (!page || page.status !== 200)
        fail(`${server}: after GET ${asked} (${what}), the page is ${page ? page.status : 'not answered'}`);
    }
  } finally {
    await running.stop();
  }
};

// Each case on each server: CASE on scripts/web-serve.js, CASE.SERVER on
// the others; the brotli case, over https, where the server sends brotli
// and https (scripts/web-serve.js serves http only).
const table = {};
for (const [name, body] of Object.entries(cases)) {
  for (const server of body.servers || kinds) {
    if (name === 'brotli' && !sendsBrotli.includes(server))
      continue;
    table[server === 'node' ? name : `${name}.${server}`] = async (t) => {
      const missing = serverMissing(server);
      if (missing)
        skip(missing);
      await body(t, server);
    };
  }
}

run(table, ['chromium']);
