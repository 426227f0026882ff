// Everything the game's code may use of the engine.
#pragma once

#include "platform/engine/application.h"
#include "platform/engine/audio.h"
#include "platform/engine/component.h"
#include "platform/engine/dispatch.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"
#include "platform/engine/ui.h"
