#include "app/report/systemdialog.h"

namespace app {

// The toolkit's own dialog is the system's here.
std::optional<bool> ShowSystemExceptionDialog(const QString &, const QuotedMessage &, DialogRoom, QWidget *)
{
    return std::nullopt;
}

} // namespace app
