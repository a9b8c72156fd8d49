#pragma once

#include <QAccessible>
#include <QHash>
#include <QString>

#include <emscripten/val.h>

namespace app {

// A text as a JavaScript string, code unit for code unit: lone surrogates
// and NULs, which a pasted text may hold, stay as they are.
emscripten::val PageText(const QString &text);
// ...and back.
QString ProgramText(const emscripten::val &text);

// The visible windows' accessible tree, as the page's mirror takes it.
//
// Each call of Collect() gives an array of nodes in tree order, parents
// before their children, each with `id` (the toolkit's id of its
// interface), `parent` (0 for a window), `role` (one of "window", "dialog",
// "alertdialog", "group", "label", "textbox", "button"), `name`,
// `description`, `readOnly`, `disabled`, `modal` (a window no other takes
// input beside), and its place on the screen `x`, `y`, `width`, `height`.
// The node that has the focus also carries `focused` and, a text box, its
// selection as `selectionStart` and `selectionEnd`.
//
// A text box carries its text as `value` only when the text is not the one
// the last call gave for that node, or the node is new: a long text crosses
// to the page once, not at every call. The page keeps the text it was last
// given for each node that is still there, as this side keeps what it gave;
// both forget a node once a call no longer has it. So every array must
// reach the page, in order.
class PageNodes
{
public:
    emscripten::val Collect();

private:
    QHash<QAccessible::Id, QString> given_;
};

} // namespace app
