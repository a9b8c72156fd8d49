#!/usr/bin/env node
// Drives the program's web page in a browser engine, as a pupil would: it
// clicks where the form places each control, types, reads a field by
// copying it (Ctrl+A, Ctrl+C) to the clipboard, answers the error dialog,
// and reads what the page and the console say. Each engine's driver (below)
// hides how its browser is driven; the cases are the same for all.
//
//   web_test.js CASE ENGINE SITE OUTDIR   runs one case in one engine
//                                         against the site in SITE
//   web_test.js --list                    names the tests, CASE.ENGINE,
//                                         with " x" after those to be run
//                                         on an X server (on-xvfb.sh)
//
// SITE is the folder scripts/web makes (build/web/site); it is served here on
// a free port of 127.0.0.1 by scripts/web-serve.js, as a web server would.
// Pictures go to OUTDIR, as web-ENGINE-WHAT.png. Exits 77 (skipped) where
// the engine's browser or the npm packages (which scripts/web installs) are
// missing.
'use strict';

const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '..', '..');
const chromium = process.env.ZORBELINGE_CHROMIUM || '/usr/bin/chromium';
const firefox = process.env.ZORBELINGE_FIREFOX || '/usr/bin/firefox-esr';
const webkitDriver = '/usr/bin/WebKitWebDriver';
// In the folder of the machine's architecture (x86_64-linux-gnu, ...).
const miniBrowser = path.join('/usr/lib',
  fs.readdirSync('/usr/lib').find((folder) => fs.existsSync(path.join('/usr/lib', folder, 'webkit2gtk-4.1', 'MiniBrowser')))
  || 'ARCH', 'webkit2gtk-4.1', 'MiniBrowser');

class Failure extends Error {}
function fail(message) {
  throw new Failure(message);
}
function skip(message) {
  console.log(`skipped: ${message}`);
  process.exit(77);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `check` until it returns something other than undefined, null or
// false, or fails with `what` after `seconds`. (WebDriver hands back a
// script's undefined as null.)
async function waitFor(what, check, seconds = 20) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value !== undefined && value !== null && value !== false)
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
  const { PNG } = require('pngjs');
  const png = PNG.sync.read(buffer);
  return {
    width: png.width, height: png.height,
    at(x, y) {
      const i = (y * png.width + x) * 4;
      return [png.data[i], png.data[i + 1], png.data[i + 2]];
    },
  };
}

// --- Engines: what the cases ask of a browser -------------------------------
//
// Each engine's driver offers the same few things, in the page's CSS pixels:
//
//   available()                (of the class) why the engine cannot be had
//                              here, or nothing
//   start(address, viewport)   starts its browser, with a viewport of that
//                              size, allowed the clipboard of that address
//   goto(url)                  loads the page, waiting for its load event
//   evaluate(fn, ...args)      runs fn in the page, returns its result
//   png()                      a screenshot of the viewport, as PNG bytes
//   click(x, y)                a left click there, held a moment
//   press(key, modifiers)      a key, named as puppeteer names it, with
//                              modifiers held around it
//   letter(text)               one letter, as a German keyboard sends it
//   clipboard() / setClipboard(text)
//                              the system's clipboard, as another program
//                              reads and fills it
//   consoleLines()             what the page wrote to its console so far
//   downloads                  the folder the browser saves files into
//   close()
//
// A driver that cannot do a thing says why in `cannot[thing]` (thing:
// clipboard, console, download), or in its class's `cannotScale` for a
// viewport of another device pixel ratio; what needs it is then left out of
// that engine's run, with that reason. A driver whose class has `display`
// shows its browser on the X server in DISPLAY.

// What the two browsers puppeteer-core drives share: the page in `page`.
class Puppeteer {
  async goto(url) {
    await this.page.goto(url, { waitUntil: 'load' });
  }

  async evaluate(fn, ...args) {
    return this.page.evaluate(fn, ...args);
  }

  async png() {
    return Buffer.from(await this.page.screenshot({ type: 'png' }));
  }

  async click(x, y) {
    await this.page.mouse.click(x, y, { delay: 40 });
  }

  async press(key, modifiers = []) {
    for (const modifier of modifiers)
      await this.page.keyboard.down(modifier);
    await this.page.keyboard.press(key);
    for (const modifier of [...modifiers].reverse())
      await this.page.keyboard.up(modifier);
  }
}

class Chromium extends Puppeteer {
  static available() {
    if (!fs.existsSync(chromium))
      return `${chromium} is not installed`;
    return undefined;
  }

  async start(address, viewport, args = []) {
    const puppeteer = require('puppeteer-core');
    this.cannot = {};
    this.lines = [];
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zorbelinge-chromium-'));
    this.downloads = path.join(this.profile, 'downloads');
    fs.mkdirSync(this.downloads);
    this.browser = await puppeteer.launch({
      executablePath: chromium,
      headless: true,
      userDataDir: this.profile,
      // WebGL in software; nothing of Chromium's own traffic, which the
      // machines the tests run on may have no way out for; and not its
      // address bar's pop-up, a page of its own (some 150 files) that
      // headless Chromium loads for every window, beside the page tested.
      args: ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
        '--disable-gpu-sandbox', '--no-first-run', '--disable-background-networking', '--disable-component-update',
        '--disable-sync', '--disable-quic',
        '--disable-features=Translate,MediaRouter,WebUIOmniboxPopup,WebUIOmniboxFullPopup,WebUIOmniboxAimPopup',
        ...args],
      defaultViewport: viewport,
    });
    await this.browser.defaultBrowserContext().overridePermissions(address.slice(0, -1),
      ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    this.page = await this.browser.newPage();
    this.page.on('console', (message) => this.lines.push(message.text()));
    this.page.on('pageerror', (error) => this.lines.push(`page error: ${error.message}`));
    this.cdp = await this.page.createCDPSession();
    await this.cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: this.downloads });
  }

  // A key with its text, also for the umlauts, which a US layout (which
  // puppeteer's key names follow) has no key for.
  async letter(text) {
    const key = { key: text, text, unmodifiedText: text };
    await this.cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...key });
    await this.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: text });
  }

  // Chromium is headless here: its clipboard is its own, which the page
  // reads and fills as another program would the system's.
  async clipboard() {
    return this.page.evaluate(() => navigator.clipboard.readText());
  }

  async setClipboard(text) {
    await this.page.evaluate((t) => navigator.clipboard.writeText(t), text);
  }

  consoleLines() {
    return this.lines;
  }

  // Also after a start that failed half-way.
  async close() {
    await this.browser?.close().catch(() => {});
    if (this.profile)
      fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// The clipboard of the X server a browser is shown in, as another program
// on the same desktop reads and fills it (xclip): given to a driver's class.
const XClipboard = (Driver) => class extends Driver {
  async clipboard() {
    try {
      return execFileSync('xclip', ['-o', '-selection', 'clipboard'],
        { encoding: 'utf8', timeout: 2000, stdio: ['ignore', 'pipe', 'ignore'] });
    } catch {
      return '';
    }
  }

  // xclip holds the text until another program takes the clipboard, or
  // until it is ended here.
  async setClipboard(text) {
    this.dropClipboard();
    this.holder = spawn('xclip', ['-quiet', '-selection', 'clipboard', '-i'], { stdio: ['pipe', 'ignore', 'ignore'] });
    this.holder.stdin.end(text);
    await waitFor('xclip did not take the clipboard', async () => (await this.clipboard()) === text, 5);
  }

  dropClipboard() {
    if (this.holder && this.holder.exitCode === null)
      this.holder.kill();
    this.holder = undefined;
  }
};

// Firefox ESR through puppeteer-core over WebDriver BiDi. Shown on the X
// server in DISPLAY (on-xvfb.sh gives it one): headless, Firefox has no
// WebGL here; shown, it draws WebGL in software.
class Firefox extends XClipboard(Puppeteer) {
  static display = true;

  static available() {
    if (!fs.existsSync(firefox))
      return `${firefox} is not installed`;
    if (!process.env.DISPLAY)
      return 'Firefox needs an X server (DISPLAY) to draw WebGL';
    return undefined;
  }

  async start(address, viewport) {
    const puppeteer = require('puppeteer-core');
    this.cannot = {};
    this.lines = [];
    this.downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'zorbelinge-firefox-downloads-'));
    this.browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: firefox,
      headless: false,
      defaultViewport: viewport,
      extraPrefsFirefox: {
        // Saved files go to the folder without asking.
        'browser.download.dir': this.downloads,
        'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.download.start_downloads_in_tmp_dir': false,
      },
    });
    this.page = (await this.browser.pages())[0] || await this.browser.newPage();
    // The page Firefox opens with has its window's size.
    await this.page.setViewport(viewport);
    this.page.on('console', (message) => this.lines.push(message.text()));
    this.page.on('pageerror', (error) => this.lines.push(`page error: ${error.message}`));
  }

  // WebDriver's key actions take any letter as a key with that text.
  async letter(text) {
    await this.page.keyboard.press(text);
  }

  consoleLines() {
    return this.lines;
  }

  async close() {
    this.dropClipboard();
    await this.browser?.close().catch(() => {});
    if (this.downloads)
      fs.rmSync(this.downloads, { recursive: true, force: true });
  }
}

// WebKitGTK's MiniBrowser through its WebDriver (WebKitWebDriver), plain W3C
// WebDriver over HTTP. Shown on the X server in DISPLAY, as Firefox.
class WebKit extends XClipboard(Object) {
  static display = true;
  static cannotScale = 'another device pixel ratio (WebKitWebDriver cannot set one)';

  static available() {
    for (const file of [webkitDriver, miniBrowser]) {
      if (!fs.existsSync(file))
        return `${file} is not installed (webkit2gtk-driver)`;
    }
    if (!process.env.DISPLAY)
      return 'WebKitGTK needs an X server (DISPLAY)';
    return undefined;
  }

  async start(address, viewport) {
    this.cannot = {
      console: 'the page\'s console (WebKitWebDriver passes nothing of it on)',
    };
    // A home of its own, into which MiniBrowser saves files.
    this.home = fs.mkdtempSync(path.join(os.tmpdir(), 'zorbelinge-webkit-'));
    this.downloads = this.home;
    const port = await freePort();
    this.driver = spawn(webkitDriver, [`--port=${port}`], {
      stdio: ['ignore', 'ignore', 'pipe'],
      env: { ...process.env, HOME: this.home },
    });
    this.driverLog = '';
    this.driver.stderr.on('data', (data) => { this.driverLog += data; });
    this.base = `http://127.0.0.1:${port}`;
    await waitFor('WebKitWebDriver did not answer', async () => {
      try {
        return (await this.send('GET', '/status')).ready;
      } catch {
        return undefined;
      }
    }, 20);
    const session = await this.send('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] },
        },
      },
    });
    this.base += `/session/${session.sessionId}`;
    await this.setViewport(viewport.width, viewport.height);
  }

  // WebDriver sizes the window, MiniBrowser's bars and all: sized again by
  // what the page then measures, to give the page the viewport asked for.
  async setViewport(width, height) {
    let rect = { width, height };
    const tries = [];
    for (let i = 0; i < 5; ++i) {
      const inner = await this.sizeWindow(rect);
      tries.push(`window ${rect.width}x${rect.height}: ${inner.width}x${inner.height}`);
      if (inner.width === width && inner.height === height)
        return;
      rect = { width: rect.width + width - inner.width, height: rect.height + height - inner.height };
    }
    fail(`MiniBrowser's viewport could not be sized ${width}x${height} (${tries.join(', ')})`);
  }

  // Sizes the window to `rect` and gives the page's viewport once the page
  // sees its window at that size and the viewport has kept its size for
  // 300 ms (or after 10 s). The driver waits at most 200 ms for the window
  // to take its size, and a window still being shown may miss the request:
  // on a busy machine it is asked again each second until the page sees it.
  async sizeWindow(rect) {
    const measure = () => this.evaluate(() =>
      ({ width: innerWidth, height: innerHeight, outerWidth, outerHeight }));
    const end = Date.now() + 10000;
    let asked = 0;
    let last;
    let since;
    for (;;) {
      if (Date.now() - asked >= 1000) {
        await this.send('POST', '/window/rect', rect);
        asked = Date.now();
      }
      const now = await measure();
      const sized = now.outerWidth === rect.width && now.outerHeight === rect.height;
      if (!sized || now.width !== last?.width || now.height !== last?.height)
        since = Date.now();
      last = now;
      if ((sized && Date.now() - since >= 300) || Date.now() > end)
        return last;
      await sleep(50);
    }
  }

  async send(method, route, body) {
    const response = await fetch(this.base + route, {
      method,
      headers: body ? { 'Content-Type': 'application/json' } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const { value } = await response.json();
    if (!response.ok)
      fail(`WebKitWebDriver: ${method} ${route}: ${value.error}: ${value.message}`);
    return value;
  }

  async goto(url) {
    await this.send('POST', '/url', { url });
  }

  async evaluate(fn, ...args) {
    return this.send('POST', '/execute/sync', { script: `return (${fn}).apply(null, arguments);`, args });
  }

  async png() {
    return Buffer.from(await this.send('GET', '/screenshot'), 'base64');
  }

  // An element as the pointer's origin is refused ("not a valid web element
  // object"); the viewport's coordinates are taken.
  async click(x, y) {
    await this.send('POST', '/actions', {
      actions: [{
        type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(x), y: Math.round(y) },
          { type: 'pointerDown', button: 0 },
          { type: 'pause', duration: 40 },
          { type: 'pointerUp', button: 0 },
        ],
      }],
    });
    await this.send('DELETE', '/actions');
  }

  async press(key, modifiers = []) {
    const value = (name) => webDriverKeys[name] || name;
    const keys = [...modifiers, key];
    await this.send('POST', '/actions', {
      actions: [{
        type: 'key', id: 'keyboard',
        actions: [
          ...keys.map((name) => ({ type: 'keyDown', value: value(name) })),
          ...keys.reverse().map((name) => ({ type: 'keyUp', value: value(name) })),
        ],
      }],
    });
    await this.send('DELETE', '/actions');
  }

  async letter(text) {
    await this.press(text);
  }

  consoleLines() {
    return [];
  }

  async close() {
    this.dropClipboard();
    if (this.base?.includes('/session/'))
      await this.send('DELETE', '').catch(() => {});
    if (this.driver && this.driver.exitCode === null) {
      const ended = new Promise((resolve) => this.driver.on('exit', resolve));
      this.driver.kill();
      await ended;
    }
    if (this.home)
      fs.rmSync(this.home, { recursive: true, force: true });
  }
}

// WebDriver's code points for the keys the cases press by name.
const webDriverKeys = {
  Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009', Alt: '\uE00A', Escape: '\uE00C',
};

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const engines = { chromium: Chromium, firefox: Firefox, webkit: WebKit };

// --- The page ---------------------------------------------------------------

class Page {
  constructor(t, browser, address) {
    this.t = t;
    this.b = browser;
    this.address = address;
  }

  // Whether this engine's driver can do `thing`; where it cannot, says so
  // once, as the step that needed it is left out.
  can(thing) {
    const reason = this.b.cannot[thing];
    if (reason)
      notChecked(this.t, reason);
    return !reason;
  }

  // Loads the page (with `query`, e.g. "?debug-log=x.log") and waits for the
  // program's window: the page has handed the program its screen, and the
  // window has been painted into it.
  async load(query = '') {
    await this.b.goto(this.address + query);
    await this.waitForWindow();
  }

  async waitForWindow() {
    // The page may still be going away ("Start again" loads it anew), which
    // ends a look into it with an error.
    await waitFor('the window did not show', () => this.b.evaluate(() =>
      !document.getElementById('status') && !!document.querySelector('#screen canvas')).catch(() => false), 60);
    await waitFor('the window was not painted', async () => this.windowPainted(), 20);
    this.screen = await this.b.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      return { left: box.left, top: box.top, width: box.width, height: box.height };
    });
  }

  // Something other than the canvas's white is drawn where the window stands.
  async windowPainted() {
    const picture = await this.picture();
    const box = await this.b.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      return { x: box.left + 2, y: box.top + 2 };
    });
    const [r, g, b] = picture.at(Math.round(box.x * picture.scale), Math.round(box.y * picture.scale));
    return r + g + b < 3 * 250;
  }

  // The viewport as a picture, with the picture's pixels to a CSS pixel.
  async picture() {
    const picture = decodePng(await this.b.png());
    picture.scale = picture.width / await this.b.evaluate(() => window.innerWidth);
    return picture;
  }

  async screenshot(name) {
    fs.writeFileSync(path.join(this.t.outdir, `web-${this.t.engine}-${name}.png`), await this.b.png());
  }

  // A point of the window's client area, in the page's coordinates.
  point(x, y) {
    return { x: this.screen.left + x, y: this.screen.top + y };
  }

  async click(name) {
    const control = place[name] || fail(`the form places no control ${name}`);
    const at = this.point(control.x, control.y);
    // Held a moment, as a finger on the button holds it.
    await this.b.click(at.x, at.y);
    await sleep(150);
  }

  // Clicks an element of the page around the window, e.g. "#restart".
  async clickElement(selector) {
    const at = await this.b.evaluate((s) => {
      const box = document.querySelector(s).getBoundingClientRect();
      return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    }, selector);
    await this.b.click(at.x, at.y);
  }

  async key(...keys) {
    for (const key of keys) {
      const parts = key.split('+');
      await this.b.press(parts[parts.length - 1], parts.slice(0, -1));
      // As a person types: the program takes each key in its turn.
      await sleep(50);
    }
    await sleep(100);
  }

  // Types as a German keyboard sends each letter.
  async type(text) {
    for (const letter of text) {
      await this.b.letter(letter);
      await sleep(20);
    }
    await sleep(100);
  }

  async typeInto(name, text) {
    await this.click(name);
    await this.key('Control+a');
    await this.type(text);
  }

  async readField(name) {
    await this.b.setClipboard('');
    await this.click(name);
    await this.key('Control+a', 'Control+c');
    return waitFor(`${name} could not be copied`, async () => (await this.b.clipboard()) || undefined, 5)
      .catch(() => '');
  }

  async expectField(name, expected) {
    if (!this.can('clipboard'))
      return;
    const got = await this.readField(name);
    if (got !== expected)
      fail(`${name} shows '${got}', expected '${expected}'`);
  }

  async paste(name, text) {
    await this.b.setClipboard(text);
    await this.click(name);
    await this.key('Control+a', 'Control+v');
  }

  // The error dialog, as it shows in the page: a window over the program's,
  // whose title bar Qt draws in the highlight colour of its style, with the
  // title in white and the close box at its right end. Undefined while
  // there is none; else where its title bar is, and the width of the title's
  // text, which tells the program's name ("zorbelinge") from emscripten's
  // ("this"), all in the page's pixels.
  async dialogBar() {
    const picture = await this.picture();
    const scale = picture.scale;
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
    return this.b.evaluate(() => {
      const ended = document.getElementById('ended');
      return ended.hidden ? undefined : ended.innerText;
    });
  }

  async expectEnded() {
    const text = await waitFor('the page does not say that the program has ended', () => this.ended(), 10);
    if (!text.includes('Zorbelinge has ended.') || !text.includes('Start again'))
      fail(`the page says: ${text}`);
    if (await this.b.evaluate(() => !!document.querySelector('#screen canvas')))
      fail('the ended program\'s picture is still on the page');
  }

  async expectRunning() {
    await sleep(300);
    if (await this.ended())
      fail(`the program has ended: ${await this.ended()}`);
  }

  expectConsoleLine(line) {
    if (!this.can('console'))
      return;
    const lines = this.b.consoleLines();
    if (!lines.includes(line))
      fail(`the console has no line '${line}':\n${lines.join('\n')}`);
  }

  // "Save" in the page saves the debug log as a file: its text.
  async saveLog() {
    if (!this.can('download'))
      return undefined;
    const file = path.join(this.b.downloads, 'zorbelinge.log');
    fs.rmSync(file, { force: true });
    await this.clickElement('#save-log');
    await waitFor('the log was not saved', () => fs.existsSync(file) && fs.statSync(file).size > 0, 10);
    return fs.readFileSync(file, 'utf8');
  }
}

// Says, once a test, what it leaves out in this engine, and why.
function notChecked(t, reason) {
  if (!t.said.has(reason))
    console.log(`not checked in ${t.engine}: ${reason}`);
  t.said.add(reason);
}

// Serves the site, starts the engine's browser with a viewport of
// `options.viewport` (Chromium with `options.args` besides its own) and runs
// `body` with the page.
async function withPage(t, options, body) {
  const { serve } = require(path.join(root, 'scripts', 'web-serve.js'));
  const server = await serve(t.site);
  const address = `http://127.0.0.1:${server.address().port}/`;
  const browser = new engines[t.engine]();
  try {
    await browser.start(address, options.viewport || { width: 1280, height: 1024 }, options.args);
    const page = new Page(t, browser, address);
    // For a case that takes the server away.
    page.server = server;
    await body(page);
  } finally {
    await browser.close();
    server.close();
  }
}

// --- The cases ----------------------------------------------------------------
//
// Each case runs in each engine: CTest's web.CASE.ENGINE.

const cases = {
  // The page loads and shows the window at its size, whole; the four rows
  // by typing and clicking; the Close button ends the program, and the page
  // says so.
  async window(t) {
    await withPage(t, {}, async (p) => {
      await p.load();
      await expectWindowPlace(p, 1280, 1024);
      await p.screenshot('started');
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
      await p.screenshot('used');
      await p.click('BitBtn1');
      await p.expectEnded();
      await p.screenshot('ended');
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
      await p.screenshot('error');
      await p.key('Escape');
      await p.expectEnded();
      p.expectConsoleLine('TApplication.HandleException "x" is an invalid integer');
      p.expectConsoleLine('  Stack trace:');
      await p.clickElement('#restart');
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
        const log = await p.saveLog();
        const entries = log === undefined ? undefined
          : log.split('\n').filter((line) => line.startsWith('TApplication.HandleException '));
        if (entries && (entries.length !== count
            || entries[0] !== 'TApplication.HandleException "1e3" is an invalid integer'))
          fail(`the saved log:\n${log}`);
        if (count === 3)
          break;
        await p.clickElement('#restart');
        await p.waitForWindow();
        await p.typeInto('e_summe', 'x');
        await p.click('b_summen');
        const bar = await p.expectDialog();
        // The dialog's close box counts as Cancel.
        await p.b.click(bar.right - 9, bar.top + 8);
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
      if (p.can('clipboard')) {
        await p.paste('e_summe', '  $10');
        await p.click('b_summen');
        await p.expectField('e_summe_aus', '136');
      }
      await p.typeInto('e_ampel', 'grün');
      await p.expectField('e_ampel', 'grün');
    });
  },

  // On the viewports of an iPad (1024 x 768) and of a Chromebook's
  // 1366 x 768 at 125 % (1093 x 614, less the browser's own bar), the
  // window stands whole, at its size.
  async 'small-viewports'(t) {
    for (let [width, height, scale, name] of [[1024, 768, 1, 'ipad'], [1093, 540, 1.25, 'chromebook']]) {
      if (scale !== 1 && engines[t.engine].cannotScale) {
        notChecked(t, `${engines[t.engine].cannotScale}: the ${name}'s viewport at 1:1`);
        scale = 1;
      }
      await withPage(t, { viewport: { width, height, deviceScaleFactor: scale } }, async (p) => {
        await p.load();
        await expectWindowPlace(p, width, height);
        await p.screenshot(name);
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
  for (const [x, y] of [[1, 1], [client.width - 2, 1], [1, client.height - 2], [client.width - 2, client.height - 2]]) {
    const [r, g, b] = picture.at(Math.round((left + x) * picture.scale), Math.round((top + y) * picture.scale));
    if (r + g + b > 3 * 250)
      fail(`nothing of the window at ${x},${y} of its screen`);
  }
}

// Runs the case the command line names, from `cases`, in the engine it
// names, among `names` (the engines the cases are for), and exits as CTest
// expects.
async function main(cases, names) {
  const [name, engine, site, outdir] = process.argv.slice(2);
  const script = path.basename(process.argv[1]);
  if (name === '--list') {
    // Marked where the engine's browser is to be shown on an X server.
    for (const each of Object.keys(cases)) {
      for (const browser of names)
        console.log(`${each}.${browser}${engines[browser].display ? ' x' : ''}`);
    }
    return;
  }
  if (!cases[name] || !names.includes(engine) || !site || !outdir) {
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
  await cases[name]({ site, outdir, engine, said: new Set() });
}

function run(cases, names = Object.keys(engines)) {
  main(cases, names).then(() => process.exit(0), (error) => {
    console.error(error instanceof Failure ? `FAIL: ${error.message}` : error);
    process.exit(1);
  });
}

module.exports = { Failure, fail, sleep, waitFor, withPage, expectWindowPlace, place, client, run };

if (require.main === module)
  run(cases);
