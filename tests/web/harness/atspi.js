// The page through the desktop's accessibility bus (AT-SPI), as a screen
// reader on Linux reads it and acts on it: atspi.py, a client of the bus
// (python3-pyatspi), asked one request at a time. Started before the
// browser, which then offers its accessibility tree; on the session bus
// on-xvfb.sh gives the test.
'use strict';

const { spawn, execFileSync } = require('child_process');
const path = require('path');
const readline = require('readline');

const { fail } = require('./report.js');
const { sleep, waitFor } = require('./wait.js');

const python = '/usr/bin/python3';

class AtSpi {
  // Why the bus cannot be had here, or nothing.
  static available() {
    if (!process.env.DBUS_SESSION_BUS_ADDRESS)
      return 'no session bus (on-xvfb.sh gives one)';
    try {
      execFileSync(python, ['-c', 'import pyatspi'], { stdio: 'ignore' });
    } catch {
      return 'python3-pyatspi is not installed';
    }
    return undefined;
  }

  async start() {
    this.client = spawn(python, [path.join(__dirname, 'atspi.py')], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.answers = [];
    this.waiting = [];
    readline.createInterface({ input: this.client.stdout }).on('line', (line) => {
      const waiter = this.waiting.shift();
      if (waiter)
        waiter(JSON.parse(line));
    });
    this.client.on('exit', () => this.waiting.splice(0).forEach((waiter) => waiter({ error: 'atspi.py has ended' })));
    const ready = await new Promise((resolve) => this.waiting.push(resolve));
    if (!ready.ready)
      fail(`the accessibility bus's client did not start: ${ready.error}`);
  }

  async ask(request) {
    const answer = new Promise((resolve) => this.waiting.push(resolve));
    this.client.stdin.write(JSON.stringify(request) + '\n');
    const got = await answer;
    if (got.error)
      fail(`AT-SPI: ${got.error}`);
    return got;
  }

  // The page's objects (atspi.py says what each holds), once the browser
  // offers them.
  async nodes(seconds = 20) {
    let last;
    return waitFor('the browser offers no page titled Zorbelinge with its fields on the accessibility bus', async () => {
      const answer = new Promise((resolve) => this.waiting.push(resolve));
      this.client.stdin.write('{"do": "nodes"}\n');
      last = await answer;
      return !last.error && last.nodes.some((node) => node.role === 'entry') && last.nodes;
    }, seconds).catch((error) => fail(`${error.message}: ${last.error || 'no field'}`));
  }

  async node(role, name) {
    return (await this.nodes()).find((node) => node.role === role && node.name === name)
      || fail(`no ${role} "${name}" on the accessibility bus`);
  }

  // What a screen reader does to an object: gives it the focus, or does its
  // action (presses a button).
  async focus(role, name) {
    await this.ask({ do: 'focus', role, name });
    await sleep(150);
  }

  async press(role, name) {
    await this.ask({ do: 'press', role, name });
    await sleep(150);
  }

  // The events since the last call.
  async events() {
    return (await this.ask({ do: 'events' })).events;
  }

  close() {
    if (this.client && this.client.exitCode === null)
      this.client.stdin.end();
  }
}

module.exports = { AtSpi };
