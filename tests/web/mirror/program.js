// The stand-in for the program beside the page's mirror (index.html): the
// functions the program exports, which here only note their calls, and
// what the mirror shows. In a file of its own, as the site's scripts are:
// the page is served under the site's policy, which runs no inline script.
'use strict';
var calls = [];
var HEAPU16 = new Uint16Array(0x6000);
var Module = {
  qtContainerElements: [document.getElementById('host')],
  zorbelingeFocus: (id) => calls.push(['focus', id]),
  zorbelingePress: (id) => calls.push(['press', id]),
  zorbelingeSetText: (id, text, start, end) => {
    calls.push(['setText', id, text, start, end]);
    if (window.program)
      window.program(id, text, start, end);
  },
};
// What the mirror shows: each element with what a screen reader and an
// on-screen keyboard take from it.
function mirrored() {
  return [...document.querySelectorAll('.zorbelinge-mirror [data-node]')].map((element) => ({
    id: Number(element.dataset.node),
    tag: element.tagName.toLowerCase(),
    role: element.getAttribute('role'),
    parent: Number(element.parentElement.dataset.node || 0),
    label: element.getAttribute('aria-label') || element.textContent,
    value: element.tagName === 'INPUT' ? element.value : undefined,
    modal: element.getAttribute('aria-modal'),
    focused: document.activeElement === element,
  }));
}
