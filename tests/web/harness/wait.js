// Waiting for the page: it answers in its own time, which on a busy machine
// is many times what it is on a quiet one.
'use strict';

const { fail } = require('./report.js');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `check` until it returns something other than undefined, null or
// false, and returns that; fails with `what` after `seconds`. (WebDriver
// hands back a script's undefined as null.)
async function waitFor(what, check, seconds = 20) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value !== undefined && value !== null && value !== false)
      return value;
    if (Date.now() > end)
      fail(`${what} (waited ${seconds} s)`);
    await sleep(100);
  }
}

module.exports = { sleep, waitFor };
