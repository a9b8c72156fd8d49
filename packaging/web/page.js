// Starts the program in the page, and is the page's part of what the
// program does: the arguments from the page's address, the debug log kept
// in the page, and the page's word when the program has ended.
//
//   index.html?debug-log=NAME   the program writes its debug log to the file
//                               NAME, kept in the page; "Save" saves it.
//
// Without it, the log's entries go to standard output, which is the
// browser's console here, as standard error is.
'use strict';

(function () {
  // The program's name, which names its .js and .wasm.
  const name = document.currentScript.dataset.program;
  const screen = document.getElementById('screen');
  const status = document.getElementById('status');
  const ended = document.getElementById('ended');

  // The program's arguments, as the desktop's command line would give them.
  const address = new URLSearchParams(location.search);
  const logName = address.get('debug-log');
  const programArguments = logName ? ['--debug-log=' + logName] : [];
  // The program makes a relative name absolute from its working folder,
  // which is the root of its file system.
  const logPath = logName && (logName.startsWith('/') ? logName : '/' + logName);
  // The log outlives the program in the page and a reload of the page (Start
  // again), for as long as the browser keeps this tab's session storage: until
  // the tab is closed.
  const keptLog = 'zorbelinge.debug-log:' + logPath;

  let program = null;
  let lastError = '';

  function show(element, shown) {
    element.hidden = !shown;
  }

  function logBytes() {
    try {
      if (program && program.FS.analyzePath(logPath).exists)
        return program.FS.readFile(logPath);
    } catch (e) {
      console.warn('The debug log cannot be read:', e);
    }
    return null;
  }

  function keepLog() {
    const bytes = logBytes();
    if (!bytes)
      return;
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    try {
      sessionStorage.setItem(keptLog, btoa(text));
    } catch (e) {
      // Over what the browser keeps for a page: the log stays in the page
      // until it is reloaded.
      console.warn('The debug log is too large to keep across a reload:', e);
    }
  }

  // Before the program starts: the log's folder, which a page's file system
  // has not, and what the page kept of the log.
  function prepareLog(module) {
    const folder = logPath.substring(0, logPath.lastIndexOf('/'));
    if (folder)
      module.FS.mkdirTree(folder);
    const kept = sessionStorage.getItem(keptLog);
    if (kept === null)
      return;
    const text = atob(kept);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i)
      bytes[i] = text.charCodeAt(i);
    module.FS.writeFile(logPath, bytes);
  }

  function saveLog() {
    const bytes = logBytes() || new Uint8Array(0);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    link.download = logPath.substring(logPath.lastIndexOf('/') + 1) || 'zorbelinge.log';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // The program has ended (exit code `code`), or could not go on (`why`):
  // its picture goes, and the page says so and offers to start it again.
  function programEnded(code, why) {
    if (!ended.hidden)
      return;
    keepLog();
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

  function start() {
    if (typeof WebAssembly !== 'object') {
      status.textContent = 'Zorbelinge needs a browser that runs WebAssembly.';
      return;
    }
    // Emscripten makes this object the program's module.
    program = {
      qtContainerElements: [screen],
      arguments: programArguments,
      print: (line) => console.log(line),
      printErr: (line) => {
        lastError = line;
        console.error(line);
      },
      preRun: [(module) => { if (logPath) prepareLog(module); }],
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

  // Emscripten stops the program where it ends by throwing its exit status
  // up to whatever of the browser's handed it the event it was handling:
  // the end, not an error.
  addEventListener('error', (event) => {
    if (event.error && event.error.name === 'ExitStatus')
      event.preventDefault();
  });
  document.getElementById('restart').addEventListener('click', () => location.reload());
  if (logPath) {
    document.getElementById('log-name').textContent = logName;
    document.getElementById('save-log').addEventListener('click', saveLog);
    show(document.getElementById('log'), true);
    addEventListener('pagehide', keepLog);
  }

  const script = document.createElement('script');
  script.src = name + '.js';
  script.onload = start;
  script.onerror = () => {
    status.textContent = 'Zorbelinge could not be loaded. Reload the page to try again.';
  };
  document.body.appendChild(script);
})();
