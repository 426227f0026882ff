// Every loader refuses nesting beyond the bound and numbers beyond a double with an error that
// names the file, instead of crashing or letting the JSON library's exception escape.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/installation.h"
#include "engine/log_sinks.h"
#include "engine/scene_loader.h"
#include "platform/world/library.h"
#include "platform/world/rule_assets.h"
#include "sandbox/ads/behaviour_profile.h"
#include "sandbox/remote_config_service.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

std::string repeat(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

std::string deep_array(int levels) { return repeat("[", levels) + repeat("]", levels); }

// An object with `levels` generations of children below it.
std::string nested_children(int levels) {
    // Each generation opens an object and an array, so depth grows by two: nested_children(1) is
    // an object whose children array holds the leaf. 20000 generations are far beyond a bound of
    // 64.
    return repeat(R"({"name": "n", "children": [)", levels) + R"({"name": "leaf"})" + repeat("]}", levels);
}

// Error is named by the caller and F is deduced. Only Error is caught, so an exception of another
// type, such as one from the JSON library, escapes and fails the test. "no error" matches none of
// the expected texts, so a loader that accepts its input fails too.
template <class Error, class F>
std::string error_of(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

TEST(BoundedLoadersTest, InstallationFile) {
    for (const std::string& text : {std::string(R"({"a": 1e999})"), R"({"a": )" + deep_array(100000) + "}"}) {
        std::string error = error_of<engine::InstallationError>([&] { engine::Installation::parse(text, "inst.json"); });
        // The column differs between the two inputs, so the comparison stops just before its
        // number.
        EXPECT_TRUE(error.starts_with("installation file inst.json is not valid JSON (at line 1, column")) << error;
    }
}

TEST(BoundedLoadersTest, ScenesAndTemplates) {
    TempDir assets;
    std::filesystem::create_directories(assets / "scenes");
    std::filesystem::create_directories(assets / "templates");
    write_file(assets / "scenes" / "Deep.json", R"({"objects": [)" + nested_children(20000) + "]}");
    write_file(assets / "scenes" / "Huge.json", R"({"objects": [{"name": "a", "position": [1e999, 0, 0]}]})");
    write_file(assets / "templates" / "Deep.json", nested_children(20000));
    engine::SceneLoader loader(assets.path());
    // The loads run while this array is being built; the loop below only compares the messages
    // they left.
    const std::pair<std::string, std::string> cases[] = {
        {error_of<engine::SceneError>([&] { loader.build_scene("Deep", false); }), "Deep.json: malformed JSON: line 1, column"},
        {error_of<engine::SceneError>([&] { loader.build_scene("Huge", false); }), "number out of range"},
        {error_of<engine::SceneError>([&] { loader.build_template("Deep", false); }), "nesting deeper than 64 levels"},
    };
    for (auto& [error, expected] : cases) EXPECT_NE(error.find(expected), std::string::npos) << error;
    // The path alternates between the children key and index 0, which shows that it leads down
    // through the scene's own structure.
    EXPECT_NE(cases[0].first.find("(at /objects/0/children/0/children/0/"), std::string::npos) << cases[0].first;
}

TEST(BoundedLoadersTest, VoxelDefinitionsTexturesAndRules) {
    TempDir folder;
    std::filesystem::create_directories(folder / "rules");
    write_file(folder / "definitions.json", R"({"definitions": [{"name": "Brick", "light": 1e999}]})");
    write_file(folder / "textures.json", R"({"textures": )" + deep_array(50000) + "}");
    write_file(folder / "rules" / "deep.json", R"({"type": "Probe", "rules": )" + deep_array(50000) + "}");
    world::VoxelLibrary library;
    int built = 0;
    // Registered before load_folder, so that rules/deep.json names a known type. The count staying
    // at 0 then shows that the refused file never reached its builder.
    library.add_asset_type("Probe", [&](const world::AssetNode&, world::AssetContext&) { ++built; });
    EXPECT_FALSE(library.load_folder(folder.path().string()));
    EXPECT_EQ(built, 0);
    // One error for each broken file: the first refusal does not keep the others from being read.
    // ASSERT stops here, because the search below would say little with a different number.
    ASSERT_EQ(library.errors().size(), 3u);
    for (const auto& [file, reason] : {std::pair{"textures.json: ", "nesting deeper than 64 levels"},
                                       std::pair{"definitions.json: ", "number out of range"},
                                       std::pair{"rules/deep.json: ", "nesting deeper than 64 levels"}}) {
        bool found = false;
        // File and reason must be in the same error, but the order of the errors is left open.
        for (const auto& e : library.errors()) found |= e.starts_with(file) && e.find(reason) != std::string::npos;
        EXPECT_TRUE(found) << file << reason;
    }
}

TEST(BoundedLoadersTest, AdBehaviourProfile) {
    std::string error = error_of<sandbox::ProfileError>([] { sandbox::parse_profile(R"({"name": )" + deep_array(100000) + "}", "p.json"); });
    // The root object is level 1 and the first array, at column 10, is level 2. The 64th array is
    // therefore level 65, at column 10 + 63 = 73.
    EXPECT_TRUE(error.starts_with("p.json: not valid JSON (line 1, column 73 (at /name/0/0/0")) << error;
}

TEST(BoundedLoadersTest, RemotePayloadTooDeepKeepsTheLastGoodCache) {
    TempDir dir;
    auto log = std::make_shared<engine::CaptureSink>();
    engine::add_log_sink(log);
    auto queue = std::make_shared<engine::MainThreadQueue>();
    // Each call builds a new service on the same cache folder, so the second fetch can know the
    // first one's values only through the cache file.
    auto fetch = [&](const std::filesystem::path& source) {
        sandbox::RemoteConfigOptions options;
        options.source = source.string();
        options.cache_dir = dir.path();
        options.deadline = 2000ms;
        sandbox::CloudRemoteConfig service(queue, options);
        std::optional<int> origin;
        auto subscription = service.on_fetch_completed([&](const remote_config::ConfigResponse& r) { origin = r.requestOrigin; });
        service.fetch({}, {});
        // Draining the queue on this thread lets the completion handler run and set origin. The 10
        // s limit keeps a lost completion from hanging the test; origin then stays empty and is
        // returned as -1.
        for (auto until = std::chrono::steady_clock::now() + 10s; !origin && std::chrono::steady_clock::now() < until;) {
            std::this_thread::sleep_for(2ms);
            queue->drain();
        }
        return std::pair{origin.value_or(-1), service.get_bool("AdInter", false)};
    };
    write_file(dir / "good.json", R"({"AdInter": true})");
    EXPECT_EQ(fetch(dir / "good.json"), std::pair(static_cast<int>(remote_config::Remote), true));
    const std::string good_cache = read_file(dir / "remote_config_cache.json");
    write_file(dir / "deep.json", R"({"AdInter": false, "x": )" + deep_array(100000) + "}");
    // Drops what the good fetch logged, so that the warnings compared below come from the refused
    // one alone.
    log->clear();
    // The refused payload says false and the default is false as well, so true can only come from
    // the cache.
    EXPECT_EQ(fetch(dir / "deep.json"), std::pair(static_cast<int>(remote_config::Cached), true));
    EXPECT_EQ(read_file(dir / "remote_config_cache.json"), good_cache);
    std::vector<std::string> warnings;
    for (auto& e : log->entries())
        if (e.level == engine::LogLevel::Warning) warnings.push_back(e.message);
    // Here the first array opens at column 25, so the 65th level is at 25 + 63 = 88.
    EXPECT_EQ(warnings, std::vector<std::string>{"Remote configuration fetch failed: the payload is refused "
                                                 "(line 1, column 88 (at /x/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0): "
                                                 "nesting deeper than 64 levels)"});
    // The sink was added to the engine's log, not to this test, so it has to be taken out again.
    engine::remove_log_sink(log);
}

}  // namespace
