// Starts the program in the page, and is the page's part of what the
// program does: how far the program has loaded, the arguments from the
// page's address (the debug log, debug-log.js), the page's word when the
// program has ended or cannot start (without WebGL, a
// connection broken off, a file that arrived damaged, with "Try again"),
// and the service worker that keeps the site for a start without the
// network (sw.js). The program's files are taken only with the bytes
// index.html names (check.js).
'use strict';

(function () {
  // The program's .js and .wasm, by the names of their version, each with
  // its Subresource Integrity, and the .wasm's size in bytes.
  const own = document.currentScript.dataset;
  const programScript = own.program;
  const programScriptIntegrity = own.programIntegrity;
  const programWasm = new URL(own.programWasm, document.baseURI).href;
  const programWasmIntegrity = own.programWasmIntegrity;
  const programWasmSize = Number(own.programWasmSize) || 0;
  const screen = document.getElementById('screen');
  const status = document.getElementById('status');
  const ended = document.getElementById('ended');
  // What the page says while the program loads.
  const loading = [...status.children];
  const step = document.getElementById('step');
  const progress = document.getElementById('progress');
  const amount = document.getElementById('amount');

  let program = null;
  let lastError = '';
  let log = null;
  // check.js's, once it is there (begin()).
  let check = null;
  let LoadFailure = Error;

  function show(element, shown) {
    element.hidden = !shown;
  }

  // Qt paints the window through WebGL. Where a browser has none (switched
  // off by a policy or by the user, a graphics chip it does not trust, some
  // virtual machines and remote desktops), Qt would fail again at every
  // frame, and the page would stay an empty box.
  function hasWebGL() {
    const gl = document.createElement('canvas').getContext('webgl');
    if (!gl)
      return false;
    const lose = gl.getExtension('WEBGL_lose_context');
    if (lose)
      lose.loseContext();
    return true;
  }

  function cannotStart(text, again) {
    check.cannotStart(text, again);
  }

  // --- Loading ---------------------------------------------------------------

  const megabytes = (bytes) => (bytes / 1e6).toFixed(1);
  const steps = ['Loading Zorbelinge…', 'Compiling Zorbelinge…', 'Starting Zorbelinge…'];
  let stepAt = 0;

  // The step the page shows goes only forward (the last bytes may be
  // counted after the compiler is done with them).
  function showStep(at) {
    stepAt = Math.max(at, stepAt);
    if (step.textContent !== steps[stepAt])
      step.textContent = steps[stepAt];
  }

  // `received` bytes of the program of `total` (0: not known).
  function showBytes(received, total) {
    if (total) {
      progress.max = total;
      progress.value = Math.min(received, total);
      amount.textContent = `${megabytes(received)} of ${megabytes(total)} MB`;
    } else {
      progress.removeAttribute('value');
      amount.textContent = `${megabytes(received)} MB`;
    }
  }

  // The program's size as it arrives: what the server says it sends, unless
  // it compresses it (the page then receives more than that), or the size
  // the site was built with.
  function sizeOf(response) {
    const encoding = (response.headers.get('Content-Encoding') || 'identity').trim().toLowerCase();
    const length = Number(response.headers.get('Content-Length'));
    return encoding === 'identity' && length > 0 ? length : programWasmSize;
  }

  // Reads `response` (a copy of the one being compiled) to its end, showing
  // the bytes as they arrive; resolves with them.
  async function countBytes(response, total) {
    const reader = response.body.getReader();
    const chunks = [];
    let received = 0;
    for (;;) {
      let chunk;
      try {
        chunk = await reader.read();
      } catch (error) {
        throw new LoadFailure(check.words.brokeOff(received, total), { cause: error });
      }
      if (chunk.done)
        break;
      chunks.push(chunk.value);
      received += chunk.value.byteLength;
      showBytes(received, total);
    }
    const bytes = new Uint8Array(received);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.byteLength;
    }
    return bytes;
  }

  // Whether `bytes` are those of `integrity` ("sha256-" and base64).
  async function matches(bytes, integrity) {
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    let binary = '';
    for (const byte of digest)
      binary += String.fromCharCode(byte);
    return integrity === 'sha256-' + btoa(binary);
  }

  // The program's code, compiled while it loads: the browser streams it
  // from the server, or from the service worker's cache, into the compiler,
  // and the page counts what has arrived. It is run only once it is known
  // to be the version's own, byte for byte: as long as index.html says, and
  // with the hash it names. `cache`: how the browser may use its cache
  // ('default', or 'reload' to go past it). `stop` ends the download where
  // the program cannot start after all.
  //
  // Only a secure context (https, the machine's own address) gives a page
  // the hash function. Elsewhere (a school's site over plain http) the
  // browser checks the bytes itself (Subresource Integrity), and hands them
  // over only once they are all there and right: the page then shows no
  // count while they come.
  async function compileProgram(stop, cache) {
    const counting = !!(window.crypto && crypto.subtle);
    let response;
    try {
      response = await fetch(programWasm, { credentials: 'same-origin', signal: stop, cache,
        integrity: counting ? '' : programWasmIntegrity });
    } catch (error) {
      if (stop.aborted)
        throw error;
      // Without the count, refused for its bytes or no answer: the server's
      // answer as it comes tells them apart.
      throw counting ? new LoadFailure(check.words.noAnswer, { cause: error })
        : await check.whyRefused(programWasm, error);
    }
    if (!response.ok)
      throw new LoadFailure(check.words.status(response));
    // A server that sends the file as another type than application/wasm
    // (the browser then will not stream it) still serves a working page.
    const type = response.headers.get('Content-Type') || '';
    const streaming = typeof WebAssembly.compileStreaming === 'function' && /^application\/wasm\s*(;|$)/i.test(type);
    if (!streaming)
      console.warn(`Zorbelinge: compiling the program as a whole, not while it loads: it came as "${type}"`);
    if (!counting) {
      showStep(1);
      return streaming ? WebAssembly.compileStreaming(response) : WebAssembly.compile(await response.arrayBuffer());
    }
    const total = sizeOf(response);
    showBytes(0, total);
    const counted = countBytes(streaming ? response.clone() : response, total);
    counted.then(() => showStep(1), () => {});
    const compiling = streaming ? WebAssembly.compileStreaming(response) : null;
    if (compiling)
      compiling.catch(() => {});
    const bytes = await counted;
    if (stop.aborted)
      throw new DOMException('stopped', 'AbortError');
    // Short of the program, or more than it: not the program (a proxy that
    // stopped at a size of its own, or sent something else).
    if (programWasmSize && bytes.length !== programWasmSize) {
      throw new LoadFailure(check.words.damaged(programWasm,
        `(Only ${megabytes(bytes.length)} of its ${megabytes(programWasmSize)} MB came.)`));
    }
    if (!(await matches(bytes, programWasmIntegrity)))
      throw new LoadFailure(check.words.damaged(programWasm));
    if (compiling) {
      try {
        return await compiling;
      } catch (error) {
        console.warn('Zorbelinge: compiling the program as a whole, not while it loads:', error);
      }
    }
    return WebAssembly.compile(bytes);
  }

  // The program's code as compileProgram gives it; where it is not to be
  // had so, asked for once more past every cache, before the page says
  // anything: the browser may have kept a damaged copy.
  async function compileChecked(stop) {
    try {
      return await compileProgram(stop, 'default');
    } catch (error) {
      if (!(error instanceof LoadFailure))
        throw error;
      console.warn('Zorbelinge: the program is asked for again past every cache:', error.message);
      return compileProgram(stop, 'reload');
    }
  }

  // The program's .js, emscripten's runtime: loaded once, and again after
  // it failed.
  let scriptLoaded = null;
  function loadScript() {
    scriptLoaded = scriptLoaded || check.run(programScript, programScriptIntegrity);
    scriptLoaded.catch(() => {
      scriptLoaded = null;
    });
    return scriptLoaded;
  }

  // The program has ended (exit code `code`), or could not go on (`why`):
  // its picture goes, and the page says so and offers to start it again.
  function programEnded(code, why) {
    if (!ended.hidden)
      return;
    screen.replaceChildren();
    show(screen, false);
    const text = document.getElementById('ended-text');
    const detail = document.getElementById('ended-detail');
    if (why !== undefined) {
      text.textContent = 'Zorbelinge has stopped after an error.';
      detail.textContent = String(why);
    } else if (code !== 0) {
      text.textContent = 'Zorbelinge has ended with exit code ' + code + '.';
      detail.textContent = lastError;
    }
    // A status that is shown says nothing in Firefox: its text comes once
    // the page has been drawn with it shown, and every browser says it once.
    // Orca 48 passes over a text that comes within a tenth of a second of
    // another (the window's going), so it comes a little later.
    const said = text.textContent;
    text.textContent = '';
    show(ended, true);
    document.getElementById('restart').focus();
    requestAnimationFrame(() => setTimeout(() => { text.textContent = said; }, 250));
  }

  // Qt 6.5 and later style the windows they draw in a shadow root of their
  // own with a <style> element there, which a policy that allows no inline
  // style (docs/deploy/web.md) refuses: its rules become a style sheet of that
  // shadow root's own (adoptedStyleSheets), which no policy refuses. Qt 6.4
  // puts in none.
  let adopting = false;
  function adoptShadowStyles() {
    if (adopting || !window.ShadowRoot || !('adoptedStyleSheets' in ShadowRoot.prototype))
      return;
    adopting = true;
    const append = ShadowRoot.prototype.appendChild;
    ShadowRoot.prototype.appendChild = function (node) {
      if (!(node instanceof HTMLStyleElement))
        return append.call(this, node);
      const sheet = new CSSStyleSheet();
      sheet.replaceSync(node.textContent);
      this.adoptedStyleSheets = [...this.adoptedStyleSheets, sheet];
      return node;
    };
  }

  function start(compiled) {
    showStep(2);
    adoptShadowStyles();
    // Emscripten makes this object the program's module.
    program = {
      qtContainerElements: [screen],
      arguments: log.arguments(),
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled))
          .catch((error) => programEnded(undefined, error));
        return {};
      },
      print: (line) => console.log(line),
      printErr: (line) => {
        lastError = line;
        console.error(line);
      },
      preRun: [(module) => log.prepare(module.FS)],
      // main() has handed the page back: the window is up.
      postRun: [() => {
        status.remove();
        const shadow = screen.querySelector('#qt-shadow-container');
        const canvas = screen.querySelector('canvas') ||
          (shadow && shadow.shadowRoot && shadow.shadowRoot.querySelector('canvas'));
        if (canvas)
          canvas.focus();
      }],
      onExit: (code) => programEnded(code),
      onAbort: (why) => programEnded(undefined, why),
    };
    return createQtAppInstance(program);
  }

  function load() {
    if (typeof WebAssembly !== 'object') {
      cannotStart('Zorbelinge needs a browser that runs WebAssembly.');
      return;
    }
    stepAt = 0;
    showStep(0);
    // Started before anything else: it takes longest.
    const download = new AbortController();
    const compiled = compileChecked(download.signal);
    // What goes wrong with it is said below.
    compiled.catch(() => {});
    if (!hasWebGL()) {
      download.abort();
      cannotStart('Zorbelinge needs WebGL, which this browser does not offer here: it is switched off, '
        + 'or the browser does not trust this computer\'s graphics (as in some virtual machines and remote '
        + 'desktops). Open the page in another browser, or turn on hardware acceleration in this browser\'s '
        + 'settings (Chrome and Edge: Settings, System, "Use graphics acceleration when available"; '
        + 'Firefox: Settings, General, Performance), then reload the page.');
      return;
    }
    // Whatever goes wrong on the way, up to the program's start, is said:
    // a throw in start() too.
    Promise.all([compiled, loadScript()]).then(([module]) => start(module)).catch((error) => {
      download.abort();
      if (error instanceof LoadFailure)
        cannotStart(error.message, load);
      else
        programEnded(undefined, error);
    });
  }

  // Kept for the next start, also without the network, once the page has
  // loaded (not to slow its first start). Browsers have service workers
  // only on https addresses and the machine's own.
  function keepForOffline() {
    if (!('serviceWorker' in navigator))
      return;
    // (The page may have loaded already: check.js may have had a file to
    // ask for again.)
    const loaded = (then) => (document.readyState === 'complete' ? then() : addEventListener('load', then));
    loaded(() => {
      // The worker's file is always asked of the server, whatever its
      // headers, so that a new version is found at once; and under this
      // version's address, so that a page of a new version has its worker
      // fetched anew, whatever a server says of the old one's.
      const worker = 'sw.js?version=' + encodeURIComponent(document.documentElement.dataset.version);
      navigator.serviceWorker.register(worker, { updateViaCache: 'none' }).catch((error) => {
        console.warn('Zorbelinge is not kept for use without the network:', error);
      });
    });
  }

  // Emscripten stops the program where it ends by throwing its exit status
  // up to whatever of the browser's handed it the event it was handling:
  // the end, not an error.
  addEventListener('error', (event) => {
    if (event.error && event.error.name === 'ExitStatus')
      event.preventDefault();
  });
  // Everything from here on is the start: what goes wrong in it ends the
  // program's chances, and the page says so.
  function begin() {
    try {
      check = zorbelinge.check;
      LoadFailure = check.LoadFailure;
      log = new zorbelinge.DebugLog(location.search, () => program && program.FS);
      document.getElementById('restart').addEventListener('click', () => {
        log.carry();
        location.reload();
      });
      // Opened from a file: from-a-file.js says what to do.
      if (location.protocol === 'file:')
        return;
      log.show();
      keepForOffline();
      load();
    } catch (error) {
      programEnded(undefined, error);
    }
  }

  // check.js first, which the browser may have refused (its bytes were not
  // those index.html names): it is then asked for again past every cache.
  // Then once check.js has mended what else the browser refused.
  function withCheck(then) {
    if (window.zorbelinge && zorbelinge.check) {
      then();
      return;
    }
    const refused = document.getElementById('check');
    fetch(refused.src, { cache: 'reload', credentials: 'same-origin' }).catch(() => {}).then(() => {
      const again = document.createElement('script');
      again.src = refused.src;
      again.integrity = refused.integrity;
      again.addEventListener('load', then);
      again.addEventListener('error', () => {
        status.textContent = 'Zorbelinge could not be loaded: check.js arrived damaged or changed on the way: '
          + 'ask whoever runs the school\'s network.';
        status.setAttribute('role', 'alert');
      });
      document.head.append(again);
    });
  }

  withCheck(() => zorbelinge.check.settled().then(begin, () => {}));
})();
