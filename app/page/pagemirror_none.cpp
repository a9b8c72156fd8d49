#include "app/page/pagemirror.h"

namespace app {

void PreparePageInput() { }

void MirrorWindowsIntoPage() { }

} // namespace app
