// Starts the program in the page, and is the page's part of what the
// program does: how far the program has loaded, the arguments from the
// page's address (the debug log, debug-log.js), the page's word when the
// program has ended or cannot start (from a file, without WebGL, a
// connection broken off, with "Try again"), and the service worker that
// keeps the site for a start without the network (sw.js).
'use strict';

(function () {
  // The program's .js and .wasm, by the names of their version, and the
  // .wasm's size in bytes.
  const programScript = document.currentScript.dataset.program;
  const programWasm = new URL(document.currentScript.dataset.programWasm, document.baseURI).href;
  const programWasmSize = Number(document.currentScript.dataset.programWasmSize) || 0;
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
  const log = new zorbelinge.DebugLog(location.search, () => program && program.FS);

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

  // The program will not start: the page says why in its place, and offers
  // to try again where that can help.
  function cannotStart(text, again) {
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
      status.replaceChildren(...loading);
      again();
    });
    status.append(button);
    button.focus();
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

  // The program could not be had from the server, or only part of it: the
  // network, the server, or a connection that broke off. Trying again may
  // help.
  class LoadFailure extends Error {}

  function brokeOff(received, total, cause) {
    return new LoadFailure(`The connection broke off after ${megabytes(received)} of `
      + `${megabytes(total || received)} MB: Zorbelinge could not be loaded whole. `
      + 'Check the connection to the network, then try again.', { cause });
  }

  const noAnswer = 'Zorbelinge could not be loaded: the network or the server does not answer. '
    + 'Check the connection to the network, then try again.';

  // The program's size as it arrives: what the server says it sends, unless
  // it compresses it (the page then receives more than that), or the size
  // the site was built with.
  function sizeOf(response) {
    const encoding = (response.headers.get('Content-Encoding') || 'identity').trim().toLowerCase();
    const length = Number(response.headers.get('Content-Length'));
    return encoding === 'identity' && length > 0 ? length : programWasmSize;
  }

  // Reads `response` (a copy of the one being compiled) to its end, showing
  // the bytes as they arrive; resolves with their number.
  async function countBytes(response, total) {
    const reader = response.body.getReader();
    let received = 0;
    for (;;) {
      let chunk;
      try {
        chunk = await reader.read();
      } catch (error) {
        throw brokeOff(received, total, error);
      }
      if (chunk.done)
        return received;
      received += chunk.value.byteLength;
      showBytes(received, total);
    }
  }

  // The program's code, compiled while it loads: the browser streams it
  // from the server, or from the service worker's cache, into the compiler,
  // and the page counts what has arrived. `stop` ends the download where
  // the program cannot start after all.
  async function compileProgram(stop) {
    const get = () => fetch(programWasm, { credentials: 'same-origin', signal: stop });
    let response;
    try {
      response = await get();
    } catch (error) {
      if (stop.aborted)
        throw error;
      throw new LoadFailure(noAnswer, { cause: error });
    }
    if (!response.ok) {
      throw new LoadFailure(`Zorbelinge could not be loaded: the server answered ${response.status} `
        + `${response.statusText} for ${new URL(response.url).pathname}. Try again, or tell whoever keeps the site.`);
    }
    const total = sizeOf(response);
    showBytes(0, total);
    const counted = countBytes(response.clone(), total);
    counted.then(() => showStep(1), () => {});
    // A server that sends the file as another type than application/wasm
    // (the browser then will not stream it) still serves a working page.
    const type = response.headers.get('Content-Type') || '';
    const streaming = typeof WebAssembly.compileStreaming === 'function' && /^application\/wasm\s*(;|$)/i.test(type);
    if (!streaming)
      console.warn(`Zorbelinge: compiling the program as a whole, not while it loads: it came as "${type}"`);
    try {
      return await (streaming ? WebAssembly.compileStreaming(response)
        : response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes)));
    } catch (error) {
      // A download that broke off says so; one that ended early, without
      // the browser noticing, is short of the program's size.
      const received = await counted;
      if (stop.aborted)
        throw error;
      if (total && received < total)
        throw brokeOff(received, total, error);
      if (!streaming)
        throw error;
      console.warn('Zorbelinge: compiling the program as a whole, not while it loads:', error);
      return WebAssembly.compile(await (await get()).arrayBuffer());
    }
  }

  // The program's .js, emscripten's runtime: loaded once, and again after
  // it failed.
  let scriptLoaded = null;
  function loadScript() {
    scriptLoaded = scriptLoaded || new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = programScript;
      script.onload = resolve;
      script.onerror = () => {
        script.remove();
        scriptLoaded = null;
        reject(new LoadFailure(noAnswer));
      };
      document.body.appendChild(script);
    });
    return scriptLoaded;
  }

  // The program has ended (exit code `code`), or could not go on (`why`):
  // its picture goes, and the page says so and offers to start it again.
  function programEnded(code, why) {
    if (!ended.hidden)
      return;
    log.keep();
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

  function start(compiled) {
    showStep(2);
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
    createQtAppInstance(program).catch((error) => programEnded(undefined, error));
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
    const compiled = compileProgram(download.signal);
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
    Promise.all([compiled, loadScript()]).then(([module]) => start(module), (error) => {
      download.abort();
      if (error instanceof LoadFailure)
        cannotStart(error.message, load);
      else
        programEnded(undefined, error);
    });
  }

  // Opened from a file, a browser either will not hand the page its
  // program (Chromium, WebKit) or runs it without what a web server gives
  // it (Firefox): it says the same in every one.
  function needsServer() {
    cannotStart('Zorbelinge runs from a web server, not from a file opened in the browser. To try it on this '
      + 'computer, start a web server in this folder (for example "python3 -m http.server" in a terminal there) '
      + 'and open http://127.0.0.1:8000/ in the browser; from Zorbelinge\'s sources, "scripts/web --serve" '
      + 'does both. For pupils, put the folder on the school\'s web server.');
  }

  // Kept for the next start, also without the network, once the page has
  // loaded (not to slow its first start). Browsers have service workers
  // only on https addresses and the machine's own.
  function keepForOffline() {
    if (!('serviceWorker' in navigator))
      return;
    addEventListener('load', () => {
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
  document.getElementById('restart').addEventListener('click', () => location.reload());
  if (location.protocol === 'file:') {
    needsServer();
    return;
  }
  log.show();
  keepForOffline();
  load();
})();
