// Starts the program in the page, and is the page's part of what the
// program does: the arguments from the page's address (the debug log,
// debug-log.js), the page's word when the program has ended or cannot
// start, and the service worker that keeps the site for a start without the
// network (sw.js).
'use strict';

(function () {
  // The program's .js and .wasm, by the names of their version.
  const programScript = document.currentScript.dataset.program;
  const programWasm = new URL(document.currentScript.dataset.programWasm, document.baseURI).href;
  const screen = document.getElementById('screen');
  const status = document.getElementById('status');
  const ended = document.getElementById('ended');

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

  function cannotStart(text) {
    status.textContent = text;
    status.setAttribute('role', 'alert');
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
    show(ended, true);
    document.getElementById('restart').focus();
  }

  // The program's code, compiled while the rest of the page loads: the
  // browser streams it from the server, or from the service worker's cache,
  // into the compiler. `stop` ends the download where the program cannot
  // start after all.
  function compileProgram(stop) {
    const get = () => fetch(programWasm, { credentials: 'same-origin', signal: stop });
    const whole = () => get().then(bytesOf).then((bytes) => WebAssembly.compile(bytes));
    if (typeof WebAssembly.compileStreaming !== 'function')
      return whole();
    return WebAssembly.compileStreaming(get()).catch((error) => {
      if (stop.aborted)
        throw error;
      // A server that sends the file as another type than application/wasm
      // (the browser then will not stream it) still serves a working page.
      console.warn('Zorbelinge: compiling the program as a whole, not while it loads:', error);
      return whole();
    });
  }

  function bytesOf(response) {
    if (!response.ok)
      throw new Error(`${response.url}: ${response.status} ${response.statusText}`);
    return response.arrayBuffer();
  }

  function start(compiled) {
    // Emscripten makes this object the program's module.
    program = {
      qtContainerElements: [screen],
      arguments: log.arguments(),
      instantiateWasm: (imports, receive) => {
        compiled.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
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
        const canvas = screen.querySelector('canvas');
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
    // Started before anything else: it takes longest.
    const download = new AbortController();
    const compiled = compileProgram(download.signal);
    // What goes wrong with it is said when the program starts.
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
    const script = document.createElement('script');
    script.src = programScript;
    script.onload = () => start(compiled);
    script.onerror = () => {
      download.abort();
      cannotStart('Zorbelinge could not be loaded. Reload the page to try again.');
    };
    document.body.appendChild(script);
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
  log.show();
  keepForOffline();
  load();
})();
