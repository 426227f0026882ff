// A runtime with a small UI tree built in code, for layout and pointer tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/log_sinks.h"
#include "engine/runtime.h"
#include "platform/engine/engine.h"
#include "support/temp_dir.h"

namespace render_test {

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        engine::add_log_sink(log_);
        runtime_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{assets_.path(), 1});
    }
    ~UiTest() override {
        runtime_.reset();
        engine::remove_log_sink(log_);
    }

    engine::GameObject* canvas(const std::string& name, int sorting_order = 0) {
        engine::GameObject* o = runtime_->create_root(name);
        auto* c = o->add_component<engine::Canvas>();
        c->referenceResolution = {1920, 1080};
        c->sortingOrder = sorting_order;
        return o;
    }
    // A centred element of size w x h at (x, y) from its parent's centre, in canvas units.
    engine::GameObject* element(engine::GameObject* parent, const std::string& name, engine::Vector2 pos,
                                engine::Vector2 size) {
        engine::GameObject* o = engine::create_object(name, parent);
        auto* rt = o->add_component<engine::RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return o;
    }
    engine::Button* button(engine::GameObject* parent, const std::string& name, engine::Vector2 pos, int* clicks) {
        engine::GameObject* o = element(parent, name, pos, {200, 100});
        o->add_component<engine::Image>();
        auto* b = o->add_component<engine::Button>();
        b->add_listener([clicks] { ++*clicks; });
        return b;
    }

    TempDir assets_;
    std::shared_ptr<engine::CaptureSink> log_ = std::make_shared<engine::CaptureSink>();
    std::unique_ptr<engine::Runtime> runtime_;
};

}  // namespace render_test
