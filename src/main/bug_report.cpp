#include "main/bug_report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <system_error>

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
    std::FILE* out = std::fopen(file.c_str(), "wbx");
    if (!out) return std::strerror(errno);
    std::string error;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) error = std::strerror(errno);
    // fclose flushes what the library still buffers: a full disk may show only here.
    if (std::fclose(out) != 0 && error.empty()) error = std::strerror(errno);
    if (!error.empty()) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
    return error;
}

std::string readme(const BugReport& report, std::chrono::system_clock::time_point when) {
    std::string text = "Brickyard " + std::string(engine::app_version()) + " bug report, saved " + bug_report_folder_name(when) +
                       " UTC (" + report.reason + ").\n\n";
    if (report.script.empty()) {
        text += "No session script: this session was not recorded.\n";
    } else {
        text += "session.script is the whole session from launch as a headless script. Replay it with\n"
                "    brickyard headless --script session.script\n"
                "or watch it in the window (Space pauses, Right steps a frame) with\n"
                "    brickyard play --replay session.script\n";
    }
    text += "screenshot.png is the frame shown when the report was saved (none after a crash); log.txt is the\n"
            "game's log of the session. Paths of the machine are written as <data-dir>, <assets> and ~.\n";
    return text;
}

}  // namespace

std::string bug_report_folder_name(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char name[32];
    std::strftime(name, sizeof name, "%Y-%m-%dT%H-%M-%S", &utc);
    return name;
}

std::string without_paths(std::string text, std::vector<std::pair<std::string, std::string>> names) {
    // The longest first: the data directory usually lies under the home folder.
    std::erase_if(names, [](const auto& name) { return name.first.size() < 2; });
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [path, name] : names) {
        for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at + name.size()))
            text.replace(at, path.size(), name);
    }
    return text;
}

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
    for (int n = 1; n <= 100 && saved.folder.empty(); ++n) {
        const std::filesystem::path folder = reports / (n == 1 ? name : name + "-" + std::to_string(n));
        if (std::filesystem::create_directory(folder, error)) saved.folder = folder;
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
    auto note = [&failed](const std::string& file, const std::string& why) {
        if (!why.empty()) failed += (failed.empty() ? "" : "; ") + file + ": " + why;
    };
    // The script first: it is what reproduces the fault.
    if (!report.script.empty()) note("session.script", write_file(saved.folder / "session.script", report.script));
    std::string log;
    for (const std::string& line : report.log_lines) log += line + "\n";
    note("log.txt", write_file(saved.folder / "log.txt", log));
    if (report.write_screenshot) note("screenshot.png", report.write_screenshot(saved.folder / "screenshot.png"));
    note("README.txt", write_file(saved.folder / "README.txt", readme(report, when)));
    if (!failed.empty()) saved.error = "not every file of " + saved.folder.string() + " was written: " + failed;
    return saved;
}

#ifdef BRICKYARD_HAS_WINDOW

namespace {

// How long the notice of a saved report stays on screen.
constexpr std::chrono::seconds kNoticeTime{5};

}  // namespace

BugReporter::BugReporter(Game& game, std::function<std::string()> script) : game_(game), script_(std::move(script)) {}

SavedBugReport BugReporter::save(const std::string& reason, std::function<std::string(const std::filesystem::path&)> screenshot) {
    std::vector<std::pair<std::string, std::string>> paths{{game_.data_dir().string(), "<data-dir>"},
                                                           {game_.options().assets_dir.string(), "<assets>"}};
    if (const char* home = std::getenv("HOME")) paths.emplace_back(home, "~");
    BugReport report;
    report.reason = reason;
    if (script_) report.script = script_();
    for (const engine::LogEntry& entry : game_.capture()->entries()) report.log_lines.push_back(without_paths(engine::format_log_line(entry), paths));
    report.write_screenshot = std::move(screenshot);
    SavedBugReport saved = write_bug_report(game_.data_dir(), std::chrono::system_clock::now(), report);
    const std::string where = saved.folder.empty() ? std::string() : "bug-reports/" + saved.folder.filename().string();
    if (saved.ok()) {
        std::cerr << "brickyard: bug report saved in " << saved.folder.string() << "\n";
        notice_ = "Bug report saved: " + where + " in the data folder";
    } else {
        std::cerr << "brickyard: the bug report could not be saved whole: " << saved.error << "\n";
        notice_ = where.empty() ? "Bug report not saved: the data folder cannot be written (see the terminal)"
                                : "Bug report " + where + " is incomplete: a file could not be written (see the terminal)";
    }
    notice_until_ = std::chrono::steady_clock::now() + kNoticeTime;
    return saved;
}

void BugReporter::after_draw(render::UiRenderer& ui, int width, int height, bool save_now) {
    if (save_now) {
        // The picture is read now, before the notice is drawn over it.
        const render::Pixels pixels = render::read_framebuffer(width, height);
        save("F8", [&pixels](const std::filesystem::path& file) { return render::write_png(file, pixels); });
    }
    if (notice_.empty() || std::chrono::steady_clock::now() > notice_until_) return;
    const int size = std::max(16, height / 36);
    const engine::Vector2 panel = ui.text_panel_size(notice_, size);
    ui.draw_text_panel(notice_, size, std::max(0, int((float(width) - panel.x) / 2)), height * 3 / 10, width, height);
}

void BugReporter::save_crash(const std::string& why) { save("crash: " + why, {}); }

CrashReportGuard::CrashReportGuard(BugReporter* reporter) : reporter_(reporter), exceptions_(std::uncaught_exceptions()) {}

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
