#pragma once

#include <QSize>
#include <QString>

#include <algorithm>

class QFontMetrics;

namespace app {

// The text of the dialog that reports an exception: the message, closed with
// a period, then what the two buttons do. This is the whole text, as the
// report has it.
[[nodiscard]] QString ExceptionDialogText(const QString &message);

// A message split into the text it quotes from outside (between its first
// and its last double quote: what was typed or pasted) and the program's own
// words around it. A message that quotes nothing is all outside text.
struct QuotedMessage
{
    QString before;
    QString quoted;
    QString after;
    // Whether `quoted` came between quotes, or is the whole message.
    bool hasQuotes = false;

    [[nodiscard]] static QuotedMessage Split(const QString &message);
};

// How much of a quoted text a dialog shows: `clusters` characters as a
// reader counts them (grapheme clusters: a letter with all its accents is
// one), of which a line break counts as `perLine`, the line it ends being
// taken up whatever is on it.
struct DialogRoom
{
    qsizetype clusters = 0;
    qsizetype perLine = 1;
};

// The dialog's text as shown for `message`, with no more of the quoted text
// than `room`. Where the quoted text is longer, its middle gives way to "…";
// however many code units a text piles onto one character, no more than a
// few of them a character are kept, so that the work of laying the text out
// is bounded by what a dialog can show. A quoted text between quotes that
// holds anything written right to left, or a mark of direction, stands as a
// bidirectional isolate, so that nothing in it (a right-to-left override,
// say) can reorder the program's own words around it. Only ever for the
// display: the report keeps the message whole.
[[nodiscard]] QString ShownDialogText(const QuotedMessage &message, DialogRoom room);

// The most of `message`'s quoted text that a dialog could show on a screen
// of `available` size, were each character as narrow as the narrowest letter
// of `metrics`' font: a line's worth of them on every line of the screen. The
// text is shortened to this before it is laid out at all, so that laying it
// out never keeps the user waiting, whatever it holds: a megabyte on one
// line, or a hundred thousand short lines.
[[nodiscard]] DialogRoom MostVisible(
    const QuotedMessage &message, QSize available, const QFontMetrics &metrics);

// Shortens what a dialog quotes until the dialog is no taller than `room`.
// It shows `kept` characters and stands `tooTall` high; `show(clusters)`
// gives it the text with that many quoted characters and answers its height
// then. Each try lays out the whole text anew, so there are few of them. The
// height grows about evenly with the length of what is quoted: from the
// height without any, the length that fills the room is estimated, a little
// short. Where that is still too tall (a dialog may stop growing at the
// screen's edge, and its height then says nothing), the length is halved
// until it fits; the height that fits tells how fast the text grows, and one
// more try takes what room is left. False where even the program's own
// words are too tall.
template<class Show>
bool ShortenToFit(qsizetype kept, int tooTall, int room, Show show)
{
    const int bare = show(0);
    if (bare > room)
        return false;
    const auto filling = [&](qsizetype clusters, int height) {
        if (height <= bare)
            return kept;
        return static_cast<qsizetype>(static_cast<double>(clusters) * (room - bare) / (height - bare) * 0.95);
    };
    qsizetype next = std::min(filling(kept, tooTall), kept - 1);
    for (;;) {
        next = std::max<qsizetype>(next, 0);
        const int height = show(next);
        if (height > room) {
            kept = next;
            next /= 2;
            continue;
        }
        const qsizetype more = std::min(filling(next, height), kept - 1);
        if (more > next + next / 20 && show(more) > room)
            show(next);
        return true;
    }
}

} // namespace app
