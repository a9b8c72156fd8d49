// The debug log that the page's address asks for:
//
//   index.html?debug-log=NAME   the program writes its debug log to the file
//                               NAME, kept in the page; "Save" saves it.
//
// As --debug-log=NAME on the desktop: the last one counts, and an empty NAME
// means standard output, which is the browser's console here. NAME is taken
// within the page's own folder for logs, as if that were the root: no name
// reaches what the runtime keeps elsewhere in the page's file system (/tmp,
// /home/web_user, /dev, /proc), and the page says where it kept a name that
// would have. A NAME that cannot name a file (a folder, a NUL, a name longer
// than file systems take) is refused: the page says so, and the program runs
// without the log.
'use strict';

var zorbelinge = window.zorbelinge || {};

(function () {
  // What file systems take (Linux's NAME_MAX and PATH_MAX); the page's
  // would take more, but a log that could not be saved under its name on
  // the desktop is no help.
  const longestName = 255;
  const longestPath = 4095;
  const bytes = (text) => new TextEncoder().encode(text).length;
  // The logs' own folder in the program's file system, beside the runtime's.
  const logFolder = '/debug-log';

  // NAME within the logs' folder: { path } for the program, `kept` (the
  // name within the folder) and `outside` where NAME begins with a slash or
  // climbs out with "..", which stop at the folder; or why it names no
  // file: { refused }.
  function pathOf(name) {
    if (name.includes('\0'))
      return { refused: 'a name cannot hold the character NUL (%00)' };
    const given = name.split('/');
    const parts = [];
    let outside = name.startsWith('/');
    for (const part of given) {
      if (part === '..')
        outside = parts.pop() === undefined || outside;
      else if (part !== '' && part !== '.')
        parts.push(part);
    }
    if (parts.length === 0 || ['', '.', '..'].includes(given[given.length - 1]))
      return { refused: 'it names a folder, not a file' };
    if (parts.some((part) => bytes(part) > longestName))
      return { refused: `a name between slashes has at most ${longestName} bytes` };
    const kept = parts.join('/');
    if (bytes('/' + kept) > longestPath)
      return { refused: `a whole name has at most ${longestPath} bytes` };
    return { path: `${logFolder}/${kept}`, kept, outside };
  }

  // The name the log is saved under: its file's name, less what Windows
  // and macOS refuse in one (controls, <>:"\|?*, dots and blanks at the
  // ends, device names), shortened, with an extension that opens it as text.
  function saveName(path) {
    let name = path.slice(path.lastIndexOf('/') + 1)
      .replace(/[\u0000-\u001f\u007f-\u009f<>:"\\|?*]/g, '_')
      .replace(/^[\s.]+|[\s.]+$/g, '');
    const letters = [...name];
    if (letters.length > 100) {
      // Shortened before its extension, which stays.
      const extension = (/\.[A-Za-z0-9]{1,8}$/.exec(name) || [''])[0];
      name = letters.slice(0, 100 - extension.length).join('').replace(/[\s.]+$/, '') + extension;
    }
    if (/^(con|prn|aux|nul|com\d|lpt\d)(\.|$)/i.test(name))
      name = '_' + name;
    if (!/\.[A-Za-z0-9]{1,8}$/.test(name))
      name = (name || 'zorbelinge') + '.log';
    return name;
  }

  // Shown in the page without filling it.
  function shortened(name) {
    const letters = [...name];
    return letters.length > 80 ? letters.slice(0, 60).join('') + '…' : name;
  }

  class DebugLog {
    // `query`: the page's address's search part. `files`: a function giving
    // the program's file system, or nothing while there is none.
    constructor(query, files) {
      const names = new URLSearchParams(query).getAll('debug-log');
      const name = names.length ? names[names.length - 1] : '';
      this.files = files;
      this.name = name;
      Object.assign(this, name ? pathOf(name) : {});
      // The log outlives the program in the page and a reload of the page
      // (Start again), for as long as the browser keeps this tab's session
      // storage: until the tab is closed. The storage is the server's, one
      // for all its pages in the tab: the key holds the site's folder, which
      // tells two copies of the site on one server apart.
      const site = new URL('.', location.href).pathname;
      this.key = this.path && `zorbelinge.debug-log:${site}:${this.path}`;
    }

    // The program's arguments for it.
    arguments() {
      return this.path ? ['--debug-log=' + this.path] : [];
    }

    // Shows the log's name and its Save button, or why the name is refused.
    show() {
      if (this.refused) {
        const refused = document.getElementById('log-refused');
        refused.textContent = `The debug log cannot be written to “${shortened(this.name)}”: ${this.refused}. `
          + 'Zorbelinge runs without it; its entries go to the browser\'s console.';
        refused.hidden = false;
        console.warn(`debug-log: ${refused.textContent}`);
      } else if (this.path) {
        document.getElementById('log-name').textContent = shortened(this.name);
        document.getElementById('save-log').addEventListener('click', () => this.save());
        document.getElementById('log').hidden = false;
        if (this.outside) {
          const note = document.getElementById('log-note');
          note.textContent = `“${shortened(this.name)}” would reach outside the page's own folder for `
            + `debug logs: the log is kept in it as “${shortened(this.kept)}”, and Save saves it as `
            + `“${saveName(this.path)}”.`;
          note.hidden = false;
        }
        addEventListener('pagehide', () => this.keep());
      }
    }

    // Before the program starts: the log's folder, which a page's file
    // system has not, and what the page kept of the log.
    prepare(fs) {
      if (!this.path)
        return;
      const folder = this.path.substring(0, this.path.lastIndexOf('/'));
      if (folder)
        fs.mkdirTree(folder);
      const kept = sessionStorage.getItem(this.key);
      if (kept === null)
        return;
      const text = atob(kept);
      const content = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i)
        content[i] = text.charCodeAt(i);
      fs.writeFile(this.path, content);
    }

    read() {
      const fs = this.path && this.files();
      try {
        if (fs && fs.analyzePath(this.path).exists)
          return fs.readFile(this.path);
      } catch (e) {
        console.warn('The debug log cannot be read:', e);
      }
      return null;
    }

    keep() {
      const content = this.read();
      if (!content)
        return;
      let text = '';
      for (let i = 0; i < content.length; i += 0x8000)
        text += String.fromCharCode.apply(null, content.subarray(i, i + 0x8000));
      try {
        sessionStorage.setItem(this.key, btoa(text));
      } catch (e) {
        // Over what the browser keeps for a page: the log stays in the page
        // until it is reloaded.
        console.warn('The debug log is too large to keep across a reload:', e);
      }
    }

    save() {
      const content = this.read() || new Uint8Array(0);
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([content], { type: 'text/plain' }));
      link.download = saveName(this.path);
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }
  }

  zorbelinge.DebugLog = DebugLog;
  window.zorbelinge = zorbelinge;
})();
