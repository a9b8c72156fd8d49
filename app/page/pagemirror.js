// The page's half of the mirror (pagemirror_wasm.cpp has the program's). The
// program paints its windows into a canvas, of which a browser knows no
// more than that it is a picture. Over it, the mirror keeps one element for
// each control, in the same place: a text field is an <input>, a button a
// <button>, a label its text, a window a region or an alert dialog. Screen
// readers read those; the focused text field's <input> is where on-screen
// keyboards and input methods type. The elements are not seen (their
// colours are transparent) and let the mouse and fingers through to the
// canvas, so that the program handles clicks and taps as before.
//
// The program tells the mirror what its windows hold after each change
// (update, with the nodes pagenodes_wasm.h describes); what happens to an
// element comes back to the program through the functions it exports:
// Module.zorbelingeFocus(id), zorbelingePress(id) and
// zorbelingeSetText(id, text, selectionStart, selectionEnd).
//
// The rules the two halves keep:
//  - A text box's text crosses only when it changed: a node without `value`
//    keeps the text the mirror was last given for it (`texts`). Both halves
//    forget a node once an update no longer has it.
//  - One update at a time. What the mirror itself does to the elements
//    while it takes an update (the focus it moves there) is its own doing,
//    not the pupil's, and goes back to the program as nothing; the program
//    for its part never sends an update from inside another.
//  - What the pupil does to an element goes to the program, which answers
//    with an update saying what the control took; an element whose text
//    may differ from the control's until then is marked `stale`, and takes
//    the control's text at the next update that may give it, unless an
//    input method is still composing in it.
//
// With ?debug-mirror in the page's address, the elements are outlined and
// their text shown, and each update is logged on the console.
//
// Keys pressed while an element has the focus are the program's, as they
// are while the canvas has it: they are handed on to the canvas, and only
// what the program leaves alone reaches the element. An input method's keys
// while it composes are left to the element; its text arrives with the
// element's input events.
Module['zorbelingeMirror'] = (function () {
  'use strict';

  let elements = new Map();
  // The text the program last gave for each text box, by node.
  let texts = new Map();
  // Set while an update is being taken; an update that would arrive
  // meanwhile is taken after it.
  let updating = false;
  let queued = null;
  const debug = typeof location === 'object' && /[?&]debug-mirror(=|&|$)/.test(location.search);
  let root = null;
  let canvas = null;
  let announcer = null;
  // The lines the announcer is to say, and the timer that gives them to it.
  let toSay = [];
  let sayLater = 0;
  let focusedId = 0;
  // The dialogs the page shows (windowsShown), by node.
  let dialogs = new Set();
  // The element of the modal dialog that is up, or null.
  let modalWindow = null;
  let composing = false;
  // Whether the pupil works in the program's window, rather than in the
  // rest of the page (its Save button, say): only then does the mirror move
  // the browser's focus to where the program has it.
  let engaged = true;
  // Until the pupil first presses into the window or types, the focus is
  // where the program put it at the start, not where the pupil did.
  let untouched = true;

  const hidden = 'position:absolute;margin:0;padding:0;border:0;background:transparent;' +
    'color:transparent;caret-color:transparent;outline:none;box-shadow:none;overflow:hidden;' +
    'white-space:nowrap;font:16px sans-serif;pointer-events:none;box-sizing:border-box;' +
    '-webkit-appearance:none;appearance:none;-webkit-tap-highlight-color:transparent;';

  // The text at `address` in the program's memory, `length` UTF-16 code
  // units, exactly: the runtime's own conversion stops at a NUL.
  function text(address, length) {
    const codes = HEAPU16.subarray(address >> 1, (address >> 1) + length);
    let result = '';
    for (let at = 0; at < codes.length; at += 0x2000)
      result += String.fromCharCode.apply(null, codes.subarray(at, at + 0x2000));
    return result;
  }

  function mount() {
    const host = Module['qtContainerElements'] && Module['qtContainerElements'][0];
    // Qt 6.4 draws into a canvas in the page; Qt 6.5 and later put each
    // window, with its canvas, into a shadow root of their own.
    const shadow = host && host.querySelector('#qt-shadow-container');
    canvas = host && (host.querySelector('canvas') ||
      (shadow && shadow.shadowRoot && shadow.shadowRoot.querySelector('canvas')));
    if (!canvas)
      return false;
    if (getComputedStyle(host).position === 'static')
      host.style.position = 'relative';
    // Its rules (a selection not seen; outlines with ?debug-mirror) are the
    // page's style sheet's (page.css): a page that allows no style of its
    // own (a Content-Security-Policy without 'unsafe-inline') refuses a
    // <style> element.
    root = document.createElement('div');
    root.className = debug ? 'zorbelinge-mirror debug' : 'zorbelinge-mirror';
    root.style.cssText = 'position:absolute;left:0;top:0;width:0;height:0;pointer-events:none;';
    announcer = document.createElement('div');
    announcer.setAttribute('role', 'status');
    announcer.setAttribute('aria-live', 'polite');
    announcer.style.cssText = hidden + 'left:0;top:0;width:1px;height:1px;';
    root.append(announcer);
    host.appendChild(root);

    root.addEventListener('keydown', handOnKey);
    root.addEventListener('keyup', handOnKey);
    root.addEventListener('compositionstart', () => { composing = true; });
    root.addEventListener('compositionend', (event) => {
      composing = false;
      textChanged(event);
    });
    root.addEventListener('input', textChanged);
    root.addEventListener('focusin', focusIn);
    root.addEventListener('click', pressed);
    // The toolkit would paste a second time what the element pastes; the
    // element's paste reaches the program as its input event.
    addEventListener('paste', (event) => {
      if (root.contains(event.target))
        event.stopImmediatePropagation();
    }, true);
    // A click into the canvas would take the focus from the element the
    // program has just given it.
    canvas.addEventListener('focus', () => {
      const element = elements.get(focusedId);
      if (element)
        element.focus({ preventScroll: true });
    });
    host.addEventListener('pointerdown', () => { engaged = true; }, true);
    host.addEventListener('pointerdown', firstPress, true);
    for (const type of ['keydown', 'input'])
      host.addEventListener(type, () => { untouched = false; }, true);
    watchZoom();
    document.addEventListener('focusin', (event) => {
      if (!host.contains(event.target))
        engaged = false;
    });
    return true;
  }

  // The field that has the focus from the start was not entered by the
  // pupil: their first press into it (a tap, a click) enters it, and
  // selects its text once released, as entering any field by a click does.
  // On a tablet that is the tap that brings up the keyboard, whose first
  // key then replaces the text.
  function firstPress(event) {
    if (!untouched)
      return;
    untouched = false;
    const id = focusedId;
    const element = elements.get(id);
    if (!element || element.tagName !== 'INPUT')
      return;
    const box = element.getBoundingClientRect();
    const x = event.clientX;
    const y = event.clientY;
    if (x < box.left || x >= box.right || y < box.top || y >= box.bottom)
      return;
    // After the program has taken the release, which places the caret: a
    // finger's as a touch, the mouse's as a pointer. Qt 6.8 keeps a
    // pointer's events to its window: the release is heard on its way there,
    // and acted on once the program has had it.
    const release = event.pointerType === 'mouse' ? 'pointerup' : 'touchend';
    event.currentTarget.addEventListener(release, () => setTimeout(() => {
      const text = texts.get(id) || '';
      if (focusedId === id && !composing)
        Module['zorbelingeSetText'](id, text, 0, text.length);
    }), { once: true, capture: true });
  }

  // The screen's pixels to a page's pixel, as the toolkit counts them: the
  // browser's zoom, and a pinch that zooms out.
  function pixelRatio() {
    const scale = window.visualViewport ? visualViewport.scale : 1;
    return Math.min(devicePixelRatio * scale, devicePixelRatio);
  }

  // When that changes, the program paints its windows anew at the new
  // scale and the elements follow, at once, not at the next event.
  function watchZoom() {
    let ratio = pixelRatio();
    const check = () => {
      if (pixelRatio() === ratio)
        return;
      ratio = pixelRatio();
      if (Module['zorbelingeZoomed'])
        Module['zorbelingeZoomed']();
    };
    addEventListener('resize', check);
    if (window.visualViewport)
      visualViewport.addEventListener('resize', check);
    // A window moved to a screen of another pixel ratio is not resized.
    const watchResolution = () => matchMedia(`(resolution: ${devicePixelRatio}dppx)`)
      .addEventListener('change', () => {
        check();
        watchResolution();
      }, { once: true });
    watchResolution();
  }

  function handOnKey(event) {
    if (event.isComposing || event.keyCode === 229)
      return;
    // WebKitGTK names the key of Shift+Tab (the X keyboard's ISO_Left_Tab)
    // "Unidentified", which the program would not know as Tab.
    const key = event.key === 'Unidentified' && event.code === 'Tab' ? 'Tab' : event.key;
    const copy = new KeyboardEvent(event.type, {
      key, code: event.code, location: event.location, repeat: event.repeat,
      ctrlKey: event.ctrlKey, shiftKey: event.shiftKey, altKey: event.altKey, metaKey: event.metaKey,
      bubbles: true, cancelable: true,
    });
    for (const legacy of ['keyCode', 'charCode', 'which'])
      Object.defineProperty(copy, legacy, { value: event[legacy] });
    const taken = !canvas.dispatchEvent(copy);
    // A button's keys are all the program's: the browser's own (Enter and
    // Space click it) would press it a second time.
    if (taken || event.target.tagName === 'BUTTON')
      event.preventDefault();
  }

  function idOf(element) {
    return Number(element && element.dataset.node);
  }

  function textChanged(event) {
    const element = event.target;
    if (updating || element.tagName !== 'INPUT' || element.readOnly)
      return;
    element.stale = true;
    if (blocked(element)) {
      element.value = texts.get(idOf(element)) || '';
      return;
    }
    Module['zorbelingeSetText'](idOf(element), element.value, element.selectionStart,
      element.selectionEnd);
  }

  function focusIn(event) {
    const id = idOf(event.target);
    if (updating || !id || id === focusedId)
      return;
    const focused = elements.get(focusedId);
    if (blocked(event.target) && focused)
      focused.focus();
    else if (!blocked(event.target))
      Module['zorbelingeFocus'](id);
  }

  function pressed(event) {
    const id = idOf(event.target.closest('[data-node]'));
    if (!updating && event.target.tagName === 'BUTTON' && id && !blocked(event.target))
      Module['zorbelingePress'](id);
  }

  function make(node) {
    let element;
    switch (node.role) {
    case 'textbox':
      element = document.createElement('input');
      element.type = 'text';
      // What an on-screen keyboard would do to a word on its own: numbers
      // and colour words are typed as they are meant.
      element.setAttribute('autocapitalize', 'off');
      element.setAttribute('autocorrect', 'off');
      element.setAttribute('autocomplete', 'off');
      element.spellcheck = false;
      break;
    case 'button':
      element = document.createElement('button');
      element.type = 'button';
      break;
    case 'window':
      element = document.createElement('section');
      break;
    // A message box too is a dialog to screen readers, not an alert dialog:
    // Chromium tells of an alert dialog as an alert each time it shows it
    // and again as the focus enters, and Orca says each.
    case 'dialog':
    case 'alertdialog':
      element = document.createElement('div');
      element.setAttribute('role', 'dialog');
      break;
    default:
      element = document.createElement('div');
      if (node.role === 'group')
        element.setAttribute('role', 'group');
    }
    element.dataset.node = node.id;
    element.dataset.role = node.role;
    element.style.cssText = hidden;
    element.stale = true;
    if (node.role === 'window' || node.role === 'group' || node.role.endsWith('dialog'))
      element.style.overflow = 'visible';
    return element;
  }

  function setAttribute(element, name, value) {
    if (value)
      element.getAttribute(name) !== value && element.setAttribute(name, value);
    else
      element.removeAttribute(name);
  }

  function apply(element, node, parent) {
    const style = element.style;
    const px = (value) => value + 'px';
    style.left = px(node.x - (parent ? parent.x : 0));
    style.top = px(node.y - (parent ? parent.y : 0));
    style.width = px(node.width);
    style.height = px(node.height);
    if (node.role === 'label' || node.role === 'button') {
      if (element.textContent !== node.name)
        element.textContent = node.name;
    } else {
      setAttribute(element, 'aria-label', node.name);
    }
    setAttribute(element, 'aria-description', node.description);
    if (node.role.endsWith('dialog'))
      setAttribute(element, 'aria-modal', node.modal ? 'true' : '');
    if (node.role === 'textbox') {
      element.readOnly = node.readOnly;
      if ('value' in node)
        element.stale = true;
      // An input method's text is the element's until it is done.
      if (element.stale && !(composing && document.activeElement === element)) {
        const value = texts.get(node.id) || '';
        if (element.value !== value)
          element.value = value;
        element.stale = false;
      }
    }
    if (element.tagName === 'BUTTON')
      element.disabled = node.disabled;
  }

  // The texts the update gives, kept by node: those of nodes it no longer
  // has are forgotten. What a screen reader hears without moving there: the
  // new text of each field the pupil is not in (a row's result, which its
  // button wrote), said with the field's name, one line each.
  function takeTexts(nodes) {
    const next = new Map();
    const said = [];
    for (const node of nodes) {
      if (node.role !== 'textbox')
        continue;
      const before = texts.get(node.id);
      if (!('value' in node)) {
        next.set(node.id, before === undefined ? '' : before);
        continue;
      }
      next.set(node.id, node.value);
      if (before !== undefined && before !== node.value && !node.focused && node.value)
        said.push(node.name ? node.name + ': ' + node.value : node.value);
    }
    texts = next;
    return said;
  }

  // Orca 48 passes over a text that comes within a tenth of a second of
  // another (the output field's own, which the same update gives): the
  // lines come a quarter of a second later, those of updates meanwhile
  // with them.
  function announce(said) {
    if (!said.length)
      return;
    toSay.push(...said);
    if (sayLater)
      return;
    sayLater = setTimeout(() => {
      const lines = toSay;
      toSay = [];
      sayLater = 0;
      announcer.replaceChildren(...lines.map((line) => {
        const each = document.createElement('div');
        each.textContent = line;
        return each;
      }));
    }, 250);
  }

  function update(nodes) {
    // The texts first: the program counts them as given, whether or not
    // the page can show them yet.
    const said = takeTexts(nodes);
    if (!root && !mount())
      return;
    if (updating) {
      queued = { nodes, said: [...(queued ? queued.said : []), ...said] };
      return;
    }
    updating = true;
    try {
      for (let next = { nodes, said }; next; next = queued, queued = null) {
        place(next.nodes);
        announce(next.said);
        if (debug)
          log(next.nodes);
      }
    } finally {
      updating = false;
    }
  }

  function place(nodes) {
    const byId = new Map();
    const next = new Map();
    const { shown, windowOf } = windowsShown(nodes);
    let modal = null;
    let focused = null;
    for (const node of nodes) {
      if (!shown.has(windowOf.get(node.id)))
        continue;
      byId.set(node.id, node);
      let element = elements.get(node.id);
      if (!element || element.dataset.role !== node.role)
        element = make(node);
      next.set(node.id, element);
      const parentNode = node.parent ? byId.get(node.parent) : null;
      const parent = parentNode ? next.get(node.parent) : root;
      // In tree order, after the siblings placed before it.
      const before = parent.lastPlaced ? parent.lastPlaced.nextSibling : parent.firstChild;
      if (element.parentNode !== parent || element !== before)
        parent.insertBefore(element, before);
      parent.lastPlaced = element;
      apply(element, node, parentNode);
      if (node.modal)
        modal = element;
      if (node.focused)
        focused = node;
    }
    elements.forEach((element, id) => {
      if (next.get(id) !== element)
        element.remove();
    });
    root.lastPlaced = null;
    for (const element of next.values())
      element.lastPlaced = null;
    elements = next;
    modalWindow = modal;
    follow(focused);
    select(focused);
  }

  // Beside a modal dialog, the windows take no input, in the page either:
  // what a screen reader does to their elements goes nowhere. (They stay
  // in the page, hidden from screen readers by the dialog's aria-modal. Made
  // inert, they would leave the accessibility tree as the focus enters the
  // dialog, and a screen reader in Firefox, Orca, finding its place gone,
  // would move into the dialog before the focus does and not say it.)
  function blocked(element) {
    return modalWindow !== null && !modalWindow.contains(element);
  }

  // The windows whose elements the page has: every window, and a dialog
  // once the program's focus is in it, from then on. A dialog's element
  // comes with the focus in it, modal as it will stay, where the program
  // shows the dialog first, then places it, makes it modal and gives it the
  // focus, each in an update of its own: a screen reader says the dialog
  // once, as the focus enters it, not at each step. Gives the window of
  // each node too, by node.
  function windowsShown(nodes) {
    const windowOf = new Map();
    let focusedWindow = 0;
    for (const node of nodes) {
      windowOf.set(node.id, node.parent ? windowOf.get(node.parent) : node.id);
      if (node.focused)
        focusedWindow = windowOf.get(node.id);
    }
    const shown = new Set();
    const shownDialogs = new Set();
    for (const node of nodes) {
      if (node.parent)
        continue;
      if (!node.role.endsWith('dialog')) {
        shown.add(node.id);
      } else if (node.id === focusedWindow || dialogs.has(node.id)) {
        shown.add(node.id);
        shownDialogs.add(node.id);
      }
    }
    dialogs = shownDialogs;
    return { shown, windowOf };
  }

  function log(nodes) {
    const lines = nodes.map((node) => {
      let line = `${node.id}<${node.parent} ${node.role} "${node.name}" ${node.x},${node.y} ${node.width}x${node.height}`;
      if ('value' in node)
        line += ` value(${node.value.length})`;
      if (node.focused)
        line += ' focused';
      if (node.modal)
        line += ' modal';
      return line;
    });
    console.debug(`mirror: update of ${nodes.length} nodes\n  ${lines.join('\n  ')}`);
  }

  // The browser's focus goes where the program's is: a screen reader says
  // so, and on a tablet a text field's element brings up the keyboard,
  // which goes again when a button takes the focus.
  function follow(node) {
    focusedId = node ? node.id : 0;
    const element = node && elements.get(node.id);
    const active = document.activeElement;
    if (element && active === element)
      return;
    const ours = !active || active === document.body || active === canvas || root.contains(active);
    if (!ours && !engaged)
      return;
    // Where the program's focus is on nothing mirrored (for a moment, while
    // a dialog comes or goes), its keys still reach it from the element that
    // has the browser's focus, which hands them on, or else through the
    // canvas; a screen reader stays where it is rather than say the canvas.
    if (element)
      element.focus();
    else if (active !== canvas && !root.contains(active))
      canvas.focus({ preventScroll: true });
  }

  // The focused field's selection, as the program has it: the first key
  // replaces a text selected on entering the field.
  function select(node) {
    const element = node && elements.get(node.id);
    if (!element || element.tagName !== 'INPUT' || composing || document.activeElement !== element)
      return;
    if (element.selectionStart !== node.selectionStart || element.selectionEnd !== node.selectionEnd)
      element.setSelectionRange(node.selectionStart, node.selectionEnd);
  }

  return { update, text };
})();
