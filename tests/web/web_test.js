#!/usr/bin/env node
// The page in every engine, as a pupil at a desktop's mouse and keyboard
// uses it: it clicks where the form places each control, types, reads a
// field by copying it to the clipboard, answers the error dialog, and reads
// what the page and the console say (harness/page.js). One test a case and
// engine, web.CASE.ENGINE (harness/index.js says how a case is run).
'use strict';

const path = require('path');
const { pathToFileURL } = require('url');

const { run, withPage, fail, notChecked, engineCannot, fieldLimit, waitFor, client, rows, everyEngine } =
  require('./harness');
const { reportViolations } = require('./harness/faults.js');
const { logAnError, expectRowsWork } = require('./harness/site.js');

const cases = {
  // The page loads and shows the window at its size, whole; the rows'
  // cases by typing and clicking (row_cases.json), the first pressed by Tab
  // and Space, and "grün" typed as a German keyboard sends it; the Close
  // button ends the program, and the page says so.
  async window(t) {
    await withPage(t, {}, async (p) => {
      await p.load();
      await expectWindowPlace(p, 1280, 1024);
      await p.screenshot('started');
      // The focus is in the first input with its text selected: typing
      // replaces it.
      await p.type('7');
      await p.expectField('e_summe', '7');
      const typed = [...rows.window, rows.cases.find((c) => c.name === 'grün')];
      for (const [i, { input, text, button, output, result }] of typed.entries()) {
        await p.typeInto(input, text);
        if (i === 0) {
          await p.tab(input, button);
          await p.key(' ');
        } else {
          await p.click(button);
        }
        await p.expectField(output, result);
      }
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
        const entries = log.text.split('\n').filter((line) => line.startsWith('TApplication.HandleException '));
        if (log.name !== 'zorbelinge.log' || entries.length !== count
            || entries[0] !== 'TApplication.HandleException "1e3" is an invalid integer')
          fail(`the log saved as ${log.name}:\n${log.text}`);
        if (count === 3)
          break;
        await p.clickElement('#restart');
        await p.waitForWindow();
        await p.typeInto('e_summe', 'x');
        await p.click('b_summen');
        const dialog = await p.expectDialog();
        // The dialog's close box counts as Cancel.
        const box = p.closeBox(dialog);
        await p.b.click(box.x, box.y);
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
      await p.tab('e_summe', 'e_fakult');
      await p.type('4');
      await p.tab('e_fakult', 'e_fibo');
      await p.type('5');
      await p.key('Enter', 'Escape');
      await p.expectRunning();
      // Past "Ampelereignis" to the number rows' buttons.
      await p.tab('e_fibo', 'b_summen');
      await p.key(' ');
      await p.tab('b_summen', 'b_fakultaet');
      await p.key(' ');
      await p.tab('b_fakultaet', 'b_fibo');
      await p.key(' ');
      await p.expectField('e_summe_aus', '6');
      await p.expectField('e_fakult_aus', '24');
      await p.expectField('e_fibo_aus', '8');
      await p.paste('e_summe', '  $10');
      await p.click('b_summen');
      await p.expectField('e_summe_aus', '136');
      await p.typeInto('e_ampel', 'grün');
      await p.expectField('e_ampel', 'grün');
    });
  },

  // The dialog at the keyboard alone, as on the desktop: after OK the focus
  // is back on the button that was pressed, and the keys go on from there
  // (Tab, Shift+Tab into a field, typing, Space, Alt+C); after Cancel and
  // after the close box it is on "Start again", which Enter and Space press,
  // and the program started again has it in its first field.
  async 'dialog-keys'(t) {
    await withPage(t, {}, async (p) => {
      await p.load();
      await p.expectFocus('Summen: Eingabe');
      await p.type('x');
      await p.tab('e_summe', 'b_summen');
      await p.expectFocus('Summen');
      await p.key(' ');
      await p.expectDialog();
      await p.expectFocus('OK');
      await p.key('Enter');
      await p.expectRunning();
      await p.expectFocus('Summen');
      await p.tab('b_summen', 'b_fakultaet');
      await p.expectFocus('Fakultät');
      await p.shiftTab('b_fakultaet', 'e_summe');
      await p.expectFocus('Summen: Eingabe');
      await p.type('10');
      await p.tab('e_summe', 'b_summen');
      await p.key(' ');
      await p.expectShown('Summen: Ausgabe', '55');
      await p.key('Alt+c');
      await p.expectEnded();
      await p.expectFocus('Start again');

      for (const [answer, restart] of [['Cancel', 'Enter'], ['the close box', ' ']]) {
        await p.key('Enter');
        await p.waitForWindow();
        await p.expectFocus('Summen: Eingabe');
        await p.type('x');
        await p.tab('e_summe', 'b_summen');
        await p.key(' ');
        const dialog = await p.expectDialog();
        if (answer === 'Cancel') {
          await p.key('Tab');
          await p.expectFocus('Cancel');
          await p.key(' ');
        } else {
          const box = p.closeBox(dialog);
          await p.b.click(box.x, box.y);
        }
        await p.expectEnded();
        await p.expectFocus('Start again');
        if (restart !== 'Enter')
          await p.key(restart);
      }
      await p.waitForWindow();
      await p.expectFocus('Summen: Eingabe');
      await p.type('12');
      await p.expectShown('Summen: Eingabe', '12');
    });
  },

  // A megabyte of text pasted into a field, as a pupil pastes a long text
  // from elsewhere (clipboard, Ctrl+V): the field holds all of it, another
  // field still types, the row's button brings the dialog (the text is no
  // number), OK goes on with the fields unchanged, and the rows, the long
  // field's among them, work. Long texts are slow in the page: each step is
  // waited for generously, and none is timed.
  async 'long-text'(t) {
    const text = '12 '.repeat(Math.ceil(2 ** 20 / 3)).slice(0, 2 ** 20);
    const kept = text.slice(0, fieldLimit(t.engine));
    if (kept.length < text.length)
      notChecked(t, `a field of more than ${kept.length.toLocaleString('en')} characters (the engine's text fields take no more): `
        + `the pasted megabyte cut there`);
    const slow = 120;
    await withPage(t, {}, async (p) => {
      await p.load();
      await p.paste('e_summe', text);
      const holds = async () => (await p.mirrored('Summen: Eingabe', 20))?.valueLength === kept.length;
      await waitFor('"Summen: Eingabe" does not hold the pasted text', holds, slow);
      if ((await p.mirrored('Summen: Eingabe')).value !== kept)
        fail('"Summen: Eingabe" holds a text of the pasted length, but another');
      await p.typeInto('e_fakult', '5');
      await p.expectField('e_fakult', '5', slow);
      await p.click('b_summen');
      // The text's beginning and end, its middle cut to "…" to fit the
      // window (expectDialog: the dialog stands within it).
      const dialog = await p.expectDialog(slow);
      if (!dialog.description.startsWith(`"${kept.slice(0, 24)}`) || !dialog.description.includes('…')
          || !dialog.description.includes(`${kept.slice(-10)}" is an invalid integer.`))
        fail(`the dialog says '${dialog.description}'`);
      await p.key('Enter');
      await waitFor('the dialog did not go', async () => !(await p.dialog(20)), slow);
      await p.expectRunning();
      if (!(await holds()))
        fail('after OK, "Summen: Eingabe" no longer holds the pasted text');
      await p.click('b_fakultaet');
      await p.expectField('e_fakult_aus', '120', slow);
      await p.typeInto('e_summe', '100');
      await p.click('b_summen');
      await p.expectField('e_summe_aus', '5050', slow);
    });
  },

  // Opened from a file, as from a USB stick, the page says that it needs a
  // web server and how to start one, and starts nothing, in every engine.
  async 'from-a-file'(t) {
    await withPage(t, {}, async (p) => {
      await p.b.goto(pathToFileURL(path.resolve(t.site, 'index.html')).href);
      const said = () => p.b.evaluate(() => {
        const status = document.getElementById('status');
        return {
          status: status && status.getAttribute('role') === 'alert' ? status.innerText : '',
          canvas: !!document.querySelector('#screen canvas'),
          ended: document.getElementById('ended').hidden ? '' : document.getElementById('ended').innerText,
        };
      });
      const text = await waitFor('the page does not say that it needs a web server',
        async () => (await said()).status.includes('web server') && (await said()).status, 20);
      for (const how of ['python3 -m http.server', 'scripts/web --serve'])
        if (!text.includes(how))
          fail(`the page does not say how to start a web server (${how}): ${text}`);
      // Nothing of the program was asked for: the page has started nothing
      // that could go on behind the word.
      const later = await said();
      const started = await p.b.evaluate(() => typeof createQtAppInstance !== 'undefined'
        || !!document.querySelector('script[src*="zorbelinge."]'));
      if (later.status !== text || later.canvas || later.ended || started)
        fail(`the page went on to ${JSON.stringify({ ...later, started })}`);
      await p.screenshot('from-a-file');
    });
  },

  // Under the site's Content-Security-Policy, which scripts/web-serve.js
  // sends as a school's server should (docs/deploy/web.md), and with the service
  // worker: the start, the rows, the dialog, Save, the end and "Start
  // again", and nothing that the policy refuses, which the browser would
  // report to the server. An inline style put into the page at the end is
  // reported: the policy holds, and its reports come.
  async policy(t) {
    await withPage(t, {}, async (p) => {
      const reports = reportViolations(p.server);
      await p.load('?debug-log=policy.log');
      await waitFor('the service worker did not take over the page',
        () => p.b.evaluate(() => !!(navigator.serviceWorker && navigator.serviceWorker.controller)), 60);
      await expectRowsWork(p);
      await p.key('Alt+c');
      await p.expectEnded();
      // From the worker's cache now.
      await p.clickElement('#restart');
      await p.waitForWindow();
      await logAnError(p);
      const log = await p.saveLog();
      if (!log.text.includes('TApplication.HandleException "x" is an invalid integer'))
        fail(`the log saved under the policy:\n${log.text}`);
      await p.typeInto('e_summe', 'x');
      await p.click('b_summen');
      await p.expectDialog();
      await p.key('Escape');
      await p.expectEnded();
      await p.clickElement('#restart');
      await p.waitForWindow();
      await expectRowsWork(p);
      if (reports.length)
        fail(`the policy refused:\n${reports.map((report) => JSON.stringify(report)).join('\n')}`);
      await p.b.evaluate(() => {
        const style = document.createElement('style');
        style.textContent = 'p { color: red }';
        document.head.append(style);
      });
      await waitFor('an inline style was not reported', () => reports.length > 0, 30);
    });
  },

  // With ?debug-log=, what the pupil typed goes with the tab: closed
  // (Ctrl+W) and reopened (Ctrl+Shift+T), the page starts a new log.
  async 'debug-log-closed-tab'(t) {
    await withPage(t, {}, async (p) => {
      await p.load('?debug-log=zorbelinge.log');
      await logAnError(p, 'Anna secret');
      // Another tab, so that the browser stays as the page's closes.
      await p.b.browser.newPage();
      await p.b.page.bringToFront();
      const reopened = new Promise((resolve) => p.b.browser.on('targetcreated', (target) => {
        if (target.type() === 'page')
          resolve(target.page());
      }));
      const closed = p.b.page;
      await p.key('Control+w');
      await waitFor('Ctrl+W did not close the tab', () => closed.isClosed(), 20);
      await p.key('Control+Shift+t');
      await p.b.adopt(await reopened);
      await p.waitForWindow();
      await logAnError(p, 'y');
      const log = await p.saveLog();
      if (log.text.includes('Anna secret') || !log.text.includes('"y" is an invalid integer'))
        fail(`the tab reopened has the log:\n${log.text}`);
    });
  },

  // On the viewports of an iPad (1024 x 768) and of a Chromebook's
  // 1366 x 768 at 125 % (1093 x 614, less the browser's own bar), the
  // window stands whole, at its size.
  async 'small-viewports'(t) {
    for (let [width, height, scale, name] of [[1024, 768, 1, 'ipad'], [1093, 540, 1.25, 'chromebook']]) {
      if (scale !== 1 && engineCannot(t.engine, 'scale')) {
        notChecked(t, `${engineCannot(t.engine, 'scale')}: the ${name}'s viewport at 1:1`);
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

// The keyboard's and the dialog's cases also in Chromium and Firefox as on a
// pupil's desktop (harness/desktop.js), where the focus can go astray as it
// cannot in a headless browser.
for (const name of ['keyboard', 'bad-input-esc', 'bad-input-ok-then-cancel'])
  cases[name].engines = [...everyEngine, 'chromium-window', 'firefox-window'];
// Firefox only so: the page WebDriver loads into it has not the keyboard,
// and the keys that press "Start again" go nowhere.
cases['dialog-keys'].engines = ['chromium', 'webkit', 'chromium-window', 'firefox-window'];
// Only a browser in a window closes and reopens a tab at the keyboard.
cases['debug-log-closed-tab'].engines = ['chromium-window', 'firefox-window'];

run(cases);
