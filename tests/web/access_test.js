#!/usr/bin/env node
// The page as pupils reach it without a mouse and a keyboard: on tablets,
// whose on-screen keyboards send text as inserted words and compositions
// rather than keys, and through a screen reader, which reads the browser's
// accessibility tree and acts on it. Headless Chromium emulates each device
// (touch, its browser's user agent, its touch points) through the DevTools
// protocol, which also gives the tree as screen readers get it. Chromium and
// Firefox as on a desktop (harness/desktop.js) give the tree to the
// desktop's accessibility bus, which the cases read (harness/atspi.js), and
// to Orca, which they listen to (harness/orca.js).
//
//   access_test.js CASE ENGINE SITE OUTDIR     runs one case (harness/index.js says how)
//   access_test.js --list                      names the cases
'use strict';

const path = require('path');

const { fail, sleep, waitFor, withPage, place, rows: table, accessibleName, run } = require('./harness');
const { AtSpi } = require('./harness/atspi.js');
const { Orca, expectSaid } = require('./harness/orca.js');
const { skip } = require('./harness/report.js');

// What each tablet's browser says of itself.
const devices = {
  // Safari on iPadOS says it is a Mac's.
  ipad: {
    userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) ' +
      'Version/17.5 Safari/605.1.15',
    platform: 'MacIntel', touchPoints: 5, viewport: { width: 1024, height: 768 },
  },
  android: {
    userAgent: 'Mozilla/5.0 (Linux; Android 14; SM-X710) AppleWebKit/537.36 (KHTML, like Gecko) ' +
      'Chrome/126.0.0.0 Safari/537.36',
    platform: 'Linux armv8l', touchPoints: 10, viewport: { width: 1280, height: 800 },
  },
  // A Chromebook folded into a tablet.
  chromebook: {
    userAgent: 'Mozilla/5.0 (X11; CrOS x86_64 15917.71.0) AppleWebKit/537.36 (KHTML, like Gecko) ' +
      'Chrome/126.0.0.0 Safari/537.36',
    platform: 'Linux x86_64', touchPoints: 10, viewport: { width: 1366, height: 768 },
  },
};

// --- The mirror: the page's element for each control -------------------------

// Acting on the control whose accessible name is `name` as the pupil's
// device or screen reader does, and reading what the page has of it.
class Pupil {
  constructor(p) {
    this.p = p;
  }

  async cdp() {
    return this.p.b.cdp;
  }

  async emulate(device) {
    const cdp = await this.cdp();
    await cdp.send('Emulation.setUserAgentOverride', { userAgent: device.userAgent, platform: device.platform });
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: device.touchPoints });
    await cdp.send('Emulation.setDeviceMetricsOverride', { ...device.viewport, deviceScaleFactor: 1, mobile: false });
  }

  // A finger's tap on the middle of a control the form places.
  async tap(control) {
    const at = place[control] || fail(`the form places no control ${control}`);
    await this.tapAt(this.p.point(at.x, at.y));
  }

  async tapAt({ x, y }) {
    await this.p.b.page.touchscreen.tap(x, y);
    await sleep(200);
  }

  // What an on-screen keyboard sends into the focused element: the text as
  // it is inserted, a key at a time, or a word or suggestion at once.
  async insert(text) {
    await (await this.cdp()).send('Input.insertText', { text });
    await sleep(60);
  }

  // An input method composing: each step of what it shows, then the
  // committed text.
  async compose(steps, committed) {
    const cdp = await this.cdp();
    for (const step of steps) {
      await cdp.send('Input.imeSetComposition', { text: step, selectionStart: step.length, selectionEnd: step.length });
      await sleep(60);
    }
    await this.insert(committed);
  }

  // The on-screen keyboard's delete backward: an edit of the element, no key
  // the program could tell.
  async deleteBackward() {
    await this.p.b.page.evaluate(() => document.execCommand('delete'));
    await sleep(60);
  }

  // The focused element's text from `start` to `end` replaced by a word, as a
  // keyboard's suggestion or correction replaces the word before the caret.
  async replace(start, end, word) {
    await this.p.b.page.evaluate((s, e) => document.activeElement.setSelectionRange(s, e), start, end);
    await this.insert(word);
  }

  // A finger's tap on the middle of the page's element named `name`.
  async tapElement(name) {
    const { rect } = await waitFor(`no ${name} in the page`, () => this.p.mirrored(name), 5);
    await this.tapAt({ x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 });
  }

  async expectValue(name, expected) {
    await waitFor(`"${name}" does not show '${expected}'`, async () => {
      const element = await this.p.mirrored(name);
      return element && element.value === expected;
    }, 5).catch(async (error) => {
      const element = await this.p.mirrored(name);
      fail(`${error.message}: it shows '${element && element.value}'`);
    });
  }

  // What has the browser's focus, and so the on-screen keyboard's: an INPUT
  // brings the keyboard up, anything else takes it down.
  async focusedTag() {
    return this.p.b.page.evaluate(() => document.activeElement && document.activeElement.tagName);
  }

  async expectFocus(tag, when) {
    const got = await this.focusedTag();
    if (got !== tag)
      fail(`${when}: the browser's focus is on ${got}, expected ${tag}`);
  }
}

// --- The accessibility tree, as a screen reader reads it ---------------------

async function tree(p) {
  const { nodes } = await p.b.cdp.send('Accessibility.getFullAXTree');
  return nodes.filter((node) => !node.ignored).map((node) => {
    const property = (name) => {
      const found = (node.properties || []).find((x) => x.name === name);
      return found && found.value.value;
    };
    return {
      role: node.role && node.role.value, name: node.name ? node.name.value : '',
      description: node.description ? node.description.value : '', value: node.value ? node.value.value : undefined,
      readonly: property('readonly') === true, focused: property('focused') === true,
      modal: property('modal') === true, domNode: node.backendDOMNodeId,
    };
  });
}

async function findNode(p, role, name) {
  return waitFor(`no ${role} "${name}" in the accessibility tree`,
    async () => (await tree(p)).find((node) => node.role === role && node.name === name), 10);
}

// A screen reader's actions on a node: its focus, its default action, and
// setting a text field's value, as the browser carries them out.
async function onNode(p, node, action) {
  const cdp = p.b.cdp;
  const { object } = await cdp.send('DOM.resolveNode', { backendNodeId: node.domNode });
  await cdp.send('Runtime.callFunctionOn', { objectId: object.objectId, functionDeclaration: action.toString() });
  await sleep(150);
}

const focusNode = (p, node) => onNode(p, node, function () { this.focus(); });
const pressNode = (p, node) => onNode(p, node, function () { this.click(); });
async function setNodeText(p, node, text) {
  await onNode(p, node, `function () {
    this.value = ${JSON.stringify(text)};
    this.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertReplacementText' }));
  }`);
}

// A case of each row (row_cases.json), by the names the page and a screen
// reader know its controls by: input, its text, button, output, result.
const rows = table.onePerRow.map(({ input, text, button, output, result }) =>
  [accessibleName(input), text, accessibleName(button), accessibleName(output), result]);
// The form's names of the controls the rows name.
const control = Object.fromEntries(table.onePerRow.flatMap(({ input, button }) =>
  [[accessibleName(input), input], [accessibleName(button), button]]));

// --- The cases ---------------------------------------------------------------

// On a tablet: each row by taps and the keyboard's inserted text, the
// keyboard up while a field has the focus and down once a button has it;
// a composition, a suggestion that replaces a word, delete backward; the
// traffic-light field types words as they are; the dialog answered by taps.
async function tablet(t, device) {
  await withPage(t, { viewport: device.viewport }, async (p) => {
    const pupil = new Pupil(p);
    await pupil.emulate(device);
    await p.load();
    // The first field has the focus from the start: here each field takes
    // it anew, from the tap.
    for (const [input, text, button, output, result] of [...rows.slice(1), rows[0]]) {
      await pupil.tap(control[input]);
      await pupil.expectFocus('INPUT', `a tap on "${input}"`);
      // The field's text is selected: the first letter replaces it.
      for (const letter of text)
        await pupil.insert(letter);
      await pupil.expectValue(input, text);
      await pupil.tap(control[button]);
      await pupil.expectFocus('BUTTON', `a tap on "${button}"`);
      await pupil.expectValue(output, result);
    }

    await pupil.tap('e_ampel');
    const field = await p.mirrored('Ampelereignis: Eingabe');
    for (const [name, value] of [['autocapitalize', 'off'], ['autocorrect', 'off'], ['autocomplete', 'off'],
      ['spellcheck', 'false']]) {
      if (field.attributes[name] !== value)
        fail(`the traffic-light field's ${name} is ${field.attributes[name]}, expected ${value}`);
    }
    // A long press on "u" offers "ü".
    await pupil.insert('gr');
    await pupil.compose(['u', 'ü'], 'ü');
    await pupil.insert('n');
    await pupil.expectValue('Ampelereignis: Eingabe', 'grün');
    await pupil.tap('b_ampel');
    await pupil.expectValue('Ampelereignis: Ausgabe', 'Freie Fahrt');
    // Composing a word letter by letter, then the keyboard's suggestion
    // for it.
    await pupil.tap('e_ampel');
    await pupil.compose(['r', 'ro', 'rott'], 'rott');
    await pupil.replace(0, 4, 'rot');
    await pupil.expectValue('Ampelereignis: Eingabe', 'rot');
    await pupil.tap('b_ampel');
    await pupil.expectValue('Ampelereignis: Ausgabe', 'Halt');

    await pupil.tap('e_fakult');
    await pupil.insert('120');
    await pupil.deleteBackward();
    await pupil.expectValue('Fakultät: Eingabe', '12');
    await pupil.tap('b_fakultaet');
    await pupil.expectValue('Fakultät: Ausgabe', '479001600');
    await p.screenshot(t.name);

    // A text that is no number: the dialog, answered by taps on its
    // buttons where the page has them, OK and then Cancel.
    await pupil.tap('e_fibo');
    await pupil.insert('x');
    await pupil.tap('b_fibo');
    await p.expectDialog();
    await pupil.tapElement('OK');
    await p.expectRunning();
    await pupil.tap('b_fibo');
    await p.expectDialog();
    await pupil.tapElement('Cancel');
    await p.expectEnded();
  });
}

// The window's picture and the elements over it agree: each field's
// element stands over a field painted white, and the window's background
// shows a few pixels above it.
async function expectAligned(p, when) {
  const fields = await p.mirror({ selector: 'input' });
  const picture = await p.picture();
  const at = (x, y) => picture.at(Math.round(x * picture.scale), Math.round(y * picture.scale));
  const white = ([r, g, b]) => Math.min(r, g, b) >= 250;
  for (const { name, rect } of fields) {
    const inside = at(rect.left + rect.width * 0.75, rect.top + rect.height / 2);
    const above = at(rect.left + rect.width * 0.75, rect.top - 4);
    if (!white(inside) || white(above))
      fail(`${when}: "${name}"'s element stands over ${inside} with ${above} above it, not over its field`);
  }
}

const cases = {
  // One a device: web.tablet-ipad.chromium and so on.
  ...Object.fromEntries(Object.entries(devices).map(([name, device]) => [`tablet-${name}`, (t) => tablet(t, device)])),

  // The field that has the focus from the start, entered by the pupil's
  // first tap on each tablet (and, at a desktop, the first click): its text
  // is selected, so that the first key replaces it, as on entering any
  // field.
  async 'first-tap'(t) {
    for (const name of ['desktop', ...Object.keys(devices)]) {
      const device = devices[name];
      await withPage(t, { viewport: device ? device.viewport : undefined }, async (p) => {
        const pupil = new Pupil(p);
        if (device)
          await pupil.emulate(device);
        await p.load();
        if (device) {
          await pupil.tap('e_summe');
          await pupil.expectFocus('INPUT', `${name}: a tap on "Summen: Eingabe"`);
          await pupil.insert('5');
        } else {
          await p.click('e_summe');
          await p.type('5');
        }
        await pupil.expectValue('Summen: Eingabe', '5').catch((error) => fail(`${name}: ${error.message}`));
      });
    }
  },

  // At 200 % (a browser's zoom, which doubles the screen's pixels to a
  // page's pixel and halves the page's width), the window's picture and
  // the elements over it agree at once, with no event in between; a row
  // then works by taps and clicks where the elements are.
  async zoom(t) {
    await withPage(t, {}, async (p) => {
      await p.load();
      await expectAligned(p, 'at 100 %');
      await p.b.page.setViewport({ width: 640, height: 512, deviceScaleFactor: 2 });
      await sleep(1000);
      await expectAligned(p, 'at 200 %');
      await p.screenshot('zoomed');
      p.screen = await p.b.evaluate(() => {
        const box = document.getElementById('screen').getBoundingClientRect();
        return { left: box.left, top: box.top, width: box.width, height: box.height };
      });
      await p.typeInto('e_fibo', '11');
      await p.click('b_fibo');
      await p.expectField('e_fibo_aus', '144');
    });
  },

  // At a desktop's keyboard, an input method's composition (a dead key, the
  // compose key, a Mac's long press) types its letter; copy and paste go on
  // as before, and a copy says nothing on the console.
  async composition(t) {
    await withPage(t, {}, async (p) => {
      await p.load();
      const pupil = new Pupil(p);
      await p.click('e_ampel');
      await p.key('Control+a');
      await p.type('gr');
      await pupil.compose(['¨', 'ü'], 'ü');
      await p.type('n');
      await p.expectField('e_ampel', 'grün');
      await p.click('b_ampel');
      await p.expectField('e_ampel_aus', 'Freie Fahrt');
      await p.paste('e_fibo', '12');
      await p.click('b_fibo');
      await p.expectField('e_fibo_aus', '233');
      const noisy = p.b.consoleLines().filter((line) => /succe+ded/.test(line));
      if (noisy.length)
        fail(`the console says of copies: ${noisy.join(' | ')}`);
    });
  },

  // Through the accessibility tree alone, as a screen reader: the window's
  // title, every field's name and role, none read-only, the hint as
  // a description, the buttons by caption; Tab moves the focus, which the
  // tree follows; a row used by focusing, setting the text, pressing the
  // button and reading the output, whose change is announced; the error
  // dialog as a modal dialog with its text and buttons, beside which the
  // window takes nothing.
  async 'screen-reader'(t) {
    await withPage(t, {}, async (p) => {
      await p.load();
      await findNode(p, 'region', 'Zorbelinge');
      for (const [input, , button, output] of rows) {
        const field = await findNode(p, 'textbox', input);
        const result = await findNode(p, 'textbox', output);
        // Editable, both, as on the desktop.
        if (field.readonly || result.readonly)
          fail(`"${input}" read-only: ${field.readonly}, "${output}" read-only: ${result.readonly}`);
        await findNode(p, 'button', button);
      }
      await findNode(p, 'button', 'Close');
      const hint = await findNode(p, 'textbox', 'Fakultät: Eingabe');
      if (hint.description !== '(max. bis 20!)')
        fail(`"Fakultät: Eingabe" is described as '${hint.description}'`);
      if (!(await findNode(p, 'textbox', 'Summen: Eingabe')).focused)
        fail('the tree does not have the focus in "Summen: Eingabe" at the start');
      await p.tab('e_summe', 'e_fakult');
      await waitFor('Tab did not move the tree\'s focus to "Fakultät: Eingabe"',
        async () => (await findNode(p, 'textbox', 'Fakultät: Eingabe')).focused, 5);

      for (const [input, text, button, output, result] of rows) {
        await focusNode(p, await findNode(p, 'textbox', input));
        await setNodeText(p, await findNode(p, 'textbox', input), text);
        await pressNode(p, await findNode(p, 'button', button));
        await waitFor(`"${output}" does not read '${result}'`,
          async () => (await findNode(p, 'textbox', output)).value === result, 5);
        const said = await findNode(p, 'status', '').catch(() => undefined);
        const live = () => p.b.evaluate(() =>
          document.querySelector('.zorbelinge-mirror [aria-live]').textContent);
        await waitFor(`the change of "${output}" is not announced`, async () => (await live()) === `${output}: ${result}`, 5)
          .catch(async (error) => fail(`${error.message}: the live region says '${await live()}'`));
        if (!said)
          fail(`the change of "${output}" is announced in no status the tree has`);
      }

      await setNodeText(p, await findNode(p, 'textbox', 'Summen: Eingabe'), 'x');
      await pressNode(p, await findNode(p, 'button', 'Summen'));
      const dialog = await findNode(p, 'dialog', 'zorbelinge');
      if (!dialog.description.includes('"x" is an invalid integer') || !dialog.modal)
        fail(`the dialog is described as '${dialog.description}', modal: ${dialog.modal}`);
      const ok = await findNode(p, 'button', 'OK');
      await findNode(p, 'button', 'Cancel');
      if (!ok.focused)
        fail('the tree does not have the focus on the dialog\'s OK');
      // Beside the dialog the window is there to read, as on the desktop,
      // but takes no input: its Close pressed through the tree does nothing
      // (had the program taken it, it would have ended by OK's answer below).
      await pressNode(p, await findNode(p, 'button', 'Close'));
      if (!(await tree(p)).some((node) => node.role === 'dialog'))
        fail('the window\'s Close pressed through the tree beside the dialog took the dialog away');
      await pressNode(p, ok);
      await p.expectRunning();
      await findNode(p, 'textbox', 'Summen: Eingabe');
      if ((await tree(p)).some((node) => node.role === 'dialog'))
        fail('after OK, the dialog is still in the tree');
    });
  },
};

// --- The desktop's accessibility bus and Orca, in browsers as on a desktop --

// The last object the events say took the focus, as {role, name}, once one
// has (within `seconds`), from the events since the last look.
async function focusEvent(atspi, seconds = 10) {
  let last;
  await waitFor('no object took the focus', async () => {
    for (const event of await atspi.events()) {
      if (event.type === 'object:state-changed:focused' && event.detail1 === 1)
        last = event;
    }
    return last;
  }, seconds);
  return last;
}

async function expectFocusEvent(atspi, role, name, when) {
  const got = await focusEvent(atspi).catch(() => ({ role: 'nothing', name: '' }));
  // A later event may still come: the program moves its focus in steps.
  if (got.role !== role || got.name !== name) {
    const later = await focusEvent(atspi, 3).catch(() => got);
    if (later.role !== role || later.name !== name)
      fail(`${when}: the focus went to ${later.role} "${later.name}", expected ${role} "${name}"`);
  }
}

async function expectText(atspi, name, expected) {
  await waitFor(`"${name}" does not read '${expected}' on the accessibility bus`,
    async () => (await atspi.node('entry', name)).text === expected, 10)
    .catch(async (error) => fail(`${error.message}: it reads '${(await atspi.node('entry', name)).text}'`));
}

// Where a case needs the bus or Orca, and this machine has them not.
function need(tool) {
  const missing = tool.available();
  if (missing)
    skip(missing);
}

// Chromium offers its tree to the accessibility bus when told so.
const accessible = { args: ['--force-renderer-accessibility'] };

Object.assign(cases, {
  // Through the desktop's accessibility bus (AT-SPI), which Orca and the
  // other screen readers on Linux read and act on, in Chromium and Firefox
  // as on a pupil's desktop: every field by name and role, the factorial's
  // hint, the buttons, the window's region; the focus as the browser's
  // events tell it, at the start and after Tab; a field given the focus
  // through the bus (its Component) and typed into at the keyboard, its
  // row's button pressed through the bus (its Action), the new output read
  // and said in the page's live region; the error dialog, named, with its
  // text, the focus on its OK; after OK (through the bus) the focus on the
  // button that was pressed, as on the desktop, and the keyboard working:
  // Tab, a field focused through the bus and typed into, Alt+C.
  async 'at-spi'(t) {
    need(AtSpi);
    const atspi = new AtSpi();
    await atspi.start();
    try {
      await withPage(t, accessible, async (p) => {
        await p.load();
        const nodes = await atspi.nodes();
        for (const [input, , button, output] of rows) {
          for (const [role, name] of [['entry', input], ['entry', output], ['push button', button]]) {
            if (!nodes.some((node) => node.role === role && node.name === name))
              fail(`no ${role} "${name}" on the accessibility bus`);
          }
        }
        if (!nodes.some((node) => node.role === 'landmark' && node.name === 'Zorbelinge'))
          fail('the window is no region "Zorbelinge" on the accessibility bus');
        if ((await atspi.node('entry', 'Fakultät: Eingabe')).description !== '(max. bis 20!)')
          fail('"Fakultät: Eingabe" is not described by its hint on the accessibility bus');
        await expectFocusEvent(atspi, 'entry', 'Summen: Eingabe', 'at the start');
        await p.tab('e_summe', 'e_fakult');
        await expectFocusEvent(atspi, 'entry', 'Fakultät: Eingabe', 'after Tab');

        // Firefox ESR 153 drops the first action asked of it through the
        // bus, on any page (a plain page's button too): one is asked of a
        // field first, which at most clicks into it.
        if (t.engine === 'firefox-window')
          await atspi.press('entry', 'Fibonacci: Eingabe');
        await atspi.focus('entry', 'Fibonacci: Eingabe');
        await expectFocusEvent(atspi, 'entry', 'Fibonacci: Eingabe', 'given the focus through the bus');
        await p.type('12');
        await expectText(atspi, 'Fibonacci: Eingabe', '12');
        await atspi.press('push button', 'Fibonacci');
        await expectText(atspi, 'Fibonacci: Ausgabe', '233');
        // As its text (Chromium) or as a line of text added (Firefox).
        await waitFor('the new output is not said in the page\'s live region', async () =>
          (await atspi.events()).some((event) => (event.text ?? event.child?.text) === 'Fibonacci: Ausgabe: 233'), 10);

        await atspi.focus('entry', 'Summen: Eingabe');
        await p.type('x');
        await expectText(atspi, 'Summen: Eingabe', 'x');
        await atspi.press('push button', 'Summen');
        await expectFocusEvent(atspi, 'push button', 'OK', 'the error dialog');
        const dialogs = (await atspi.nodes()).filter((node) => node.role === 'dialog');
        if (dialogs.length !== 1 || dialogs[0].name !== 'zorbelinge'
            || !dialogs[0].description.includes('"x" is an invalid integer'))
          fail(`the dialogs on the accessibility bus: ${JSON.stringify(dialogs)}`);
        await atspi.press('push button', 'OK');
        await expectFocusEvent(atspi, 'push button', 'Summen', 'after OK');
        await p.tab('b_summen', 'b_fakultaet');
        await expectFocusEvent(atspi, 'push button', 'Fakultät', 'Tab after OK');
        await atspi.focus('entry', 'Fibonacci: Eingabe');
        await p.type('7');
        await atspi.press('push button', 'Fibonacci');
        await expectText(atspi, 'Fibonacci: Ausgabe', '21');
        await p.key('Alt+c');
        await p.expectEnded();
      });
    } finally {
      atspi.close();
    }
  },

  // Orca itself, in Chromium and Firefox as on a pupil's desktop, what it
  // says: each field as it takes the focus, by name, role and text, the
  // factorial's hint, a button by name and role, the new output of a row;
  // the error dialog once, its title (Orca 43), text and OK, then Cancel
  // as Tab reaches it; after OK the button that was pressed, and the end.
  // Keys reach the fields with Orca listening, the first ones after the
  // load among them (Orca takes letters and digits as its own commands
  // while it reads a page as a document; Orca 48 in Chromium: below).
  async orca(t) {
    need(Orca);
    // Orca says a button's role as AT-SPI names it: "push button" on
    // Debian 12 (at-spi2-core 2.46), "button" on Debian 13 (2.56).
    const button = (name) => new RegExp(`(^|\\W)${name} (push )?button`);
    const major = Orca.major();
    const orca = new Orca();
    await orca.start();
    try {
      await withPage(t, accessible, async (p) => {
        await p.load();
        expectSaid(await orca.said('Summen: Eingabe'), /Summen: Eingabe entry 0/, 'at the start');
        // Orca 48 reads a page that has loaded in Chromium from its start
        // (say all), and leaves the field that took the focus meanwhile in
        // browse mode, where digits are its own commands: there the pupil
        // first enters the field, by Tab and back.
        if (major >= 48 && t.engine === 'chromium-window') {
          await p.tab('e_summe', 'e_fakult');
          await orca.said('Fakultät: Eingabe');
          await p.shiftTab('e_fakult', 'e_summe');
          await orca.said('Summen: Eingabe');
        }
        await p.type('10');
        await p.expectShown('Summen: Eingabe', '10');
        await p.tab('e_summe', 'e_fakult');
        const hint = await orca.said('Fakultät: Eingabe');
        expectSaid(hint, /Fakultät: Eingabe entry 0/, 'Tab');
        expectSaid(hint, '(max. bis 20!)', 'Tab');
        await p.tab('e_fakult', 'b_summen');
        expectSaid(await orca.said(button('Summen')), button('Summen'), 'Tab to the button');
        await p.key(' ');
        expectSaid(await orca.said('Summen: Ausgabe'), 'Summen: Ausgabe: 55', 'the button pressed');

        await p.shiftTab('b_summen', 'e_summe');
        expectSaid(await orca.said('Summen: Eingabe'), /Summen: Eingabe entry 10/, 'Shift+Tab back');
        await p.type('x');
        await p.expectShown('Summen: Eingabe', 'x');
        await p.tab('e_summe', 'b_summen');
        await orca.said(button('Summen'));
        await p.key(' ');
        const dialog = await orca.said(button('OK'));
        // Orca 48 says a dialog the focus enters by its text, without its
        // title and role.
        expectSaid(dialog, major >= 48 ? /"x" is an invalid integer/ : /zorbelinge dialog.*"x" is an invalid integer/,
          'the error dialog');
        const told = dialog.filter((line) => line.includes('is an invalid integer')).length;
        if (told !== 1)
          fail(`Orca said the dialog's text ${told} times:\n  ${dialog.join('\n  ')}`);
        await p.key('Tab');
        expectSaid(await orca.said('Cancel'), button('Cancel'), 'Tab in the dialog');
        await p.key('Shift+Tab');
        await orca.said('OK');
        await p.key('Enter');
        expectSaid(await orca.said('Summen'), button('Summen'), 'after OK');
        await p.key('Alt+c');
        await p.expectEnded();
        const end = await orca.said('ended');
        expectSaid(end, 'Zorbelinge has ended.', 'Alt+C');
        expectSaid(end, button('Start again'), 'Alt+C');
        console.log(`Orca said:\n  ${orca.utterances().join('\n  ')}`);
      });
    } catch (error) {
      const log = path.join(t.outdir, `${t.test}-orca.log`);
      await orca.keep(log);
      console.log(`Orca's debug log: ${log}`);
      throw error;
    } finally {
      await orca.close();
    }
  },
});
for (const name of ['at-spi', 'orca'])
  cases[name].engines = ['chromium-window', 'firefox-window'];

run(cases, ['chromium']);
