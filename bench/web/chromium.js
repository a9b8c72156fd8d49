// Headless Chromium as the web benchmarks start it, in a profile of its own
// (a folder that close() deletes), with a desktop's viewport.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');

const puppeteer = require('puppeteer-core');

// `args`: Chromium's own, besides those.
async function launchChromium(args = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zorbelinge-bench-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.ZORBELINGE_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
      '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-quic',
      // Headless Chromium 156 loads its address bar's pop-up (a page of its
      // own, some 150 files) for every new window: a second of processor
      // time beside the page measured, which a browser in use has done once.
      '--disable-features=WebUIOmniboxPopup,WebUIOmniboxFullPopup,WebUIOmniboxAimPopup', ...args],
    defaultViewport: { width: 1280, height: 1024 },
  });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

module.exports = { launchChromium };
