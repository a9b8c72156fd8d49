// The program's window as its form lays it out.
'use strict';

const { execFileSync } = require('child_process');
const path = require('path');

const root = path.resolve(__dirname, '..', '..', '..');

// Where the form places each control: the middle of its rectangle in the
// window's client area (the same script the X and Wine tests read).
const place = Object.fromEntries(
  execFileSync('python3', [path.join(root, 'tests', 'form_places.py'), path.join(root, 'uzorbelinge.ui')],
    { encoding: 'utf8' })
    .trim().split('\n').map((line) => {
      const [name, x, y] = line.split(' ');
      return [name, { x: Number(x), y: Number(y) }];
    }));

// The window's client size. Qt shows it full-screen on the screen the page
// gives it, which is just that size: no frame.
const client = { width: 592, height: 418 };

module.exports = { root, place, client };
