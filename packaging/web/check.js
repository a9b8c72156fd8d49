// The page's files as they must be, or the page's word why they are not.
//
// index.html names each file the page runs, its scripts and style sheet (and
// through page.js the program's), with its Subresource Integrity: the hash
// of its bytes, which the browser checks at every load, from any cache. A
// file that arrived short, changed, or in place of another (a school filter's
// page) is not run. But the browser may keep such a copy, the files of
// versioned/ for good, and refuse it again at every start: so a file it
// refuses is asked for once more past every cache (`cache: 'reload'`, which
// also replaces what the browser kept) and put into the page anew. Refused
// again, the page says that it arrived damaged, in place of the window.
//
// This script comes first, and mends the page's own elements after it; the
// service worker (sw.js) hands out only files of the right bytes; page.js
// asks for this one again where it was refused itself.
'use strict';

var zorbelinge = window.zorbelinge || {};

(function () {
  const megabytes = (bytes) => (bytes / 1e6).toFixed(1);

  // Why the program cannot be had: a word for the pupil, and whether trying
  // again may help (the network, the server, a file that came damaged).
  class LoadFailure extends Error {}

  const words = {
    noAnswer: 'Zorbelinge could not be loaded: the network or the server does not answer. '
      + 'Check the connection to the network, then try again.',
    status: (response) => `Zorbelinge could not be loaded: the server answered ${response.status} `
      + `${response.statusText} for ${new URL(response.url).pathname}. Try again, or tell whoever keeps the site.`,
    // `detail`: what came of it, where that says more.
    damaged: (url, detail) => `Zorbelinge could not be loaded: ${nameOf(url)} arrived damaged or changed on the `
      + `way: ask whoever runs the school's network.${detail ? ' ' + detail : ''}`,
    brokeOff: (received, total) => `The connection broke off after ${megabytes(received)} of `
      + `${megabytes(total || received)} MB: Zorbelinge could not be loaded whole. `
      + 'Check the connection to the network, then try again.',
  };

  // A file by its own name, without its version's hash: "zorbelinge.wasm".
  function nameOf(url) {
    const name = new URL(url, document.baseURI).pathname.replace(/^.*\//, '');
    return name.replace(/\.[0-9a-f]{16}(\.[a-z]+)$/, '$1');
  }

  // Asks for `url` again, past every cache, for the bytes of `integrity`:
  // resolves once the browser has them (in its cache too, in place of the
  // copy it had), or rejects with a LoadFailure that says why not.
  async function fetchAgain(url, integrity) {
    let response;
    try {
      response = await fetch(url, { cache: 'reload', integrity, credentials: 'same-origin' });
    } catch (refused) {
      throw await whyRefused(url, refused);
    }
    if (!response.ok)
      throw new LoadFailure(words.status(response));
  }

  // Why the browser refused `url` asked for with its integrity (`refused`,
  // its error), as a LoadFailure: not those bytes, or no answer, of which
  // it says the same. The server's answer taken as it comes tells them
  // apart.
  async function whyRefused(url, refused) {
    let plain;
    try {
      plain = await fetch(url, { cache: 'no-store', credentials: 'same-origin' });
    } catch (error) {
      return new LoadFailure(words.noAnswer, { cause: error });
    }
    return new LoadFailure(plain.ok ? words.damaged(url) : words.status(plain), { cause: refused });
  }

  // Puts `element` (a script or style sheet with its integrity) into the
  // page, before `before` or at the end of `parent`; resolves when the
  // browser has taken it.
  function insert(element, parent, before) {
    return new Promise((resolve, reject) => {
      element.dataset.checked = '';
      element.addEventListener('load', resolve, { once: true });
      element.addEventListener('error', reject, { once: true });
      parent.insertBefore(element, before || null);
    });
  }

  // A new element like `element`, which the browser loads anew (a script
  // once run or refused never runs again).
  function copyOf(element) {
    const copy = document.createElement(element.localName);
    for (const { name, value } of element.attributes)
      copy.setAttribute(name, value);
    if (copy.localName === 'script')
      copy.async = false;
    return copy;
  }

  // `element` once the browser has taken it: as it is, or where it was
  // refused, asked for again and put in anew. Rejects with a LoadFailure.
  async function mend(element) {
    const url = element.src || element.href;
    await fetchAgain(url, element.integrity);
    const copy = copyOf(element);
    const { parentNode, nextSibling } = element;
    element.remove();
    await insert(copy, parentNode, nextSibling).catch(() => {
      copy.remove();
      throw new LoadFailure(words.damaged(url));
    });
  }

  // Runs the script at `src` with `integrity` (the program's runtime): as
  // the browser has it, or asked for again where it is refused.
  async function run(src, integrity) {
    const script = document.createElement('script');
    script.src = src;
    script.integrity = integrity;
    try {
      await insert(script, document.body);
    } catch {
      await mend(script);
    }
  }

  // The page says why it cannot start, in the window's place, and offers
  // to try again (`again`) where that can help.
  function cannotStart(text, again) {
    const status = document.getElementById('status');
    const shown = [...status.childNodes];
    status.textContent = text;
    status.setAttribute('role', 'alert');
    if (!again)
      return;
    const button = document.createElement('button');
    button.type = 'button';
    button.id = 'try-again';
    button.textContent = 'Try again';
    button.addEventListener('click', () => {
      status.removeAttribute('role');
      status.replaceChildren(...shown);
      again();
    });
    status.append(button);
    button.focus();
  }

  // The page's own elements that the browser refuses (index.html's, with an
  // integrity, not put in here), mended; `settled()` resolves once all are,
  // and page.js waits for it before it starts.
  const mending = [];
  document.addEventListener('error', (event) => {
    const element = event.target;
    if (!(element instanceof HTMLScriptElement || element instanceof HTMLLinkElement) || !element.integrity
        || 'checked' in element.dataset)
      return;
    const mended = mend(element);
    mended.catch((failure) => cannotStart(failure.message, () => location.reload()));
    mending.push(mended);
  }, true);

  zorbelinge.check = {
    LoadFailure, words, nameOf, fetchAgain, whyRefused, run, cannotStart,
    settled: () => Promise.all(mending),
  };
  window.zorbelinge = zorbelinge;
})();
