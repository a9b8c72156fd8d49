#pragma once

namespace app {

// What a web page's browser cannot see of a program that paints its windows
// into a canvas: which control is where and what it holds, for screen
// readers, and a text element the device's on-screen keyboard and input
// methods can type into. The page gets an element for each control, placed
// over it (pagemirror.js), and what a screen reader or keyboard does to one
// of those is done to its control. On the desktop, where the system's own
// accessibility and input methods reach the toolkit directly, nothing.

// Before the toolkit starts: the toolkit's own text input for pages is
// turned off, as the mirror's text elements take its place.
void PreparePageInput();

// Once the toolkit is up, before the first window: every window shown from
// then on is mirrored into the page.
void MirrorWindowsIntoPage();

} // namespace app
