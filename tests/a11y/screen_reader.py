"""The window as a screen reader meets it: started with its accessibility
switched on, walked and used through AT-SPI alone, the interface that Orca
reads. Every edit must say which row it belongs to and whether it is the
input or the output, the factorial input must carry its hint, and a row must
work without keyboard or mouse.

    screen_reader.py PROGRAM

Runs on a session bus of its own (see a11y_test.sh); exits 1 on the first
failure.
"""

import json
import os
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

import pyatspi

TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, TESTS)
import form_places  # noqa: E402

PROGRAM = sys.argv[1]

# Each row: the caption of its button, what is typed, what the output shows:
# the first case of each row that the tests of a real window use.
with open(os.path.join(TESTS, "row_cases.json"), encoding="utf-8") as f:
    TABLE = json.load(f)
ROWS = [next((row, text, result) for row, _, text, result, *window in TABLE["cases"]
             if row == each["row"] and window == ["window"]) for each in TABLE["rows"]]
# The controls the form places, which the window shows.
CONTROLS = len(list(form_places.controls(ET.parse(os.path.join(TESTS, "..", "uzorbelinge.ui")).getroot().find("widget"))))
HINTS = {"Fakultät: Eingabe": "(max. bis 20!)"}

program = None


def fail(message):
    print("FAIL:", message)
    if program and program.poll() is None:
        program.kill()
    sys.exit(1)


def wait_for(what, probe, seconds=20):
    """The first true value of probe(), tried until the time is up."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            value = probe()
        except Exception:  # the object or the bus is not there yet
            value = None
        if value:
            return value
        time.sleep(0.1)
    fail(what)


def application_of(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def shown_frame(app):
    """The program's window, once it is shown with all its controls."""
    for child in app:
        if child.getState().contains(pyatspi.STATE_SHOWING) and child.childCount == CONTROLS:
            return child
    return None


def extents(obj):
    return obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def text_of(obj):
    return obj.queryText().getText(0, -1)


def press(button):
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        fail(f"the button {button.name!r} offers no Press action, only {names}")
    action.doAction(names.index("Press"))


def main():
    global program
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    program = subprocess.Popen([PROGRAM], env=environment)

    app = wait_for("the program did not show up on the accessibility bus", lambda: application_of(program.pid))
    window = wait_for("the window was not shown", lambda: shown_frame(app))

    # The window: a frame named by its caption, as a screen reader announces it.
    if window.getRoleName() != "frame" or window.name != "Zorbelinge":
        fail(f"the window is a {window.getRoleName()} named {window.name!r}, not a frame named 'Zorbelinge'")

    edits = [c for c in window if c.getRole() == pyatspi.ROLE_TEXT]
    buttons = {c.name: c for c in window if c.getRole() == pyatspi.ROLE_PUSH_BUTTON}
    names = [e.name for e in edits]
    expected = sorted(f"{row}: {side}" for row, _, _ in ROWS for side in ("Eingabe", "Ausgabe"))
    if sorted(names) != expected:
        fail(f"the edits are named {names}, expected {expected}")
    by_name = dict(zip(names, edits))

    for edit in edits:
        if edit.description != HINTS.get(edit.name, ""):
            fail(f"{edit.name!r} is described as {edit.description!r}")

    # Each name says the truth: the input stands left of its row's button,
    # the output right of it, all three on one line.
    for row, _, _ in ROWS:
        if row not in buttons:
            fail(f"no button {row!r} among {sorted(buttons)}")
        button = extents(buttons[row])
        middle = button.y + button.height / 2
        for side, left_of_button in (("Eingabe", True), ("Ausgabe", False)):
            place = extents(by_name[f"{row}: {side}"])
            if not place.y <= middle <= place.y + place.height:
                fail(f"'{row}: {side}' at y {place.y}..{place.y + place.height} is not on the line of its button at {middle}")
            if (place.x + place.width <= button.x) != left_of_button:
                fail(f"'{row}: {side}' at x {place.x} is on the wrong side of its button at {button.x}")

    # Every row used through the accessibility interface alone.
    for row, typed, result in ROWS:
        by_name[f"{row}: Eingabe"].queryEditableText().setTextContents(typed)
        wait_for(f"'{row}: Eingabe' does not hold {typed!r}", lambda: text_of(by_name[f"{row}: Eingabe"]) == typed, 5)
        press(buttons[row])
        output = by_name[f"{row}: Ausgabe"]
        wait_for(f"'{row}: Ausgabe' shows {text_of(output)!r}, expected {result!r}",
                 lambda: text_of(output) == result, 5)

    # And closed the same way.
    if "Close" not in buttons:
        fail(f"no button 'Close' among {sorted(buttons)}")
    press(buttons["Close"])
    try:
        code = program.wait(20)
    except subprocess.TimeoutExpired:
        fail("the program did not end when Close was pressed")
    if code != 0:
        fail(f"the program ended with exit code {code}")
    print("ok: eight named edits, the hint on the factorial input, four rows used and the window closed through AT-SPI")


main()
