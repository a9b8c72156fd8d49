#include "app/report/modal.h"

namespace app {

void ShowModal(std::unique_ptr<QDialog> dialog, std::function<void(QDialog &)> answered)
{
    dialog->exec();
    answered(*dialog);
}

} // namespace app
