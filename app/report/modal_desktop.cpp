#include "app/report/modal.h"

namespace app {

void ShowModal(std::unique_ptr<QDialog> dialog, std::function<void()> answered)
{
    dialog->exec();
    answered();
}

} // namespace app
