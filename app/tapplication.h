#pragma once

#include <QString>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/form/tform.h"
#include "app/guard.h"
#include "app/log/debuglog.h"

class QApplication;

// The application object: brings the toolkit up, owns the windows, runs the
// event loop and reports exceptions that escape an event handler.
class TApplication final : public app::ExceptionHandler
{
public:
    // The exit code of a process whose error report itself failed (no memory
    // left to show it): nothing of the toolkit can be trusted after that.
    static constexpr int kReportFailedExitCode = 3;

    TApplication(int &argc, char **argv);
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    // Brings up the toolkit and gives the application its icon. Where the
    // window system cannot be reached, says so in one line and ends the
    // process with exit code 1.
    void Initialize();

    // Creates a window of class T from its stored form description and keeps
    // it until the end; the first window created becomes the main window.
    // A start-up failure here is reported and ends the process.
    template<class T>
    void CreateForm(T *&reference)
    {
        reference = nullptr;
        try {
            auto form = TForm::Create<T>();
            reference = form.get();
            AddForm(std::move(form));
        } catch (const std::exception &e) {
            StartupFailed(e);
        }
    }

    // Shows the main window and runs the event loop until it is closed or
    // the user ends the program from the exception dialog.
    void Run();

    // The report of an exception that left an event handler: one entry (a
    // line and the back trace of where it was raised) to the debug log, then
    // the dialog. Where the report itself fails, one line on standard error
    // and the process ends at once with kReportFailedExitCode.
    void HandleException(const std::exception &e) noexcept override;
    void ShowException(const std::exception &e);

    // The executable's file name without its extension.
    QString Title() const;

    bool Terminated() const noexcept override { return terminated_; }

    TDebugLog &DebugLog() { return debugLog_; }

private:
    class EndFilter;

    void AddForm(std::unique_ptr<TForm> form);
    [[noreturn]] void StartupFailed(const std::exception &e);
    [[noreturn]] void ReportFailed(const std::exception &e) noexcept;
    void Terminate();

    int &argc_;
    char **argv_;
    std::vector<std::string> commandLine_;
    std::string name_;
    TDebugLog debugLog_;
    std::unique_ptr<QApplication> toolkit_;
    std::unique_ptr<EndFilter> endFilter_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm *mainForm_ = nullptr;
    bool terminated_ = false;
    bool reporting_ = false;
};

// The one application object of the process; set while it exists.
extern TApplication *Application;
