#pragma once

class QAbstractButton;

namespace app {

// Makes `button` the stock button for closing: the toolkit's own caption
// ("&Close") and glyph, and a click that closes its window. The glyph, which
// the toolkit draws dark, takes the button's text colour where the colour
// scheme puts light text on dark buttons, and follows the palette when it
// changes.
void MakeCloseButton(QAbstractButton &button);

} // namespace app
