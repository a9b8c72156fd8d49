#include "app/report/dialogtext.h"

#include <QFontMetrics>
#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace app {

namespace {

constexpr QChar kEllipsis(0x2026);
constexpr QChar kFirstStrongIsolate(0x2068);
constexpr QChar kPopDirectionalIsolate(0x2069);

// However many code units a text piles onto one character (a letter with
// thousands of accents), no more than these are shown of it...
constexpr qsizetype kUnitsPerCluster = 8;
// ...and no more than these a character on average: a letter with an accent
// or two, or a character beyond the 16-bit range, fits.
constexpr qsizetype kAverageUnitsPerCluster = 4;

// One character of `text`, from `start` to `end`; where it has more than
// kUnitsPerCluster code units, cut there (never inside a surrogate pair) and
// marked with "…".
QString ClusterOf(const QString &text, qsizetype start, qsizetype end)
{
    if (end - start <= kUnitsPerCluster)
        return text.mid(start, end - start);
    qsizetype length = kUnitsPerCluster;
    if (text.at(start + length - 1).isHighSurrogate())
        --length;
    return text.mid(start, length) + kEllipsis;
}

// What the character of `text` at `start` takes of a dialog's room: one,
// or a line's worth where it ends a line.
qsizetype Cost(const QString &text, qsizetype start, const DialogRoom &room)
{
    switch (text.at(start).unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return room.perLine;
    default:
        return 1;
    }
}

// The first characters of `text`, as many as `room` takes and about `units`
// code units. `end` is where the last one taken ends in `text`.
QString Head(
    QTextBoundaryFinder &finder, const QString &text, const DialogRoom &room, qsizetype units, qsizetype &end)
{
    QString head;
    finder.toStart();
    end = 0;
    for (qsizetype taken = 0; head.size() < units;) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        taken += Cost(text, end, room);
        if (taken > room.clusters)
            break;
        head += ClusterOf(text, end, next);
        end = next;
    }
    return head;
}

// The last characters of `text` after `notBefore`, as many as `room` takes
// and about `units` code units.
QString Tail(QTextBoundaryFinder &finder, const QString &text, const DialogRoom &room, qsizetype units,
    qsizetype notBefore)
{
    QString tail;
    finder.toEnd();
    qsizetype start = text.size();
    for (qsizetype taken = 0; tail.size() < units;) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < notBefore)
            break;
        taken += Cost(text, previous, room);
        if (taken > room.clusters)
            break;
        tail.prepend(ClusterOf(text, previous, start));
        start = previous;
    }
    return tail;
}

// `text` with no more characters than `room` takes, its middle replaced by
// "…" where it has more, and each character cut to a few code units. The
// work is bounded by the room, not by the length of the text.
QString Shortened(const QString &text, const DialogRoom &room)
{
    const qsizetype units = room.clusters * kAverageUnitsPerCluster;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    const QString whole = Head(finder, text, room, units, end);
    if (end == text.size())
        return whole;
    const DialogRoom half {room.clusters / 2, room.perLine};
    const QString head
        = Head(finder, text, {room.clusters - half.clusters, room.perLine}, units - units / 2, end);
    return head + kEllipsis + Tail(finder, text, half, units / 2, end);
}

// A message closes with a period: where it has none, one is added.
bool NeedsPeriod(const QString &message)
{
    return !message.isEmpty() && !message.endsWith(u'.');
}

const QString kButtonsText = QStringLiteral("\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                                            "Press Cancel to kill the program.");

// Whether `text` could change the order of the words around it: where it
// has a letter or digit written right to left, or a mark that says which
// way text runs. Other text reads the same whether isolated or not.
bool CanReorder(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            break;
        }
    }
    return false;
}

// The quoted text between a first strong isolate and its pop. An isolate
// the text pops that it never opened would end ours early: it is left out.
// One it opens and leaves open would take ours for its end: it is closed.
QString Isolated(const QString &quoted)
{
    QString isolated;
    isolated.reserve(quoted.size() + 2);
    isolated += kFirstStrongIsolate;
    qsizetype open = 0;
    for (const QChar c : quoted) {
        if (c.unicode() >= 0x2066 && c.unicode() <= 0x2068) {
            ++open;
        } else if (c == kPopDirectionalIsolate) {
            if (open == 0)
                continue;
            --open;
        }
        isolated += c;
    }
    isolated += QString(open, kPopDirectionalIsolate);
    isolated += kPopDirectionalIsolate;
    return isolated;
}

} // namespace

QString ExceptionDialogText(const QString &message)
{
    return message + (NeedsPeriod(message) ? QStringLiteral(".") : QString()) + kButtonsText;
}

QuotedMessage QuotedMessage::Split(const QString &message)
{
    const qsizetype first = message.indexOf(u'"');
    const qsizetype last = message.lastIndexOf(u'"');
    if (first < 0 || last == first)
        return {QString(), message, QString(), false};
    return {message.left(first + 1), message.mid(first + 1, last - first - 1), message.mid(last), true};
}

QString ShownDialogText(const QuotedMessage &message, DialogRoom room)
{
    room.clusters = std::max<qsizetype>(room.clusters, 0);
    QString quoted = Shortened(message.quoted, room);
    // Isolated only where it matters: some fonts have no picture for the
    // isolates, and some systems draw one where they have none.
    if (message.hasQuotes && CanReorder(quoted))
        quoted = Isolated(quoted);
    const bool period = message.after.isEmpty() ? NeedsPeriod(message.quoted) : NeedsPeriod(message.after);
    return message.before + quoted + message.after + (period ? QStringLiteral(".") : QString())
        + kButtonsText;
}

DialogRoom MostVisible(const QuotedMessage &message, QSize available, const QFontMetrics &metrics)
{
    const int narrowest = std::max(1, metrics.horizontalAdvance(u'.'));
    const int lineSpacing = std::max(1, metrics.lineSpacing());
    const DialogRoom room {1, std::max(1, available.width() / narrowest)};
    // What the whole text takes at most (a code unit is at most a
    // character): a text that takes no more is shown whole.
    qsizetype whole = 0;
    for (qsizetype i = 0; i < message.quoted.size(); ++i)
        whole += Cost(message.quoted, i, room);
    return {std::min(whole, room.perLine * (available.height() / lineSpacing)), room.perLine};
}

} // namespace app
