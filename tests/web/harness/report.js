// How a case ends other than passing, and what it says it leaves out.
'use strict';

// A check that did not hold: the test fails with its message alone, without
// a stack (anything else thrown is a fault of the test itself).
class Failure extends Error {}

// The browser's own process for the page crashed under the case: a fault of
// the browser's, which no page can cause (WebKitGTK's, seen in whole runs
// only, while the program starts). index.js runs such a case once more.
class BrowserCrash extends Failure {}

function fail(message) {
  throw new Failure(message);
}

// Exits as CTest's SKIP_RETURN_CODE, where what the test needs is missing.
function skip(message) {
  console.log(`skipped: ${message}`);
  process.exit(77);
}

// Says, once a test, what it leaves out in this engine, and why.
function notChecked(t, reason) {
  if (!t.said.has(reason))
    console.log(`not checked in ${t.engine}: ${reason}`);
  t.said.add(reason);
}

module.exports = { Failure, BrowserCrash, fail, skip, notChecked };
