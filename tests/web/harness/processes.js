// A browser's processes, found by a mark in their environment that the
// harness gives the browser it starts (every process a browser starts
// inherits it), and its folders removed only once they have all ended: a
// browser's helpers (WebKitGTK's web and network processes, Chromium's)
// may outlive the process the driver ends, and go on writing into its
// profile (Mesa's shader cache, on Debian 13).
'use strict';

const fs = require('fs');
const path = require('path');

const { sleep } = require('./wait.js');

const mark = 'ZORBELINGE_BROWSER';

// The environment that marks a browser's processes with `tag`.
function marked(tag) {
  return { ...process.env, [mark]: tag };
}

// The processes whose environment has the mark `tag`.
function processesOf(tag) {
  const wanted = `${mark}=${tag}`;
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid)
      continue;
    try {
      if (fs.readFileSync(path.join('/proc', entry, 'environ'), 'latin1').split('\0').includes(wanted))
        found.push(Number(entry));
    } catch {
      // Gone meanwhile, or not ours to read.
    }
  }
  return found;
}

// Waits until no process has the mark `tag`: up to 20 s for them to end of
// themselves, then they are killed and waited for.
async function endProcessesOf(tag) {
  for (const [seconds, signal] of [[20, null], [10, 'SIGKILL']]) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const left = processesOf(tag);
      if (!left.length)
        return;
      if (Date.now() > end)
        break;
      await sleep(100);
    }
    for (const pid of processesOf(tag)) {
      try {
        process.kill(pid, signal || 'SIGTERM');
      } catch {
        // Ended meanwhile.
      }
    }
  }
  if (processesOf(tag).length)
    console.log(`processes of the browser (${tag}) are still there: ${processesOf(tag).join(', ')}`);
}

// Removes `folder` once the processes marked `tag` have ended. Whatever
// stands in the way is said, not failed: the case's checks are done.
async function removeAfter(tag, folder) {
  await endProcessesOf(tag);
  try {
    fs.rmSync(folder, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  } catch (error) {
    console.log(`the browser's folder could not be removed: ${error.message}`);
  }
}

module.exports = { marked, processesOf, endProcessesOf, removeAfter };
