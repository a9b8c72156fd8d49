// Times how long a program takes from its start until its main window is on
// the screen and painted, and how much memory it held by then, against the
// same figures for a yardstick program run alternately with it.
//
//   zorbelinge_startprobe [--runs N] [--warmup N] [--timeout SECONDS]
//                         [--log FILE] [--raw FILE] [--markdown FILE]
//                         --program PATH --floor PATH [--plain PATH]
//
// --floor is the smallest program on the toolkit; --plain, a second
// yardstick, the same window in the plainest code.
//
// It watches the X server named by DISPLAY, without a window manager: every
// top-level window is a child of the root window, so selecting
// SubstructureNotify on the root announces each one's creation and mapping.
// A damage object is put on each new top-level window as soon as it is
// created, before the program can draw into it; the first damage reported on
// a mapped one is the program's first paint. The clock runs from just before
// the fork to the arrival of that event. The program is then ended with
// SIGTERM and reaped with wait4(), whose rusage gives its peak resident set.
//
// Progress goes to standard error; --raw writes one tab-separated line per
// run, --markdown the rows for the results table.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/median.h"

namespace {

struct Options
{
    int runs = 15;
    int warmup = 2;
    double timeoutSeconds = 30;
    std::string log = "/dev/null";
    std::string raw;
    std::string markdown;
    std::string program;
    std::string floor;
    std::string plain;
};

struct Run
{
    double mappedMs = 0;
    double paintedMs = 0;
    double cpuMs = 0;
    long peakKiB = 0;
};

[[noreturn]] void Fail(const std::string &message)
{
    std::fprintf(stderr, "zorbelinge_startprobe: %s\n", message.c_str());
    std::exit(2);
}

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::string BaseName(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Options ParseOptions(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Fail(std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (arg == "--runs")
            options.runs = std::atoi(value().c_str());
        else if (arg == "--warmup")
            options.warmup = std::atoi(value().c_str());
        else if (arg == "--timeout")
            options.timeoutSeconds = std::atof(value().c_str());
        else if (arg == "--log")
            options.log = value();
        else if (arg == "--raw")
            options.raw = value();
        else if (arg == "--markdown")
            options.markdown = value();
        else if (arg == "--program")
            options.program = value();
        else if (arg == "--floor")
            options.floor = value();
        else if (arg == "--plain")
            options.plain = value();
        else
            Fail("unknown argument " + std::string(arg));
    }
    if (options.program.empty() || options.floor.empty())
        Fail("usage: zorbelinge_startprobe [--runs N] [--warmup N] [--timeout SECONDS] [--log FILE] "
             "[--raw FILE] [--markdown FILE] --program PATH --floor PATH [--plain PATH]");
    if (options.runs < 1 || options.warmup < 0 || options.timeoutSeconds <= 0)
        Fail("--runs must be at least 1, --warmup at least 0, --timeout above 0");
    return options;
}

class Display
{
public:
    Display()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            Fail("cannot connect to the X server (is DISPLAY set?)");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;

        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present)
            Fail("the X server has no DAMAGE extension");
        damageEventBase_ = damage->first_event;
        // The extension answers nothing until the client has said which
        // version it speaks.
        free(xcb_damage_query_version_reply(connection_,
            xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));

        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_void_cookie_t cookie
            = xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        if (xcb_generic_error_t *error = xcb_request_check(connection_, cookie)) {
            free(error);
            Fail("cannot watch the root window");
        }
    }

    ~Display() { xcb_disconnect(connection_); }
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    // Starts the program and returns its figures, or nothing when it did not
    // paint a window in time (it is ended all the same).
    std::optional<Run> Measure(const std::string &path, int logFd, double timeoutSeconds)
    {
        Drain();
        windows_.clear();

        // The argument vector is made before the clock starts: from here on
        // only the fork and the exec are the probe's own work.
        std::string argv0 = path;
        char *childArgv[] = {argv0.data(), nullptr};

        const double start = NowMs();
        const pid_t pid = fork();
        if (pid < 0)
            Fail(std::string("fork: ") + std::strerror(errno));
        if (pid == 0) {
            const int nullFd = open("/dev/null", O_RDONLY);
            if (nullFd >= 0)
                dup2(nullFd, STDIN_FILENO);
            dup2(logFd, STDOUT_FILENO);
            dup2(logFd, STDERR_FILENO);
            // Its own process group, so that whatever it starts ends with it.
            setpgid(0, 0);
            execv(path.c_str(), childArgv);
            _exit(127);
        }

        const double deadline = start + timeoutSeconds * 1e3;
        std::optional<double> mapped;
        std::optional<double> painted;
        bool exited = false;
        int status = 0;
        rusage usage {};

        while (!painted) {
            xcb_generic_event_t *event = xcb_poll_for_event(connection_);
            if (!event) {
                if (xcb_connection_has_error(connection_))
                    Fail("lost the connection to the X server");
                const double now = NowMs();
                if (now >= deadline)
                    break;
                // Wakes at least every 50 ms to see whether the program died
                // before it showed anything.
                pollfd fd {xcb_get_file_descriptor(connection_), POLLIN, 0};
                poll(&fd, 1, static_cast<int>(std::min(50.0, deadline - now)) + 1);
                if (wait4(pid, &status, WNOHANG, &usage) == pid) {
                    exited = true;
                    break;
                }
                continue;
            }
            const double now = NowMs();
            Handle(*event, now, mapped, painted);
            free(event);
        }

        if (!exited) {
            kill(-pid, SIGTERM);
            kill(pid, SIGTERM);
            while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) { }
            kill(-pid, SIGKILL);
        }
        if (!mapped || !painted) {
            std::fprintf(stderr, "  %s: no painted window within %.0f s%s\n", BaseName(path).c_str(),
                timeoutSeconds, exited ? " (it exited first)" : "");
            return std::nullopt;
        }
        // The processor time is counted up to the SIGTERM, a moment after
        // the paint: all threads, user and system.
        auto ms = [](const timeval &t) {
            return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
        };
        return Run {
            *mapped - start, *painted - start, ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss};
    }

private:
    struct Window
    {
        bool mapped = false;
    };

    void Handle(const xcb_generic_event_t &event, double now, std::optional<double> &mapped,
        std::optional<double> &painted)
    {
        const uint8_t type = event.response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto &created = reinterpret_cast<const xcb_create_notify_event_t &>(event);
            // Menus and tool tips bypass the window manager; the main window
            // does not.
            if (created.parent != root_ || created.override_redirect)
                return;
            // Freed by the server together with its window.
            xcb_damage_create(
                connection_, xcb_generate_id(connection_), created.window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(connection_);
            windows_[created.window] = Window {};
        } else if (type == XCB_MAP_NOTIFY) {
            const auto &map = reinterpret_cast<const xcb_map_notify_event_t &>(event);
            if (auto it = windows_.find(map.window); it != windows_.end()) {
                it->second.mapped = true;
                if (!mapped)
                    mapped = now;
            }
        } else if (type == damageEventBase_ + XCB_DAMAGE_NOTIFY) {
            const auto &damage = reinterpret_cast<const xcb_damage_notify_event_t &>(event);
            if (auto it = windows_.find(damage.drawable); it != windows_.end() && it->second.mapped)
                painted = now;
        }
        // Errors (type 0) come from damage objects whose window was already
        // gone again; they change nothing.
    }

    void Drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection_))
            free(event);
    }

    xcb_connection_t *connection_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t damageEventBase_ = 0;
    std::map<xcb_window_t, Window> windows_;
};

struct Summary
{
    double median = 0;
    double low = 0;
    double high = 0;
};

Summary Summarise(const std::vector<Run> &runs, double (*field)(const Run &))
{
    std::vector<double> values;
    for (const Run &run : runs)
        values.push_back(field(run));
    return {Median(values), *std::min_element(values.begin(), values.end()),
        *std::max_element(values.begin(), values.end())};
}

std::string Format(const char *format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = ParseOptions(argc, argv);
    // The program first, then its yardsticks.
    std::vector<std::string> paths {options.program, options.floor};
    if (!options.plain.empty())
        paths.push_back(options.plain);
    for (const std::string &path : paths) {
        if (access(path.c_str(), X_OK) != 0)
            Fail(path + " is not an executable file");
    }
    const int logFd = open(options.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (logFd < 0)
        Fail("cannot open " + options.log);

    Display display;
    std::vector<std::string> names;
    for (const std::string &path : paths)
        names.push_back(BaseName(path));
    std::vector<std::vector<Run>> runs(paths.size());

    std::FILE *raw = nullptr;
    if (!options.raw.empty()) {
        raw = std::fopen(options.raw.c_str(), "w");
        if (!raw)
            Fail("cannot write " + options.raw);
        std::fprintf(raw, "program\trun\tmapped_ms\tpainted_ms\tcpu_ms\tpeak_kib\n");
    }

    // The programs take turns, so that a machine that drifts during the
    // measurement moves all alike. Failed runs are repeated, a few times.
    int failures = 0;
    for (int round = -options.warmup; round < options.runs; ++round) {
        for (std::size_t which = 0; which < paths.size(); ++which) {
            std::optional<Run> run;
            while (!(run = display.Measure(paths[which], logFd, options.timeoutSeconds))) {
                if (++failures > 3)
                    Fail("too many failed starts; see " + options.log);
            }
            const bool counted = round >= 0;
            std::fprintf(stderr,
                "%-8s %-22s mapped %7.1f ms  painted %7.1f ms  cpu %7.1f ms  peak %7.1f MiB\n",
                counted ? ("run " + std::to_string(round + 1)).c_str() : "warm-up", names[which].c_str(),
                run->mappedMs, run->paintedMs, run->cpuMs, static_cast<double>(run->peakKiB) / 1024);
            if (!counted)
                continue;
            runs[which].push_back(*run);
            if (raw)
                std::fprintf(raw, "%s\t%d\t%.3f\t%.3f\t%.3f\t%ld\n", names[which].c_str(), round + 1,
                    run->mappedMs, run->paintedMs, run->cpuMs, run->peakKiB);
        }
    }
    if (raw)
        std::fclose(raw);

    // One measure of every program, and the targets for the program's
    // ratios to the floor and to the plain window (0: none).
    struct Row
    {
        std::string what;
        double (*field)(const Run &);
        const char *unit;
        double scale;
        double floorTarget;
        double plainTarget;
    };
    const std::string of = " (median of " + std::to_string(options.runs) + ")";
    const Row rows[] = {
        {"Start-up until the window is mapped" + of, [](const Run &r) { return r.mappedMs; }, "ms", 1, 0, 0},
        {"Start-up until the window is painted" + of, [](const Run &r) { return r.paintedMs; }, "ms", 1, 1.15,
            1.03},
        {"Processor time until painted" + of, [](const Run &r) { return r.cpuMs; }, "ms", 1, 0, 0},
        {"Peak resident memory" + of, [](const Run &r) { return static_cast<double>(r.peakKiB); }, "MiB",
            1.0 / 1024, 1.10, 0},
    };

    std::string markdown = "| Measure | zorbelinge | Minimal Qt program | Ratio |";
    if (paths.size() > 2)
        markdown += " Plain same window | Ratio |";
    markdown += " Target | |\n| --- | ---: | ---: | ---: |";
    if (paths.size() > 2)
        markdown += " ---: | ---: |";
    markdown += " --- | --- |\n";
    for (const Row &row : rows) {
        std::vector<Summary> summaries;
        for (const std::vector<Run> &r : runs)
            summaries.push_back(Summarise(r, row.field));
        auto figure = [&](const Summary &s) {
            return Format("%.1f ", s.median * row.scale) + row.unit + Format(" (%.1f", s.low * row.scale)
                + Format("–%.1f)", s.high * row.scale);
        };
        std::string targets;
        bool met = true;
        markdown += "| " + row.what + " | " + figure(summaries[0]) + " |";
        for (std::size_t which = 1; which < summaries.size(); ++which) {
            const double ratio = summaries[0].median / summaries[which].median;
            const double target = which == 1 ? row.floorTarget : row.plainTarget;
            markdown += " " + figure(summaries[which]) + " | " + Format("%.2fx", ratio) + " |";
            if (target > 0) {
                if (!targets.empty())
                    targets += "; ";
                targets += Format("≤ %.2fx ", target);
                targets += which == 1 ? "minimal" : "plain";
                met = met && ratio <= target;
            }
        }
        markdown += " " + (targets.empty() ? std::string("—") : targets) + " | "
            + (targets.empty() ? ""
                    : met      ? "met"
                               : "**missed**")
            + " |\n";
    }
    std::fputs(markdown.c_str(), stdout);
    if (!options.markdown.empty()) {
        std::ofstream out(options.markdown);
        out << markdown;
        if (!out)
            Fail("cannot write " + options.markdown);
    }
    return 0;
}
