// What the OBJ and glTF readers share: the size bound of a file they read, the corner UVs
// they collect while adding faces, and the finishing step that welds, links and then
// stores those UVs. Cost: the weld and link of the mesh core (near linear) plus two
// parallel passes over the collected UVs and one over the corner records the array grows by.
#pragma once
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/mesh/bulk_build.h"
#include "core/mesh/mesh.h"
#include "core/persist/face_uv_store.h"

namespace zelkor {

// Largest file an importer reads into memory (model files and glTF buffers). Models of
// ten million triangles stay far below it; beyond it memory, not the file, runs out first.
inline constexpr std::size_t kMaxImportFileBytes = std::size_t(1) << 30;

// The weld reach of an import, in metres, at most.
inline constexpr float kImportWeldTolerance = 1e-4f;

// The squared length of the side from A to B, or infinity when it is zero or not a number:
// what the weld reach below takes the shortest of.
inline float side_squared_or_none(Vec3 a, Vec3 b) {
    const Vec3 d = a - b;
    const float len_sq = d.x * d.x + d.y * d.y + d.z * d.z;
    return len_sq > 0.0f ? len_sq : std::numeric_limits<float>::infinity();
}

// The weld reach for MESH: kImportWeldTolerance, or a quarter of the shortest non-zero side
// of a face when that is less, so that no two corners joined by a side can meet (a small part
// modelled in metres keeps its faces). One parallel pass over the half-edges.
float import_weld_tolerance(const Mesh& mesh);

// Erases every alive face whose ring names one vertex more than once (corners that were
// at one point before the weld); returns how many. One parallel pass over the faces.
std::uint64_t erase_collapsed_faces(Mesh& mesh);

// The end of every mesh import: welds coincident vertices (import_weld_tolerance), erases
// the faces that then name a vertex twice, links the shared edges and stores the pending UVs
// (store_face_uvs), leaving a face whose coordinates are not all is_texture_coordinate
// without them (counted in *DROPPED_UV_FACES when given). Returns the number of faces
// erased; when that was every face, *WHY (when given) says so.
std::uint64_t finish_import(Mesh& mesh, std::span<const PendingUvList> parts,
                            std::string* why = nullptr,
                            std::uint64_t* dropped_uv_faces = nullptr);
inline std::uint64_t finish_import(Mesh& mesh, const PendingUvList& pending,
                                   std::string* why = nullptr) {
    return finish_import(mesh, std::span<const PendingUvList>(&pending, 1), why);
}

// add_faces_from_ring_parts (first_face receives the first face's id) followed by
// finish_import, with the same result: false, with nothing changed, when the bulk builder
// refuses the rings. On a mesh that holds only vertices, the weld's search runs before the
// faces exist and the faces are built on the surviving vertices, already linked, each record
// written once (unless the weld would leave a ring naming one vertex twice: then the two steps).
// SHORTEST_SIDE_SQ, when given, is the least side_squared_or_none over the sides of the rings
// (the reader measured them as it wrote the corners), so they are not measured again. The
// UVs are stored as finish_import stores them (DROPPED_UV_FACES as there).
bool build_and_finish_import(Mesh& mesh, const std::vector<RingPart>& rings,
                             std::span<const PendingUvList> parts, std::uint32_t& first_face,
                             std::string* why = nullptr,
                             const float* shortest_side_sq = nullptr,
                             std::uint64_t* dropped_uv_faces = nullptr);

// True when MESH holds an alive face (what an import's result says): the faces are read
// only up to the first alive one.
bool holds_alive_face(const Mesh& mesh);

// Reads a whole regular file of at most kMaxImportFileBytes; false (OUT emptied) when it
// cannot be opened, is no regular file (a folder, a device, a pipe) or is larger, with the
// reason in *WHY when WHY is given.
bool read_file_bytes(const std::filesystem::path& path, std::string& out,
                     std::string* why = nullptr);

// Why an import was refused: one sentence, kept in a string the caller passes (or null).
// The first cause found is the one reported; later calls leave it alone.
void note_refusal(std::string* why, std::string text);

// Most bytes of a file a refusal quotes.
inline constexpr std::size_t kRefusalClipBytes = 40;

// TEXT as a refusal quotes it: at most kRefusalClipBytes bytes in double quotes, every byte
// outside printable ASCII (and the quote and backslash) written as \xNN, "..." after a cut.
std::string quote_clip(std::string_view text);

}  // namespace zelkor
