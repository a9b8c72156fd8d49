// The program's window as its form lays it out, and its rows.
'use strict';

const { execFileSync } = require('child_process');
const path = require('path');

const root = path.resolve(__dirname, '..', '..', '..');

// What the form says of the window (the same script the X and Wine tests
// read): its client area, each control with the middle of its rectangle in
// the client area, and the tab order.
const form = JSON.parse(execFileSync('python3',
  [path.join(root, 'tests', 'form_places.py'), '--json', path.join(root, 'uzorbelinge.ui')], { encoding: 'utf8' }));

// Where to click each control, by name.
const controls = Object.fromEntries(form.controls.map((control) => [control.name, control]));
const place = Object.fromEntries(form.controls.map(({ name, middle: [x, y] }) => [name, { x, y }]));

// The window's client size. Qt shows it full-screen on the screen the page
// gives it, which is just that size: no frame.
const client = { width: form.client.width, height: form.client.height };

// The keys that move the focus from the control `from` to the control `to`
// as a person does it: Tab as often as the tab order takes, or with `back`
// Shift+Tab.
function tabs(from, to, back = false) {
  const order = form.tabOrder;
  const [at, target] = [order.indexOf(from), order.indexOf(to)];
  if (at < 0 || target < 0)
    throw new Error(`the tab order has no ${at < 0 ? from : to}`);
  const count = ((back ? at - target : target - at) + order.length) % order.length;
  return Array(count).fill(back ? 'Shift+Tab' : 'Tab');
}

// The name a control is known by on the page and to a screen reader: its
// accessible name, or a button's caption without its mnemonic.
function accessibleName(name) {
  const control = controls[name];
  return control.accessibleName ?? control.text.replace(/&(.)/g, '$1');
}

// The rows and their cases (row_cases.json): each case with its row's
// controls, and the cases the tests of a real window use (`window`).
const table = require(path.join(root, 'tests', 'row_cases.json'));
const rowOf = Object.fromEntries(table.rows.map((row) => [row.row, row]));
const cases = table.cases.map(([row, name, text, result, window]) =>
  ({ ...rowOf[row], name, text, result, window: window === 'window' }));
const rows = { rows: table.rows, cases, window: cases.filter((c) => c.window) };
// One such case a row, the first the table has, in the rows' order.
rows.onePerRow = table.rows.map((row) => rows.window.find((c) => c.row === row.row));

module.exports = { root, place, client, tabs, accessibleName, rows };
