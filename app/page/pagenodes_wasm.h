#pragma once

#include <QString>

#include <emscripten/val.h>

class QAccessibleInterface;

namespace app {

// A text as a JavaScript string, code unit for code unit: lone surrogates
// and NULs, which a pasted text may hold, stay as they are.
emscripten::val PageText(const QString &text);
// ...and back.
QString ProgramText(const emscripten::val &text);

// The visible windows' accessible tree, as the page's mirror takes it: an
// array of nodes in tree order, parents before their children, each with
// `id` (the toolkit's id of its interface), `parent` (0 for a window),
// `role` (one of "window", "dialog", "alertdialog", "group", "label",
// "textbox", "button"), `name`, `description`, `value` (a text box's text),
// `readOnly`, `disabled`, `modal` (a window no other takes input beside),
// and its place on the screen `x`, `y`, `width`, `height`. The node that
// has the focus also carries `focused` and, a text box, its selection as
// `selectionStart` and `selectionEnd`.
emscripten::val PageNodes();

} // namespace app
