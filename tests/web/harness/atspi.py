"""The page as the desktop's accessibility bus (AT-SPI) has it from the
browser: what Orca and other screen readers on Linux read and act on. Run by
atspi.js on the session bus of the test (on-xvfb.sh), before the browser
starts: it says that assistive technology is there, so that the browser
offers its tree, and keeps the events the browser sends.

Answers one request a line on standard input, a JSON object, with one line
of JSON on standard output:

  {"do": "nodes"}                  every object of the page's document, in
                                   tree order: role, name, description,
                                   states, text (of a text field), depth
  {"do": "focus", "role", "name"}  gives the object the focus through its
                                   Component interface (grabFocus)
  {"do": "press", "role", "name"}  does its first action (a button's press)
  {"do": "events"}                 the events since the last such request:
                                   type, role and name of the source,
                                   detail1, and the text it carries

Writes {"ready": true} once it listens. An object not found, or a browser
without its page, is answered with {"error": "..."}.
"""

import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

import pyatspi  # noqa: E402

EVENTS = [
    "object:state-changed:focused",
    "object:text-changed:insert",
    "object:children-changed:add",
    "object:announcement",
    "window:activate",
]

recorded = []


def enable_accessibility():
    """What a screen reader does as it starts: the browsers offer their
    accessibility tree once the bus says that one listens."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
                  None, Gio.DBusCallFlags.NONE, 5000, None)


def role_of(obj):
    """The object's role by AT-SPI's name for it; a push button's is "push
    button" in at-spi2-core 2.46 (Debian 12) and "button" in 2.56 (Debian
    13), and is "push button" here on both."""
    if obj.getRole() == pyatspi.ROLE_PUSH_BUTTON:
        return "push button"
    return obj.getRoleName()


def described(obj):
    try:
        return {"role": role_of(obj), "name": obj.name or ""}
    except Exception:  # gone meanwhile
        return {"role": "", "name": ""}


def record(event):
    entry = {"type": event.type, "detail1": event.detail1, **described(event.source)}
    if isinstance(event.any_data, str):
        entry["text"] = event.any_data
    elif event.any_data is not None and hasattr(event.any_data, "getRoleName"):
        entry["child"] = described(event.any_data)
        try:
            text = event.any_data.queryText()
            entry["child"]["text"] = text.getText(0, text.characterCount)
        except Exception:  # no text, or gone meanwhile
            pass
    recorded.append(entry)


def documents():
    """The browsers' documents titled Zorbelinge that are shown (Firefox
    gives the page, whose body is an application, that role in place of a
    document's). What the bus's client library keeps of each object (its
    name, its states) is asked anew: it would keep the name of a page that
    has loaded since."""
    found = []
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        try:
            app.clear_cache()
            found += pyatspi.findAllDescendants(
                app, lambda o: o.getRole() in (pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_EMBEDDED)
                and o.name == "Zorbelinge"
                and o.getState().contains(pyatspi.STATE_SHOWING))
        except Exception:  # an application going away
            continue
    return found


def walk(obj, depth, out):
    state = obj.getState()
    node = {**described(obj), "depth": depth,
            "states": sorted(pyatspi.stateToString(s) for s in state.getStates())}
    try:
        node["description"] = obj.description or ""
    except Exception:
        node["description"] = ""
    if obj.getRole() == pyatspi.ROLE_ENTRY:
        text = obj.queryText()
        node["text"] = text.getText(0, text.characterCount)
    out.append(node)
    for child in obj:
        if child is not None:
            walk(child, depth + 1, out)


def find(role, name):
    for document in documents():
        match = pyatspi.findDescendant(document, lambda o: role_of(o) == role and o.name == name)
        if match is not None:
            return match
    raise LookupError(f"no {role} named {name!r} in the page")


def answer(request):
    what = request.get("do")
    if what == "nodes":
        found = documents()
        if not found:
            raise LookupError("no document titled Zorbelinge is shown")
        out = []
        walk(found[0], 0, out)
        return {"nodes": out}
    if what == "focus":
        return {"done": bool(find(request["role"], request["name"]).queryComponent().grabFocus())}
    if what == "press":
        return {"done": bool(find(request["role"], request["name"]).queryAction().doAction(0))}
    if what == "events":
        events = list(recorded)
        recorded.clear()
        return {"events": events}
    raise ValueError(f"no request {what!r}")


def on_request(source, condition):
    line = sys.stdin.readline()
    if not line:
        pyatspi.Registry.stop()
        return False
    try:
        reply = answer(json.loads(line))
    except Exception as error:  # said to the test, which fails with it
        reply = {"error": f"{type(error).__name__}: {error}"}
    print(json.dumps(reply), flush=True)
    return True


def main():
    enable_accessibility()
    pyatspi.Registry.registerEventListener(record, *EVENTS)
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_request)
    GLib.idle_add(lambda: print(json.dumps({"ready": True}), flush=True) and False)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
