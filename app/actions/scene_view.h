// Moving state between the live view and a scene record: capture_scene_props reads the view
// options into a SceneProps; SceneProps::apply (declared with the record) writes them back,
// mode 1 the projection only and mode 0 everything else; Scene::apply_camera puts the orbit
// and the view camera on a scene's camera. Linear in the tags and section planes; UI thread
// only.
#pragma once
#include "core/document/document.h"

namespace zelkor {

// Fills OUT from the live view: projection, the fourteen display flags, fog, the section cut
// with the last active plane, the shadow settings and the names of the hidden tags.
void capture_scene_props(SceneProps& out);

}  // namespace zelkor
