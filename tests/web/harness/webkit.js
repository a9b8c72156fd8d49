// WebKitGTK's MiniBrowser through its WebDriver (WebKitWebDriver), plain W3C
// WebDriver over HTTP from Node's own fetch (engines.js says what a driver
// offers). Shown on the X server in DISPLAY, as Firefox.
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');

const { marked, removeAfter } = require('./processes.js');
const { BrowserCrash, fail } = require('./report.js');
const { sleep, waitFor } = require('./wait.js');
const { XClipboard } = require('./x-clipboard.js');

const webkitDriver = '/usr/bin/WebKitWebDriver';
// In the folder of the machine's architecture (x86_64-linux-gnu, ...).
const miniBrowser = path.join('/usr/lib',
  fs.readdirSync('/usr/lib').find((folder) => fs.existsSync(path.join('/usr/lib', folder, 'webkit2gtk-4.1', 'MiniBrowser')))
  || 'ARCH', 'webkit2gtk-4.1', 'MiniBrowser');

class WebKit extends XClipboard(Object) {
  static display = true;
  // WebKit cuts an <input>'s text, the mirror's fields' too, to 524,288
  // characters, whether pasted or set (Safari alike).
  static fieldLimit = 2 ** 19;
  static cannot = {
    console: 'the page\'s console (WebKitWebDriver passes nothing of it on)',
    scale: 'another device pixel ratio (WebKitWebDriver cannot set one)',
  };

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
    // A home of its own, into which MiniBrowser saves files.
    this.home = fs.mkdtempSync(path.join(os.tmpdir(), 'zorbelinge-webkit-'));
    this.downloads = this.home;
    const port = await freePort();
    this.driver = spawn(webkitDriver, [`--port=${port}`], {
      stdio: ['ignore', 'ignore', 'pipe'],
      // MiniBrowser and its web and network processes inherit it, marked
      // with the home (processes.js).
      env: { ...marked(this.home), HOME: this.home },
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
    if (!response.ok) {
      if (value.error === 'invalid session id' && this.base.includes('/session/'))
        this.sessionGone = true;
      const crash = this.crashed();
      if (crash)
        throw new BrowserCrash(`${crash}: WebKitWebDriver: ${method} ${route}: ${value.error}`);
      fail(`WebKitWebDriver: ${method} ${route}: ${value.error}: ${value.message}`);
    }
    return value;
  }

  // MiniBrowser says so on its standard error, which the driver passes on,
  // and ends; the driver then has no session any more. A session that ends
  // without a word is MiniBrowser gone all the same: no page can end it.
  crashed() {
    if (this.driverLog?.includes('WebProcess CRASHED'))
      return 'WebKitGTK\'s web process crashed (MiniBrowser: "WebProcess CRASHED")';
    if (this.sessionGone)
      return 'WebKitGTK\'s MiniBrowser went away under the case (its WebDriver session ended)';
    return undefined;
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
      await removeAfter(this.home, this.home);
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

module.exports = { WebKit };
