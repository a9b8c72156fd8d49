#!/usr/bin/env node
// The page's own cases, in headless Chromium as the harness drives it
// (harness/index.js says how a case is run): a browser without WebGL, a
// phone's narrow viewport turned on its side, the web app's manifest and
// installability, a server that sends the WebAssembly as another type, and
// debug log names that name no file. (What depends on the server, the
// start without the network and an update among it: server_test.js.)
//
//   page_test.js CASE chromium SITE OUTDIR   runs one case against the site in SITE
//   page_test.js --list                      names the cases
//
// OUTDIR is the build tree (build/web). Exits 77 (skipped) where Chromium or
// puppeteer-core is missing.
'use strict';

const fs = require('fs');
const path = require('path');

const { fail, sleep, waitFor, withPage, client, place, run } = require('./harness');
const { serviceWorkerReady, logAnError, expectRowsWork } = require('./harness/site.js');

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

const cases = {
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
      await sleep(3000);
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

  // Each ?debug-log= name either gives a log that Save saves under a name
  // that any system takes, or the page says that it cannot be used; the
  // program starts either way.
  async 'debug-log-names'(t) {
    await withPage(t, {}, async (p) => {
      for (const [query, saved] of [
        ['../../x', 'x.log'],
        ['logs/2024:08?.txt', '2024_08_.txt'],
        ['%00', null],
        ['/', null],
        ['..', null],
        ['a/b/c/', null],
        ['y'.repeat(4000), null],
      ]) {
        const what = `?debug-log=${query.slice(0, 20)}`;
        await p.load(`?debug-log=${query.includes('%') ? query : encodeURIComponent(query)}`);
        const page = await p.b.page.evaluate(() => ({
          log: !document.getElementById('log').hidden,
          refused: document.getElementById('log-refused').hidden ? '' : document.getElementById('log-refused').innerText,
        }));
        if (saved) {
          if (!page.log || page.refused)
            fail(`${what}: the page offers no log to save (${page.refused})`);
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
  },
};

run(cases, ['chromium']);
