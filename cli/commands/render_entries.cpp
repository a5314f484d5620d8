// Render entries of the console: thin wrappers over the path tracer and the document's
// section list.
#include "cli/commands/render_entries.h"

#include <algorithm>

namespace zelkor {

// The new settings are built in full from the old width and height before the assignment replaces
// the object, so reading and writing the same variable is sound. A size of 0 x 540 becomes 1 x
// 540.
void apply_fast_path_trace_settings(PathTraceSettings& settings) {
    settings = PathTraceSettings(std::max(1, settings.width), std::max(1, settings.height));
}

bool run_path_trace_on_mesh(const PathTracer& tracer, Image& out, const Mesh& mesh,
                            const MaterialLibrary* materials, const Camera& camera,
                            const PathTraceSettings& settings) {
    return path_trace_render(tracer, out, mesh, materials, camera, settings, tracer.section,
                             tracer.lights);
}

// The reference points into the document's own list, so whatever the caller changes through it
// changes the document.
SectionPlane& ensure_active_section(Document& document) {
    if (document.sections.empty()) {
        SectionPlane plane;
        plane.name = "Section 1";
        plane.point = {0.0f, 6.0f, 0.0f};
        plane.normal = {0.0f, 1.0f, 0.0f};
        plane.active = true;
        document.sections.push_back(std::move(plane));
        return document.sections.front();
    }
    // Clearing all the flags first means a document with its second and third planes active ends
    // with just the first one on. Its name, point and normal stay as they were.
    for (SectionPlane& s : document.sections) s.active = false;
    document.sections.front().active = true;
    return document.sections.front();
}

}  // namespace zelkor
