// A runtime on a scratch assets folder, with the log captured, for engine tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/log_sinks.h"
#include "engine/runtime.h"
#include "platform/engine/engine.h"

namespace engine_test {

// Every event a Recorder sees, as "name:event", in order.
inline std::vector<std::string>& events() {
    // One list for the whole process, shared by all Recorders, so events would carry over between
    // tests if the fixture did not clear it.
    static std::vector<std::string> list;
    return list;
}

class Recorder : public engine::Component {
public:
    std::string label = "r";
    int handled = 0;
    int last_arg = 0;

    void Ping() { ++handled; }
    void Take(int v) { last_arg = v; }
    void Hide() { game_object().set_active(false); }

    // Exposes label to scene JSON and makes the three methods callable by name.
    static void bind(engine::TypeBinder<Recorder>& b) {
        b.setting("label", &Recorder::label).handler("Ping", &Recorder::Ping).handler("Take", &Recorder::Take).handler("Hide", &Recorder::Hide);
    }

protected:
    // Reads label at the time of the event. On an active object awake and enable fire inside
    // add_component, so a label assigned afterwards shows only in later events.
    void note(const char* what) { events().push_back(label + ":" + what); }
    void awake() override { note("awake"); }
    void on_enable() override { note("enable"); }
    void start() override { note("start"); }
    void fixed_update() override { note("fixed"); }
    void update() override { note("update"); }
    void late_update() override { note("late"); }
    void on_application_focus(bool f) override { note(f ? "focus" : "blur"); }
    void on_disable() override { note("disable"); }
    void on_destroy() override { note("destroy"); }
};

class EngineTest : public ::testing::Test {
protected:
    // Process id and counter keep the folders of parallel runs and successive tests apart. The
    // sink is added before the runtime so that its startup messages are captured.
    EngineTest() {
        static int counter = 0;
        assets_ = std::filesystem::temp_directory_path() / ("brickyard-engine-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(assets_ / "scenes");
        std::filesystem::create_directories(assets_ / "templates");
        engine::register_type<Recorder>("Recorder");
        engine::add_log_sink(log_);
        runtime_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{assets_, 7});
        events().clear();
    }
    // The runtime goes first, while the sink and the assets folder it was given still exist.
    ~EngineTest() override {
        runtime_.reset();
        engine::remove_log_sink(log_);
        std::filesystem::remove_all(assets_);
    }

    // Creates no folders, so relative must point into one that exists, such as scenes or
    // templates. The temporary stream closes at the end of the statement, so the text is written
    // before a load.
    void write(const std::string& relative, const std::string& text) {
        std::ofstream(assets_ / relative) << text;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) runtime_->step(1.0 / 60.0);
    }
    // Empties the list as it returns it, so each call yields only the events since the last one.
    std::vector<std::string> take_events() { return std::exchange(events(), {}); }

    std::filesystem::path assets_;
    std::shared_ptr<engine::CaptureSink> log_ = std::make_shared<engine::CaptureSink>();
    std::unique_ptr<engine::Runtime> runtime_;
};

}  // namespace engine_test
