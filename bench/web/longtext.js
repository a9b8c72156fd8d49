#!/usr/bin/env node
// What a long text costs the page, in headless Chromium: a pupil pastes a
// whole worksheet (1 MiB of "12 ") into "Summen", types into "Fakultät"
// beside it, and presses "Summen", which finds no number there. For each
// run, a page loaded afresh:
//
//   - keys before: a digit typed into "Fakultät", until the page's element
//     shows it and a frame has been drawn (the median of 10 keys);
//   - paste: 1 MiB inserted into "Summen"'s element, as a paste or an
//     on-screen keyboard delivers it, until the program has taken it and a
//     frame has been drawn;
//   - keys after: as before, with the megabyte in "Summen";
//   - click to dialog: a click on "Summen" until the error dialog is in the
//     page and a frame has been drawn.
//
//   longtext.js RUNS OUT SITE
//   longtext.js RUNS OUT NAME=SITE [NAME=SITE...]
//
// Prints the median, least and most of RUNS for each, in milliseconds, and
// writes every figure to OUT (JSON). Several sites (two builds of the
// program, one beside the other) are loaded in turn, a run of each before
// the next run of any, so that what the machine does meanwhile falls on
// all of them alike. Nothing here passes or fails.
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const root = path.join(__dirname, '..', '..');
const { serve } = require(path.join(root, 'scripts', 'web-serve.js'));
const { launchChromium } = require(path.join(__dirname, 'chromium.js'));

const place = Object.fromEntries(
  execFileSync('python3', [path.join(root, 'tests', 'form_places.py'), path.join(root, 'uzorbelinge.ui')],
    { encoding: 'utf8' }).trim().split('\n').map((line) => {
    const [name, x, y] = line.split(' ');
    return [name, { x: Number(x), y: Number(y) }];
  }));

const megabyte = '12 '.repeat(Math.ceil((1 << 20) / 3)).slice(0, 1 << 20);

// Two frames: the one under way and the next, which shows what came before.
const frames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));

async function point(page, name) {
  const box = await page.evaluate(() => {
    const rect = document.getElementById('screen').getBoundingClientRect();
    return { left: rect.left, top: rect.top };
  });
  return { x: box.left + place[name].x, y: box.top + place[name].y };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Milliseconds for each of `count` digits typed into "Fakultät".
async function keys(page, count) {
  const at = await point(page, 'e_fakult');
  await page.mouse.click(at.x, at.y);
  await page.evaluate(frames);
  const times = [];
  for (let i = 0; i < count; ++i) {
    const digit = String(i % 10);
    const start = performance.now();
    await page.keyboard.press(digit);
    await page.waitForFunction((d) =>
      document.querySelector('.zorbelinge-mirror [aria-label="Fakultät: Eingabe"]').value.endsWith(d),
    { polling: 'raf', timeout: 30000 }, digit);
    await page.evaluate(frames);
    times.push(performance.now() - start);
    // A pupil's next key comes a moment later.
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  return median(times);
}

async function run(browser, address) {
  const page = await browser.newPage();
  try {
    await page.goto(address, { waitUntil: 'load' });
    await page.waitForFunction(() => document.querySelector('.zorbelinge-mirror [aria-label="Summen: Eingabe"]'),
      { timeout: 60000, polling: 50 });
    await page.evaluate(frames);
    const cdp = await page.createCDPSession();
    const result = {};
    result.keysBefore = await keys(page, 10);

    const summen = await point(page, 'e_summe');
    await page.mouse.click(summen.x, summen.y);
    await page.evaluate(frames);
    let start = performance.now();
    await cdp.send('Input.insertText', { text: megabyte });
    await page.evaluate(frames);
    result.paste = performance.now() - start;
    const taken = await page.evaluate(() =>
      document.querySelector('.zorbelinge-mirror [aria-label="Summen: Eingabe"]').value.length);
    if (taken !== megabyte.length)
      throw new Error(`"Summen" holds ${taken} characters after the paste`);

    result.keysAfter = await keys(page, 10);

    const button = await point(page, 'b_summen');
    start = performance.now();
    await page.mouse.click(button.x, button.y);
    await page.waitForFunction(() => document.querySelector('.zorbelinge-mirror [role=dialog]'),
      { polling: 'raf', timeout: 60000 });
    await page.evaluate(frames);
    result.clickToDialog = performance.now() - start;
    await page.keyboard.press('Enter');
    return result;
  } finally {
    await page.close();
  }
}

async function main() {
  const [runs, out, ...named] = process.argv.slice(2);
  if (!/^\d+$/.test(runs || '') || !out || named.length === 0) {
    console.error('usage: longtext.js RUNS OUT SITE | longtext.js RUNS OUT NAME=SITE [NAME=SITE...]');
    process.exit(2);
  }
  const sites = named.map((item) => {
    const [name, ...folder] = item.split('=');
    return folder.length ? { name, folder: folder.join('=') } : { name: null, folder: item };
  });
  const chromium = await launchChromium();
  const { browser } = chromium;
  try {
    for (const site of sites) {
      site.server = await serve(site.folder);
      site.address = `http://127.0.0.1:${site.server.address().port}/`;
      site.results = [];
    }
    for (let i = 0; i < Number(runs); ++i) {
      for (const site of sites)
        site.results.push(await run(browser, site.address));
    }
  } finally {
    await chromium.close();
    for (const site of sites) {
      if (site.server)
        site.server.close();
    }
  }
  const single = sites.length === 1 && sites[0].name === null;
  fs.writeFileSync(out, JSON.stringify(single ? sites[0].results
    : Object.fromEntries(sites.map((s) => [s.name, s.results])), null, 2) + '\n');
  for (const site of sites) {
    for (const [key, what] of [['keysBefore', 'a key in "Fakultät"'], ['paste', '1 MiB pasted into "Summen"'],
      ['keysAfter', 'a key in "Fakultät", the megabyte beside it'], ['clickToDialog', '"Summen" clicked to the dialog']]) {
      const values = site.results.map((r) => r[key]);
      console.log(`${site.name ? `${site.name}, ` : ''}${what}: ${Math.round(median(values))} ms `
        + `(${Math.round(Math.min(...values))}–${Math.round(Math.max(...values))}), median of ${values.length}`);
    }
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
