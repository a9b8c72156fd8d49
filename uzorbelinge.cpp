// The generated form first: its setupUi names its parameter after the window
// object, which would otherwise shadow the global of that name.
// clang-format off
#include "ui_uzorbelinge.h"
// clang-format on

#include "uzorbelinge.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/inttext.h"

Tf_zorbelinge *f_zorbelinge = nullptr;

namespace {

// Each row's computation. The results wrap around in two's complement as a
// 32- or 64-bit machine register would; the arithmetic is done unsigned,
// where wrapping is defined, and read back as signed once at the end.

// 1 + 2 + ... + N in 32 bits; 0 for N below 1.
std::int32_t Partialsumme(std::int32_t N)
{
    std::uint32_t S = 0;
    // An unsigned counter, so that it cannot overflow after N = 2147483647.
    for (std::uint32_t I = 1; N > 0 && I <= static_cast<std::uint32_t>(N); ++I)
        S += I;
    return static_cast<std::int32_t>(S);
}

// N! in 64 bits; 1 for N below 1.
std::int64_t Fakultaet(std::int64_t N)
{
    std::uint64_t P = 1;
    // From 66! on the product holds 64 factors of two and stays 0, so the
    // loop may stop there instead of running up to two thousand million times.
    for (std::int64_t I = 1; I <= N && P != 0; ++I)
        P *= static_cast<std::uint64_t>(I);
    return static_cast<std::int64_t>(P);
}

// The sequence 0, 1, 2, 3, 5, 8, ... for N = 0, 1, 2, ...: the loop adds
// before it shifts, so N = 2 gives 2. 0 for N below 1.
std::int64_t Fibonacci(std::int64_t N)
{
    std::uint64_t M0 = 0;
    std::uint64_t M1 = 1;
    std::uint64_t Anzahl = 0;
    for (std::int64_t I = 1; I <= N; ++I) {
        Anzahl = M0 + M1;
        M0 = M1;
        M1 = Anzahl;
    }
    return static_cast<std::int64_t>(Anzahl);
}

// A short string holds at most 20 bytes; a longer text keeps its first 20,
// even where that cuts a character in two.
std::string ShortString(std::string text)
{
    constexpr std::size_t kCapacity = 20;
    if (text.size() > kCapacity)
        text.resize(kCapacity);
    return text;
}

// What a driver is to do at a traffic light of colour F. The words are
// compared byte for byte: case, blanks and letter forms all count.
std::string Ampelereignis(const std::string &F)
{
    if (F == "rot")
        return "Halt";
    if (F == "gelb")
        return "Kreuzung räumen";
    if (F == "grün")
        return "Freie Fahrt";
    return "Ampelausfall";
}

} // namespace

Tf_zorbelinge::Tf_zorbelinge(Key key) : TForm(key) { }

Tf_zorbelinge::~Tf_zorbelinge() = default;

bool Tf_zorbelinge::LoadFormResource()
{
    ui = std::make_unique<Ui::Tf_zorbelinge>();
    ui->setupUi(this);
    return true;
}

void Tf_zorbelinge::b_ampelClick(QObject *)
{
    const std::string Farbe = ShortString(ui->e_ampel->text().toStdString());
    const std::string Ereignis = ShortString(Ampelereignis(Farbe));
    ui->e_ampel_aus->setText(QString::fromStdString(Ereignis));
}

// The number rows: a text that is not a number throws from StrToInt, so the
// output keeps its text and the error is reported by the application.

void Tf_zorbelinge::b_fakultaetClick(QObject *)
{
    const std::int64_t N = StrToInt(ui->e_fakult->text().toStdString());
    const std::int64_t FA = Fakultaet(N);
    ui->e_fakult_aus->setText(QString::fromStdString(IntToStr(FA)));
}

void Tf_zorbelinge::b_fiboClick(QObject *)
{
    const std::int64_t N = StrToInt(ui->e_fibo->text().toStdString());
    const std::int64_t FIB = Fibonacci(N);
    ui->e_fibo_aus->setText(QString::fromStdString(IntToStr(FIB)));
}

void Tf_zorbelinge::b_summenClick(QObject *)
{
    const std::int32_t N = StrToInt(ui->e_summe->text().toStdString());
    const std::int32_t PS = Partialsumme(N);
    ui->e_summe_aus->setText(QString::fromStdString(IntToStr(PS)));
}
