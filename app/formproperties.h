#pragma once

#include <functional>

#include "support/exception.h"

class QWidget;

// Raised when a window class has no stored form description, or when the
// description names something the class lacks.
class EResNotFound : public Exception
{
public:
    using Exception::Exception;
};

// Gives a window built from its form description what the description format
// cannot say by itself. The description carries these as dynamic properties:
//
//   on the window   clientPos      QPoint  screen position of the client area,
//                                          moved only as far as it takes to
//                                          keep the whole window on a small
//                                          screen
//   on any control  fontPixelSize  int     character height of its font in pixels
//                   autoSize       bool    labels take their text's size, edits
//                                          their font's height (width stays)
//   on an edit      autoSelect     bool    the whole text is selected when the
//                                          edit gains the focus
//   on a button     onClick        string  the window's handler for its click,
//                                          a public slot taking (QObject *Sender)
//                   kind           string  "bkClose": stock caption and icon
//                                          for closing; pressing it closes the
//                                          window, or ends a modal dialog
//                   modalResult    int     the result a modal dialog ends with
//
// Every edit also shows a text that the program sets into it from its start.
//
// A text colour that the description sets on a control (WindowText, Text or
// ButtonText in its palette) is kept where it stands out from what it is
// painted on by 4.5:1, and made lighter or darker in the same hue until it
// does where the colour scheme's background does not let it; the close glyph
// takes the button's text colour where the scheme puts light text on dark
// buttons. Both follow the palette when it changes while the program runs.
// The window itself is presented to assistive technology as a window named
// by its caption.
//
// Throws EResNotFound when a named handler does not exist.
void ApplyFormProperties(QWidget &form);

// Builds a window from its form description: `setupUi` creates the controls
// from it (false when there is none), then the form's properties are
// applied. Every control's text is laid out once, in its final font.
bool BuildForm(QWidget &form, const std::function<bool()> &setupUi);
