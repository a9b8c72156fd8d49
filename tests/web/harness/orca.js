// Orca, the screen reader of Linux desktops, on the test's own session bus
// and X server (on-xvfb.sh), and what it says. Orca speaks through a
// speech-dispatcher of the test's own, whose only voice is its dummy
// module, which says nothing aloud; what Orca says is what reaches
// speech-dispatcher, read from its log ("Queueing message |...|"). Orca's own
// debug log (`orca --debug-file`), which writes each utterance as "SPEECH
// OUTPUT" too, is kept for a test that fails: Orca writes it through a
// buffer, so its last lines come late. Their settings and files go into a
// home of their own, so that the machine's are not touched.
'use strict';

const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const { fail } = require('./report.js');
const { sleep, waitFor } = require('./wait.js');

const orca = '/usr/bin/orca';
const speechDispatcher = '/usr/bin/speech-dispatcher';

class Orca {
  static available() {
    for (const file of [orca, speechDispatcher]) {
      if (!fs.existsSync(file))
        return `${file} is not installed`;
    }
    if (!process.env.DBUS_SESSION_BUS_ADDRESS || !process.env.DISPLAY)
      return 'no session bus and X server (on-xvfb.sh gives them)';
    // Orca will not start beside another Orca of the same user, on whatever
    // display that one reads.
    try {
      const others = execFileSync('pgrep', ['-u', String(process.getuid()), '-x', 'orca'], { encoding: 'utf8' });
      return `another Orca of this user runs (process ${others.trim().split('\n').join(', ')}), beside which Orca does not start`;
    } catch {
      return undefined;
    }
  }

  // Orca's major version: what it says differs between 43 (Debian 12) and
  // 48 (Debian 13).
  static major() {
    const said = execFileSync(orca, ['--version'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    const version = /(\d+)\.\d+/.exec(said) || fail(`orca --version says: ${said}`);
    return Number(version[1]);
  }

  // Starts speech-dispatcher and Orca, and waits until Orca listens. Orca's
  // settings: the defaults, less the echo of each key pressed, which would
  // say every key the test types among what Orca says of the page, and
  // braille, for which Orca waits a while without a braille display.
  async start() {
    this.home = fs.mkdtempSync(path.join(os.tmpdir(), 'zorbelinge-orca-'));
    const prefs = path.join(this.home, 'orca');
    const speech = path.join(this.home, 'speech-dispatcher');
    const socket = path.join(speech, 'speechd.sock');
    fs.mkdirSync(prefs);
    fs.mkdirSync(speech);
    // libao's audio output finds its null device where there is no sound
    // server; the others give up, and speech-dispatcher with them.
    fs.writeFileSync(path.join(speech, 'speechd.conf'),
      'AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\nAudioOutputMethod "libao"\n');
    this.speechLog = path.join(speech, 'speech-dispatcher.log');
    this.speech = spawn(speechDispatcher, ['--run-single', '--timeout', '0', '--config-dir', speech,
      '--communication-method', 'unix_socket', '--socket-path', socket, '--log-dir', speech, '--log-level', '5',
      '--pid-file', path.join(speech, 'pid')], { env: { ...process.env, HOME: this.home }, stdio: 'ignore' });
    await waitFor('speech-dispatcher did not start', () => fs.existsSync(socket), 20);
    fs.writeFileSync(path.join(prefs, 'user-settings.conf'), JSON.stringify({
      general: { enableKeyEcho: false, enableBraille: false, firstStart: false },
      profiles: { default: { profile: ['Default', 'default'] } },
      pronunciations: {}, keybindings: {},
    }));
    this.log = path.join(this.home, 'debug.out');
    const env = {
      ...process.env, HOME: this.home, XDG_CONFIG_HOME: path.join(this.home, 'config'),
      XDG_DATA_HOME: path.join(this.home, 'data'), XDG_CACHE_HOME: path.join(this.home, 'cache'),
      SPEECHD_ADDRESS: `unix_socket:${socket}`,
    };
    const output = fs.openSync(path.join(this.home, 'orca.out'), 'w');
    this.process = spawn(orca, ['--user-prefs', prefs, `--debug-file=${this.log}`], {
      env, stdio: ['ignore', output, output],
    });
    fs.closeSync(output);
    this.seen = 0;
    // Orca says so as it starts, and then listens.
    await waitFor('Orca did not start', () => {
      if (this.process.exitCode !== null)
        fail(`Orca ended as it started: ${fs.readFileSync(path.join(this.home, 'orca.out'), 'utf8')}`);
      return this.utterances().includes('Screen reader on.');
    }, 60);
    await sleep(1000);
  }

  // Everything Orca has said, an utterance each, as speech-dispatcher took
  // it: SSML, with marks between the words.
  utterances() {
    let log = '';
    try {
      log = fs.readFileSync(this.speechLog, 'utf8');
    } catch {
      return [];
    }
    const entities = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };
    return [...log.matchAll(/Queueing message \|([\s\S]*?)\| with priority/g)].map((match) =>
      match[1].replace(/<[^>]*>/g, '').replace(/&(lt|gt|amp|quot|apos);/g, (_, name) => entities[name]).trim());
  }

  // What Orca has said since the last call: once it has said what `until`
  // matches (a string it holds, or a regular expression), if given, within
  // `seconds`, and has then been quiet for 2 s. Orca takes its time on a
  // busy machine: the test waits for it as a person waits to hear.
  async said(until, seconds = 30) {
    const matches = (line) => (until instanceof RegExp ? until.test(line) : line.includes(until));
    const end = Date.now() + seconds * 1000;
    let count = -1;
    let quietSince = Date.now();
    for (;;) {
      await sleep(250);
      const now = this.utterances().slice(this.seen);
      if (now.length !== count) {
        count = now.length;
        quietSince = Date.now();
      }
      const heard = until === undefined || now.some(matches);
      if ((heard && Date.now() - quietSince >= 2000) || Date.now() > end) {
        this.seen += now.length;
        if (!heard)
          fail(`Orca did not say ${until} (waited ${seconds} s); it said:\n  ${now.join('\n  ')}`);
        return now;
      }
    }
  }

  // Orca's debug log, for a test that failed: closed, Orca has written it
  // whole.
  async keep(file) {
    await this.close(false);
    if (fs.existsSync(this.log))
      fs.copyFileSync(this.log, file);
  }

  async close(files = true) {
    for (const started of [this.process, this.speech]) {
      if (started && started.exitCode === null && started.signalCode === null) {
        const ended = new Promise((resolve) => started.on('exit', resolve));
        started.kill();
        await Promise.race([ended, sleep(5000)]);
      }
    }
    if (this.home && files)
      fs.rmSync(this.home, { recursive: true, force: true });
  }
}

// Fails unless `said` holds an utterance that `expected` (a string it must
// contain, or a regular expression) matches.
function expectSaid(said, expected, what) {
  const matches = (line) => (expected instanceof RegExp ? expected.test(line) : line.includes(expected));
  if (!said.some(matches))
    fail(`${what}: Orca did not say ${expected}; it said:\n  ${said.join('\n  ')}`);
}

module.exports = { Orca, expectSaid };
