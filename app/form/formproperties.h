#pragma once

class QWidget;

namespace app {

// Gives a window built from its form description what the description format
// cannot say by itself. The description carries these as dynamic properties:
//
//   on the window   clientPos      QPoint  screen position of the client area,
//                                          moved only as far as it takes to
//                                          keep the whole window on a small
//                                          screen (screenfit.h)
//   on any control  fontPixelSize  int     character height of its font in pixels
//                   autoSize       bool    labels take their text's size, edits
//                                          their font's height (width stays)
//   on an edit      autoSelect     bool    the whole text is selected when the
//                                          edit gains the focus (autoselect.h)
//   on a button     onClick        string  the window's handler for its click,
//                                          a public slot taking (QObject *Sender)
//                                          (clickbinding.h)
//                   kind           string  "bkClose": stock caption and icon
//                                          for closing; pressing it closes the
//                                          window (closebutton.h)
//
// A button's modalResult, the result it would end a modal dialog with, is
// kept in the description as designed and read by nothing: windows built
// from a description are plain windows, never modal dialogs.
//
// Besides, every edit shows a text that the program sets into it from its
// start (textfromstart.h), and a text colour that the description sets on a
// control is kept readable in every colour scheme (readabletext.h).
//
// Throws EResNotFound when a named handler does not exist.
void ApplyFormProperties(QWidget &form);

} // namespace app
