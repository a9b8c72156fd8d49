// The web tests' harness: what the case scripts (web_test.js,
// access_test.js, page_test.js) share. A script holds a table of cases and
// hands it to `run`, which makes of the command line
//
//   SCRIPT CASE ENGINE SITE OUTDIR   runs one case in one engine against the
//                                    site in SITE, as CTest's
//                                    web.CASE.ENGINE
//   SCRIPT --list                    names the tests, CASE.ENGINE, with " x"
//                                    after those to be run on an X server
//                                    (on-xvfb.sh)
//
// SITE is the folder scripts/web makes (build/web/site); each case serves it
// on free ports of 127.0.0.1, with scripts/web-serve.js or a school's web
// server (servers.js), as a web server would. OUTDIR (build/web) takes the pictures, web-ENGINE-WHAT.png, and
// what a failed test leaves (failure.js). Exits 77 (skipped) where the
// engine's browser or the npm packages (which scripts/web installs) are
// missing. A case its browser crashes in (report.js) runs once more.
//
// A case is `async (t) => ...`, with t: name (the case's), test (CTest's
// name), engine, site, outdir. It drives the page through withPage.
'use strict';

const fs = require('fs');
const path = require('path');

const { engines, everyEngine, engineCannot, fieldLimit } = require('./engines.js');
const { recordFailure, forgetFailure } = require('./failure.js');
const { place, client, rows, accessibleName } = require('./form.js');
const { Page } = require('./page.js');
const { startServer } = require('./servers.js');
const { BrowserCrash, Failure, fail, skip, notChecked } = require('./report.js');
const { sleep, waitFor } = require('./wait.js');

// Serves the site on the server `options.server` names (servers.js; by
// default scripts/web-serve.js), over https where `options.https` says so,
// starts the engine's browser with a viewport of `options.viewport`
// (Chromium with `options.args` besides its own) and runs `body` with the
// page (page.js), whose `server` is the server. Where `body` fails, what the
// page showed and its elements are kept first.
async function withPage(t, options, body) {
  const server = await startServer(options.server || 'node', t.site, { https: options.https });
  const address = options.https ? server.secureAddress : server.address;
  const browser = new engines[t.engine]();
  // The certificate made for the server, taken as valid.
  const args = [...(options.args || [])];
  if (options.https)
    args.push(`--ignore-certificate-errors-spki-list=${server.certificateHash}`);
  try {
    await browser.start(address, options.viewport || { width: 1280, height: 1024 }, args);
    const page = new Page(t, browser, address);
    page.server = server;
    await body(page);
  } catch (error) {
    await recordFailure(t, browser);
    const crash = browser.crashed?.();
    if (crash && !(error instanceof BrowserCrash))
      throw new BrowserCrash(`${crash}; the case then met: ${error.message}`);
    throw error;
  } finally {
    // What is left to clean up once the case's checks are done is said,
    // never failed.
    for (const [what, done] of [['the browser', () => browser.close()], ['the server', () => server.stop()]]) {
      try {
        await done();
      } catch (error) {
        console.log(`${what} could not be closed: ${error.message}`);
      }
    }
  }
}

// Runs the case the command line names, from `cases`, in the engine it
// names, among `names` (the engines the cases are for) or those the case
// names in its own `engines`.
async function main(cases, names) {
  const [name, engine, site, outdir] = process.argv.slice(2);
  const script = path.basename(process.argv[1]);
  const enginesOf = (each) => cases[each].engines || names;
  if (name === '--list') {
    for (const each of Object.keys(cases)) {
      for (const browser of enginesOf(each))
        console.log(`${each}.${browser}${engines[browser].display ? ' x' : ''}`);
    }
    return;
  }
  if (!cases[name] || !enginesOf(name).includes(engine) || !site || !outdir) {
    console.error(`usage: ${script} CASE ENGINE SITE OUTDIR | --list`);
    process.exit(2);
  }
  for (const module of ['puppeteer-core', 'pngjs']) {
    try {
      require.resolve(module);
    } catch {
      skip(`${module} is not installed (scripts/web installs it)`);
    }
  }
  const missing = engines[engine].available();
  if (missing)
    skip(missing);
  fs.mkdirSync(outdir, { recursive: true });
  const t = { name, test: `web.${name}.${engine}`, site, outdir, engine, said: new Set() };
  forgetFailure(t);
  try {
    await cases[name](t);
  } catch (error) {
    if (!(error instanceof BrowserCrash))
      throw error;
    // Once: a case the browser crashes in again fails.
    console.log(`${error.message}\nthe browser crashed, not the page: the case runs once more, from its start`);
    await cases[name](t);
  }
}

// Runs a script's cases, each in each of `names` (by default the three
// engines) or in those its `engines` name, and exits as CTest expects.
function run(cases, names = everyEngine) {
  main(cases, names).then(() => process.exit(0), (error) => {
    console.error(error instanceof Failure ? `FAIL: ${error.message}` : error);
    process.exit(1);
  });
}

module.exports = {
  run, withPage, fail, notChecked, engineCannot, fieldLimit, sleep, waitFor, place, client, rows, accessibleName,
  everyEngine,
};
