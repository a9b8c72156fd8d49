// The two browsers puppeteer-core drives: Chromium over the DevTools
// protocol, Firefox ESR over WebDriver BiDi (engines.js says what a driver
// offers).
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');

const { marked, removeAfter } = require('./processes.js');
const { XClipboard } = require('./x-clipboard.js');

const chromium = process.env.ZORBELINGE_CHROMIUM || '/usr/bin/chromium';
const firefox = process.env.ZORBELINGE_FIREFOX || '/usr/bin/firefox-esr';

// What both share: the page in `page`, and what it writes to its console.
class Puppeteer {
  static cannot = {};

  // Keeps the lines of the page in `page`, its errors among them.
  watch() {
    this.lines = [];
    this.page.on('console', (message) => this.lines.push(message.text()));
    this.page.on('pageerror', (error) => this.lines.push(`page error: ${error.message}`));
  }

  consoleLines() {
    return this.lines;
  }

  // Drives `page` from now on: another tab of the browser (one reopened).
  async adopt(page) {
    this.page = page;
    this.watch();
  }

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

  // Headless unless `shown` (desktop.js), then in a window on DISPLAY.
  async start(address, viewport, args = [], { shown = false } = {}) {
    const puppeteer = require('puppeteer-core');
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zorbelinge-chromium-'));
    this.downloads = path.join(this.profile, 'downloads');
    fs.mkdirSync(this.downloads);
    this.browser = await puppeteer.launch({
      executablePath: chromium,
      headless: !shown,
      userDataDir: this.profile,
      // Its processes marked with its profile (processes.js).
      env: marked(this.profile),
      // WebGL in software; nothing of Chromium's own traffic, which the
      // machines the tests run on may have no way out for; and not its
      // address bar's pop-up, a page of its own (some 150 files) that
      // headless Chromium loads for every window, beside the page tested.
      args: [...(shown ? [] : ['--headless=new']), '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
        '--disable-gpu-sandbox', '--no-first-run', '--disable-background-networking', '--disable-component-update',
        '--disable-sync', '--disable-quic',
        '--disable-features=Translate,MediaRouter,WebUIOmniboxPopup,WebUIOmniboxFullPopup,WebUIOmniboxAimPopup',
        ...args],
      defaultViewport: viewport,
    });
    await this.browser.defaultBrowserContext().overridePermissions(new URL(address).origin,
      ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    this.page = await this.browser.newPage();
    this.watch();
    this.cdp = await this.page.createCDPSession();
    // The browser's, for every tab.
    await (await this.browser.target().createCDPSession())
      .send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: this.downloads });
  }

  async adopt(page) {
    await super.adopt(page);
    this.cdp = await page.createCDPSession();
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

  // Also after a start that failed half-way.
  async close() {
    await this.browser?.close().catch(() => {});
    if (this.profile)
      await removeAfter(this.profile, this.profile);
  }
}

// Shown on the X server in DISPLAY (on-xvfb.sh gives it one): headless,
// Firefox has no WebGL here; shown, it draws WebGL in software.
class Firefox extends XClipboard(Puppeteer) {
  static display = true;
  static cannot = {
    pageFocus: 'whether the page has the keyboard (Firefox leaves it in its address bar for a page WebDriver '
      + 'loads, and WebDriver\'s keys reach the page all the same)',
  };

  static available() {
    if (!fs.existsSync(firefox))
      return `${firefox} is not installed`;
    if (!process.env.DISPLAY)
      return 'Firefox needs an X server (DISPLAY) to draw WebGL';
    return undefined;
  }

  async start(address, viewport) {
    const puppeteer = require('puppeteer-core');
    this.downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'zorbelinge-firefox-downloads-'));
    this.browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: firefox,
      headless: false,
      env: marked(this.downloads),
      defaultViewport: viewport,
      extraPrefsFirefox: {
        // Saved files go to the folder without asking.
        'browser.download.dir': this.downloads,
        'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.download.start_downloads_in_tmp_dir': false,
        // ...and without the downloads panel, which would take the keyboard
        // from the page, shown in a window (desktop.js).
        'browser.download.alwaysOpenPanel': false,
        // What is typed into the address bar and is no address is not
        // searched for on the network.
        'keyword.enabled': false,
      },
    });
    this.page = (await this.browser.pages())[0] || await this.browser.newPage();
    // The page Firefox opens with has its window's size.
    await this.page.setViewport(viewport);
    this.watch();
  }

  // WebDriver's key actions take any letter as a key with that text.
  async letter(text) {
    await this.page.keyboard.press(text);
  }

  async close() {
    this.dropClipboard();
    await this.browser?.close().catch(() => {});
    if (this.downloads)
      await removeAfter(this.downloads, this.downloads);
  }
}

module.exports = { Chromium, Firefox };
