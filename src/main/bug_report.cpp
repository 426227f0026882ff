/*
 * Saves bug reports as new folders under the data directory's bug-reports, along two separate
 * paths. In a running game, BugReporter collects the script, the log and a screenshot, and
 * write_bug_report writes them with ordinary library calls; CrashReportGuard uses the same path
 * when an exception unwinds past it. For fatal signals, FatalSignalReport fills the process-wide
 * g_signal_report beforehand, and on_fatal_signal copies the recording using only that storage and
 * system calls before handing the signal on. Both paths spell folder names alike, so a change to
 * the naming has to be made in both.
 */
#include "main/bug_report.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "engine/headless/script_driver.h"
#include "engine/log_sinks.h"
#include "platform/engine/version.h"

#ifdef BRICKYARD_HAS_WINDOW
#include <exception>

#include "render/screenshot.h"
#include "render/ui_renderer.h"
#endif

namespace brickyard {

namespace {

// Writes `bytes` to a new file; empty on success, else why not (the file is removed again, so a
// report never holds a cut-off file that looks whole).
std::string write_file(const std::filesystem::path& file, const std::string& bytes) {
    // The "x" makes the open fail if the file exists, so nothing already there is overwritten or,
    // further down, removed.
    std::FILE* out = std::fopen(file.c_str(), "wbx");
    if (!out) return std::strerror(errno);
    std::string error;
    // The reason is taken at once because fclose may change errno; an error from fclose is kept
    // only when the write itself succeeded.
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) error = std::strerror(errno);
    // fclose flushes what the library still buffers: a full disk may show only here.
    if (std::fclose(out) != 0 && error.empty()) error = std::strerror(errno);
    if (!error.empty()) {
        // A failed removal is ignored so that the caller still gets the first error.
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
    return error;
}

std::string readme(const BugReport& report, std::chrono::system_clock::time_point when) {
    std::string text = "Brickyard " + std::string(engine::app_version()) + " bug report, saved " +
                       bug_report_folder_name(when) + " UTC (" + report.reason + ").\n\n";
    if (report.script.empty()) {
        text += "No session script: this session was not recorded.\n";
    } else {
        text +=
            "session.script is the whole session from launch as a headless script. Replay it with\n"
            "    brickyard headless --script session.script\n"
            "or watch it in the window (Space pauses, Right steps a frame) with\n"
            "    brickyard play --replay session.script\n";
        // A script over the limit is still saved whole; the reader is only told that it cannot be
        // replayed as it is. The shift by 20 turns bytes into whole megabytes.
        if (report.script.size() > engine::ScriptDriver::kMaxScriptBytes)
            text += "It is longer than the " + std::to_string(engine::ScriptDriver::kMaxScriptBytes >> 20) +
                    " MB a script may be, so it does not replay as it is: the session ran too long.\n";
    }
    text +=
        "screenshot.png is the frame shown when the report was saved (none after a crash); log.txt is the\n"
        "game's log of the session. Paths of the machine are written as <data-dir>, <assets> and ~.\n";
    return text;
}

}  // namespace

// The name is in UTC, and its fixed width makes names sort by time. It resolves only to the
// second, so callers must handle a name that is already taken. append_utc_name has to produce the
// same spelling.
std::string bug_report_folder_name(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char name[32];
    std::strftime(name, sizeof name, "%Y-%m-%dT%H-%M-%S", &utc);
    return name;
}

// With "/home/u/data" as "<data-dir>" and "/home/u" as "~", the text "/home/u/data/x" becomes
// "<data-dir>/x"; the other order would give "~/data/x". Paths shorter than two characters are
// dropped: an empty one would match at every position, and "/" would replace every slash.
std::string without_paths(std::string text, std::vector<std::pair<std::string, std::string>> names) {
    // The longest first: the data directory usually lies under the home folder.
    std::erase_if(names, [](const auto& name) { return name.first.size() < 2; });
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [path, name] : names) {
        // The search goes on behind the inserted name, so a name that contains its own path cannot
        // loop for ever.
        for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at + name.size()))
            text.replace(at, path.size(), name);
    }
    return text;
}

// There are three outcomes: a folder and no error, a folder with an error (some files are
// missing), or no folder with an error. BugReporter::save words its notice by these.
SavedBugReport write_bug_report(const std::filesystem::path& data_dir, std::chrono::system_clock::time_point when,
                                const BugReport& report) {
    SavedBugReport saved;
    const std::filesystem::path reports = data_dir / "bug-reports";
    std::error_code error;
    std::filesystem::create_directories(reports, error);
    if (error) {
        saved.error = "cannot make the folder " + reports.string() + ": " + error.message();
        return saved;
    }
    // create_directory makes the folder or tells that it is there: an earlier report (of the same
    // second, or of another game on another data directory's copy) is never written into.
    const std::string name = bug_report_folder_name(when);
    // create_directory returns false without an error when the folder exists, and then the next
    // number is tried: the plain name, then "-2", up to "-100". A real error ends the search at
    // once.
    for (int n = 1; n <= 100 && saved.folder.empty(); ++n) {
        const std::filesystem::path folder = reports / (n == 1 ? name : name + "-" + std::to_string(n));
        if (std::filesystem::create_directory(folder, error))
            saved.folder = folder;
        else if (error) {
            saved.error = "cannot make the folder " + folder.string() + ": " + error.message();
            return saved;
        }
    }
    if (saved.folder.empty()) {
        saved.error = "100 reports of " + name + " are already in " + reports.string();
        return saved;
    }
    std::string failed;
    // Failures are collected, not returned, so one file that cannot be written does not cost the
    // report the others.
    auto note = [&failed](const std::string& file, const std::string& why) {
        if (!why.empty()) failed += (failed.empty() ? "" : "; ") + file + ": " + why;
    };
    // The script first: it is what reproduces the fault.
    if (!report.script.empty()) note("session.script", write_file(saved.folder / "session.script", report.script));
    std::string log;
    for (const std::string& line : report.log_lines) log += line + "\n";
    note("log.txt", write_file(saved.folder / "log.txt", log));
    // The callback may be empty, as for a crash. It returns an error text, empty on success, like
    // write_file.
    if (report.write_screenshot) note("screenshot.png", report.write_screenshot(saved.folder / "screenshot.png"));
    note("README.txt", write_file(saved.folder / "README.txt", readme(report, when)));
    if (!failed.empty()) saved.error = "not every file of " + saved.folder.string() + " was written: " + failed;
    return saved;
}

namespace {

// The fatal-signal report's state. A signal handler can reach nothing but process-wide storage,
// and may not allocate: everything it needs is here, filled before it is installed.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kPathBytes = 4096;
// Fixed arrays take the place of strings and of large locals. The 64 KiB copy buffer in particular
// would not fit on the handler's own stack, which is the same size.
struct SignalReportState {
    char reports[kPathBytes];    // data_dir/bug-reports
    char recording[kPathBytes];  // the recording's file
    char folder[kPathBytes];     // the report's folder, made in the handler
    char copy[1 << 16];          // the recording goes through this
    // Used as the alternate signal stack: after a stack overflow the normal stack has no room left
    // to run the handler.
    alignas(16) char stack[1 << 16];
    // Runs parallel to kFatalSignals: entry i holds the action that signal i had before.
    struct sigaction previous[std::size(kFatalSignals)];
    stack_t previous_stack;
    bool installed;
};
// Static storage starts zeroed, so `installed` is false until a constructor has finished its work.
SignalReportState g_signal_report;
// Never cleared, so a process writes at most one signal report. The type is one that a handler may
// both read and write.
volatile std::sig_atomic_t g_in_handler = 0;

// Async-signal-safe helpers: no allocation, no locale, no stdio.
std::size_t text_length(const char* text) {
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

// Appends `text` to the string in `buffer`; false when it does not fit.
bool append(char* buffer, std::size_t size, const char* text) {
    std::size_t at = text_length(buffer);
    for (; *text; ++text, ++at) {
        // One byte is kept for the terminator: a buffer of 4 holds three characters.
        if (at + 1 >= size) return false;
        buffer[at] = *text;
    }
    buffer[at] = '\0';
    return true;
}

// Expects a value of 0 or more. Digits come out lowest first and are then reversed, with zeros
// added up to `digits`: 7 with two digits gives "07". The cap of 20 keeps both arrays within
// bounds.
void append_number(char* buffer, std::size_t size, long long value, int digits) {
    char text[24];
    int n = 0;
    do {
        text[n++] = char('0' + value % 10);
        value /= 10;
    } while ((value > 0 || n < digits) && n < 20);
    char reversed[24];
    for (int i = 0; i < n; ++i) reversed[i] = text[n - 1 - i];
    reversed[n] = '\0';
    append(buffer, size, reversed);
}

// A write may take only part of the bytes, so the rest is tried again, as is a call interrupted by
// a signal. Other errors end it silently, because the handler has no way to recover from them.
void write_all(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        size -= std::size_t(n);
    }
}

void write_text(int fd, const char* text) { write_all(fd, text, text_length(text)); }

// "YYYY-MM-DDTHH-MM-SS" of a UTC second, as bug_report_folder_name spells it (days to a civil
// date by the proleptic Gregorian calendar).
void append_utc_name(char* buffer, std::size_t size, long long seconds) {
    // Division rounds toward zero, so times before 1970 need the correction below: -1 gives day 0
    // and rest -1, which becomes day -1 and second 86399.
    long long days = seconds / 86400, rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days are counted from 1 March of year 0, which puts the leap day at the end of the counted
    // year. Day 0 (1 January 1970) gives z = 719468, era 4, doe 135080, yoe 369 and doy 306.
    const long long z = days + 719468;
    // An era is 400 years, or 146097 days. The subtraction for negative z makes the division round
    // down.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are numbered from March, so 10 and 11 are January and February and belong to the next
    // calendar year. With doy 306, mp is 10, the day 1, the month 1 and the year 369 + 1600 + 1 =
    // 1970.
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2);
    append_number(buffer, size, year, 4);
    append(buffer, size, "-");
    append_number(buffer, size, month, 2);
    append(buffer, size, "-");
    append_number(buffer, size, day, 2);
    append(buffer, size, "T");
    append_number(buffer, size, rest / 3600, 2);
    append(buffer, size, "-");
    append_number(buffer, size, rest / 60 % 60, 2);
    append(buffer, size, "-");
    append_number(buffer, size, rest % 60, 2);
}

const char* signal_name(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV (invalid memory access)";
        case SIGBUS: return "SIGBUS (bus error)";
        case SIGFPE: return "SIGFPE (arithmetic fault)";
        case SIGILL: return "SIGILL (illegal instruction)";
        case SIGABRT: return "SIGABRT (abort)";
        default: return "a fatal signal";
    }
}

// Makes the report's folder in g_signal_report.folder; false when none could be made.
bool make_signal_report_folder() {
    SignalReportState& state = g_signal_report;
    // An existing bug-reports folder is the normal case after an earlier report.
    if (::mkdir(state.reports, 0755) != 0 && errno != EEXIST) return false;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    for (int n = 1; n <= 100; ++n) {
        // The path is built from the start on each try; otherwise the next name would be appended
        // to the one that was taken.
        state.folder[0] = '\0';
        append(state.folder, kPathBytes, state.reports);
        append(state.folder, kPathBytes, "/");
        append_utc_name(state.folder, kPathBytes, now.tv_sec);
        if (n > 1) {
            append(state.folder, kPathBytes, "-");
            append_number(state.folder, kPathBytes, n, 1);
        }
        if (::mkdir(state.folder, 0755) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// Returns a descriptor that the caller closes, or -1 when the path does not fit or the file cannot
// be created. Needs g_signal_report.folder to be set already.
int create_in_folder(const char* name) {
    char file[kPathBytes] = "";
    if (!append(file, sizeof file, g_signal_report.folder) || !append(file, sizeof file, "/") ||
        !append(file, sizeof file, name))
        return -1;
    return ::open(file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

// The signal being handled is blocked meanwhile, so the raise at the end stays pending until this
// function returns and then meets the restored action. That gives the usual exit status or core
// dump.
void on_fatal_signal(int signal) {
    SignalReportState& state = g_signal_report;
    // A fault inside the handler itself goes straight to the previous handler.
    if (!g_in_handler) {
        // Set before any work, so that another fatal signal during the report skips straight to
        // the hand-over below.
        g_in_handler = 1;
        if (make_signal_report_folder()) {
            // Without a readable recording there is no session.script, but the README is still
            // written.
            const int in = ::open(state.recording, O_RDONLY | O_CLOEXEC);
            const int out = in >= 0 ? create_in_folder("session.script") : -1;
            if (out >= 0) {
                // Zero bytes mean the end of the recording. A read error stops the copy and keeps
                // what has been written so far, since a partial script is better than none here.
                for (ssize_t n; (n = ::read(in, state.copy, sizeof state.copy)) != 0;) {
                    if (n < 0 && errno == EINTR) continue;
                    if (n < 0) break;
                    write_all(out, state.copy, std::size_t(n));
                }
                ::close(out);
            }
            if (in >= 0) ::close(in);
            if (const int readme = create_in_folder("README.txt"); readme >= 0) {
                write_text(readme, "Brickyard bug report: the game ended on ");
                write_text(readme, signal_name(signal));
                write_text(
                    readme,
                    ".\n\nsession.script is the recording of the session up to its last flush (at most 60 frames\n"
                    "before the end); it replays from launch with\n"
                    "    brickyard headless --script session.script\n"
                    "or in the window with\n"
                    "    brickyard play --replay session.script\n"
                    "A crash report holds no screenshot and no log: they were in the game's memory.\n");
                ::close(readme);
            }
            write_text(STDERR_FILENO, "brickyard: crash report saved in ");
            write_text(STDERR_FILENO, state.folder);
            write_text(STDERR_FILENO, "\n");
        } else {
            write_text(STDERR_FILENO, "brickyard: the crash report could not be saved: its folder cannot be made\n");
        }
    }
    // The process ends as it would have without the report.
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
        if (kFatalSignals[i] == signal) ::sigaction(signal, &state.previous[i], nullptr);
    ::raise(signal);
}

}  // namespace

// Only one may exist at a time, because the handler has a single state; a second one throws. If
// the paths are too long, nothing is installed and the destructor has nothing to undo.
FatalSignalReport::FatalSignalReport(const std::filesystem::path& data_dir, const std::filesystem::path& recording) {
    SignalReportState& state = g_signal_report;
    if (state.installed) throw std::logic_error("a fatal-signal report is already installed");
    // Made absolute now, so a later change of the working directory does not matter. The 64 spare
    // bytes cover what the handler appends: "/", a 19-character name, "-100" and "/session.script"
    // come to 39.
    const std::string reports = std::filesystem::absolute(data_dir / "bug-reports").string();
    const std::string file = std::filesystem::absolute(recording).string();
    // The handler appends a folder name and a file name to these.
    if (reports.size() + 64 >= kPathBytes || file.size() >= kPathBytes) {
        std::cerr << "brickyard: the data directory's path is too long for a crash report; none will be saved\n";
        return;
    }
    // The extra byte copies the terminator. The paths must be in place before the handlers are
    // set, as a signal may arrive right after.
    std::memcpy(state.reports, reports.c_str(), reports.size() + 1);
    std::memcpy(state.recording, file.c_str(), file.size() + 1);
    // An alternate stack belongs to the thread that sets it, so it serves the thread running this
    // constructor.
    stack_t stack{};
    stack.ss_sp = state.stack;
    stack.ss_size = sizeof state.stack;
    ::sigaltstack(&stack, &state.previous_stack);
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    action.sa_flags = SA_ONSTACK;
    // No further signals are blocked, so a different fatal signal raised inside the handler enters
    // it again and is passed on through g_in_handler.
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
        ::sigaction(kFatalSignals[i], &action, &state.previous[i]);
    state.installed = true;
}

// The handlers go back first and the alternate stack last, since an installed handler may need
// that stack until the end.
FatalSignalReport::~FatalSignalReport() {
    SignalReportState& state = g_signal_report;
    if (!state.installed) return;
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
        ::sigaction(kFatalSignals[i], &state.previous[i], nullptr);
    ::sigaltstack(&state.previous_stack, nullptr);
    state.installed = false;
}

#ifdef BRICKYARD_HAS_WINDOW

namespace {

// How long the notice of a saved report stays on screen.
constexpr std::chrono::seconds kNoticeTime{5};

}  // namespace

BugReporter::BugReporter(Game& game, std::function<std::string()> script) : game_(game), script_(std::move(script)) {}

// The screenshot callback runs before this returns, so it may refer to the caller's locals. The
// notice is set on failure too, which tells the player of a lost or incomplete report.
SavedBugReport BugReporter::save(const std::string& reason,
                                 std::function<std::string(const std::filesystem::path&)> screenshot) {
    std::vector<std::pair<std::string, std::string>> paths{{game_.data_dir().string(), "<data-dir>"},
                                                           {game_.options().assets_dir.string(), "<assets>"}};
    if (const char* home = std::getenv("HOME")) paths.emplace_back(home, "~");
    BugReport report;
    report.reason = reason;
    if (script_) report.script = script_();
    for (const engine::LogEntry& entry : game_.capture()->entries())
        report.log_lines.push_back(without_paths(engine::format_log_line(entry), paths));
    report.write_screenshot = std::move(screenshot);
    SavedBugReport saved = write_bug_report(game_.data_dir(), std::chrono::system_clock::now(), report);
    const std::string where = saved.folder.empty() ? std::string() : "bug-reports/" + saved.folder.filename().string();
    if (saved.ok()) {
        std::cerr << "brickyard: bug report saved in " << saved.folder.string() << "\n";
        notice_ = "Bug report saved: " + where + " in the data folder";
    } else {
        std::cerr << "brickyard: the bug report could not be saved whole: " << saved.error << "\n";
        notice_ = where.empty()
                      ? "Bug report not saved: the data folder cannot be written (see the terminal)"
                      : "Bug report " + where + " is incomplete: a file could not be written (see the terminal)";
    }
    // The steady clock keeps the notice at its length even if the system time is changed.
    notice_until_ = std::chrono::steady_clock::now() + kNoticeTime;
    return saved;
}

// Must run once the frame is in the framebuffer. A save sets the notice, so it already appears on
// this same frame, though not in the picture.
void BugReporter::after_draw(render::UiRenderer& ui, int width, int height, bool save_now) {
    if (save_now) {
        // The picture is read now, before the notice is drawn over it.
        const render::Pixels pixels = render::read_framebuffer(width, height);
        save("F8", [&pixels](const std::filesystem::path& file) { return render::write_png(file, pixels); });
    }
    if (notice_.empty() || std::chrono::steady_clock::now() > notice_until_) return;
    // A 1080-pixel window gets size 30; heights below 612 get the minimum of 16.
    const int size = std::max(16, height / 36);
    const engine::Vector2 panel = ui.text_panel_size(notice_, size);
    // Centred across the width, with its top at 30% of the height. A panel wider than the window
    // starts at the left edge.
    ui.draw_text_panel(notice_, size, std::max(0, int((float(width) - panel.x) / 2)), height * 3 / 10, width, height);
}

// Passes an empty callback, so no screenshot is tried and the README explains its absence.
void BugReporter::save_crash(const std::string& why) { save("crash: " + why, {}); }

// Remembers how many exceptions were in flight, so a guard made during another unwinding does not
// take that one for its own.
CrashReportGuard::CrashReportGuard(BugReporter* reporter)
    : reporter_(reporter), exceptions_(std::uncaught_exceptions()) {}

// On a normal exit the counts are equal and nothing is saved. The reporter may be null, which
// turns the guard off; otherwise it must outlive the guard.
CrashReportGuard::~CrashReportGuard() {
    if (!reporter_ || std::uncaught_exceptions() <= exceptions_) return;
    // Unwinding: nothing may escape from here, or the process ends before the first fault is told.
    try {
        reporter_->save_crash("an exception left the frame loop");
    } catch (...) {
        std::cerr << "brickyard: the crash report could not be saved\n";
    }
}

#endif

}  // namespace brickyard
