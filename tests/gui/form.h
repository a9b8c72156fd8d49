#pragma once

// What the tests know of the window, read from where it is written: the
// form (uzorbelinge.ui) for where the window stands, its size, each control
// and the tab order, and the table of the rows' cases (row_cases.json) that
// the X, Wine, screen-reader and web tests read too. Both are compiled into
// the test as resources (zorbelinge_form_facts in tests/CMakeLists.txt), so
// that it finds them wherever it runs, under Wine as well.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QXmlStreamReader>

#include <vector>

namespace form {

// A control as the form places it.
struct Control
{
    QString name;
    QString className;
    QRect rect; // in the window's client area
    QString text;
    QString fontFamily; // empty: the window's font
    int fontPixelSize = 0; // 0: the font's own size
    bool autoSize = false; // labels take their caption's size, edits their font's height
};

struct Form
{
    QRect client; // where the client area stands on the screen, and its size
    QList<Control> controls;
    QStringList tabOrder;

    const Control &control(const QString &name) const
    {
        for (const Control &c : controls) {
            if (c.name == name)
                return c;
        }
        qFatal("the form has no control %s", qPrintable(name));
    }

    // How often Tab takes the focus from the control `from` to `to`.
    int tabsBetween(const QString &from, const QString &to) const
    {
        const auto at = tabOrder.indexOf(from);
        const auto target = tabOrder.indexOf(to);
        if (at < 0 || target < 0)
            qFatal("the tab order has no %s", qPrintable(at < 0 ? from : to));
        return static_cast<int>((target - at + tabOrder.size()) % tabOrder.size());
    }
};

namespace detail {

// An element of the form's XML with what the form reader needs: its name,
// attributes, text and child elements.
struct Element
{
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
    std::vector<Element> children;

    const Element *child(QStringView childName) const
    {
        for (const Element &c : children) {
            if (c.name == childName)
                return &c;
        }
        return nullptr;
    }

    // The <property name="NAME"> among the children.
    const Element *property(QStringView propertyName) const
    {
        for (const Element &c : children) {
            if (c.name == u"property" && c.attributes.value(QLatin1String("name")) == propertyName)
                return &c;
        }
        return nullptr;
    }

    int number(QStringView childName) const
    {
        const Element *c = child(childName);
        return c ? c->text.trimmed().toInt() : 0;
    }
};

inline Element readElement(QXmlStreamReader &xml)
{
    Element element {xml.name().toString(), xml.attributes(), {}, {}};
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isStartElement())
            element.children.push_back(readElement(xml));
        else if (xml.isCharacters())
            element.text += xml.text();
        else if (xml.isEndElement())
            break;
    }
    return element;
}

inline QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

inline void addControls(const Element &parent, QPoint origin, QList<Control> &out)
{
    for (const Element &widget : parent.children) {
        const Element *geometry = widget.name == u"widget" ? widget.property(u"geometry") : nullptr;
        const Element *rect = geometry ? geometry->child(u"rect") : nullptr;
        if (!rect)
            continue;
        Control control;
        control.name = widget.attributes.value(QLatin1String("name")).toString();
        control.className = widget.attributes.value(QLatin1String("class")).toString();
        control.rect = QRect(origin + QPoint(rect->number(u"x"), rect->number(u"y")),
            QSize(rect->number(u"width"), rect->number(u"height")));
        if (const Element *text = widget.property(u"text"))
            control.text = text->child(u"string") ? text->child(u"string")->text : QString();
        if (const Element *font = widget.property(u"font"); font && font->child(u"font"))
            control.fontFamily = font->child(u"font")->child(u"family")->text;
        if (const Element *pixels = widget.property(u"fontPixelSize"))
            control.fontPixelSize = pixels->number(u"number");
        if (const Element *autoSize = widget.property(u"autoSize"))
            control.autoSize = autoSize->child(u"bool")->text == u"true";
        out << control;
        addControls(widget, control.rect.topLeft(), out);
    }
}

} // namespace detail

inline Form read(const QString &path = QStringLiteral(":/uzorbelinge.ui"))
{
    QXmlStreamReader xml(detail::contents(path));
    xml.readNextStartElement();
    const detail::Element ui = detail::readElement(xml);
    if (xml.hasError())
        qFatal("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
    const detail::Element *window = ui.child(u"widget");
    if (!window || !window->property(u"geometry") || !window->property(u"clientPos"))
        qFatal("%s: no window with a geometry and a clientPos", qPrintable(path));
    const detail::Element &size = *window->property(u"geometry")->child(u"rect");
    const detail::Element &pos = *window->property(u"clientPos")->child(u"point");

    Form form;
    form.client = QRect(pos.number(u"x"), pos.number(u"y"), size.number(u"width"), size.number(u"height"));
    detail::addControls(*window, QPoint(), form.controls);
    if (const detail::Element *stops = ui.child(u"tabstops")) {
        for (const detail::Element &stop : stops->children)
            form.tabOrder << stop.text.trimmed();
    }
    return form;
}

// The window's rows and their cases (row_cases.json says what each column is).
struct Row
{
    QString row;
    QString input;
    QString button;
    QString output;
    bool number = false; // reads a number
};

struct RowCase
{
    Row row;
    QString name;
    QString text;
    QString result;
};

struct RowCases
{
    QList<Row> rows;
    QList<RowCase> cases;
};

inline RowCases readRowCases(const QString &path = QStringLiteral(":/tests/row_cases.json"))
{
    QJsonParseError error {};
    const QJsonObject table = QJsonDocument::fromJson(detail::contents(path), &error).object();
    if (error.error != QJsonParseError::NoError)
        qFatal("%s: %s", qPrintable(path), qPrintable(error.errorString()));
    RowCases out;
    for (const QJsonValue &value : table.value(u"rows").toArray()) {
        const QJsonObject row = value.toObject();
        out.rows << Row {row.value(u"row").toString(), row.value(u"input").toString(),
            row.value(u"button").toString(), row.value(u"output").toString(), row.value(u"number").toBool()};
    }
    for (const QJsonValue &value : table.value(u"cases").toArray()) {
        const QJsonArray c = value.toArray();
        const QString rowName = c.at(0).toString();
        const Row *row = nullptr;
        for (const Row &r : out.rows) {
            if (r.row == rowName)
                row = &r;
        }
        if (!row)
            qFatal("%s: a case of no row %s", qPrintable(path), qPrintable(rowName));
        out.cases << RowCase {*row, c.at(1).toString(), c.at(2).toString(), c.at(3).toString()};
    }
    return out;
}

} // namespace form
