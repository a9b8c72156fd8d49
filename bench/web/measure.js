#!/usr/bin/env node
// Loads web pages of programs in headless Chromium, each page in turn, as
// a pupil does: a first visit with nothing kept (a browser profile of its
// own), then, in a new tab of the same profile, a second visit. Each page is
// loaded over two networks: the machine's own address, where the network
// costs almost nothing, and a school's network (slownet.js): 20 Mbit/s with
// a 40 ms round trip, a pupil's share when a class of 25 starts the page
// together on a school's 500 Mbit/s line. For each visit it measures:
//
//   - the bytes transferred: what the server sent (scripts/web-serve.js,
//     compressed as it sends to a browser that takes gzip), headers and
//     all, from the start of the visit until the server falls quiet: on the
//     first visit the page, the program, the icons and what the service
//     worker keeps; on the second what the browser asks again;
//   - the time from the start of the navigation to the program's window
//     painted: the first picture the program draws into the page (its first
//     WebGL draw call, taken from the page itself).
//
//   measure.js RUNS OUT NAME=SITE [NAME=SITE...]
//
// Prints one line per page, network and visit: the median, least and most
// of RUNS loads; and writes every figure to OUT (JSON). Nothing here passes
// or fails.
'use strict';

const fs = require('fs');
const path = require('path');

const { serve } = require(path.join(__dirname, '..', '..', 'scripts', 'web-serve.js'));
const { slowNetwork } = require(path.join(__dirname, 'slownet.js'));
const { launchChromium } = require(path.join(__dirname, 'chromium.js'));

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Before the page's own scripts: the time of the first draw call into a
// WebGL context, which is the program's first picture.
function recordFirstPicture() {
  for (const kind of ['WebGLRenderingContext', 'WebGL2RenderingContext']) {
    const prototype = window[kind] && window[kind].prototype;
    if (!prototype)
      continue;
    for (const draw of ['drawArrays', 'drawElements']) {
      const original = prototype[draw];
      prototype[draw] = function (...args) {
        if (window.firstPicture === undefined)
          window.firstPicture = performance.now();
        return original.apply(this, args);
      };
    }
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
    const before = site.server.bytesSent();
    await page.goto(site.address, { waitUntil: 'load' });
    await page.waitForFunction(() => window.firstPicture !== undefined, { timeout: 60000, polling: 20 });
    const painted = await page.evaluate(() => window.firstPicture);
    // The first visit is over when the service worker has kept the site.
    if (first)
      await page.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.ready);
    await serverQuiet(site.server);
    return { bytes: site.server.bytesSent() - before, painted };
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
  const [runs, out, ...pages] = process.argv.slice(2);
  if (!/^\d+$/.test(runs || '') || !out || pages.length === 0) {
    console.error('usage: measure.js RUNS OUT NAME=SITE [NAME=SITE...]');
    process.exit(2);
  }
  const networks = [
    { network: 'own address', slow: null },
    { network: 'school network', slow: { roundTripMs: 40, bitsPerSecond: 20e6 } },
  ];
  const sites = [];
  for (const item of pages) {
    const [name, folder] = item.split('=');
    for (const { network, slow } of networks) {
      // A server of its own for each network: the bytes it sends are the
      // visit's.
      const server = await serve(folder);
      const proxy = slow && await slowNetwork(server.address().port, slow);
      // The machine's own address is a secure context, as a school's https
      // address is: the page has its service worker there.
      const address = `http://127.0.0.1:${(proxy || server).address().port}/`;
      sites.push({ name, network, server, proxy, address, loads: [] });
    }
  }
  const chromium = await launchChromium();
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
      site.server.close();
      if (site.proxy)
        site.proxy.close();
    }
  }
  const results = sites.map(({ name, network, loads }) => {
    const result = { name, network, runs: loads.length, loads };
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
      console.log(`${r.name}, ${r.network}, ${which} visit: ${bytes(b.median)} transferred (${bytes(b.least)}–${bytes(b.most)}); `
        + `window painted after ${Math.round(p.median)} ms (${Math.round(p.least)}–${Math.round(p.most)}), `
        + `median of ${r.runs}`);
    }
    const ratio = r.secondToFirst;
    console.log(`${r.name}, ${r.network}: second visit's time to the first's ${ratio.median.toFixed(2)}x `
      + `(${ratio.least.toFixed(2)}–${ratio.most.toFixed(2)})`);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
