// The console's entries into the CPU renderers: path-trace settings reset to the interactive
// defaults in place, a path trace of an already flattened mesh with the tracer's own section
// and lights, and the section plane a sectioned render needs. The ray-cast entries
// (raycast_image, raycast_image_supersampled) are the renderer's own. Constant time, except
// the trace itself.
#pragma once

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/image/image.h"
#include "core/mesh/mesh.h"
#include "render/cpu/path_trace.h"
#include "render/cpu/path_trace_settings.h"

namespace zelkor {

// Keeps the width and height (each raised to 1 when below 1) and sets everything else as the
// settings' constructor does: 4 samples per pixel, mood 0, denoise and fast on, a 0.5 s budget
// and no region.
void apply_fast_path_trace_settings(PathTraceSettings& settings);

// Traces MESH (world coordinates, no document walk) with the tracer's section plane and light
// list exactly as they are: null means none, never the document's. False (and an empty image)
// when the tracer refuses the size or the camera.
bool run_path_trace_on_mesh(const PathTracer& tracer, Image& out, const Mesh& mesh,
                            const MaterialLibrary* materials, const Camera& camera,
                            const PathTraceSettings& settings);

// Makes the first section plane the only active one; a document without any gets "Section 1"
// through (0, 6, 0) facing +y, active. Returns the first plane.
SectionPlane& ensure_active_section(Document& document);

}  // namespace zelkor
