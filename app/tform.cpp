#include "app/tform.h"

#include <string>

bool RequireDerivedFormResource = false;

TForm::TForm(QWidget *parent) : QWidget(parent) { }

bool TForm::LoadFormResource()
{
    return false;
}

void TForm::Load()
{
    if (!BuildForm(*this, [this] { return LoadFormResource(); }) && RequireDerivedFormResource)
        throw EResNotFound(std::string("Form resource ") + metaObject()->className()
            + " not found. For windows without a form description, "
              "RequireDerivedFormResource must be false.");
}
