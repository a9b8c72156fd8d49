#include "app/page/pagenodes_wasm.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdint>
#include <string_view>
#include <utility>

namespace app {

using emscripten::val;

val PageText(const QString &text)
{
    static const val fromCodes = val::module_property("zorbelingeMirror")["text"];
    return fromCodes(val(reinterpret_cast<std::uintptr_t>(text.utf16())), val(text.size()));
}

QString ProgramText(const val &text)
{
    if (!text.isString())
        return {};
    static const val toCodes = val::module_property("stringToUTF16");
    const int length = text["length"].as<int>();
    QString result(length, Qt::Uninitialized);
    toCodes(text, val(reinterpret_cast<std::uintptr_t>(result.utf16())), val((length + 1) * 2));
    return result;
}

namespace {

// The page's word for a control of the toolkit's role; empty for what a
// page shows nothing of (a dialog's icon, say), though its children still
// count.
const char *PageRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Window:
        return "window";
    case QAccessible::Dialog:
        return "dialog";
    case QAccessible::AlertMessage:
        return "alertdialog";
    case QAccessible::EditableText:
        return "textbox";
    case QAccessible::PushButton:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
        return "button";
    case QAccessible::StaticText:
        return "label";
    case QAccessible::Graphic:
    case QAccessible::Separator:
    case QAccessible::Animation:
        return "";
    default:
        return "group";
    }
}

bool IsWindowRole(const char *role)
{
    return role == std::string_view("window") || role == std::string_view("dialog")
        || role == std::string_view("alertdialog");
}

class Collector
{
public:
    explicit Collector(const QHash<QAccessible::Id, QString> &given)
        : given_(given),
          origin_(QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().topLeft()
                                                   : QPoint()),
          focus_(QAccessible::queryAccessibleInterface(QGuiApplication::focusObject())),
          modal_(QAccessible::queryAccessibleInterface(QApplication::activeModalWidget()))
    { }

    void Add(QAccessibleInterface *node, QAccessible::Id parent)
    {
        if (!node || !node->isValid())
            return;
        const QAccessible::State state = node->state();
        if (state.invisible)
            return;
        const char *role = PageRole(node->role());
        QAccessible::Id id = parent;
        if (*role) {
            id = QAccessible::uniqueId(node);
            nodes_.call<void>("push", Describe(*node, id, parent, role, state));
        }
        for (int i = 0, count = node->childCount(); i < count; ++i) {
            QAccessibleInterface *child = node->child(i);
            // A window's windows (its dialogs) are the application's
            // children too, and mirrored there.
            if (child && child->object() && child->object()->isWidgetType()
                && static_cast<QWidget *>(child->object())->isWindow())
                continue;
            Add(child, id);
        }
    }

    val Nodes() const { return nodes_; }
    QHash<QAccessible::Id, QString> TakeTexts() { return std::move(texts_); }

private:
    val Describe(QAccessibleInterface &node, QAccessible::Id id, QAccessible::Id parent, const char *role,
        const QAccessible::State &state)
    {
        val out = val::object();
        out.set("id", id);
        out.set("parent", parent);
        out.set("role", val(role));
        out.set("name", PageText(node.text(QAccessible::Name)));
        QString description = node.text(QAccessible::Description);
        // A message's text is its value, which a page reads as the dialog's
        // description.
        if (description.isEmpty() && IsWindowRole(role))
            description = node.text(QAccessible::Value);
        out.set("description", PageText(description));
        out.set("readOnly", bool(state.readOnly));
        out.set("disabled", bool(state.disabled));
        out.set("modal", &node == modal_);
        const QRect place = node.rect().translated(-origin_);
        out.set("x", place.x());
        out.set("y", place.y());
        out.set("width", place.width());
        out.set("height", place.height());
        if (QAccessibleTextInterface *text = node.textInterface()) {
            // A line edit hands out its own text, shared, not a copy: what
            // is kept here is copied only when the control next changes its
            // text, and an unchanged text is known as such at once.
            const QString value = text->text(0, text->characterCount());
            const auto given = given_.constFind(id);
            if (given == given_.cend() || !Same(*given, value))
                out.set("value", PageText(value));
            texts_.insert(id, value);
            if (&node == focus_) {
                int start = text->cursorPosition();
                int end = start;
                if (text->selectionCount() > 0)
                    text->selection(0, &start, &end);
                out.set("selectionStart", start);
                out.set("selectionEnd", end);
            }
        }
        if (&node == focus_)
            out.set("focused", true);
        return out;
    }

    static bool Same(const QString &a, const QString &b)
    {
        return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    }

    const QHash<QAccessible::Id, QString> &given_;
    QHash<QAccessible::Id, QString> texts_;
    QPoint origin_;
    QAccessibleInterface *focus_;
    QAccessibleInterface *modal_;
    val nodes_ = val::array();
};

} // namespace

val PageNodes::Collect()
{
    Collector collector(given_);
    if (QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp)) {
        for (int i = 0, count = application->childCount(); i < count; ++i)
            collector.Add(application->child(i), 0);
    }
    given_ = collector.TakeTexts();
    return collector.Nodes();
}

} // namespace app
