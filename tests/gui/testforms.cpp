#include "tests/gui/testforms.h"

#include "support/exception.h"
#include "ui_tmissinghandler.h"
#include "ui_tthrow.h"

Tf_throw::Tf_throw(Key key) : TForm(key) { }
Tf_throw::~Tf_throw() = default;

bool Tf_throw::LoadFormResource()
{
    ui = std::make_unique<Ui::Tf_throw>();
    ui->setupUi(this);
    return true;
}

void Tf_throw::b_throwClick(QObject *)
{
    const QByteArray message = ui->e_message->text().toUtf8();
    throw Exception(std::string(message.constData(), static_cast<std::size_t>(message.size())));
}

namespace {

// What some library might throw: no std::exception, nothing to read from it.
struct NoStandardException
{ };

} // namespace

void Tf_throw::b_throwOtherClick(QObject *)
{
    throw NoStandardException();
}

void Tf_throw::b_countClick(QObject *)
{
    ++clicks;
}

Tf_missinghandler::Tf_missinghandler(Key key) : TForm(key) { }
Tf_missinghandler::~Tf_missinghandler() = default;

bool Tf_missinghandler::LoadFormResource()
{
    ui = std::make_unique<Ui::Tf_missinghandler>();
    ui->setupUi(this);
    return true;
}
