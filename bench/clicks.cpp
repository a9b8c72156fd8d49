// The slowest click. Each number row's click handler is timed as a whole -
// read the input's text, convert it, compute, write the result into the
// output - beside the same recurrence written as a plain loop over
// fixed-width unsigned integers, which is as fast as this machine does that
// arithmetic. StrToInt is timed on its own for short and maximal texts, and
// a long pasted text from the paste to the error dialog it brings up.
//
//   zorbelinge_clicks [--markdown=FILE] [Google Benchmark flags]
//
// The rows for the results table go to standard output and, with
// --markdown, to FILE; Google Benchmark's own report goes to standard error.
// Every figure in the table is the median of the repetitions' processor time
// per call: on a quiet machine the same as the wall-clock time, and less
// disturbed when something else takes the core for a moment. The paste is
// timed by the wall clock, as the person waiting for the dialog sees it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/tapplication.h"
#include "bench/median.h"
#include "support/inttext.h"
#include "uzorbelinge.h"

namespace {

// The three sizes of input: a typical one, a large one, and the largest a
// row accepts, which makes the loops run two thousand million times.
constexpr std::int64_t kSizes[] = {20, 1000000, 2147483647};
constexpr std::int64_t kLargest = 2147483647;

// The machine's limit: the bare recurrences. Kept out of line, so that each
// call really computes from an n the compiler does not know, as the
// handler's loops do; whatever the compiler makes of a loop (unrolled,
// vectorised, closed into a formula) it makes of the program's loop too,
// because both are built with the same flags.

[[gnu::noinline]] std::uint32_t PlainSum(std::uint32_t n)
{
    std::uint32_t s = 0;
    for (std::uint32_t i = 1; i <= n; ++i)
        s += i;
    return s;
}

[[gnu::noinline]] std::uint64_t PlainFactorial(std::uint64_t n)
{
    std::uint64_t p = 1;
    for (std::uint64_t i = 1; i <= n; ++i)
        p *= i;
    return p;
}

[[gnu::noinline]] std::uint64_t PlainFibonacci(std::uint64_t n)
{
    std::uint64_t a = 0;
    std::uint64_t b = 1;
    std::uint64_t c = 0;
    for (std::uint64_t i = 1; i <= n; ++i) {
        c = a + b;
        a = b;
        b = c;
    }
    return c;
}

// One number row of the window: its input, its button, its handler, its
// output, and the plain loop that gives the value the output must show.
struct NumberRow
{
    const char *name;
    const char *input;
    const char *button;
    const char *output;
    void (Tf_zorbelinge::*click)(QObject *);
    std::int64_t (*plain)(std::int64_t n);
    // The handler stops computing once the result cannot change any more, so
    // it takes the usual automatic number of calls even for the largest n.
    bool stopsEarly;
};

const NumberRow kRows[] = {
    {"Summen", "e_summe", "b_summen", "e_summe_aus", &Tf_zorbelinge::b_summenClick,
        [](std::int64_t n) {
            return std::int64_t {static_cast<std::int32_t>(PlainSum(static_cast<std::uint32_t>(n)))};
        },
        false},
    {"Fakultät", "e_fakult", "b_fakultaet", "e_fakult_aus", &Tf_zorbelinge::b_fakultaetClick,
        [](std::int64_t n) {
            return static_cast<std::int64_t>(PlainFactorial(static_cast<std::uint64_t>(n)));
        },
        true},
    {"Fibonacci", "e_fibo", "b_fibo", "e_fibo_aus", &Tf_zorbelinge::b_fiboClick,
        [](std::int64_t n) {
            return static_cast<std::int64_t>(PlainFibonacci(static_cast<std::uint64_t>(n)));
        },
        false},
};

template<class T>
T *Control(Tf_zorbelinge &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}

void Click(benchmark::State &state, Tf_zorbelinge &window, const NumberRow &row, std::int64_t n)
{
    QLineEdit *input = Control<QLineEdit>(window, row.input);
    QLineEdit *output = Control<QLineEdit>(window, row.output);
    QPushButton *button = Control<QPushButton>(window, row.button);
    input->setText(QString::number(n));
    output->clear();
    for (auto _ : state) {
        (window.*(row.click))(button);
        benchmark::ClobberMemory();
    }
    // A click that did something else than the arithmetic would make the
    // comparison meaningless.
    const QString expected = QString::number(row.plain(n));
    if (output->text() != expected)
        state.SkipWithError(("shows " + output->text() + ", not " + expected).toUtf8().constData());
}

void Plain(benchmark::State &state, const NumberRow &row, std::int64_t n)
{
    for (auto _ : state) {
        std::int64_t m = n;
        // Hides n's value, so that the loop cannot be computed once for all
        // iterations, and keeps the result, so that it must be computed.
        benchmark::DoNotOptimize(m);
        std::int64_t result = row.plain(m);
        benchmark::DoNotOptimize(result);
    }
}

// Texts of the longest length StrToInt accepts, and short ones.
const std::string kShortNumber = "12345";
const std::string kLongNumber = std::string(245, '0') + "2147483647";
const std::string kLongError = std::string(254, '0') + "x";

void Convert(benchmark::State &state, const std::string &text, bool valid)
{
    std::int64_t failures = 0;
    for (auto _ : state) {
        std::string_view view = text;
        benchmark::DoNotOptimize(view);
        try {
            std::int32_t value = StrToInt(view);
            benchmark::DoNotOptimize(value);
        } catch (const EConvertError &) {
            ++failures;
        }
    }
    if ((failures == 0) != valid)
        state.SkipWithError(valid ? "the number was rejected" : "the error was accepted");
}

// A long text pasted into the sum's input, and the click that brings up the
// error dialog for it: the time from the paste until the dialog is up and
// takes input. The dialog is answered with OK, so the window goes on.
void PasteToDialog(benchmark::State &state, Tf_zorbelinge &window, const QString &text)
{
    QLineEdit *input = Control<QLineEdit>(window, "e_summe");
    QPushButton *button = Control<QPushButton>(window, "b_summen");
    QGuiApplication::clipboard()->setText(text);
    bool shown = false;
    for (auto _ : state) {
        input->clear();
        shown = false;
        std::chrono::steady_clock::time_point up;
        // Runs in the dialog's own event loop, once the dialog is shown.
        QTimer::singleShot(0, [&] {
            up = std::chrono::steady_clock::now();
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = true;
            for (QAbstractButton *b : box->buttons()) {
                if (box->buttonRole(b) == QMessageBox::AcceptRole)
                    b->click();
            }
        });
        const auto start = std::chrono::steady_clock::now();
        input->paste();
        button->click();
        state.SetIterationTime(std::chrono::duration<double>(up - start).count());
        if (!shown)
            break;
    }
    if (!shown)
        state.SkipWithError("no dialog came up");
    else if (input->text().size() != text.size())
        state.SkipWithError("the pasted text was not kept whole");
}

// Collects every repetition's time per call, while Google Benchmark's own
// console report goes on as usual.
class Collector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.run_name.function_name;
            if (run.error_occurred) {
                errors_[name] = run.error_message;
                continue;
            }
            if (run.iterations > 0) {
                const auto iterations = static_cast<double>(run.iterations);
                seconds_[name].push_back(run.cpu_accumulated_time / iterations);
                wallSeconds_[name].push_back(run.real_accumulated_time / iterations);
            }
        }
    }

    // Median seconds per call, processor time or, where a person waits for
    // the result, wall-clock time; a negative number when the benchmark did
    // not run (filtered out) or failed.
    double Median(const std::string &name, bool wallClock = false) const
    {
        const auto &figures = wallClock ? wallSeconds_ : seconds_;
        const auto it = figures.find(name);
        if (it == figures.end() || it->second.empty() || errors_.count(name))
            return -1;
        return ::Median(it->second);
    }

    std::size_t Repetitions(const std::string &name) const
    {
        const auto it = seconds_.find(name);
        return it == seconds_.end() ? 0 : it->second.size();
    }

    const std::map<std::string, std::string> &Errors() const { return errors_; }

private:
    std::map<std::string, std::vector<double>> seconds_;
    std::map<std::string, std::vector<double>> wallSeconds_;
    std::map<std::string, std::string> errors_;
};

std::string Duration(double seconds)
{
    if (seconds < 0)
        return "—";
    char buffer[64];
    if (seconds < 1e-6)
        std::snprintf(buffer, sizeof buffer, "%.1f ns", seconds * 1e9);
    else if (seconds < 1e-3)
        std::snprintf(buffer, sizeof buffer, "%.2f µs", seconds * 1e6);
    else if (seconds < 1)
        std::snprintf(buffer, sizeof buffer, "%.1f ms", seconds * 1e3);
    else
        std::snprintf(buffer, sizeof buffer, "%.2f s", seconds);
    return buffer;
}

std::string Ratio(double value)
{
    char buffer[64];
    if (value >= 100)
        std::snprintf(buffer, sizeof buffer, "%.0fx", value);
    else if (value >= 0.01)
        std::snprintf(buffer, sizeof buffer, "%.2fx", value);
    else
        std::snprintf(buffer, sizeof buffer, "%.1ex", value);
    return buffer;
}

std::string SizeName(std::int64_t n)
{
    return n == 1000000 ? "10^6" : std::to_string(n);
}

std::string ClickName(const NumberRow &row, std::int64_t n)
{
    return std::string(row.name) + "/click/n:" + std::to_string(n);
}

std::string PlainName(const NumberRow &row, std::int64_t n)
{
    return std::string(row.name) + "/plain/n:" + std::to_string(n);
}

constexpr int kRepetitions = 5;

void Register(Tf_zorbelinge &window)
{
    for (const NumberRow &row : kRows) {
        for (const std::int64_t n : kSizes) {
            benchmark::internal::Benchmark *click = benchmark::RegisterBenchmark(ClickName(row, n).c_str(),
                [&window, &row, n](benchmark::State &state) { Click(state, window, row, n); });
            benchmark::internal::Benchmark *plain = benchmark::RegisterBenchmark(
                PlainName(row, n).c_str(), [&row, n](benchmark::State &state) { Plain(state, row, n); });
            for (benchmark::internal::Benchmark *b : {click, plain}) {
                b->Repetitions(kRepetitions);
                // Two thousand million steps take a second or two: a few
                // calls are plenty, and a fixed count keeps the run short.
                if (n == kLargest && !(b == click && row.stopsEarly))
                    b->Iterations(2)->Unit(benchmark::kMillisecond);
                else if (n >= 1000000)
                    b->Unit(benchmark::kMicrosecond);
            }
        }
    }
    // Texts that lay out wide but count short are bounded as the others are.
    const std::pair<const char *, QString> pastes[] = {
        {"Paste/32 KB", QStringLiteral("12 ").repeated(32 * 1024 / 3)},
        {"Paste/1 MiB", QStringLiteral("12 ").repeated(1024 * 1024 / 3)},
        {"Paste/1 MiB of lines", QStringLiteral("Zeile\n").repeated(1024 * 1024 / 6)},
        {"Paste/30,000 accents on one letter", QStringLiteral("a") + QString(30000, QChar(0x301))},
        {"Paste/100,000 accents on one letter", QStringLiteral("a") + QString(100000, QChar(0x301))},
    };
    for (const auto &[name, text] : pastes) {
        benchmark::RegisterBenchmark(name,
            [&window, text = text](benchmark::State &state) { PasteToDialog(state, window, text); })
            ->UseManualTime()
            ->Iterations(5)
            ->Repetitions(kRepetitions)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("StrToInt/short number", [](benchmark::State &state) {
        Convert(state, kShortNumber, true);
    })->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark("StrToInt/255-byte number", [](benchmark::State &state) {
        Convert(state, kLongNumber, true);
    })->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark("StrToInt/255-byte error", [](benchmark::State &state) {
        Convert(state, kLongError, false);
    })->Repetitions(kRepetitions);
}

std::string Markdown(const Collector &collector)
{
    std::string rows;
    auto verdict = [](bool met) { return std::string(met ? "met" : "**missed**"); };

    for (const NumberRow &row : kRows) {
        for (const std::int64_t n : kSizes) {
            const double click = collector.Median(ClickName(row, n));
            const double plain = collector.Median(PlainName(row, n));
            if (click < 0 && plain < 0)
                continue;
            const std::size_t repetitions = collector.Repetitions(ClickName(row, n));
            const bool hasRatio = click > 0 && plain > 0;
            std::string target;
            std::string result;
            std::vector<bool> checks;
            // A target whose figures were not taken (a filtered run) is
            // neither met nor missed.
            if (row.stopsEarly) {
                target = "< 10 µs";
                if (click >= 0)
                    checks.push_back(click < 10e-6);
            }
            if (n == kLargest) {
                target += std::string(target.empty() ? "" : "; ") + "≤ 1.20x";
                if (hasRatio)
                    checks.push_back(click / plain <= 1.2);
            }
            if (!checks.empty())
                result = verdict(std::all_of(checks.begin(), checks.end(), [](bool b) { return b; }));
            if (n == kLargest && !hasRatio)
                result += " (ratio not measured)";
            rows += "| " + std::string(row.name) + " click, n = " + SizeName(n) + " (median of "
                + std::to_string(repetitions) + ") | " + Duration(click) + " | " + Duration(plain)
                + " plain loop | " + (hasRatio ? Ratio(click / plain) : "—") + " | "
                + (target.empty() ? "—" : target) + " | " + result + " |\n";
        }
    }

    const struct
    {
        const char *name;
        const char *what;
        double target;
        bool wallClock;
    } conversions[] = {
        {"StrToInt/short number", "StrToInt, short number \"12345\"", 0, false},
        {"StrToInt/255-byte number", "StrToInt, 255-byte number", 1e-6, false},
        {"StrToInt/255-byte error", "StrToInt, 255-byte error (throws)", 0, false},
        {"Paste/32 KB", "Paste 32 KB into Summen and click, until the error dialog is up", 0, true},
        {"Paste/1 MiB", "Paste 1 MiB into Summen and click, until the error dialog is up", 0.5, true},
        {"Paste/1 MiB of lines", "Paste 1 MiB of short lines, until the error dialog is up", 0.5, true},
        {"Paste/30,000 accents on one letter",
            "Paste \"a\" and 30,000 combining accents, until the error dialog is up", 0.5, true},
        {"Paste/100,000 accents on one letter",
            "Paste \"a\" and 100,000 combining accents, until the error dialog is up", 0.5, true},
    };
    for (const auto &conversion : conversions) {
        const double seconds = collector.Median(conversion.name, conversion.wallClock);
        if (seconds < 0)
            continue;
        rows += "| " + std::string(conversion.what) + " (median of "
            + std::to_string(collector.Repetitions(conversion.name)) + ") | " + Duration(seconds)
            + " | — | — | " + (conversion.target > 0 ? "< " + Duration(conversion.target) : "—") + " | "
            + (conversion.target > 0 ? verdict(seconds < conversion.target) : "") + " |\n";
    }
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    // Repetitions of different benchmarks take turns, so that a slow stretch
    // of the machine does not fall on one benchmark alone. Given first, so
    // that the command line can say otherwise.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char *> arguments {argv[0], interleave.data()};
    std::string markdownFile;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with("--markdown="))
            markdownFile = argv[i] + std::strlen("--markdown=");
        else
            arguments.push_back(argv[i]);
    }
    arguments.push_back(nullptr);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 2;

    // The application object and the window as the program has them, on a
    // screen of its own: nothing here is drawn, only the handlers run. The
    // debug log's entries for the pasted texts go nowhere.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string noLog = "--debug-log=/dev/null";
    arguments.insert(arguments.begin() + count, noLog.data());
    ++count;
    TApplication application(count, arguments.data());
    RequireDerivedFormResource = true;
    Application->Initialize();
    std::unique_ptr<Tf_zorbelinge> window = TForm::Create<Tf_zorbelinge>();
    window->show();
    QCoreApplication::processEvents();

    Register(*window);
    Collector collector;
    collector.SetOutputStream(&std::cerr);
    collector.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    for (const auto &[name, message] : collector.Errors())
        std::fprintf(stderr, "zorbelinge_clicks: %s failed: %s\n", name.c_str(), message.c_str());

    const std::string rows = Markdown(collector);
    std::fputs(rows.c_str(), stdout);
    if (!markdownFile.empty()) {
        std::ofstream out(markdownFile);
        out << rows;
        if (!out) {
            std::fprintf(stderr, "zorbelinge_clicks: cannot write %s\n", markdownFile.c_str());
            return 1;
        }
    }
    return collector.Errors().empty() ? 0 : 1;
}
