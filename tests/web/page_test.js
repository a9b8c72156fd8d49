#!/usr/bin/env node
// The page's own cases, in headless Chromium as the harness drives it
// (harness/index.js says how a case is run): the page while the program
// loads over a slow network, and when the connection breaks off; a browser
// without WebGL, a phone's narrow viewport turned on its side, the web app's
// manifest and installability, a server that sends the WebAssembly as
// another type, debug log names, and the debug logs of two copies of the
// site. (What depends on the server, the start without the network and an
// update among it: server_test.js.)
//
//   page_test.js CASE chromium SITE OUTDIR   runs one case against the site in SITE
//   page_test.js --list                      names the cases
//
// OUTDIR is the build tree (build/web). Exits 77 (skipped) where Chromium or
// puppeteer-core is missing.
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const { fail, sleep, waitFor, withPage, client, place, run } = require('./harness');
const { serviceWorkerReady, logAnError, expectRowsWork, versionOf, startAgain } = require('./harness/site.js');
const { silence } = require('./harness/faults.js');

// The window stands whole at its size, at or right of and below the page's
// origin: all of it within the page's scrolling.
async function expectWindowReachable(p, what) {
  const box = await p.b.page.evaluate(() => {
    const rect = document.getElementById('screen').getBoundingClientRect();
    const page = document.scrollingElement;
    return {
      left: rect.left + scrollX, top: rect.top + scrollY, width: rect.width, height: rect.height,
      pageWidth: page.scrollWidth, pageHeight: page.scrollHeight,
    };
  });
  if (box.width !== client.width || box.height !== client.height)
    fail(`${what}: the program's screen is ${box.width}x${box.height}`);
  if (box.left < 0 || box.top < 0 || box.left + box.width > box.pageWidth || box.top + box.height > box.pageHeight)
    fail(`${what}: the window stands at ${box.left},${box.top} of a ${box.pageWidth}x${box.pageHeight} page`);
}

// Scrolls the page, as a person would, until the control is in the middle of
// the viewport (or as near as the page goes), and notes where the window
// stands now.
async function scrollTo(p, name) {
  const control = place[name] || fail(`the form places no control ${name}`);
  p.screen = await p.b.page.evaluate(({ x, y }) => {
    const box = document.getElementById('screen').getBoundingClientRect();
    scrollBy(box.left + x - innerWidth / 2, box.top + y - innerHeight / 2);
    const now = document.getElementById('screen').getBoundingClientRect();
    return { left: now.left, top: now.top, width: now.width, height: now.height };
  }, control);
  const at = p.point(control.x, control.y);
  const viewport = await p.b.page.evaluate(() => ({ width: innerWidth, height: innerHeight }));
  if (at.x < 0 || at.y < 0 || at.x >= viewport.width || at.y >= viewport.height)
    fail(`${name} cannot be scrolled into the ${viewport.width}x${viewport.height} viewport`);
}

// A page whose clicks scroll to their control first.
function scrolling(p) {
  const click = p.click.bind(p);
  p.click = async (name) => {
    await scrollTo(p, name);
    await click(name);
  };
  return p;
}

// The program's .wasm in the site, and its size.
function programWasm(t) {
  const name = versionOf(t.site).files.find((file) => file.endsWith('.wasm'));
  return { name, size: fs.statSync(path.join(t.site, name)).size };
}

// What the page says while the program loads, as it says it: each step's
// words and each value of the bar, recorded from the page's first moment.
function recordLoading() {
  window.loading = { steps: [], values: [], max: [] };
  document.addEventListener('DOMContentLoaded', () => {
    const step = document.getElementById('step');
    const progress = document.getElementById('progress');
    const note = () => {
      if (step.isConnected && window.loading.steps.at(-1) !== step.textContent)
        window.loading.steps.push(step.textContent);
      if (progress.isConnected && progress.hasAttribute('value')) {
        window.loading.values.push(progress.value);
        window.loading.max.push(progress.max);
      }
    };
    note();
    new MutationObserver(note).observe(document.getElementById('status'),
      { subtree: true, childList: true, characterData: true, attributes: true });
  });
}

// The progress bar as a screen reader finds it: its name and value.
async function progressBar(p) {
  const { nodes } = await p.b.cdp.send('Accessibility.getFullAXTree');
  const bar = nodes.find((node) => !node.ignored && node.role && node.role.value === 'progressbar');
  if (!bar)
    return undefined;
  const property = (name) => (bar.properties || []).find((x) => x.name === name)?.value.value;
  return { name: bar.name ? bar.name.value : '', now: Number(property('valuenow') ?? bar.value?.value),
    max: Number(property('valuemax')) };
}

// Each ?debug-log= name of `table`, [name, saved as, whether the page says
// it kept the name within its own folder], or [name, null] where the page
// must refuse it: the page offers the log, which Save saves under that name
// with the entry of an error in it; or it says that it cannot use the name.
// The program starts either way, and nothing goes wrong on the console.
async function expectLogNames(t, table) {
  await withPage(t, {}, async (p) => {
    for (const [query, saved, confined] of table) {
      const what = `?debug-log=${query.slice(0, 20)}`;
      await p.load(`?debug-log=${query.includes('%') ? query : encodeURIComponent(query)}`);
      const page = await p.b.page.evaluate(() => {
        const text = (id) => (document.getElementById(id).hidden ? '' : document.getElementById(id).innerText);
        return { log: !document.getElementById('log').hidden, note: text('log-note'), refused: text('log-refused') };
      });
      if (saved) {
        if (!page.log || page.refused)
          fail(`${what}: the page offers no log to save (${page.refused})`);
        if (confined !== page.note.includes('outside the page\'s own folder for debug logs')
            || (confined && !page.note.includes(`Save saves it as “${saved}”`)))
          fail(`${what}: the page says ${page.note ? `'${page.note}'` : 'nothing'} of where it keeps the log`);
        await logAnError(p);
        const log = await p.saveLog();
        if (log.name !== saved || !log.text.includes('TApplication.HandleException "x" is an invalid integer'))
          fail(`${what}: saved as ${log.name}:\n${log.text}`);
      } else {
        if (page.log || !page.refused.includes('The debug log cannot be written to'))
          fail(`${what}: the page does not say that the name cannot be used (${page.refused})`);
        await expectRowsWork(p);
      }
      const errors = p.b.consoleLines().filter((line) => /error|FS/i.test(line) && !line.startsWith('debug-log:')
        && !line.startsWith('TApplication.HandleException'));
      if (errors.length)
        fail(`${what}: the console has:\n${errors.join('\n')}`);
      p.b.consoleLines().length = 0;
    }
  });
}

// Serves the responses `picks` picks only half-way, as a connection that
// breaks off: the headers, then half the bytes they promise, and a second
// later the connection closed; until the function returned is called, the
// connection then back.
function cutHalfWay({ http: server }, picks) {
  const [serve] = server.listeners('request');
  server.removeAllListeners('request');
  let cutting = true;
  server.on('request', (request, response) => {
    if (cutting && picks(request)) {
      let room = 0;
      const [writeHead, write] = [response.writeHead.bind(response), response.write.bind(response)];
      response.writeHead = (status, headers) => {
        room = Math.floor(Number(headers['Content-Length']) / 2);
        return writeHead(status, headers);
      };
      response.write = (chunk, ...rest) => {
        if (chunk.length < room) {
          room -= chunk.length;
          return write(chunk, ...rest);
        }
        if (room > 0)
          write(chunk.subarray(0, room), () => setTimeout(() => response.socket.destroy(), 1000));
        room = 0;
        return false;
      };
    }
    serve(request, response);
  });
  return () => {
    cutting = false;
  };
}

const cases = {
  // Over a slow network (1.5 Mbit/s, 150 ms there and back, as DevTools
  // throttles it), the page shows the program's bytes arriving, against its
  // size, on a bar a screen reader finds named by the step; then the steps
  // to the window, in their order. The bar ends full, never past it.
  async 'loading-slowly'(t) {
    const wasm = programWasm(t);
    await withPage(t, {}, async (p) => {
      const { page, cdp } = p.b;
      await page.evaluateOnNewDocument(recordLoading);
      await cdp.send('Network.enable');
      const slow = { offline: false, latency: 150, downloadThroughput: 1.5e6 / 8, uploadThroughput: 1.5e6 / 8 };
      await cdp.send('Network.emulateNetworkConditions', slow);
      await page.goto(p.address, { waitUntil: 'domcontentloaded' });
      const seen = [];
      for (const bytes of [5e5, 1e6]) {
        seen.push(await waitFor(`the bar does not show ${bytes / 1e6} MB of the program`, async () => {
          const bar = await progressBar(p);
          return bar && bar.now >= bytes && bar;
        }, 60));
      }
      if (seen.some((bar) => bar.name !== 'Loading Zorbelinge…' || bar.max !== wasm.size))
        fail(`the bar reads ${JSON.stringify(seen)}, expected "Loading Zorbelinge…" of ${wasm.size} bytes`);
      const amount = await page.evaluate(() => document.getElementById('amount').textContent);
      if (!new RegExp(`^\\d+\\.\\d of ${(wasm.size / 1e6).toFixed(1)} MB$`).test(amount))
        fail(`the page says '${amount}' of the bytes`);
      await p.screenshot('loading');
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1,
        uploadThroughput: -1 });
      await p.waitForWindow();
      const { steps, values, max } = await page.evaluate(() => window.loading);
      const order = ['Loading Zorbelinge…', 'Compiling Zorbelinge…', 'Starting Zorbelinge…'];
      if (steps[0] !== order[0] || steps.at(-1) !== order[2]
          || steps.some((step, i) => i && order.indexOf(step) <= order.indexOf(steps[i - 1])))
        fail(`the page's steps were: ${steps.join(', ')}`);
      if (values.some((value, i) => value < (values[i - 1] || 0)) || values.at(-1) !== wasm.size
          || max.some((most) => most !== wasm.size))
        fail(`the bar went ${values.slice(0, 3).join(', ')} ... ${values.slice(-3).join(', ')} `
          + `of ${[...new Set(max)]}`);
      await expectRowsWork(p);
    });
  },

  // A connection that breaks off half-way through the program, and again as
  // the page asks for it once more past every cache: the page says so, how
  // far it came, and offers to try again, which, the connection back,
  // starts the program.
  async 'loading-broken-off'(t) {
    const wasm = programWasm(t);
    await withPage(t, {}, async (p) => {
      const back = cutHalfWay(p.server, (request) => request.url.endsWith('.wasm'));
      await p.b.goto(p.address);
      const said = await waitFor('the page does not say that the connection broke off', () => p.b.evaluate(() => {
        const status = document.getElementById('status');
        return status && status.getAttribute('role') === 'alert' ? status.innerText : undefined;
      }), 60);
      const [, received, total] = /broke off after ([\d.]+) of ([\d.]+) MB/.exec(said) || [];
      if (!(Number(received) > 0 && Number(received) < Number(total)) || total !== (wasm.size / 1e6).toFixed(1))
        fail(`the page says: ${said}`);
      const page = await p.b.evaluate(() => ({
        focused: document.activeElement.id, canvas: !!document.querySelector('#screen canvas'),
        ended: !document.getElementById('ended').hidden,
      }));
      if (page.focused !== 'try-again' || page.canvas || page.ended)
        fail(`beside the word, the page has: ${JSON.stringify(page)}`);
      await p.screenshot('broken-off');
      back();
      await p.clickElement('#try-again');
      await p.waitForWindow();
      await expectRowsWork(p);
    });
  },

  // Without WebGL the page says so, and what a teacher can do, in place of
  // the window; nothing goes on failing behind it.
  async 'no-webgl'(t) {
    await withPage(t, { args: ['--disable-webgl'] }, async (p) => {
      await p.b.page.goto(p.address, { waitUntil: 'load' });
      const text = await waitFor('the page does not say that WebGL is missing', () => p.b.page.evaluate(() => {
        const status = document.getElementById('status');
        return status && status.textContent.includes('WebGL') ? status.textContent : undefined;
      }), 20);
      for (const advice of ['another browser', 'hardware acceleration'])
        if (!text.includes(advice))
          fail(`the page's word on WebGL does not mention ${advice}: ${text}`);
      // The page has done all it will once it says so: the program's
      // download is stopped, its runtime never asked for.
      const runtime = await p.b.page.evaluate(() => typeof createQtAppInstance !== 'undefined'
        || performance.getEntriesByType('resource').some((entry) => /zorbelinge\.[0-9a-f]{16}\.js$/.test(entry.name)));
      if (runtime)
        fail('the program\'s runtime was loaded');
      if (p.b.consoleLines().length)
        fail(`the console has:\n${p.b.consoleLines().join('\n')}`);
      const shown = await p.b.page.evaluate(() => {
        const screen = document.getElementById('screen').getBoundingClientRect();
        const status = document.getElementById('status').getBoundingClientRect();
        return !document.querySelector('#screen canvas') && status.width > 0
          && status.left >= screen.left && status.right <= screen.right && status.bottom <= screen.bottom;
      });
      if (!shown)
        fail('the word on WebGL is not where the window would be, or a canvas is');
      await p.screenshot('no-webgl');
    });
  },

  // On a 320 x 568 viewport (a phone's; a browser window that narrow or
  // zoomed in that far), upright and turned, the whole window can be
  // scrolled to, and used: the input column on the left, the results on
  // the right, the buttons at the bottom. (A phone's browser may instead
  // zoom the page out to the window's width; that leaves less to scroll.)
  async 'narrow-viewport'(t) {
    const upright = { width: 320, height: 568, deviceScaleFactor: 2, hasTouch: true };
    await withPage(t, { viewport: upright }, async (page) => {
      const p = scrolling(page);
      await p.load();
      await expectWindowReachable(p, '320x568');
      await p.typeInto('e_summe', '100');
      await p.click('b_summen');
      await p.expectField('e_summe_aus', '5050');
      await p.screenshot('narrow');
      for (const viewport of [{ ...upright, width: 568, height: 320, isLandscape: true }, upright]) {
        await p.b.page.setViewport(viewport);
        await sleep(500);
        await expectWindowReachable(p, `${viewport.width}x${viewport.height}`);
        await p.typeInto('e_fakult', '5');
        await p.click('b_fakultaet');
        await p.expectField('e_fakult_aus', '120');
      }
      await p.click('BitBtn1');
      await p.expectEnded();
    });
  },

  // Chromium finds the page installable as an app, and the manifest's icons
  // are PNGs of the sizes it says, one of them maskable.
  async installable(t) {
    await withPage(t, {}, async (p) => {
      await p.load();
      await serviceWorkerReady(p);
      const cdp = p.b.cdp;
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      if (installabilityErrors.length)
        fail(`not installable: ${JSON.stringify(installabilityErrors)}`);
      const { url, errors, data } = await cdp.send('Page.getAppManifest');
      if (errors.length)
        fail(`the manifest: ${JSON.stringify(errors)}`);
      const manifest = JSON.parse(data);
      if (manifest.display !== 'standalone' || !manifest.name || !manifest.short_name || !manifest.theme_color)
        fail(`the manifest: ${data}`);
      const sizes = [];
      for (const icon of manifest.icons) {
        const png = Buffer.from(await p.b.page.evaluate(async (address) =>
          [...new Uint8Array(await (await fetch(address)).arrayBuffer())], new URL(icon.src, url).href));
        const [width, height] = [png.readUInt32BE(16), png.readUInt32BE(20)];
        if (png.toString('latin1', 1, 4) !== 'PNG' || icon.sizes !== `${width}x${height}`)
          fail(`${icon.src} is ${width}x${height}, the manifest says ${icon.sizes}`);
        sizes.push(`${icon.sizes}${icon.purpose ? ' ' + icon.purpose : ''}`);
      }
      for (const size of ['192x192', '512x512', '512x512 maskable'])
        if (!sizes.includes(size))
          fail(`the manifest has no icon ${size}: ${sizes.join(', ')}`);
    });
  },

  // A server that sends the WebAssembly as some other type than
  // application/wasm (a server without that type in its list) still serves
  // a working page: the browser will not compile it while it loads, so the
  // page compiles it once it is whole, and says so in the console.
  async 'wasm-of-another-type'(t) {
    await withPage(t, {}, async (p) => {
      const page = p.b.page;
      await page.setRequestInterception(true);
      page.on('request', (request) => {
        const name = new URL(request.url()).pathname;
        if (!name.endsWith('.wasm')) {
          request.continue();
          return;
        }
        request.respond({
          status: 200,
          contentType: 'application/octet-stream',
          body: fs.readFileSync(path.join(t.site, decodeURIComponent(name))),
        });
      });
      await p.load();
      await expectRowsWork(p);
      if (!p.b.consoleLines().some((line) => line.includes('compiling the program as a whole')))
        fail(`the console does not say how the program was compiled:\n${p.b.consoleLines().join('\n')}`);
    });
  },

  // Debug log names that name a file: Save saves the log under a name that
  // any system takes, shortened to 100 letters before its extension.
  async 'debug-log-names'(t) {
    await expectLogNames(t, [
      ['logs/2024:08?.txt', '2024_08_.txt', false],
      [`${'x'.repeat(98)}.txt`, `${'x'.repeat(96)}.txt`, false],
      // Saved as text, never as a page or a program.
      ['page.html', 'page.html.log', false],
      ['x.exe', 'x.exe.log', false],
      ['Notes.LOG', 'Notes.LOG', false],
    ]);
  },

  // Names that reach the runtime's own folders and devices, or beyond the
  // page's folder for logs: each is kept within that folder, which the page
  // says where the name would have left it, and the log holds its entry.
  async 'debug-log-confined'(t) {
    await expectLogNames(t, [
      ['tmp', 'tmp.log', false],
      ['home/web_user', 'web_user.log', false],
      ['dev/null', 'null.log', false],
      ['dev/null/x.log', 'x.log', false],
      ['proc/self/fd/1', '1.log', false],
      ['/tmp/zorbelinge.log', 'zorbelinge.log', true],
      ['../../x', 'x.log', true],
    ]);
  },

  // Names that name no file are refused in words, and the program works.
  async 'debug-log-refused'(t) {
    await expectLogNames(t, [['%00', null], ['/', null], ['..', null], ['a/b/c/', null], ['y'.repeat(4000), null]]);
  },

  // The log stays with its page: "Start again" carries it, but a page of
  // another site of the same server in the same tab (a sibling folder,
  // /b/ beside /a/) finds nothing of what the pupil typed in anything the
  // server's pages share, and the page opened anew starts a new log.
  async 'debug-log-own-site'(t) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zorbelinge-copies-'));
    try {
      for (const copy of ['a', 'b'])
        fs.symlinkSync(path.resolve(t.site), path.join(folder, copy));
      await withPage({ ...t, site: folder }, {}, async (p) => {
        const holds = (log, text) => log.text.includes(`"${text}" is an invalid integer`);
        await p.load('a/?debug-log=zorbelinge.log');
        await logAnError(p, 'Anna secret');
        await p.click('BitBtn1');
        await p.expectEnded();
        await p.clickElement('#restart');
        await p.waitForWindow();
        if (!holds(await p.saveLog(), 'Anna secret'))
          fail('after "Start again", the log lacks its entry');
        await p.b.page.goto(p.address + 'b/README.txt', { waitUntil: 'load' });
        const found = await p.b.page.evaluate(async () => {
          const seen = [JSON.stringify(history.state)];
          for (const storage of [sessionStorage, localStorage]) {
            for (let i = 0; i < storage.length; ++i)
              seen.push(storage.key(i), storage.getItem(storage.key(i)));
          }
          for (const name of await caches.keys()) {
            const cache = await caches.open(name);
            for (const request of await cache.keys())
              seen.push(await (await cache.match(request)).text());
          }
          seen.push(...(await indexedDB.databases()).map((database) => database.name));
          return seen.filter((text) => text && text.includes('Anna secret')).map((text) => text.slice(0, 200));
        });
        if (found.length)
          fail(`a page of /b/ finds what was typed into /a/: ${found.join('; ')}`);
        await p.load('a/?debug-log=zorbelinge.log');
        await logAnError(p, 'y');
        const log = await p.saveLog();
        if (holds(log, 'Anna secret') || !holds(log, 'y'))
          fail(`the page of /a/ opened anew has the log:\n${log.text}`);
      });
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  },

  // A program whose start throws at once, before anything of it runs (the
  // runtime refused by a policy did so): the page says that it has stopped
  // after an error, and what the error was, rather than stand at
  // "Starting" in silence.
  async 'start-throws'(t) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zorbelinge-throws-'));
    try {
      const runtime = path.join(folder, 'zorbelinge.js');
      fs.writeFileSync(runtime, "'use strict';\n"
        + "var createQtAppInstance = function () { throw new Error('made to fail as it starts'); };\n");
      const site = path.join(folder, 'site');
      execFileSync(process.env.ZORBELINGE_CMAKE || 'cmake', [`-DSITE=${site}`, `-DPROGRAM_JS=${runtime}`,
        '-P', path.join(t.outdir, 'site.cmake')], { stdio: 'ignore' });
      await withPage({ ...t, site }, {}, async (p) => {
        await p.b.goto(p.address);
        const said = await waitFor('the page does not say that the program stopped', async () => {
          const text = await p.ended();
          return text && /stopped/.test(text) && text;
        }, 60);
        if (!said.includes('Zorbelinge has stopped after an error.') || !said.includes('made to fail as it starts'))
          fail(`the page says: ${said}`);
      });
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  },

  // A network that takes the connection and never answers (a captive
  // portal, a filter that holds it), after one visit: the worker waits for
  // the page a few seconds (sw.js says how many and why), then the kept
  // version starts, and works; with nothing kept, the page says that the
  // server does not answer.
  async 'silent-server'(t) {
    await withPage(t, {}, async (p) => {
      await p.load();
      await serviceWorkerReady(p);
      const answer = silence(p.server);
      try {
        const begun = Date.now();
        await startAgain(p);
        console.log(`with the server silent, the kept page's window showed after ${((Date.now() - begun) / 1000).toFixed(1)} s`);
        await expectRowsWork(p);
        await p.b.page.evaluate(async () => {
          for (const name of await caches.keys())
            await caches.delete(name);
        });
        await p.b.page.goto('about:blank');
        await p.b.page.goto(p.address, { waitUntil: 'load', timeout: 60000 });
        const said = await p.b.page.evaluate(() => document.body.innerText);
        if (!said.includes('Zorbelinge could not be loaded: the server at') || !said.includes('does not answer'))
          fail(`with the server silent and nothing kept, the page says: ${said.slice(0, 300)}`);
      } finally {
        answer();
      }
    });
  },
};

run(cases, ['chromium']);
