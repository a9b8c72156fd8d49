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
  // ends, device names), shortened, and always a text file's: a name
  // ending in .txt or .log keeps it, any other gets .log after it, so that
  // "page.html" or "x.exe" is saved as text, never as a page or a program.
  function saveName(path) {
    let name = path.slice(path.lastIndexOf('/') + 1)
      .replace(/[\u0000-\u001f\u007f-\u009f<>:"\\|?*]/g, '_')
      .replace(/^[\s.]+|[\s.]+$/g, '');
    const extension = (/\.(txt|log)$/i.exec(name) || ['.log'])[0];
    if (name.toLowerCase().endsWith(extension.toLowerCase()))
      name = name.slice(0, -extension.length);
    const letters = [...name];
    // Shortened before its extension, which stays.
    if (letters.length > 100 - extension.length)
      name = letters.slice(0, 100 - extension.length).join('').replace(/[\s.]+$/, '');
    if (/^(con|prn|aux|nul|com\d|lpt\d)(\.|$)/i.test(name))
      name = '_' + name;
    return (name || 'zorbelinge') + extension;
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
      // The log outlives the program's end and "Start again", and nothing
      // more: "Start again" hands it to the page it loads in this tab's
      // history entry (carry()), which only this page's own entry holds,
      // never another site's pages of the same server, and the page takes
      // it out of there as it starts. So a closed tab reopened, a reload,
      // the next pupil at the device find no log.
      this.carried = null;
      const state = history.state && history.state.zorbelingeDebugLog;
      if (state && this.path && state.path === this.path && state.content instanceof Uint8Array)
        this.carried = state.content;
      if (state)
        history.replaceState(null, '');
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
      }
    }

    // Before the program starts: the log's folder, which a page's file
    // system has not, and the log the page before it carried.
    prepare(fs) {
      if (!this.path)
        return;
      const folder = this.path.substring(0, this.path.lastIndexOf('/'));
      if (folder)
        fs.mkdirTree(folder);
      if (this.carried)
        fs.writeFile(this.path, this.carried);
      this.carried = null;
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

    // Hands the log to the page "Start again" loads next in this tab.
    carry() {
      const content = this.read();
      if (!content)
        return;
      try {
        history.replaceState({ zorbelingeDebugLog: { path: this.path, content: new Uint8Array(content) } }, '');
      } catch (e) {
        // Over what the browser keeps in its history: the page starts again
        // with a new log.
        console.warn('The debug log is too large to keep across "Start again":', e);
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
