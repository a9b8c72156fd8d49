#pragma once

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
// Throws EResNotFound when a named handler does not exist.
void ApplyFormProperties(QWidget &form);
