#!/usr/bin/env node
// Loads web pages of programs in headless Chromium, each page in turn, as
// a pupil does: a first visit with nothing kept (a browser profile of its
// own), then, in a new tab of the same profile, a second visit. Each page is
// loaded over two networks: the machine's own address, where the network
// costs almost nothing, and a school's network (slownet.js): 20 Mbit/s with
// a 40 ms round trip, a pupil's share when a class of 25 starts the page
// together on a school's 500 Mbit/s line. For each visit it measures:
//
//   - the bytes transferred: what the server sent (compressed as it sends
//     to Chromium: a site's gzip copies, or its brotli ones where it has
//     them and the server sends brotli), headers and all (web-serve.js
//     counts them on its sockets, Apache and nginx in their access logs),
//     from the start of the visit until the server falls quiet: on the
//     first visit the page, the program, the icons and what the service
//     worker keeps; on the second what the browser asks again;
//   - the time from the start of the navigation to the program's window
//     painted: the first picture the program draws into the page (its first
//     WebGL draw call, taken from the page itself).
//
//   measure.js RUNS OUT [--servers KIND,...] [--https SITE] NAME=SITE [NAME=SITE...]
//
// Each page is served by each server --servers names (the kinds of
// tests/web/harness/servers.js: node, scripts/web-serve.js, the default;
// apache, nginx), over http, as they send it to Chromium; --https SITE
// serves SITE (one with brotli copies, as the site the build makes) over
// https too, on each of those servers that sends brotli, under a
// certificate made for it that Chromium is told to take.
//
// Prints one line per page, server, network and visit: the median, least
// and most of RUNS loads; and writes every figure to OUT (JSON). Nothing
// here passes or fails.
'use strict';

const fs = require('fs');
const path = require('path');

const { startServer } = require(path.join(__dirname, '..', '..', 'tests', 'web', 'harness', 'servers.js'));
const { slowNetwork } = require(path.join(__dirname, 'slownet.js'));
const { launchChromium } = require(path.join(__dirname, 'chromium.js'));

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Before the page's own scripts: the time of the program's first picture.
// Qt 6.4 draws its windows with WebGL; Qt 6.5 and later draw each window
// into a 2D canvas of its own, in a shadow root inside the page's screen
// (a 2D canvas elsewhere in the page is not the program's).
function recordFirstPicture() {
  const drawn = () => {
    if (window.firstPicture === undefined)
      window.firstPicture = performance.now();
  };
  for (const kind of ['WebGLRenderingContext', 'WebGL2RenderingContext']) {
    const prototype = window[kind] && window[kind].prototype;
    if (!prototype)
      continue;
    for (const draw of ['drawArrays', 'drawElements']) {
      const original = prototype[draw];
      prototype[draw] = function (...args) {
        drawn();
        return original.apply(this, args);
      };
    }
  }
  const inScreen = (canvas) => {
    for (let node = canvas; node; node = node.parentNode || node.host) {
      if (node.id === 'screen')
        return true;
    }
    return false;
  };
  const prototype = window.CanvasRenderingContext2D && window.CanvasRenderingContext2D.prototype;
  for (const draw of prototype ? ['putImageData', 'drawImage'] : []) {
    const original = prototype[draw];
    prototype[draw] = function (...args) {
      if (inScreen(this.canvas))
        drawn();
      return original.apply(this, args);
    };
  }
}

// Waits until the server has sent nothing for `quiet` ms.
async function serverQuiet(server, quiet = 500) {
  let last = server.bytesSent();
  let since = Date.now();
  while (Date.now() - since < quiet) {
    await sleep(50);
    const now = server.bytesSent();
    if (now !== last) {
      last = now;
      since = Date.now();
    }
  }
}

// One visit in a new tab of `context`: the bytes the server sent for it and
// the time to the painted window.
async function visit(context, site, first) {
  const page = await context.newPage();
  try {
    await page.evaluateOnNewDocument(recordFirstPicture);
    const before = site.served.bytesSent();
    await page.goto(site.address, { waitUntil: 'load' });
    await page.waitForFunction(() => window.firstPicture !== undefined, { timeout: 60000, polling: 20 });
    const painted = await page.evaluate(() => window.firstPicture);
    // Whether the service worker served the page (on a second visit).
    const worker = await page.evaluate(() => !!(navigator.serviceWorker && navigator.serviceWorker.controller));
    // The first visit is over when the service worker has kept the site
    // (where the browser gives the page one: waited for a while).
    if (first) {
      await page.evaluate(() => navigator.serviceWorker && Promise.race([navigator.serviceWorker.ready,
        new Promise((resolve) => setTimeout(resolve, 30000))]));
    }
    await serverQuiet(site.served);
    return { bytes: site.served.bytesSent() - before, painted, worker };
  } finally {
    await page.close();
  }
}

async function load(browser, site) {
  const context = await browser.createBrowserContext();
  try {
    const first = await visit(context, site, true);
    const second = await visit(context, site, false);
    return { first, second };
  } finally {
    await context.close();
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function summary(values) {
  return { median: median(values), least: Math.min(...values), most: Math.max(...values) };
}

async function main() {
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const at = args.indexOf(name);
    return at < 0 ? fallback : args.splice(at, 2)[1];
  };
  const servers = option('--servers', 'node').split(',');
  const secure = option('--https', null);
  const [runs, out, ...pages] = args;
  if (!/^\d+$/.test(runs || '') || !out || pages.length === 0) {
    console.error('usage: measure.js RUNS OUT [--servers KIND,...] [--https SITE] NAME=SITE [NAME=SITE...]');
    process.exit(2);
  }
  const networks = [
    { network: 'own address', slow: null },
    { network: 'school network', slow: { roundTripMs: 40, bitsPerSecond: 20e6 } },
  ];
  const served = pages.map((item) => {
    const [name, ...folder] = item.split('=');
    return { name, folder: folder.join('='), https: false };
  });
  if (secure)
    served.push({ name: `${served[0].name}, brotli`, folder: secure, https: true });
  const sites = [];
  const spki = [];
  for (const { name, folder, https } of served) {
    for (const kind of servers) {
      if (https && !['apache', 'nginx'].includes(kind))
        continue;
      for (const { network, slow } of networks) {
        // A server of its own for each network: the bytes it sends are the
        // visit's.
        const server = await startServer(kind, folder, { https });
        const direct = new URL(https ? server.secureAddress : server.address);
        const proxy = slow && await slowNetwork(Number(direct.port), slow);
        // The machine's own address is a secure context, as a school's https
        // address is: the page has its service worker there.
        const address = proxy ? `${direct.protocol}//127.0.0.1:${proxy.address().port}${direct.pathname}` : direct.href;
        if (https)
          spki.push(server.certificateHash);
        sites.push({ name, server: kind, https, network, served: server, proxy, address, loads: [] });
      }
    }
  }
  const chromium = await launchChromium(spki.length ? [`--ignore-certificate-errors-spki-list=${spki.join(',')}`] : []);
  const { browser } = chromium;
  try {
    // One load of each first, not counted: Chromium's own start-up.
    for (const site of sites)
      await load(browser, site);
    for (let run = 0; run < Number(runs); ++run) {
      for (const site of sites)
        site.loads.push(await load(browser, site));
    }
  } finally {
    await chromium.close();
    for (const site of sites) {
      await site.served.stop();
      if (site.proxy)
        site.proxy.close();
    }
  }
  const results = sites.map(({ name, server, https, network, loads }) => {
    const result = { name, server: server + (https ? ' https' : ''), network, runs: loads.length, loads };
    for (const which of ['first', 'second']) {
      result[which] = {
        bytes: summary(loads.map((l) => l[which].bytes)),
        painted: summary(loads.map((l) => l[which].painted)),
      };
    }
    result.secondToFirst = summary(loads.map((l) => l.second.painted / l.first.painted));
    return result;
  });
  fs.writeFileSync(out, JSON.stringify(results, null, 2) + '\n');
  const bytes = (b) => (b >= 1e5 ? `${(b / 1e6).toFixed(2)} MB` : `${(b / 1e3).toFixed(1)} KB`);
  for (const r of results) {
    for (const which of ['first', 'second']) {
      const { bytes: b, painted: p } = r[which];
      console.log(`${r.name}, ${r.server}, ${r.network}, ${which} visit: ${bytes(b.median)} transferred (${bytes(b.least)}–${bytes(b.most)}); `
        + `window painted after ${Math.round(p.median)} ms (${Math.round(p.least)}–${Math.round(p.most)}), `
        + `median of ${r.runs}`);
    }
    if (!r.loads.every((l) => l.second.worker))
      console.log(`${r.name}, ${r.server}, ${r.network}: the second visit's page was not the service worker's`);
    const ratio = r.secondToFirst;
    console.log(`${r.name}, ${r.server}, ${r.network}: second visit's time to the first's ${ratio.median.toFixed(2)}x `
      + `(${ratio.least.toFixed(2)}–${ratio.most.toFixed(2)})`);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
