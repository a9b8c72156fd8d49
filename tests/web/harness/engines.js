// The browser engines the cases run in, each behind a driver of its own that
// offers the same few things, in the page's CSS pixels:
//
//   available()                (of the class) why the engine cannot be had
//                              here, or nothing
//   start(address, viewport, args)
//                              starts its browser, with a viewport of that
//                              size, allowed the clipboard of that address
//                              (Chromium with `args` besides its own)
//   goto(url)                  loads the page, waiting for its load event
//   evaluate(fn, ...args)      runs fn in the page, returns its result
//   png()                      a screenshot of the viewport, as PNG bytes
//   click(x, y)                a left click there, held a moment
//   press(key, modifiers)      a key, named as puppeteer names it, with
//                              modifiers held around it
//   letter(text)               one letter, as a German keyboard sends it
//   clipboard() / setClipboard(text)
//                              the system's clipboard, as another program
//                              reads and fills it
//   consoleLines()             what the page wrote to its console so far
//   downloads                  the folder the browser saves files into
//   close()                    also after a start that failed half-way
//   crashed()                  (optional) what the browser said of a crash
//                              of its page's process, or nothing
//
// A driver's class that cannot do a thing says why in `cannot[thing]`
// (thing: console, and scale for a viewport of another device pixel ratio);
// what needs it is then left out of that engine's run, with that reason. A
// driver whose class has `display` shows its browser on the X server in
// DISPLAY; one whose engine takes at most so many characters into a text
// field says how many in `fieldLimit`.
'use strict';

const { ChromiumWindow, FirefoxWindow } = require('./desktop.js');
const { Chromium, Firefox } = require('./puppeteer.js');
const { WebKit } = require('./webkit.js');

const engines = {
  chromium: Chromium, firefox: Firefox, webkit: WebKit,
  // The two again as on a pupil's desktop (desktop.js), for the cases that
  // name them.
  'chromium-window': ChromiumWindow, 'firefox-window': FirefoxWindow,
};
// Where a script's cases run unless a case names its engines.
const everyEngine = ['chromium', 'firefox', 'webkit'];

// Why the engine cannot do `thing`, or nothing.
function engineCannot(engine, thing) {
  return engines[engine].cannot[thing];
}

// The most characters the engine's text fields take.
function fieldLimit(engine) {
  return engines[engine].fieldLimit ?? Infinity;
}

module.exports = { engines, everyEngine, engineCannot, fieldLimit };
