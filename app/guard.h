#pragma once

#include <QObject>

#include <exception>
#include <utility>

class QEvent;

namespace app {

// Where the guard hands an exception that escaped program code: the
// application object installs itself here, so that this lowest layer of the
// toolkit glue knows nothing above it.
class ExceptionHandler
{
public:
    // Reports the exception that is being handled; called inside a catch.
    virtual void HandleException(const std::exception &e) noexcept = 0;
    // True once the program is ending: no program code runs any more.
    [[nodiscard]] virtual bool Terminated() const noexcept = 0;

protected:
    ~ExceptionHandler() = default;
};

// The handler the guard reports to. While none is installed, an exception
// is written to standard error.
void SetExceptionHandler(ExceptionHandler *handler) noexcept;
[[nodiscard]] ExceptionHandler *CurrentExceptionHandler() noexcept;

// Reports the exception being handled; one of no standard type is reported
// as "Unknown exception". Only ever called from within a catch block.
void ReportCurrentException() noexcept;

// Runs program code at a point where the toolkit calls it and hands any
// exception to the installed handler. The toolkit does not support
// exceptions passing through its own frames, so everything it calls goes
// through here, and nothing else catches. The shapes below are the ones to
// use; they leave no way to forget it.
template<class F>
void Guarded(F &&code) noexcept
{
    if (const ExceptionHandler *handler = CurrentExceptionHandler(); handler && handler->Terminated())
        return;
    try {
        std::forward<F>(code)();
    } catch (...) {
        ReportCurrentException();
    }
}

// QObject::connect for program code: `code` takes no arguments and runs
// guarded whenever `signal` is sent, for as long as `receiver` lives.
template<class Sender, class Signal, class F>
QMetaObject::Connection GuardedConnect(const Sender *sender, Signal signal, const QObject *receiver, F code)
{
    return QObject::connect(sender, signal, receiver, [code = std::move(code)] { Guarded(code); });
}

// An event filter whose program code runs guarded: subclasses write Filter,
// which the toolkit reaches only through the final eventFilter. True from
// Filter takes the event away from its receiver.
class GuardedEventFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) final;

protected:
    virtual bool Filter(QObject &watched, QEvent &event) = 0;
};

} // namespace app
