// Re-dividing a drawn arc or circle (or regular polygon) in place: a new segment count or
// radius for the curve, with the faces it bounds or splits rebuilt around the new points.
// A refusal names what stands in the way and leaves the mesh as it was.
#pragma once
#include <cstdint>
#include <string>

namespace zelkor {

class Mesh;

struct CurveResampleResult {
    bool ok = false;
    std::string message;  // the refusal; empty on success
    std::uint64_t faces_redivided = 0;
    std::int32_t old_segments = 0;  // as measured (0 when the curve did not measure)
    std::int32_t new_segments = 0;  // as asked, on success
};

// An arc curve (a closed bound curve is handed to resample_circle): segments 2..999.
CurveResampleResult resample_arc(Mesh& mesh, std::uint64_t curve, std::uint32_t segments,
                                 float radius);
// A closed bound curve: segments 3..999; other faces meeting the circle keep their seam
// points, which then fix the radius.
CurveResampleResult resample_circle(Mesh& mesh, std::uint64_t curve, std::uint32_t segments,
                                    float radius);

}  // namespace zelkor
