// What a failed case leaves behind, beside the test's other output: what the
// page showed, and its elements (the mirror), at the moment it failed.
'use strict';

const fs = require('fs');
const path = require('path');

const { describe, mirrorElements } = require('./mirror.js');

// `promise`, or a failure after `seconds`: a page that hangs (the case may
// have failed for that) must not hold the test until CTest ends it.
function within(seconds, promise) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`no answer from the browser in ${seconds} s`)), seconds * 1000);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Writes OUTDIR/TEST-failed.png and OUTDIR/TEST-failed.txt (TEST: the CTest
// test's name, web.CASE.ENGINE) and prints their paths. What cannot be had
// (a browser that did not start, a page going away) is said instead.
async function recordFailure(t, browser) {
  const base = path.join(t.outdir, `${t.test}-failed`);
  try {
    fs.writeFileSync(`${base}.png`, await within(20, browser.png()));
    console.log(`the page at the failure: ${base}.png`);
  } catch (error) {
    console.log(`no screenshot of the failure: ${error.message}`);
  }
  try {
    // Whole texts would be a megabyte of a pasted field.
    const elements = await within(20, browser.evaluate(mirrorElements, { all: true }, 200));
    fs.writeFileSync(`${base}.txt`, describe(elements));
    console.log(`the page's elements at the failure: ${base}.txt`);
  } catch (error) {
    console.log(`no dump of the page's elements at the failure: ${error.message}`);
  }
}

// Deletes what an earlier run of the test left, which would tell of a
// failure this run does not have.
function forgetFailure(t) {
  for (const extension of ['png', 'txt'])
    fs.rmSync(path.join(t.outdir, `${t.test}-failed.${extension}`), { force: true });
}

module.exports = { recordFailure, forgetFailure };
