// The page's mirror (app/page/pagemirror.js): the elements over the canvas,
// one for each control, that screen readers and on-screen keyboards use.
// The cases read the program's state through them where the canvas shows
// only a picture: which dialog is up and where, what a field holds, what
// has the focus.
'use strict';

// Runs in the page (so it uses nothing from here): the mirror's elements
// that `which` picks, each as the cases read it, or null while the page has
// no mirror. `which`: { all: true }, { name } (an element's accessible name:
// its aria-label, or its text for a button or label) or { selector } (CSS,
// within the mirror). Texts past `limit` characters (0: none) are cut, their
// lengths kept.
function mirrorElements(which, limit) {
  const root = document.querySelector('.zorbelinge-mirror');
  if (!root)
    return null;
  const cut = (text) => (text === null || text === undefined || !limit ? text : text.slice(0, limit));
  const nameOf = (element) => element.getAttribute('aria-label') ?? element.textContent;
  let elements = [...root.querySelectorAll(which.selector || '[data-node]')];
  if (which.name !== undefined)
    elements = elements.filter((element) => element.dataset.node && nameOf(element) === which.name);
  return elements.map((element) => {
    const box = element.getBoundingClientRect();
    const description = element.getAttribute('aria-description');
    const value = element.tagName === 'INPUT' ? element.value : undefined;
    return {
      tag: element.tagName, node: element.dataset.node, role: element.getAttribute('role') || element.dataset.role,
      name: cut(nameOf(element)), label: cut(element.getAttribute('aria-label')),
      description: cut(description), descriptionLength: description ? description.length : 0,
      value: cut(value), valueLength: value ? value.length : 0,
      rect: { left: box.left, top: box.top, width: box.width, height: box.height },
      focused: document.activeElement === element, focusWithin: element.contains(document.activeElement),
      attributes: Object.fromEntries([...element.attributes].map((a) => [a.name, cut(a.value)])),
      // A dialog's buttons, by caption.
      buttons: [...element.querySelectorAll('button')].map((button) => button.textContent),
    };
  });
}

// One line an element, for a person to read: its tag, node, role, name,
// value and rectangle, and whether it has the focus. (What the page has
// not, WebDriver hands back as null, puppeteer as undefined.)
function describe(elements) {
  if (!elements)
    return 'The page has no mirror.\n';
  const quoted = (text, length) =>
    JSON.stringify(text) + (length > text.length ? ` (${length} characters)` : '');
  return elements.map((e) => [
    e.tag, `data-node=${e.node}`, `role=${e.role}`,
    e.label != null ? `aria-label=${quoted(e.label, e.label.length)}` : `text=${quoted(e.name, e.name.length)}`,
    e.description != null ? `aria-description=${quoted(e.description, e.descriptionLength)}` : '',
    e.value != null ? `value=${quoted(e.value, e.valueLength)}` : '',
    `at ${e.rect.left},${e.rect.top} ${e.rect.width}x${e.rect.height}`,
    e.focused ? 'focused' : '',
  ].filter(Boolean).join(' ')).join('\n') + '\n';
}

module.exports = { mirrorElements, describe };
