// SDL keyboard and mouse events into the engine's input for the coming frame.
// Called on the main thread, between frames.
#pragma once

#include "engine/runtime.h"
#include "platform/engine/input.h"

union SDL_Event;

namespace render {

// The engine key of an SDL scancode; Key::None for keys the engine does not know.
engine::Key key_from_scancode(int scancode);
// Engine mouse button (0 left, 1 right, 2 middle) of an SDL button; -1 for others.
int mouse_button_index(int sdl_button);

// Applies one event. Mouse positions arrive in window coordinates (origin top left) and are
// kept in drawable pixels with the origin bottom left; `pixel_scale` maps one to the other.
void apply_input_event(const SDL_Event& event, engine::InputState& input, engine::Vector2 pixel_scale,
                       int window_height);
// Focus lost: releases every held key and button, so nothing stays pressed while away.
void release_all(engine::InputState& input);

}  // namespace render
