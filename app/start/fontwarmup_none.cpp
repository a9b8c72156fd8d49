#include "app/start/fontwarmup.h"

namespace app {

FontWarmUp::FontWarmUp() = default;
FontWarmUp::~FontWarmUp() = default;

} // namespace app
