// The record tree of a SKP model's data and its decoders. Every record is a 16-bit tag, a
// 32-bit payload length and the payload (a value or child records, by tag). Decoding is one
// forward pass per container with no copies: spans point into the inflated buffer, which
// must outlive them. The decoders never fail: what does not fit is dropped and shows only
// as a truncated flag or a default value. Lengths stay in inches, references stay raw ids.
// No decoder keeps state, so containers decode on several threads at once.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelkor {

// A payload: a pointer into the model data and a length. A null pointer is an absent span,
// which reads like an empty one.
struct SkpSpan {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    bool present() const { return data != nullptr; }
};

// Walks the child records of a payload.
struct SkpRecordCursor {
    const std::uint8_t* pos = nullptr;
    const std::uint8_t* end = nullptr;
    bool truncated = false;

    explicit SkpRecordCursor(SkpSpan span) : pos(span.data), end(span.data + span.size) {}
    // The next record's tag and payload. False when the span is absent or used up; a record
    // that does not fit sets truncated, ends the walk and gives false.
    bool next(std::uint16_t& tag, SkpSpan& payload);
};

// The payload of the first child with TAG; empty when there is none, or when a child that
// does not fit comes before it.
SkpSpan find_skp_record(SkpSpan span, std::uint16_t tag);

std::uint64_t read_skp_ref(SkpSpan span);       // 1..8 bytes little-endian, else 0
std::string read_skp_string(SkpSpan span);      // the bytes as text
bool read_skp_flag(SkpSpan span);               // first byte not 0
std::int32_t read_skp_int32(SkpSpan span);      // exactly 4 bytes, else 0
std::string skp_guid_text(SkpSpan span);        // exactly 16 bytes, else empty
std::vector<std::uint64_t> read_skp_ref_list(SkpSpan span);
// Exactly 8 * N bytes of doubles, all finite: true with OUT filled; OUT untouched otherwise.
bool read_skp_doubles(SkpSpan span, double* out, std::size_t n);

struct SkpTextureMapping {
    std::uint32_t flags = 0;  // bit 0: the matrix applies; bit 1: direction replaces the normal
    std::array<double, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<double, 3> direction{0, 0, 1};
};

struct SkpEntityHeader {
    std::uint64_t id = 0;
    std::uint64_t material_id = 0;
    std::uint64_t layer_id = 0;
    std::uint8_t flags = 6;  // bit 0 hidden, bit 3 soft
    bool front_mapped = false;
    bool back_mapped = false;
    SkpTextureMapping front;
    SkpTextureMapping back;
};

struct SkpVertexRecord {
    std::uint64_t id = 0;
    double x = 0, y = 0, z = 0;
};

struct SkpEdgeRecord {
    std::uint64_t id = 0;
    std::uint64_t start_vertex_id = 0;
    std::uint64_t end_vertex_id = 0;
    std::uint8_t flags = 6;
};

struct SkpEdgeUse {
    std::uint64_t edge_id = 0;
    bool reversed = false;
};

struct SkpLoopRecord {
    std::uint32_t first_use = 0;
    std::uint32_t use_count = 0;
};

// The texture mappings of a face that has one, kept apart from the face records: a face
// record stays small (a model of millions of faces holds them all while its mesh is built),
// and only mapped faces pay for the two matrices.
struct SkpFaceMappings {
    bool front_mapped = false;
    bool back_mapped = false;
    SkpTextureMapping front;
    SkpTextureMapping back;
};

struct SkpFaceRecord {
    // What the face's entity header gives (its id and mappings aside).
    std::uint64_t material_id = 0;
    std::uint64_t layer_id = 0;
    std::uint8_t flags = 6;  // bit 0 hidden, bit 3 soft
    std::uint32_t mappings = kNoMappings;  // in SkpEntityList::face_mappings
    std::uint64_t back_material_id = 0;
    std::array<double, 4> plane{0, 0, 1, 0};
    std::uint32_t first_loop = 0;
    std::uint32_t loop_count = 0;

    static constexpr std::uint32_t kNoMappings = 0xFFFFFFFFu;
};

namespace io {

// One component instance or group placed inside a definition or at the top level.
struct PPlacement {
    SkpEntityHeader header;
    std::string name;
    // Row-major 3x3 (0..8), translation in inches (9..11), homogeneous divisor (12).
    std::array<double, 13> transform{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::uint64_t definition_id = 0;
    bool is_group = false;
};

}  // namespace io

struct SkpEntityList {
    SkpEntityHeader header;
    std::vector<SkpVertexRecord> vertices;
    std::vector<SkpEdgeRecord> edges;
    std::vector<SkpFaceRecord> faces;
    std::vector<SkpFaceMappings> face_mappings;  // of the faces mapped on either side
    std::vector<SkpLoopRecord> loops;
    std::vector<SkpEdgeUse> edge_uses;
    std::vector<io::PPlacement> placements;
    std::uint64_t image_count = 0;
    std::uint64_t unsupported_count = 0;
    bool truncated = false;
};

struct SkpCamera {
    std::array<double, 3> eye{0, 0, 0};
    std::array<double, 3> target{0, 0, -1};
    std::array<double, 3> up{0, 0, 1};
    bool perspective = true;
    double field_of_view = 35;
    double ortho_height = 0;
    // The camera can be used: a finite eye of 24 bytes, a finite target apart from the eye
    // and a finite, non-zero up (all within the range of the floats they become).
    bool eye_valid = false;
};

struct SkpViewFlags {
    bool show_edges = true;
    bool show_profiles = true;
};

void decode_skp_entity_header(SkpSpan payload, SkpEntityHeader& header);
void decode_skp_material_sides(SkpSpan payload, SkpEntityHeader& header);
void decode_skp_texture_mapping(SkpSpan payload, SkpTextureMapping& mapping, bool& mapped);
void decode_skp_entities(SkpSpan payload, SkpEntityList& list);
void decode_skp_face(SkpSpan payload, SkpEntityList& list);
void decode_skp_placement(SkpSpan payload, bool is_group, SkpEntityList& list);
SkpCamera decode_skp_camera(SkpSpan payload);
SkpViewFlags decode_skp_view_flags(SkpSpan payload);

// The lists of the model's sections.
struct SkpMaterialEntry {
    std::uint64_t id = 0;
    std::string name;
};
struct SkpLayerRecord {
    std::uint64_t id = 0;
    std::string name;
    bool hidden = false;
};
struct SkpDefinitionRecord {
    SkpSpan entities;  // the definition's entity container; absent when it has none
    std::string guid;
    std::string name;
    std::int32_t kind = 0;  // 1 group, 2 image, other values a component
};
struct SkpSceneRecord {
    std::string name;
    SkpCamera camera;  // eye_valid false when the scene has none
    std::vector<std::uint64_t> layer_ids;
    SkpViewFlags flags;
};
struct SkpUnitsOptions {
    bool found = false;  // a provider named "UnitsOptions" was read
    std::int32_t length_unit = -1;
    std::int32_t length_format = 0;
};

// Section 503: used material records (id not 0, not flagged by 13002), in order.
std::vector<SkpMaterialEntry> decode_skp_materials(SkpSpan section);
// Section 504: layer records with an id, in order.
std::vector<SkpLayerRecord> decode_skp_layers(SkpSpan section);
// Section 505: every definition record, in order; TRUNCATED tells whether the list ended in
// a record that does not fit.
std::vector<SkpDefinitionRecord> decode_skp_definitions(SkpSpan section, bool& truncated);
// Section 512: the length unit and format of the "UnitsOptions" provider.
SkpUnitsOptions decode_skp_units(SkpSpan section);
// Section 519: every scene record, in order.
std::vector<SkpSceneRecord> decode_skp_scenes(SkpSpan section);

}  // namespace zelkor
