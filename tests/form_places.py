"""Where to click each control of a Qt Designer form: one line per control
that the form places, its name and the middle of its rectangle in the
window's client area.

    form_places.py FORM.ui

For the edits and buttons that the tests click, the middle lies inside the
control as the window shows it: buttons keep the form's size, and an
auto-sized edit keeps its width and takes its font's height, which the
form's height was drawn for.
"""

import sys
import xml.etree.ElementTree as ET


def rect_of(widget):
    rect = widget.find("property[@name='geometry']/rect")
    if rect is None:
        return None
    return [int(rect.findtext(side)) for side in ("x", "y", "width", "height")]


def places(parent, left=0, top=0):
    """A control's geometry counts from its parent's client area."""
    for widget in parent.findall("widget"):
        rect = rect_of(widget)
        if rect is None:
            continue
        x, y, width, height = rect
        yield widget.get("name"), left + x + width // 2, top + y + height // 2
        yield from places(widget, left + x, top + y)


window = ET.parse(sys.argv[1]).getroot().find("widget")
for name, x, y in places(window):
    print(name, x, y)
