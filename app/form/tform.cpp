#include "app/form/tform.h"

#include <string>

#include "app/form/formbuilder.h"

bool RequireDerivedFormResource = false;

TForm::TForm(Key) : QWidget(nullptr) { }

bool TForm::LoadFormResource()
{
    return false;
}

void TForm::Load()
{
    if (!app::BuildForm(*this, [this] { return LoadFormResource(); }) && RequireDerivedFormResource)
        throw EResNotFound(std::string("Form resource ") + metaObject()->className()
            + " not found. For windows without a form description, "
              "RequireDerivedFormResource must be false.");
}
