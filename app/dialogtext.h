#pragma once

#include <QSize>
#include <QString>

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

    [[nodiscard]] static QuotedMessage Split(const QString &message);
    // Whether `quoted` came between quotes, or is the whole message.
    bool hasQuotes = false;
};

// The dialog's text as shown for `message`, with at most `clusters` of the
// quoted text's characters as a reader counts them (grapheme clusters: a
// letter with all its accents is one). Where the quoted text is longer, its
// middle gives way to "…"; however many code units a text piles onto one
// character, no more than a few of them a character are kept, so that the
// work of laying the text out is bounded by what a dialog can show. A quoted
// text between quotes that holds anything written right to left, or a mark
// of direction, stands as a bidirectional isolate, so that nothing in it (a
// right-to-left override, say) can reorder the program's own words around
// it. Only ever for the display: the report keeps the message whole.
[[nodiscard]] QString ShownDialogText(const QuotedMessage &message, qsizetype clusters);

// More characters than a screen of `available` size could show even in the
// narrowest of letters (`narrowest` pixels wide, lines `lineSpacing` apart)
// are certain not to fit: a bound that a text is shortened to before it is
// laid out at all, so that laying it out never keeps the user waiting.
[[nodiscard]] qsizetype MostVisibleClusters(QSize available, int narrowest, int lineSpacing);

} // namespace app
