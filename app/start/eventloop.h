#pragma once

namespace app {

// Runs the toolkit's event loop until the program is told to end: its last
// window closed, or EndEventLoop. Then the program winds down as its system
// has it. On a desktop the loop returns and the program's end follows. A
// page's program cannot wait in a loop: the browser must have its thread
// back, so the loop runs from the browser's events and never returns, and
// the end is made where the loop is told to end (the page learns the exit
// code and says that the program has ended).
void RunEventLoop();

// Tells the event loop to end with `exitCode`.
void EndEventLoop(int exitCode);

} // namespace app
