#!/usr/bin/env node
// The page's mirror (app/page/pagemirror.js) on its own, in each engine: a
// page with a canvas in place of the program's and a stand-in for the
// program's exported functions (mirror/index.html) is handed made-up
// updates, as the program would send them, and what the mirror then shows
// is read from its elements. The cases are the mirror's rules: an element
// for each node, in the tree's order and nesting, made anew when its role
// changes, gone with its node; a text crosses once and is kept; what the
// pupil typed that the program did not take goes, but not while an input
// method composes; a dialog comes with the focus in it, and beside a modal
// one the window takes no input; every changed
// output is announced; what the mirror does itself is not sent back; and
// the program's text copied exactly.
//
//   mirror_test.js CASE ENGINE SITE OUTDIR   (harness/index.js says how; SITE is not used)
//   mirror_test.js --list
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');

const { fail, waitFor, withPage, run, client } = require('./harness');

// A node as the program describes it (pagenodes_wasm.h), at a place of its own.
function node(id, parent, role, name, more = {}) {
  return { id, parent, role, name, description: '', readOnly: false, disabled: false, modal: false,
    x: 10 * id, y: 10 * id, width: 100, height: 20, ...more };
}
const top = node(1, 0, 'window', 'Zorbelinge', { x: 0, y: 0, ...client });

// The mirror's page in a folder of its own, served as the site is.
function mirrorSite() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zorbelinge-mirror-'));
  fs.copyFileSync(path.join(__dirname, 'mirror', 'index.html'), path.join(folder, 'index.html'));
  for (const file of ['program.js', 'mirror.css'])
    fs.copyFileSync(path.join(__dirname, 'mirror', file), path.join(folder, file));
  fs.copyFileSync(path.join(__dirname, '..', '..', 'app', 'page', 'pagemirror.js'), path.join(folder, 'pagemirror.js'));
  // The mirror's rules are the site's style sheet's.
  fs.copyFileSync(path.join(__dirname, '..', '..', 'packaging', 'web', 'page.css'), path.join(folder, 'page.css'));
  return folder;
}

class Mirror {
  constructor(p) {
    this.p = p;
  }

  async update(nodes) {
    await this.p.b.evaluate((n) => { Module.zorbelingeMirror.update(n); }, nodes);
  }

  // Runs `fn` in the page, e.g. what the pupil does to an element.
  async inPage(fn, ...args) {
    return this.p.b.evaluate(fn, ...args);
  }

  async elements() {
    return this.p.b.evaluate(() => mirrored());
  }

  async element(id) {
    return (await this.elements()).find((e) => e.id === id);
  }

  // The calls the mirror made of the program since the last look.
  async calls() {
    return this.p.b.evaluate(() => calls.splice(0));
  }

  async expect(id, expected, when) {
    const got = await this.element(id);
    for (const [key, value] of Object.entries(expected)) {
      if ((got && got[key]) !== value)
        fail(`${when}: node ${id}'s ${key} is ${JSON.stringify(got && got[key])}, expected ${JSON.stringify(value)}` +
          `\n${JSON.stringify(await this.elements())}`);
    }
  }

  async expectGone(id, when) {
    const all = (await this.elements()).filter((e) => e.id === id);
    if (all.length)
      fail(`${when}: node ${id} still has ${all.length} element(s)`);
  }

  async expectCalls(expected, when) {
    const got = JSON.stringify(await this.calls());
    if (got !== JSON.stringify(expected))
      fail(`${when}: the mirror called the program ${got}, expected ${JSON.stringify(expected)}`);
  }
}

// Each scenario in a page of its own.
const scenarios = {
  // The elements follow the tree: a node's element under its parent's, in
  // order; a role changed makes a new element; a node gone takes its
  // element, and its text with it.
  async tree(m) {
    await m.update([top, node(2, 1, 'textbox', 'Eingabe', { value: 'a' }), node(6, 1, 'group', 'Zeile'),
      node(4, 1, 'button', 'Summen')]);
    await m.expect(2, { tag: 'input', parent: 1, value: 'a', label: 'Eingabe' }, 'at first');
    await m.expect(4, { tag: 'button', parent: 1, label: 'Summen' }, 'at first');
    await m.update([top, node(6, 1, 'group', 'Zeile'), node(2, 6, 'textbox', 'Eingabe'),
      node(4, 1, 'label', 'Summen')]);
    await m.expect(2, { tag: 'input', parent: 6, value: 'a' }, 'moved into the group, its text not sent again');
    await m.expect(4, { tag: 'div', parent: 1, label: 'Summen' }, 'a button become a label');
    if ((await m.elements()).filter((e) => e.id === 4).length !== 1)
      fail('the button\'s element stays beside the label\'s');
    const order = (await m.elements()).map((e) => e.id).join(' ');
    if (order !== '1 6 2 4')
      fail(`the elements stand in the order ${order}, expected the tree's 1 6 2 4`);
    await m.update([top, node(6, 1, 'group', 'Zeile')]);
    await m.expectGone(2, 'the text box gone');
    await m.expectGone(4, 'the label gone');
    await m.update([top, node(6, 1, 'group', 'Zeile'), node(2, 6, 'textbox', 'Eingabe', { value: 'neu' })]);
    await m.expect(2, { value: 'neu' }, 'a new text box of the same id');
  },

  // A text crosses once and is kept while the node is; what the pupil
  // types goes to the program, and where the program does not take it, the
  // element shows the program's text again at its answer.
  async texts(m) {
    const focused = { focused: true, selectionStart: 0, selectionEnd: 0 };
    await m.update([top, node(2, 1, 'textbox', 'Eingabe', { value: 'abc', ...focused })]);
    await m.update([top, node(2, 1, 'textbox', 'Eingabe', focused)]);
    await m.expect(2, { value: 'abc', focused: true }, 'an update without the text');
    await m.calls();
    // The program takes nothing of it (a read-only field, say), and says so.
    await m.inPage((nodes) => {
      window.program = () => Module.zorbelingeMirror.update(nodes);
      const input = document.querySelector('[data-node="2"]');
      input.value = 'abcd';
      input.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: 'd' }));
    }, [top, node(2, 1, 'textbox', 'Eingabe', focused)]);
    await m.expectCalls([['setText', 2, 'abcd', 4, 4]], 'a letter typed');
    await m.expect(2, { value: 'abc' }, 'the program took nothing of it');
    // ...and where it takes the text, it stays.
    await m.inPage((nodes) => {
      window.program = () => Module.zorbelingeMirror.update(nodes);
      const input = document.querySelector('[data-node="2"]');
      input.value = 'abce';
      input.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: 'e' }));
    }, [top, node(2, 1, 'textbox', 'Eingabe', { ...focused, value: 'abce' })]);
    await m.expect(2, { value: 'abce' }, 'the program took it');
  },

  // While an input method composes in the element, its text is the
  // element's; once it is done, the element shows what the program took.
  async composition(m) {
    const focused = { focused: true, selectionStart: 2, selectionEnd: 2 };
    await m.update([top, node(2, 1, 'textbox', 'Eingabe', { value: 'gr', ...focused })]);
    await m.inPage((nodes) => {
      window.program = () => Module.zorbelingeMirror.update(nodes);
      const input = document.querySelector('[data-node="2"]');
      input.dispatchEvent(new CompositionEvent('compositionstart', { bubbles: true, data: '' }));
      input.value = 'gr¨';
    }, [top, node(2, 1, 'textbox', 'Eingabe', focused)]);
    // The program's update in the middle of it, with a text of its own.
    await m.update([top, node(2, 1, 'textbox', 'Eingabe', { value: 'gr?', ...focused })]);
    await m.expect(2, { value: 'gr¨' }, 'an update while composing');
    // Done: the program gets the element's text, and takes only "gr".
    await m.calls();
    await m.inPage((nodes) => {
      window.program = () => Module.zorbelingeMirror.update(nodes);
      const input = document.querySelector('[data-node="2"]');
      input.value = 'grü';
      input.dispatchEvent(new CompositionEvent('compositionend', { bubbles: true, data: 'ü' }));
    }, [top, node(2, 1, 'textbox', 'Eingabe', { value: 'gr', ...focused })]);
    await m.expectCalls([['setText', 2, 'grü', 3, 3]], 'the composition done');
    await m.expect(2, { value: 'gr' }, 'the program took only "gr"');
  },

  // Beside a modal dialog its window takes no input: what is done to its
  // elements reaches not the program. A dialog comes into the page with the
  // focus in it, from its button straight, modal as it stays: not while the
  // program shows it, places it and makes it modal. A dialog that is not
  // modal says so and leaves the window alone; the dialog gone, the window
  // takes input again.
  async 'modal-dialog'(m) {
    const field = node(2, 1, 'textbox', 'Eingabe', { value: '' });
    const button = node(4, 1, 'button', 'Summen');
    const dialog = (more) => node(7, 0, 'alertdialog', 'zorbelinge', more);
    const ok = node(8, 7, 'button', 'OK');
    await m.update([top, field, { ...button, focused: true }]);
    // The program's focus on nothing while the dialog comes: the browser's
    // stays on the window's button.
    for (const shown of [dialog(), dialog({ modal: true })]) {
      await m.update([top, node(2, 1, 'textbox', 'Eingabe'), button, shown, ok]);
      await m.expectGone(7, 'a dialog without the focus');
      await m.expect(4, { focused: true }, 'the window\'s button while the dialog comes');
    }
    await m.update([top, node(2, 1, 'textbox', 'Eingabe'), button, dialog({ modal: true }), { ...ok, focused: true }]);
    await m.expect(7, { role: 'dialog', modal: 'true', label: 'zorbelinge' }, 'a modal dialog with the focus');
    await m.expect(8, { focused: true }, 'the dialog\'s button');
    await m.calls();
    await m.inPage(() => {
      const button = document.querySelector('[data-node="4"]');
      button.click();
      // A page without the keyboard (Firefox's, which WebDriver loads with
      // the focus in the address bar) fires no focus events: here a focus
      // fires them as in a page that has it.
      let fired = false;
      document.addEventListener('focusin', () => { fired = true; }, { capture: true, once: true });
      button.focus();
      if (!fired)
        button.dispatchEvent(new FocusEvent('focusin', { bubbles: true }));
      const input = document.querySelector('[data-node="2"]');
      input.value = 'x';
      input.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: 'x' }));
    });
    await m.expectCalls([], 'the window\'s elements used beside the modal dialog');
    await m.expect(2, { value: '' }, 'a text typed into the window\'s field beside the modal dialog');
    await m.expect(8, { focused: true }, 'the dialog\'s button after a focus given to the window');
    await m.update([top, node(2, 1, 'textbox', 'Eingabe'), button, node(7, 0, 'dialog', 'zorbelinge'), ok]);
    await m.expect(7, { role: 'dialog', modal: null }, 'a dialog that is not modal');
    await m.inPage(() => document.querySelector('[data-node="4"]').click());
    await m.expectCalls([['press', 4]], 'the window\'s button beside a dialog that is not modal');
    await m.update([top, node(2, 1, 'textbox', 'Eingabe', { focused: true }), button]);
    await m.expectGone(7, 'the dialog closed');
    await m.expect(2, { focused: true }, 'the field after the dialog');
    await m.inPage(() => document.querySelector('[data-node="4"]').click());
    await m.expectCalls([['press', 4]], 'the window\'s button after the dialog');
  },

  // Each output that changes where the pupil is not is announced, all of
  // those an update brings; not the field the pupil types in, nor the
  // texts a node starts with.
  async announcements(m) {
    // Every line the announcer is ever given, from the start on.
    await m.inPage(() => {
      window.announced = [];
      const record = () => {
        const region = document.querySelector('.zorbelinge-mirror [aria-live]');
        if (!region)
          return;
        new MutationObserver(() => window.announced.push([...region.children].map((line) => line.textContent)))
          .observe(region, { childList: true, subtree: true, characterData: true });
        recording.disconnect();
      };
      const recording = new MutationObserver(record);
      recording.observe(document.body, { childList: true, subtree: true });
    });
    await m.update([top, node(2, 1, 'textbox', 'Summen: Eingabe', { value: '10', focused: true }),
      node(3, 1, 'textbox', 'Summen: Ausgabe', { value: '0' }), node(9, 1, 'textbox', 'Fakultät: Ausgabe', { value: '0' })]);
    await m.update([top, node(2, 1, 'textbox', 'Summen: Eingabe', { value: '4', focused: true }),
      node(3, 1, 'textbox', 'Summen: Ausgabe', { value: '10' }), node(9, 1, 'textbox', 'Fakultät: Ausgabe', { value: '24' })]);
    // The lines come a quarter of a second after their update: once the
    // second update's have come, any of the first's would have too.
    const expected = JSON.stringify([['Summen: Ausgabe: 10', 'Fakultät: Ausgabe: 24']]);
    const announced = await waitFor('the changed outputs are not announced',
      async () => ((await m.inPage(() => window.announced)).length ? m.inPage(() => window.announced) : undefined), 10);
    if (JSON.stringify(announced) !== expected)
      fail(`the texts at the start and two outputs changed are announced as ${JSON.stringify(announced)}`);
  },

  // What the mirror does itself, moving the browser's focus to where the
  // program has it, goes back to the program as nothing; an update the
  // program sends meanwhile (from the focus's own events) is taken after
  // the one under way, and wins.
  async 'one-at-a-time'(m) {
    await m.update([top, node(2, 1, 'textbox', 'Eingabe', { value: '' }), node(4, 1, 'button', 'Summen')]);
    await m.calls();
    await m.inPage((later) => {
      // A window that is not the active one (Firefox's, shown on a screen
      // without a window manager) fires no focus events: here a focus
      // fires them as an active window's does.
      const focus = HTMLElement.prototype.focus;
      let fired = false;
      document.addEventListener('focusin', () => { fired = true; }, true);
      HTMLElement.prototype.focus = function (...args) {
        fired = false;
        focus.apply(this, args);
        if (!fired && document.activeElement === this)
          this.dispatchEvent(new FocusEvent('focusin', { bubbles: true }));
      };
      document.addEventListener('focusin', () => Module.zorbelingeMirror.update(later), { once: true });
    }, [top, node(2, 1, 'textbox', 'Eingabe', { value: 'spät' }), node(4, 1, 'button', 'Summen', { focused: true })]);
    await m.update([top, node(2, 1, 'textbox', 'Eingabe', { focused: true }), node(4, 1, 'button', 'Summen')]);
    await m.expectCalls([], 'the mirror moved the focus');
    await m.expect(4, { focused: true }, 'the later update');
    await m.expect(2, { value: 'spät' }, 'the later update');
  },

  // The program's text as the page gets it: every UTF-16 code unit as it
  // is, a NUL and a lone surrogate among them, also past the copy's chunks.
  async 'exact-text'(m) {
    const result = await m.inPage(() => {
      const codes = [0x61, 0, 0xd800, 0x62, 0xdfff, 0xfc];
      HEAPU16.set(codes, 8);
      const small = Module.zorbelingeMirror.text(16, codes.length);
      for (let i = 0; i < 0x5000; ++i)
        HEAPU16[0x100 + i] = 0xd800 + (i % 0x800);
      const long = Module.zorbelingeMirror.text(0x200, 0x5000);
      let same = long.length === 0x5000;
      for (let i = 0; same && i < long.length; ++i)
        same = long.charCodeAt(i) === 0xd800 + (i % 0x800);
      return { small: Array.from({ length: small.length }, (_, i) => small.charCodeAt(i)), same };
    });
    if (JSON.stringify(result.small) !== JSON.stringify([0x61, 0, 0xd800, 0x62, 0xdfff, 0xfc]) || !result.same)
      fail(`the program's text arrives as ${JSON.stringify(result)}`);
  },
};

const cases = {
  async mirror(t) {
    const site = mirrorSite();
    try {
      await withPage({ ...t, site }, { viewport: { width: 800, height: 600 } }, async (p) => {
        for (const [name, scenario] of Object.entries(scenarios)) {
          // A mirror of its own for each.
          await p.b.goto(`${p.address}?${name}`);
          await scenario(new Mirror(p)).catch((error) => {
            error.message = `${name}: ${error.message}`;
            throw error;
          });
        }
      });
    } finally {
      fs.rmSync(site, { recursive: true, force: true });
    }
  },
};

if (require.main === module)
  run(cases);
