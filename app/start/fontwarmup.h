#pragma once

#include <thread>

namespace app {

// Where the toolkit finds its fonts through fontconfig, the first text it
// measures would bring fontconfig up: some thirty configuration files and
// its cache, a third of the program's start. That needs nothing of the
// toolkit, so it is done on a thread of its own while the toolkit connects
// to the display, which needs no fonts; the destructor waits for it, before
// the toolkit's first font, and then puts the sans face the program's
// package brings in the place of the toolkit's generic default family. In a
// web page, which has no fonts the toolkit could use, the destructor adds
// those the program carries. Elsewhere, and where no thread can be started,
// this does nothing and the toolkit does it itself.
class FontWarmUp
{
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

private:
    std::thread thread_;
};

} // namespace app
