// The clipboard of the X server a browser is shown in, as another program on
// the same desktop reads and fills it (xclip): given to a driver's class.
'use strict';

const { execFileSync, spawn } = require('child_process');

const { waitFor } = require('./wait.js');

// Room for the longest text a case pastes, with its reading back.
const maxBuffer = 64 * 1024 * 1024;

const XClipboard = (Driver) => class extends Driver {
  async clipboard() {
    try {
      return execFileSync('xclip', ['-o', '-selection', 'clipboard'],
        { encoding: 'utf8', timeout: 5000, maxBuffer, stdio: ['ignore', 'pipe', 'ignore'] });
    } catch {
      return '';
    }
  }

  // The X primary selection: what is selected on the desktop.
  async primarySelection() {
    try {
      return execFileSync('xclip', ['-o', '-selection', 'primary'],
        { encoding: 'utf8', timeout: 5000, stdio: ['ignore', 'pipe', 'ignore'] });
    } catch {
      return '';
    }
  }

  // xclip holds the text until another program takes the clipboard, or
  // until it is ended here.
  async setClipboard(text) {
    this.dropClipboard();
    this.holder = spawn('xclip', ['-quiet', '-selection', 'clipboard', '-i'], { stdio: ['pipe', 'ignore', 'ignore'] });
    this.holder.stdin.end(text);
    await waitFor('xclip did not take the clipboard', async () => (await this.clipboard()) === text, 5);
  }

  dropClipboard() {
    if (this.holder && this.holder.exitCode === null)
      this.holder.kill();
    this.holder = undefined;
  }
};

module.exports = { XClipboard };
