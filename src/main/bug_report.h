// A bug report: F8 in the window (and, with `play --record`, a crash) saves the session as a
// script that replays it from launch, a screenshot of the frame and the game's log into one new
// folder, bug-reports/YYYY-MM-DDTHH-MM-SS/ (UTC) in the data directory, and says where.
//
// The script is the whole session, not its last minutes: a script replays only from launch (the
// world, the stored settings and the ads' state at a later frame are what the frames before it
// made), so a cut-off tail would not reproduce anything. A session recorded at well under 1 MB a
// minute stays a small file for hours.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/game.h"

namespace render {
class UiRenderer;
}

namespace brickyard {

struct BugReport {
    std::string reason;                  // what saved it: "F8", "crash: ..."
    std::string script;                  // the session as a replayable script; empty: none was recorded
    std::vector<std::string> log_lines;  // the game's log, one formatted line each
    // Writes the screenshot to this file; empty on success, else why not. None: no screenshot.
    std::function<std::string(const std::filesystem::path&)> write_screenshot;
};

struct SavedBugReport {
    std::filesystem::path folder;  // the report's folder; empty when none could be made
    std::string error;             // empty when every file was written, else what failed and why
    bool ok() const { return error.empty(); }
};

// "2027-01-04T10-41-07": the UTC second of `when`, spelt to be a folder name everywhere.
std::string bug_report_folder_name(std::chrono::system_clock::time_point when);

// `text` with every occurrence of each path (as a string, longest first) replaced by its name,
// so no path of the player's machine goes into a report: {data_dir, "<data-dir>"}, ...
std::string without_paths(std::string text, std::vector<std::pair<std::string, std::string>> names);

// Writes the report into a new folder under data_dir/bug-reports named after `when`; a folder of
// that name already there is left alone and the report goes to NAME-2, NAME-3, ... Each file is
// written whole or reported: a full disk or an unwritable folder comes back in `error`, naming
// the file, and what could be written stays.
SavedBugReport write_bug_report(const std::filesystem::path& data_dir, std::chrono::system_clock::time_point when,
                                const BugReport& report);

// While it lives, a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) leaves a report of its
// own: a new folder beside F8's holding the recording's file as it was last flushed (at most 60
// frames behind) and a README naming the signal; no screenshot and no log, which live in
// memory the handler may not touch. The handler uses only async-signal-safe calls (open, read,
// write, mkdir, clock_gettime) on paths and buffers made beforehand, on a stack of its own (so a
// stack overflow is reported too), then puts the previous handler back and raises the signal
// again, so the process ends as it would have. One per process (a second one throws
// std::logic_error). Paths longer than the handler's buffers leave it unarmed, said on stderr.
class FatalSignalReport {
public:
    FatalSignalReport(const std::filesystem::path& data_dir, const std::filesystem::path& recording);
    ~FatalSignalReport();
    FatalSignalReport(const FatalSignalReport&) = delete;
    FatalSignalReport& operator=(const FatalSignalReport&) = delete;
};

#ifdef BRICKYARD_HAS_WINDOW

// The window's side: after F8 the next drawn frame is the screenshot, a notice on screen and a
// line on standard error say where the report went (or why it could not be saved; the session
// goes on either way).
class BugReporter {
public:
    // `script` answers the session's script so far (the session recorder's); none: the report
    // holds no script and says so.
    BugReporter(Game& game, std::function<std::string()> script);

    // After the frame is drawn and before the swap: with `save` (F8 was pressed), saves a report
    // with this frame as its screenshot; then draws the notice of the last report over the frame
    // for a few seconds.
    void after_draw(render::UiRenderer& ui, int width, int height, bool save);
    // The session is ending with a fault (no picture: the frame may be half drawn).
    void save_crash(const std::string& why);

private:
    SavedBugReport save(const std::string& reason, std::function<std::string(const std::filesystem::path&)> screenshot);

    Game& game_;
    std::function<std::string()> script_;
    std::string notice_;
    std::chrono::steady_clock::time_point notice_until_{};
};

// Saves a crash report when the scope it guards (the frame loop) is left by an exception; the
// exception goes on as before.
class CrashReportGuard {
public:
    explicit CrashReportGuard(BugReporter* reporter);  // none: guards nothing
    ~CrashReportGuard();
    CrashReportGuard(const CrashReportGuard&) = delete;
    CrashReportGuard& operator=(const CrashReportGuard&) = delete;

private:
    BugReporter* reporter_;
    int exceptions_;
};

#endif

}  // namespace brickyard
