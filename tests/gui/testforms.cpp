#include "testforms.h"

#include <stdexcept>

bool Tf_throw::LoadFormResource()
{
    setupUi(this);
    return true;
}

void Tf_throw::b_throwClick(QObject *)
{
    throw std::runtime_error(e_message->text().toStdString());
}

void Tf_throw::b_countClick(QObject *)
{
    ++clicks;
}

bool Tf_missinghandler::LoadFormResource()
{
    setupUi(this);
    return true;
}
