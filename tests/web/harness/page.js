// The program's page as a pupil uses it: clicks where the form places each
// control, types, reads a field by copying it (Ctrl+A, Ctrl+C) to the
// clipboard, answers the error dialog, and reads what the page and its
// console say. Whatever engine's driver (engines.js) is below it.
'use strict';

const fs = require('fs');
const path = require('path');

const { engineCannot, fieldLimit } = require('./engines.js');
const { place, tabs } = require('./form.js');
const { mirrorElements } = require('./mirror.js');
const { BrowserCrash, fail, notChecked } = require('./report.js');
const { sleep, waitFor } = require('./wait.js');

// The names browsers give a file while they are still saving it.
const partial = /\.(crdownload|part|download|wkdownload)$/;

// Whether the page shows the program: its canvas, in the page (Qt 6.4) or
// in the shadow root where Qt 6.5 and later put each window, and no more
// the loading status. Run in the page.
function programShown() {
  return !document.getElementById('status') && !!(document.querySelector('#screen canvas')
    || document.querySelector('#qt-shadow-container')?.shadowRoot?.querySelector('canvas'));
}

class Page {
  constructor(t, browser, address) {
    this.t = t;
    this.b = browser;
    this.address = address;
  }

  // Whether this engine's driver can do `thing`; where it cannot, says so
  // once, as the step that needed it is left out.
  can(thing) {
    const reason = engineCannot(this.t.engine, thing);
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
    // ends a look into it with an error; a crashed browser ends the wait.
    await waitFor('the window did not show', () => this.b.evaluate(programShown).catch((error) => {
      if (error instanceof BrowserCrash)
        throw error;
      return false;
    }), 60);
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

  // The viewport as a picture (decoded by pngjs), with the picture's pixels
  // to a CSS pixel in `scale`.
  async picture() {
    const { PNG } = require('pngjs');
    const png = PNG.sync.read(await this.b.png());
    return {
      width: png.width, height: png.height,
      scale: png.width / await this.b.evaluate(() => window.innerWidth),
      at(x, y) {
        const i = (y * png.width + x) * 4;
        return [png.data[i], png.data[i + 1], png.data[i + 2]];
      },
    };
  }

  // Keeps what the page shows, as OUTDIR/web-ENGINE-NAME.png.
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

  // Moves the focus from the control `from` to the control `to` as a person
  // does: by Tab, as often as the form's tab order takes; shiftTab goes
  // back by Shift+Tab.
  async tab(from, to) {
    await this.key(...tabs(from, to));
  }

  async shiftTab(from, to) {
    await this.key(...tabs(from, to, true));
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

  // The field's text, copied; `seconds` for the program to copy it in.
  async readField(name, seconds = 5) {
    await this.b.setClipboard('');
    await this.click(name);
    await this.key('Control+a', 'Control+c');
    return waitFor(`${name} could not be copied`, async () => (await this.b.clipboard()) || undefined, seconds)
      .catch(() => '');
  }

  async expectField(name, expected, seconds = 5) {
    const got = await this.readField(name, seconds);
    if (got !== expected)
      fail(`${name} shows '${got}', expected '${expected}'`);
  }

  // Puts `text` on the clipboard, as another program would, and pastes it
  // over the field's text; done once the field's element holds it (as much
  // as the engine's fields take): a browser takes a paste from the system's
  // clipboard in its own time, and a key or click before then would meet
  // the field as it was.
  async paste(name, text) {
    await this.b.setClipboard(text);
    await this.click(name);
    await this.key('Control+a', 'Control+v');
    const kept = text.slice(0, fieldLimit(this.t.engine));
    await waitFor(`the paste did not reach ${name}`, () => this.b.evaluate((length, head, tail) => {
      const value = document.activeElement && document.activeElement.value;
      return typeof value === 'string' && value.length === length && value.startsWith(head) && value.endsWith(tail);
    }, kept.length, kept.slice(0, 50), kept.slice(-50)), 120);
  }

  // --- The page's elements: the mirror ---------------------------------------

  // The mirror's elements (mirror.js), all of them or those `which` picks;
  // texts past `limit` characters cut. Null while the page has none.
  async mirror(which = { all: true }, limit = 0) {
    return this.b.evaluate(mirrorElements, which, limit);
  }

  // The element whose accessible name is `name` (a field's "Summen: Eingabe",
  // a button's caption), or undefined.
  async mirrored(name, limit = 0) {
    return (await this.mirror({ name }, limit) || [])[0];
  }

  // The dialog that is up, as the mirror has it: its title (aria-label), its
  // text (aria-description), its buttons, whether the focus is in it, and
  // its rectangle, which is the dialog's client area. Undefined while there is
  // none.
  async dialog(limit = 0) {
    return (await this.mirror({ selector: '[role=dialog]' }, limit) || [])[0];
  }

  // The error dialog is up, and has the keyboard: titled with the program's
  // name (emscripten's would be "this"), with OK and Cancel, standing within
  // the window.
  async expectDialog(seconds = 10) {
    await waitFor('no error dialog', async () => (await this.dialog(20))?.focusWithin, seconds)
      .catch(async (error) => {
        const now = await this.dialog(20);
        fail(now ? `the dialog '${now.label}' does not have the focus` : error.message);
      });
    const dialog = await this.dialog();
    if (dialog.label !== 'zorbelinge')
      fail(`the dialog is titled '${dialog.label}', expected "zorbelinge"`);
    if (!dialog.buttons.includes('OK') || !dialog.buttons.includes('Cancel'))
      fail(`the dialog's buttons are ${dialog.buttons.join(', ')}, expected OK and Cancel`);
    const { left, top, width, height } = dialog.rect;
    const screen = this.screen;
    if (left < screen.left || top < screen.top || left + width > screen.left + screen.width
        || top + height > screen.top + screen.height)
      fail(`the dialog stands at ${left},${top} ${width}x${height}, beyond the window`);
    return dialog;
  }

  // Where the dialog's close box is, which the mirror has no element for.
  // Qt for the browser draws a frame around a dialog's client area (the
  // mirror's rectangle): a border of 4 pixels, and above the client area a
  // title bar 18 pixels high, whose right end holds the close box, 14 pixels
  // square, 2 from the bar's right end and top. So the box's middle is 10
  // left of the rectangle's top-right corner and 13 above it.
  closeBox(dialog) {
    return { x: dialog.rect.left + dialog.rect.width - 10, y: dialog.rect.top - 13 };
  }

  // What has the browser's focus: the accessible name of the focused element
  // (a field's "Summen: Eingabe", a button's caption, the page's "Start
  // again"), and whether the page has the keyboard at all (its window has
  // the desktop's focus).
  async focus() {
    return this.b.evaluate(() => {
      const element = document.activeElement;
      const name = element && element !== document.body
        ? element.getAttribute('aria-label') ?? element.textContent.trim() : null;
      return { name, tag: element ? element.tagName : null, page: document.hasFocus() };
    });
  }

  // The browser's focus is on the element named `name`, in a page that has
  // the keyboard, within `seconds`.
  async expectFocus(name, seconds = 5) {
    const page = this.can('pageFocus');
    await waitFor(`the focus is not on "${name}"`, async () => {
      const now = await this.focus();
      return (now.page || !page) && now.name === name;
    }, seconds).catch(async () => {
      const now = await this.focus();
      fail(`the focus is on ${now.name === null ? `no element (${now.tag})` : `"${now.name}"`}`
        + `${now.page ? '' : ' in a page without the keyboard'}, expected "${name}"`);
    });
  }

  // The text the page's element named `name` shows, what a screen reader
  // reads of its field, is `expected` (within `seconds`): read without a
  // click, which would move the focus.
  async expectShown(name, expected, seconds = 5) {
    await waitFor(`"${name}" does not show '${expected}'`,
      async () => (await this.mirrored(name))?.value === expected, seconds)
      .catch(async (error) => fail(`${error.message}: it shows '${(await this.mirrored(name))?.value}'`));
  }

  // --- The end, and what the page says ---------------------------------------

  async ended() {
    return this.b.evaluate(() => {
      const ended = document.getElementById('ended');
      return ended.hidden ? undefined : ended.innerText;
    });
  }

  async expectEnded() {
    // The page puts its words in a moment after it shows them.
    const text = await waitFor('the page does not say that the program has ended',
      async () => /Zorbelinge has/.test(await this.ended()) && this.ended(), 10);
    if (!text.includes('Zorbelinge has ended.') || !text.includes('Start again'))
      fail(`the page says: ${text}`);
    if (await this.b.evaluate(programShown))
      fail('the ended program\'s picture is still on the page');
  }

  // The dialog is answered, and the program goes on: the dialog's gone and
  // the window's element has the focus again, or the page says the program
  // has ended (which fails).
  async expectRunning() {
    await waitFor('the dialog did not go', async () => (await this.ended())
      || (!(await this.dialog(20)) && await this.b.evaluate(() => !!document.activeElement
        && !!document.activeElement.closest('.zorbelinge-mirror'))), 20);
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

  // "Save" in the page saves the debug log as a file: its name, as the
  // browser saved it, and its text. The file is deleted again, so that the
  // next save takes the same name.
  async saveLog() {
    const folder = this.b.downloads;
    const before = new Set(fs.readdirSync(folder));
    await this.clickElement('#save-log');
    const name = await waitFor('the log was not saved', () => {
      const saved = fs.readdirSync(folder).filter((n) => !before.has(n) && !n.startsWith('.') && !partial.test(n)
        && fs.statSync(path.join(folder, n)).isFile());
      return saved.length === 1 && fs.statSync(path.join(folder, saved[0])).size > 0 && saved[0];
    }, 10);
    const file = path.join(folder, name);
    const text = fs.readFileSync(file, 'utf8');
    fs.rmSync(file);
    return { name, text };
  }
}

module.exports = { Page };
