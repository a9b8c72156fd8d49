"""The facts of a Qt Designer form that the tests, the harnesses and the web
page's style sheet read: where the client area stands and its size, where
each control is, and the tab order.

    form_places.py FORM.ui              one line per control that the form
                                        places: its name and the middle of its
                                        rectangle in the window's client area
    form_places.py --client FORM.ui     where the client area stands on the
                                        screen and its size: x y width height
    form_places.py --tab-order FORM.ui  the controls in the order Tab visits
                                        them, one name a line
    form_places.py --json FORM.ui       all of it as one JSON object, with each
                                        control's class, rectangle, text and
                                        accessible name

For the edits and buttons that the tests click, the middle lies inside the
control as the window shows it: buttons keep the form's size, and an
auto-sized edit keeps its width and takes its font's height, which the
form's height was drawn for.
"""

import json
import sys
import xml.etree.ElementTree as ET


def rect_of(widget):
    rect = widget.find("property[@name='geometry']/rect")
    if rect is None:
        return None
    return [int(rect.findtext(side)) for side in ("x", "y", "width", "height")]


def string_property(widget, name):
    return widget.findtext(f"property[@name='{name}']/string")


def controls(parent, left=0, top=0):
    """Each control the form places, with its geometry counted from the
    window's client area (a control's own counts from its parent's)."""
    for widget in parent.findall("widget"):
        rect = rect_of(widget)
        if rect is None:
            continue
        x, y, width, height = rect
        yield {
            "name": widget.get("name"),
            "class": widget.get("class"),
            "x": left + x, "y": top + y, "width": width, "height": height,
            "middle": [left + x + width // 2, top + y + height // 2],
            "text": string_property(widget, "text"),
            "accessibleName": string_property(widget, "accessibleName"),
        }
        yield from controls(widget, left + x, top + y)


def client_of(window):
    """The client area: where the form's clientPos puts it, and its size."""
    pos = window.find("property[@name='clientPos']/point")
    _, _, width, height = rect_of(window)
    return {"x": int(pos.findtext("x")), "y": int(pos.findtext("y")), "width": width, "height": height}


def main(argv):
    mode, path = (argv[1], argv[2]) if len(argv) == 3 else ("--places", argv[1])
    form = ET.parse(path).getroot()
    window = form.find("widget")
    tab_order = [stop.text for stop in form.findall("tabstops/tabstop")]
    if mode == "--places":
        for control in controls(window):
            print(control["name"], *control["middle"])
    elif mode == "--client":
        client = client_of(window)
        print(client["x"], client["y"], client["width"], client["height"])
    elif mode == "--tab-order":
        print("\n".join(tab_order))
    elif mode == "--json":
        json.dump({"client": client_of(window), "controls": list(controls(window)), "tabOrder": tab_order},
                  sys.stdout, ensure_ascii=False)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
