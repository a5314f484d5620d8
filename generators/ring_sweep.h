// The ring sweep: a closed ring of Vec3 (with optional holes) carried along a polyline path on
// rotation-minimising frames, mitred at every joint, with side quads, optional end caps and soft
// edges between nearly coplanar neighbours. Linear in stations times ring points.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Mesh;

struct SweepOptions {
    bool closed = false;  // the path is a loop
    bool caps = true;     // close an open sweep at both ends
    bool link = false;    // link shared edges after emitting
    std::uint32_t material = 0;
    std::uint32_t layer = 0;
    // Existing vertices of the ring, one per ring point, that the first ring may take.
    std::vector<std::uint32_t> profile_vertices;
    bool cap_reused_start = false;  // emit the start cap even on reused vertices
};

struct SweepResult {
    bool ok = false;
    const char* message = "";
    std::vector<std::uint32_t> face_ids;
    std::uint64_t stations = 0;
    std::uint64_t quads = 0;
    std::uint64_t caps = 0;
    std::uint64_t holes = 0;
    std::uint64_t holes_skipped = 0;
    std::uint64_t linked = 0;
    std::uint64_t pinched = 0;
    float mitre_stretch = 1.0f;
    float path_length = 0.0f;
    bool reused = false;
};

SweepResult sweep_ring_along_polyline(Mesh& mesh, const std::vector<Vec3>& ring,
                                      const std::vector<Vec3>& path, const SweepOptions& options);
SweepResult sweep_ring_along_polyline(Mesh& mesh, const std::vector<Vec3>& ring,
                                      const std::vector<std::vector<Vec3>>& holes,
                                      const std::vector<Vec3>& path, const SweepOptions& options);

}  // namespace zelkor
