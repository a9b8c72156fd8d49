#!/usr/bin/env node
// Loads web pages of programs in headless Chromium, as a pupil's first
// visit does (nothing cached), each page in turn, and measures for each:
//
//   - the bytes transferred: what the server sent for the page, its script,
//     style sheet, the program's .js and .wasm, compressed as the server
//     sends them to a browser that takes gzip (scripts/web-serve.js);
//   - the time from the start of the navigation to the program's window
//     painted: the first picture the program draws into the page (its first
//     WebGL draw call, taken from the page itself).
//
//   measure.js RUNS OUT NAME=SITE [NAME=SITE...]
//
// Prints one line per page: the median, least and most of RUNS loads; and
// writes every figure to OUT (JSON). Nothing here passes or fails.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');

const { serve } = require(path.join(__dirname, '..', '..', 'scripts', 'web-serve.js'));
const puppeteer = require('puppeteer-core');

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

async function load(browser, address) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    let bytes = 0;
    cdp.on('Network.loadingFinished', (event) => { bytes += event.encodedDataLength; });
    await page.evaluateOnNewDocument(recordFirstPicture);
    await page.goto(address, { waitUntil: 'load' });
    await page.waitForFunction(() => window.firstPicture !== undefined, { timeout: 60000, polling: 20 });
    const painted = await page.evaluate(() => window.firstPicture);
    // Whatever is still on its way belongs to the load too.
    await page.waitForNetworkIdle({ idleTime: 300 });
    return { bytes, painted };
  } finally {
    await context.close();
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

async function main() {
  const [runs, out, ...pages] = process.argv.slice(2);
  if (!/^\d+$/.test(runs || '') || !out || pages.length === 0) {
    console.error('usage: measure.js RUNS OUT NAME=SITE [NAME=SITE...]');
    process.exit(2);
  }
  const sites = pages.map((item) => {
    const [name, site] = item.split('=');
    return { name, site, loads: [] };
  });
  for (const site of sites) {
    site.server = await serve(site.site);
    site.address = `http://127.0.0.1:${site.server.address().port}/`;
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zorbelinge-bench-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.ZORBELINGE_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
      '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-quic'],
    defaultViewport: { width: 1280, height: 1024 },
  });
  try {
    // One load of each first, not counted: Chromium's own start-up.
    for (const site of sites)
      await load(browser, site.address);
    for (let run = 0; run < Number(runs); ++run) {
      for (const site of sites)
        site.loads.push(await load(browser, site.address));
    }
  } finally {
    await browser.close();
    for (const site of sites)
      site.server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  const results = sites.map(({ name, loads }) => {
    const bytes = loads.map((l) => l.bytes);
    const painted = loads.map((l) => l.painted);
    return {
      name, runs: loads.length,
      bytes: { median: median(bytes), least: Math.min(...bytes), most: Math.max(...bytes) },
      painted: { median: median(painted), least: Math.min(...painted), most: Math.max(...painted) },
      loads,
    };
  });
  fs.writeFileSync(out, JSON.stringify(results, null, 2) + '\n');
  for (const r of results) {
    console.log(`${r.name}: ${(r.bytes.median / 1e6).toFixed(2)} MB transferred; window painted after `
      + `${Math.round(r.painted.median)} ms (${Math.round(r.painted.least)}–${Math.round(r.painted.most)}), `
      + `median of ${r.runs}`);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
