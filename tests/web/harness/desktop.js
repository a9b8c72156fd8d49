// Chromium and Firefox as on a pupil's desktop: shown in a window on the X
// server in DISPLAY, which on-xvfb.sh gives a window manager (openbox, as
// the desktop's own tests have), the page loaded by typing its address into
// the browser's address bar, and every key typed on the X server's keyboard
// (xdotool). Such keys go where the window manager, the browser and the page
// have put the focus, as a person's do; the drivers' own keys (engines.js)
// are handed to the page's focused element whatever has the focus, and a
// headless browser has no window whose focus could go astray.
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');

const { Chromium, Firefox } = require('./puppeteer.js');
const { fail } = require('./report.js');
const { sleep, waitFor } = require('./wait.js');
const { XClipboard } = require('./x-clipboard.js');

// The X keyboard's names of the keys the cases press by puppeteer's names.
const xKeys = { Enter: 'Return', ' ': 'space', Control: 'ctrl', Alt: 'alt', Shift: 'shift', Meta: 'super' };

function xdotool(...args) {
  execFileSync('xdotool', args, { stdio: ['ignore', 'ignore', 'pipe'], timeout: 20000 });
}

const OnDesktop = (Driver, windowClass) => class extends Driver {
  static display = true;

  static available() {
    if (!process.env.DISPLAY)
      return 'a browser in a window needs an X server (DISPLAY)';
    if (!fs.existsSync('/usr/bin/xdotool'))
      return 'xdotool is not installed';
    return super.available();
  }

  // As a person opens it: the browser's window brought to the front, the
  // address pasted into its address bar (Ctrl+L, Ctrl+V), and once it is
  // there, anything the bar would add to it deleted, and Enter. Keys typed
  // into the bar while it takes the focus may be lost (and what is left of
  // the address taken as words to search for), and Firefox now and then
  // misses a Ctrl+L while it loads a page: the address goes in once the page
  // has lost the focus to the bar. A browser takes a paste from the X
  // clipboard in its own time, and under load the keys after it came first
  // (Enter in an empty bar, which asks the server for nothing): the bar's
  // text, selected with the keyboard (End, Shift+Home), is the X primary
  // selection, which says what the bar holds. Where it holds something else
  // (with Orca 48, Chromium's bar lost its selection after Ctrl+L, and the
  // address went in after "about:blank"), it is selected whole and the
  // address pasted over it again.
  async goto(url) {
    await this.setClipboard(url);
    xdotool('search', '--sync', '--onlyvisible', '--class', windowClass, 'windowactivate', '--sync');
    await waitFor('the address bar did not take the focus (Ctrl+L)', async () => {
      xdotool('key', 'ctrl+l');
      await sleep(300);
      return !(await this.evaluate(() => document.hasFocus()).catch(() => true));
    }, 10);
    let holds = '';
    await waitFor(`the address bar does not hold ${url} (pasted with Ctrl+V)`, async () => {
      xdotool('key', 'ctrl+a', 'ctrl+v');
      return waitFor('', async () => {
        xdotool('key', 'End', 'shift+Home');
        holds = await this.primarySelection();
        return holds === url;
      }, 5).catch(() => false);
    }, 60).catch((error) => fail(`${error.message}: it holds '${holds}'`));
    const loaded = this.page.waitForNavigation({ waitUntil: 'load', timeout: 60000 });
    xdotool('key', 'End', 'Delete', 'Return');
    await loaded;
    await this.setClipboard('');
  }

  // The X server's keyboard a German one, as the pupils' is: "ü" is then a
  // key of its own. (Where a letter has no key, xdotool lends it one for a
  // moment, and a browser slowed by other work reads the key after the
  // keyboard has been given back: the letter is lost.)
  async start(...args) {
    execFileSync('setxkbmap', ['de'], { stdio: ['ignore', 'ignore', 'pipe'], timeout: 20000 });
    await super.start(...args);
  }

  async press(key, modifiers = []) {
    xdotool('key', [...modifiers, key].map((name) => xKeys[name] || name).join('+'));
  }

  async letter(text) {
    xdotool('type', '--', text);
  }
};

// Chromium shown rather than headless, with the X server's clipboard, in a
// window that holds the viewport with the browser's bars. What is typed into
// its address bar and is no address of this machine's finds no host: it is
// not searched for on the network.
class ChromiumWindow extends OnDesktop(XClipboard(Chromium), 'chromium') {
  async start(address, viewport, args = []) {
    await super.start(address, viewport, [`--window-size=${viewport.width},${viewport.height + 160}`,
      '--window-position=0,0', '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1', ...args], { shown: true });
  }

  async close() {
    this.dropClipboard();
    await super.close();
  }
}

class FirefoxWindow extends OnDesktop(Firefox, 'firefox') {
  static cannot = {};
}

module.exports = { ChromiumWindow, FirefoxWindow };
