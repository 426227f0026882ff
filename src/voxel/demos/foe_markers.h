// BrickwiseDemos.FoeMarkers: every live foe that could reach the world's camera within
// warnSeconds (its distance, less the reach, at the foes' navigation speed) and is not in the
// camera's view gets a marker at the edge of the screen, on the side where it is: an object built
// from markerTemplate under this component's object (a full-screen rectangle of a canvas with
// this referenceResolution; the marker anchored at its centre), named "Marker " + the foe's name.
// Foes in view, or farther, have none; markers no foe needs are hidden.
// Called on the main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"

namespace world {
struct CameraView;
}

namespace BrickwiseDemos {

// Where a point is for a camera: in front of it, x and y across the view (-1 to 1 inside it);
// behind it, the side it is on (right and up of the camera), with no set length.
struct ViewPlace {
    engine::Vector2 at;
    bool in_view = false;
    bool behind = false;
};
ViewPlace place_in_view(const world::CameraView& camera, float aspect, engine::Vector3 point);

// The marker's canvas position (from the centre) for a point outside the view: on the border
// of a box of half-size `half`, in the direction `towards`.
engine::Vector2 edge_position(engine::Vector2 towards, engine::Vector2 half);

class FoeMarkers : public engine::Component {
public:
    std::string markerTemplate = "FoeMarker";   // template under assets/templates/
    float warnSeconds = 10;
    float foeReach = 1;                                 // as the level rules count a contact
    engine::Vector2 referenceResolution{1920, 1080};
    float margin = 70;                                  // canvas units between a marker and the edge

    static void bind(engine::TypeBinder<FoeMarkers>& b);

protected:
    void late_update() override;

private:
    engine::GameObject* marker_at(std::size_t index);
    std::vector<engine::Ref<engine::GameObject>> markers_;
    const engine::TypeInfo* foe_type_ = nullptr;   // FoeController's registered type, once found
};

}  // namespace BrickwiseDemos
