// The Model Info text: a table of the model's counts ("label\tcount" lines) that the tray's
// panel and the Model Info dialog show, cached behind the scene fingerprint and its stale
// check. UI thread only.
#pragma once
#include <cstdint>
#include <string>

namespace zelkor {

// The cached Model Info text (a copy); rebuilt when the fingerprint moved or a hashed
// mesh was written since the last build.
std::string model_info_text();
// The eleven lines without the cache: Edges, Faces, Groups, Component Instances, Component
// Definitions (used ones), Guides, Dimensions, Section Planes, Text, Materials, Tags.
std::string build_model_info_text_uncached();
// How many times model_info_text rebuilt its text (the cache's misses).
std::uint64_t model_info_text_builds();

}  // namespace zelkor
