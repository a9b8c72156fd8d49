#!/usr/bin/env node
// Drives the program's web page in headless Chromium (Debian's chromium,
// WebGL in software) through the DevTools protocol, as a pupil would: it
// clicks where the form places each control, types, reads a field by
// copying it (Ctrl+A, Ctrl+C) to the clipboard, answers the error dialog,
// and reads what the page and the console say.
//
//   web_test.js CASE SITE OUTDIR     runs one case against the site in SITE
//   web_test.js --list               names the cases
//
// SITE is the folder scripts/web makes (build/web/site); it is served here on
// a free port of 127.0.0.1 by scripts/web-serve.js, as a web server would.
// Pictures go to OUTDIR. Exits 77 (skipped) where Chromium or puppeteer-core
// (which scripts/web installs) is missing.
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const root = path.resolve(__dirname, '..', '..');
const chromium = process.env.ZORBELINGE_CHROMIUM || '/usr/bin/chromium';

class Failure extends Error {}
function fail(message) {
  throw new Failure(message);
}
function skip(message) {
  console.log(`skipped: ${message}`);
  process.exit(77);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `check` until it returns something other than undefined or false, or
// fails with `what` after `seconds`.
async function waitFor(what, check, seconds = 20) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value !== undefined && value !== false)
      return value;
    if (Date.now() > end)
      fail(`${what} (waited ${seconds} s)`);
    await sleep(100);
  }
}

// Where the form places each control: the middle of its rectangle in the
// window's client area (the same script the X and Wine tests read).
const place = Object.fromEntries(
  execFileSync('python3', [path.join(root, 'tests', 'form_places.py'), path.join(root, 'uzorbelinge.ui')],
    { encoding: 'utf8' })
    .trim().split('\n').map((line) => {
      const [name, x, y] = line.split(' ');
      return [name, { x: Number(x), y: Number(y) }];
    }));

// The window's client size. Qt shows it full-screen on the screen the page
// gives it, which is just that size: no frame.
const client = { width: 592, height: 418 };

// --- Pictures: what the page shows, decoded from the screenshots' PNG ------

function decodePng(buffer) {
  let at = 8;
  let width, height, channels;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('latin1', at + 4, at + 8);
    const chunk = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = chunk.readUInt32BE(0);
      height = chunk.readUInt32BE(4);
      if (chunk[8] !== 8 || chunk[12] !== 0)
        fail('screenshot: not an 8-bit, non-interlaced PNG');
      channels = { 2: 3, 6: 4 }[chunk[9]] || fail(`screenshot: PNG colour type ${chunk[9]}`);
    } else if (type === 'IDAT') {
      data.push(chunk);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? pixels[y * stride + i - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? pixels[(y - 1) * stride + i - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + i] = (line[i] + predicted) & 0xff;
    }
  }
  return {
    width, height,
    at(x, y) {
      const i = (y * width + x) * channels;
      return [pixels[i], pixels[i + 1], pixels[i + 2]];
    },
  };
}

// --- The page ---------------------------------------------------------------

class Page {
  constructor(t, page, server, address) {
    this.t = t;
    this.page = page;
    this.server = server;
    this.address = address;
    this.console = [];
    page.on('console', (message) => this.console.push(message.text()));
    page.on('pageerror', (error) => this.console.push(`page error: ${error.message}`));
  }

  // Loads the page (with `query`, e.g. "?debug-log=x.log") and waits for the
  // program's window: the page has handed the program its screen, and the
  // window has been painted into it.
  async load(query = '') {
    await this.page.goto(this.address + query, { waitUntil: 'load' });
    await this.waitForWindow();
  }

  async waitForWindow() {
    await waitFor('the window did not show', () => this.page.evaluate(() =>
      !document.getElementById('status') && !!document.querySelector('#screen canvas')), 60);
    await waitFor('the window was not painted', async () => this.windowPainted(), 20);
    this.screen = await this.page.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      return { left: box.left, top: box.top, width: box.width, height: box.height };
    });
  }

  // Something other than the canvas's white is drawn where the window stands.
  async windowPainted() {
    const picture = await this.picture();
    const at = await this.page.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      return { x: Math.round((box.left + 2) * devicePixelRatio), y: Math.round((box.top + 2) * devicePixelRatio) };
    });
    const [r, g, b] = picture.at(at.x, at.y);
    return r + g + b < 3 * 250;
  }

  async picture() {
    return decodePng(Buffer.from(await this.page.screenshot({ type: 'png' })));
  }

  async screenshot(name) {
    await this.page.screenshot({ path: path.join(this.t.outdir, name) });
  }

  // A point of the window's client area, in the page's coordinates.
  point(x, y) {
    return { x: this.screen.left + x, y: this.screen.top + y };
  }

  async click(name) {
    const control = place[name] || fail(`the form places no control ${name}`);
    const at = this.point(control.x, control.y);
    // Held a moment, as a finger on the button holds it.
    await this.page.mouse.click(at.x, at.y, { delay: 40 });
    await sleep(150);
  }

  async key(...keys) {
    for (const key of keys) {
      const parts = key.split('+');
      for (const part of parts.slice(0, -1))
        await this.page.keyboard.down(part);
      await this.page.keyboard.press(parts[parts.length - 1]);
      for (const part of parts.slice(0, -1).reverse())
        await this.page.keyboard.up(part);
      // As a person types: the program takes each key in its turn.
      await sleep(50);
    }
    await sleep(100);
  }

  // Types as a German keyboard sends each letter: a key with its text, also
  // for the umlauts, which a US layout has no key for.
  async type(text) {
    const cdp = await this.cdp();
    for (const letter of text) {
      const key = { key: letter, text: letter, unmodifiedText: letter };
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...key });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: letter });
      await sleep(20);
    }
    await sleep(100);
  }

  async cdp() {
    this.session = this.session || await this.page.createCDPSession();
    return this.session;
  }

  async typeInto(name, text) {
    await this.click(name);
    await this.key('Control+a');
    await this.type(text);
  }

  async clipboard() {
    return this.page.evaluate(() => navigator.clipboard.readText());
  }

  async setClipboard(text) {
    await this.page.evaluate((t) => navigator.clipboard.writeText(t), text);
  }

  async readField(name) {
    await this.setClipboard('');
    await this.click(name);
    await this.key('Control+a', 'Control+c');
    return waitFor(`${name} could not be copied`, async () => (await this.clipboard()) || undefined, 5)
      .catch(() => '');
  }

  async expectField(name, expected) {
    const got = await this.readField(name);
    if (got !== expected)
      fail(`${name} shows '${got}', expected '${expected}'`);
  }

  // The error dialog, as it shows in the page: a window over the program's,
  // whose title bar Qt draws in the highlight colour of its style, with the
  // title in white and the close box at its right end. Undefined while
  // there is none; else where its title bar is, and the width of the title's
  // text, which tells the program's name ("zorbelinge") from emscripten's
  // ("this"), all in the page's pixels.
  async dialogBar() {
    const picture = await this.picture();
    const scale = await this.page.evaluate(() => devicePixelRatio);
    const isBar = ([r, g, b]) => Math.abs(r - 48) + Math.abs(g - 140) + Math.abs(b - 198) < 24;
    const left = Math.round(this.screen.left * scale);
    const right = Math.round((this.screen.left + client.width) * scale);
    const top = Math.round(this.screen.top * scale);
    const bottom = Math.round((this.screen.top + client.height) * scale);
    for (let y = top; y < bottom; ++y) {
      let run = 0;
      let start = 0;
      for (let x = left; x < right; ++x) {
        if (!isBar(picture.at(x, y))) {
          run = 0;
          continue;
        }
        if (run++ === 0)
          start = x;
        if (run < 150 * scale)
          continue;
        let end = start + run;
        while (end < right && isBar(picture.at(end, y)))
          ++end;
        // Past the icon at its left and the close box at its right.
        const inset = Math.round(22 * scale);
        let first = Infinity;
        let last = -1;
        for (let row = y; row < y + 16 * scale && row < bottom; ++row) {
          for (let column = start + inset; column < end - inset; ++column) {
            const [r, g, b] = picture.at(column, row);
            if (r > 200 && g > 200 && b > 200) {
              first = Math.min(first, column);
              last = Math.max(last, column);
            }
          }
        }
        return {
          left: start / scale, right: end / scale, top: y / scale,
          titleWidth: last < 0 ? 0 : (last - first + 1) / scale,
        };
      }
    }
    return undefined;
  }

  // The error dialog is up, titled with the program's name.
  async expectDialog() {
    const bar = await waitFor('no error dialog', () => this.dialogBar(), 10);
    if (bar.titleWidth < 50)
      fail(`the dialog's title is ${bar.titleWidth} pixels wide, too narrow for "zorbelinge"`);
    return bar;
  }

  async ended() {
    return this.page.evaluate(() => {
      const ended = document.getElementById('ended');
      return ended.hidden ? undefined : ended.innerText;
    });
  }

  async expectEnded() {
    const text = await waitFor('the page does not say that the program has ended', () => this.ended(), 10);
    if (!text.includes('Zorbelinge has ended.') || !text.includes('Start again'))
      fail(`the page says: ${text}`);
    if (await this.page.evaluate(() => !!document.querySelector('#screen canvas')))
      fail('the ended program\'s picture is still on the page');
  }

  async expectRunning() {
    await sleep(300);
    if (await this.ended())
      fail(`the program has ended: ${await this.ended()}`);
  }

  expectConsoleLine(line) {
    if (!this.console.includes(line))
      fail(`the console has no line '${line}':\n${this.console.join('\n')}`);
  }
}

async function withPage(t, options, body) {
  let puppeteer;
  try {
    puppeteer = require('puppeteer-core');
  } catch {
    skip('puppeteer-core is not installed (scripts/web installs it)');
  }
  if (!fs.existsSync(chromium))
    skip(`${chromium} is not installed`);
  const { serve } = require(path.join(root, 'scripts', 'web-serve.js'));
  const server = await serve(t.site);
  const address = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zorbelinge-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    // WebGL in software; and nothing of Chromium's own traffic, which the
    // machines the tests run on may have no way out for.
    args: ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
      '--disable-gpu-sandbox', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--disable-quic', '--disable-features=Translate,MediaRouter', ...(options.args || [])],
    defaultViewport: options.viewport || { width: 1280, height: 1024 },
  });
  try {
    await browser.defaultBrowserContext().overridePermissions(address.slice(0, -1),
      ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    const page = new Page(t, await browser.newPage(), server, address);
    await body(page, browser);
  } finally {
    await browser.close().catch(() => {});
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// --- The cases ----------------------------------------------------------------

const cases = {
  // The page loads and shows the window at its size, whole; the four rows
  // by typing and clicking; the Close button ends the program, and the page
  // says so.
  async window(t) {
    await withPage(t, {}, async (p) => {
      await p.load();
      await expectWindowPlace(p, 1280, 1024);
      await p.screenshot('web-started.png');
      // The focus is in the first input with its text selected: typing
      // replaces it.
      await p.type('7');
      await p.expectField('e_summe', '7');
      for (const [input, text, button, output, result] of [
        ['e_ampel', 'rot', 'b_ampel', 'e_ampel_aus', 'Halt'],
        ['e_ampel', 'grün', 'b_ampel', 'e_ampel_aus', 'Freie Fahrt'],
        ['e_fakult', '20', 'b_fakultaet', 'e_fakult_aus', '2432902008176640000'],
        ['e_fibo', '10', 'b_fibo', 'e_fibo_aus', '89'],
      ]) {
        await p.typeInto(input, text);
        await p.click(button);
        await p.expectField(output, result);
      }
      await p.typeInto('e_summe', '65536');
      await p.key('Tab', 'Tab', 'Tab', 'Tab', ' '); // to "Summen" and press it
      await p.expectField('e_summe_aus', '-2147450880');
      await p.screenshot('web-used.png');
      await p.click('BitBtn1');
      await p.expectEnded();
      await p.screenshot('web-ended.png');
    });
  },

  // A text that is no number brings up the dialog, titled with the
  // program's name; Esc (as Cancel) ends the program, the page says so, and
  // "Start again" starts it again. The log's entry is on the console.
  async 'bad-input-esc'(t) {
    await withPage(t, {}, async (p) => {
      await p.load();
      await p.typeInto('e_summe', 'x');
      await p.click('b_summen');
      await p.expectDialog();
      await p.screenshot('web-error.png');
      await p.key('Escape');
      await p.expectEnded();
      p.expectConsoleLine('TApplication.HandleException "x" is an invalid integer');
      p.expectConsoleLine('  Stack trace:');
      await p.page.click('#restart');
      await p.waitForWindow();
      await p.typeInto('e_fibo', '11');
      await p.click('b_fibo');
      await p.expectField('e_fibo_aus', '144');
    });
  },

  // OK goes on; Cancel, and the dialog's close box, end. With ?debug-log=
  // the page keeps the log, and "Save" saves it: one entry for each error.
  async 'bad-input-ok-then-cancel'(t) {
    await withPage(t, {}, async (p) => {
      await p.load('?debug-log=logs/zorbelinge.log');
      await p.typeInto('e_fibo', '1e3');
      await p.click('b_fibo');
      await p.expectDialog();
      await p.key('Enter');
      await p.expectRunning();
      await p.expectField('e_fibo_aus', '0');
      await p.typeInto('e_fibo', '10');
      await p.click('b_fibo');
      await p.expectField('e_fibo_aus', '89');
      await p.typeInto('e_fakult', '$G');
      await p.click('b_fakultaet');
      await p.expectDialog();
      await p.key('Tab', ' '); // from OK to Cancel
      await p.expectEnded();
      // The page keeps the log after the end and when it starts the program
      // again, which appends to it.
      for (const count of [2, 3]) {
        const log = await saveLog(t, p);
        const entries = log.split('\n').filter((line) => line.startsWith('TApplication.HandleException '));
        if (entries.length !== count || entries[0] !== 'TApplication.HandleException "1e3" is an invalid integer')
          fail(`the saved log:\n${log}`);
        if (count === 3)
          break;
        await p.page.click('#restart');
        await p.waitForWindow();
        await p.typeInto('e_summe', 'x');
        await p.click('b_summen');
        const bar = await p.expectDialog();
        // The dialog's close box counts as Cancel.
        await p.page.mouse.click(bar.right - 9, bar.top + 8);
        await p.expectEnded();
      }
    });
  },

  // Alt+C presses the Close button.
  async 'alt-c'(t) {
    await withPage(t, {}, async (p) => {
      await p.load();
      await p.key('Alt+c');
      await p.expectEnded();
    });
  },

  // What a pupil does at the keyboard: Tab goes from row to row, Enter and
  // Esc in a field change nothing and end nothing, an umlaut types as
  // itself, and a pasted number is taken.
  async keyboard(t) {
    await withPage(t, {}, async (p) => {
      await p.load();
      await p.type('3');
      await p.key('Tab');
      await p.type('4');
      await p.key('Tab');
      await p.type('5');
      await p.key('Enter', 'Escape');
      await p.expectRunning();
      await p.key('Tab', 'Tab', ' ', 'Tab', ' ', 'Tab', ' '); // past "Ampelereignis" to the number rows' buttons
      await p.expectField('e_summe_aus', '6');
      await p.expectField('e_fakult_aus', '24');
      await p.expectField('e_fibo_aus', '8');
      await p.setClipboard('  $10');
      await p.click('e_summe');
      await p.key('Control+a', 'Control+v');
      await p.click('b_summen');
      await p.expectField('e_summe_aus', '136');
      await p.typeInto('e_ampel', 'grün');
      await p.expectField('e_ampel', 'grün');
    });
  },

  // On the viewports of an iPad (1024 x 768) and of a Chromebook's
  // 1366 x 768 at 125 % (1093 x 614, less the browser's own bar), the
  // window stands whole, at its size.
  async 'small-viewports'(t) {
    for (const [width, height, scale, name] of [[1024, 768, 1, 'ipad'], [1093, 540, 1.25, 'chromebook']]) {
      await withPage(t, { viewport: { width, height, deviceScaleFactor: scale } }, async (p) => {
        await p.load();
        await expectWindowPlace(p, width, height);
        await p.screenshot(`web-${name}.png`);
      });
    }
  },
};

async function expectWindowPlace(p, width, height) {
  const { left, top } = p.screen;
  if (p.screen.width !== client.width || p.screen.height !== client.height)
    fail(`the program's screen is ${p.screen.width}x${p.screen.height}, expected ${client.width}x${client.height}`);
  if (left < 0 || top < 0 || left + client.width > width || top + client.height > height)
    fail(`the window stands at ${left},${top}, beyond the ${width}x${height} viewport`);
  // The window fills its screen: its background at each corner.
  const picture = await p.picture();
  const scale = picture.width / width;
  for (const [x, y] of [[1, 1], [client.width - 2, 1], [1, client.height - 2], [client.width - 2, client.height - 2]]) {
    const [r, g, b] = picture.at(Math.round((left + x) * scale), Math.round((top + y) * scale));
    if (r + g + b > 3 * 250)
      fail(`nothing of the window at ${x},${y} of its screen`);
  }
}

async function saveLog(t, p) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zorbelinge-download-'));
  try {
    const cdp = await p.cdp();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
    await p.page.click('#save-log');
    const file = path.join(folder, 'zorbelinge.log');
    await waitFor('the log was not saved', () => fs.existsSync(file), 10);
    return fs.readFileSync(file, 'utf8');
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

async function main() {
  const [name, site, outdir] = process.argv.slice(2);
  if (name === '--list') {
    console.log(Object.keys(cases).join('\n'));
    return;
  }
  if (!cases[name] || !site || !outdir) {
    console.error('usage: web_test.js CASE SITE OUTDIR | --list');
    process.exit(2);
  }
  fs.mkdirSync(outdir, { recursive: true });
  await cases[name]({ site, outdir });
}

// For the page's own tests (page_test.js).
module.exports = { Failure, fail, sleep, waitFor, withPage, expectWindowPlace, client, place };

if (require.main === module) {
  main().then(() => process.exit(0), (error) => {
    console.error(error instanceof Failure ? `FAIL: ${error.message}` : error);
    process.exit(1);
  });
}
