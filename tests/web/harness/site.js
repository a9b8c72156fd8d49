// The site as the page's and the servers' cases look at it: its versions,
// what its service worker keeps, and the rows that show the program works.
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const { fail } = require('./report.js');
const { waitFor } = require('./wait.js');

async function serviceWorkerReady(p) {
  await waitFor('the service worker did not take over the page', () => p.b.page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    return !!navigator.serviceWorker.controller;
  }), 30);
}

async function cacheNames(p) {
  return p.b.page.evaluate(async () => (await window.caches.keys()).sort());
}

// What a site's service worker keeps: its version, its files and their
// Subresource Integrity (but index.html's). The
// worker's script is run as a browser runs it, in a context of its own with
// a stand-in for the worker's `self`, and asked for its two constants: this
// holds however the script is written, and works for a site no browser has
// seen yet (the update's next version, before it is served).
function versionOf(site) {
  const worker = vm.createContext({
    self: { registration: { scope: 'http://127.0.0.1/' }, addEventListener() {} },
  });
  vm.runInContext(fs.readFileSync(path.join(site, 'sw.js'), 'utf8'), worker, { filename: path.join(site, 'sw.js') });
  // A script's own constants, which the next script in the same context
  // sees.
  return vm.runInContext('({ version, files: [...files], integrity: { ...integrity } })', worker);
}

// The files of versioned/ that the page has loaded, by their names in the
// site's folder.
async function versionedLoaded(p) {
  return p.b.page.evaluate(() => performance.getEntriesByType('resource')
    .map((entry) => new URL(entry.name, document.baseURI).href)
    .filter((address) => address.startsWith(new URL('versioned/', document.baseURI).href))
    .map((address) => address.slice(new URL('.', document.baseURI).href.length)));
}

// A text that is no number, the dialog, and OK: an entry in the log.
async function logAnError(p, text = 'x') {
  await p.typeInto('e_summe', text);
  await p.click('b_summen');
  await p.expectDialog();
  await p.key('Enter');
  await p.expectRunning();
}

async function expectRowsWork(p) {
  await p.typeInto('e_fibo', '10');
  await p.click('b_fibo');
  await p.expectField('e_fibo_aus', '89');
}

// Another version of the site in FOLDER/site: the same sources but for a
// wasm that differs by a custom section, which the program ignores, made as
// the build makes the site (site.cmake in the build tree).
function anotherVersion(t, folder) {
  const { files } = versionOf(t.site);
  const wasm = files.find((file) => file.endsWith('.wasm'));
  const name = Buffer.from('zorbelinge-test-version');
  const payload = Buffer.from(String(Date.now()));
  const content = Buffer.concat([Buffer.from([name.length]), name, payload]);
  const changed = path.join(folder, 'zorbelinge.wasm');
  fs.writeFileSync(changed, Buffer.concat([fs.readFileSync(path.join(t.site, wasm)),
    Buffer.from([0, content.length]), content]));
  const site = path.join(folder, 'site');
  execFileSync(process.env.ZORBELINGE_CMAKE || 'cmake',
    [`-DSITE=${site}`, `-DPROGRAM_WASM=${changed}`, '-P', path.join(t.outdir, 'site.cmake')], { stdio: 'ignore' });
  return site;
}

// Fails unless the page is the site `expected` (versionOf) whole: the
// page of its version, which loaded files of its version only, the
// program among them.
async function expectVersion(p, expected, what) {
  const version = await p.b.page.evaluate(() => document.documentElement.dataset.version);
  if (version !== expected.version)
    fail(`${what}: the page is version ${version}, not ${expected.version}`);
  const loaded = await versionedLoaded(p);
  const strays = loaded.filter((file) => !expected.files.includes(file));
  if (strays.length || !loaded.some((file) => file.endsWith('.wasm')))
    fail(`${what}: the page loaded ${loaded.join(', ')}; not of its version: ${strays.join(', ')}`);
}

// The next start: the address opened anew, as from a bookmark (Chromium
// takes a load of the address a tab shows already as a reload, which asks
// the server again whatever it said).
async function startAgain(p) {
  await p.b.page.goto('about:blank');
  await p.load();
}

module.exports = {
  startAgain, serviceWorkerReady, cacheNames, versionOf, versionedLoaded, logAnError, expectRowsWork, anotherVersion,
  expectVersion,
};
