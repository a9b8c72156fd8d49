#pragma once

namespace app {

// What the toolkit writes to a web page's console that is no news to
// anyone is left out: its clipboard warns of every copy it has handed the
// browser. On the desktop, nothing.
void QuietPageConsole();

} // namespace app
