#include "app/page/pageconsole.h"

namespace app {

void QuietPageConsole() { }

} // namespace app
