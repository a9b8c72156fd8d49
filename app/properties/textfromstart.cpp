#include "app/properties/textfromstart.h"

#include <QLineEdit>

#include "app/guard.h"

namespace app {

void ShowTextFromStart(QLineEdit &edit)
{
    GuardedConnect(&edit, &QLineEdit::textChanged, &edit, [&edit] {
        if (!edit.isModified()) // set by the program, not typed
            edit.setCursorPosition(0);
    });
}

} // namespace app
