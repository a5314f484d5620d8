#include "app/actions/component_thumbnails.h"

namespace zelkor {

// No thumbnails are rendered yet: every row shows the placeholder and nothing is queued.
const ThumbnailImage* component_thumbnail(const ComponentDefinition&, std::int32_t) {
    return nullptr;
}

void start_thumbnail_jobs() {}

}  // namespace zelkor
