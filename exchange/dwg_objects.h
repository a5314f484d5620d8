// DWG objects: the object header, the common object and entity data and handles of every
// release, the string stream of R2007-and-later objects, the table entries the importer uses
// (block headers and layers) and the decoders of the entity types it converts into the CAD
// drawing model (LINE, ARC, CIRCLE, LWPOLYLINE, ELLIPSE, SPLINE, INSERT, MINSERT, the 2-D and
// 3-D POLYLINE headers and their VERTEX records). Every count read from the file is bounded
// before anything is reserved; a decoder never throws and ends converted, unreadable or
// dropped. Each object costs time linear in its size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/math/ocs_frame.h"
#include "exchange/cad_drawing.h"
#include "exchange/dwg_bits.h"
#include "exchange/dwg_sections.h"

namespace zelkor {

// Fixed object type numbers the importer uses.
inline constexpr std::int32_t kDwgTypeInsert = 7;
inline constexpr std::int32_t kDwgTypeMinsert = 8;
inline constexpr std::int32_t kDwgTypeVertex2d = 10;
inline constexpr std::int32_t kDwgTypeVertex3d = 11;
inline constexpr std::int32_t kDwgTypePolyline2d = 15;
inline constexpr std::int32_t kDwgTypePolyline3d = 16;
inline constexpr std::int32_t kDwgTypeArc = 17;
inline constexpr std::int32_t kDwgTypeCircle = 18;
inline constexpr std::int32_t kDwgTypeLine = 19;
inline constexpr std::int32_t kDwgTypeEllipse = 35;
inline constexpr std::int32_t kDwgTypeSpline = 36;
inline constexpr std::int32_t kDwgTypeBlockHeader = 49;
inline constexpr std::int32_t kDwgTypeLayer = 51;
inline constexpr std::int32_t kDwgTypeLwPolyline = 77;

// Largest counts a decoder accepts.
inline constexpr std::uint32_t kDwgMaxSplineItems = 100000;
inline constexpr std::uint32_t kDwgMaxPolylinePoints = 1000000;
inline constexpr std::uint32_t kDwgMaxReactors = 100000;
inline constexpr std::uint32_t kDwgMaxExtendedData = 4096;

// Types counted as not imported, whatever the class map says.
inline constexpr std::int32_t kNotImportedTypes[] = {1,  3,  20, 21, 22, 23, 24, 25, 26,
                                                     27, 28, 29, 30, 31, 32, 33, 37, 38,
                                                     39, 40, 41, 44, 45, 46, 47, 78};

struct DwgObjectRecord {
    std::int32_t type = 0;
    std::uint64_t handle = 0;
    std::uint64_t data_start = 0;         // byte after the size code
    std::uint64_t handle_stream_bit = 0;  // where the handle stream begins
    std::uint64_t end_bit = 0;            // end of the object's data and handles
    DwgBitReader reader;
    std::int32_t entity_mode = 0;
    std::uint32_t reactor_count = 0;
    bool xdic_missing = false;
    bool no_links = true;
    bool has_color_book = false;
    std::uint8_t ltype_flags = 0;
    std::uint8_t plotstyle_flags = 0;
    std::uint8_t material_flags = 0;
    bool visual_style_flags[3] = {false, false, false};
    // The object data this record reads (not owned).
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

struct DwgEntity {
    std::uint64_t owner = 0;
    std::int32_t entity_mode = 2;
    bool is_insert = false;
    CadPolyline geometry;
    std::string block_name;
    Mat4 transform;
    std::uint64_t block_handle = 0;
    // A multiple reference's grid (1 x 1 for a plain one), as CadInsert holds it.
    std::uint32_t columns = 1;
    std::uint32_t rows = 1;
    Vec3 column_step;
    Vec3 row_step;
};

struct DwgPolylineHeader {
    bool is_3d = false;
    bool closed = false;
    double elevation = 0.0;
    Vec3d normal{0.0, 0.0, 1.0};
    DwgEntity entity;
};

struct DwgVertex {
    Vec3d point;
    double bulge = 0.0;
    std::uint8_t flags = 0;
};

struct DwgBlockHeader {
    std::string name;
    Vec3d base_point;
    std::int32_t block_index = -1;
};

// How a decoder ended.
enum class DwgDecode { Converted, Unreadable, Dropped };

// Reads the header of the object at byte `offset` of the object data; false when it is not good.
bool read_object_header(std::string_view data, std::int64_t offset, std::int32_t release,
                        DwgObjectRecord& record);
void read_object_common(DwgObjectRecord& record, std::int32_t release);
void read_entity_common(DwgObjectRecord& record, std::int32_t release);
// Owner (0 unless the entity mode is 0) and layer handles; `handles` is left after the common
// handles. False when the handle stream failed.
bool read_entity_handles(const DwgObjectRecord& record, std::int32_t release, std::uint64_t& owner,
                         std::uint64_t& layer, DwgBitReader& handles);

// The string stream of an R2007-or-later object; false when it has none.
bool locate_string_stream(const DwgObjectRecord& record, std::int32_t release,
                          DwgBitReader& strings);
// A table entry's name: a TV before R2007, else a TU from the string stream (empty without one).
std::string read_entry_name(DwgObjectRecord& record, std::int32_t release, DwgBitReader& strings,
                            bool has_strings);

// The name of a type for the not-imported summary.
std::string dwg_type_name(const DwgClassMap& classes, std::int32_t type);
bool is_not_imported_type(std::int32_t type);

// Entity decoders, each given the record after read_entity_common.
DwgDecode decode_dwg_line(DwgObjectRecord& record, std::int32_t release, DwgEntity& entity);
DwgDecode decode_dwg_arc(DwgObjectRecord& record, std::int32_t release, bool circle,
                         DwgEntity& entity);
DwgDecode decode_dwg_lwpolyline(DwgObjectRecord& record, std::int32_t release, DwgEntity& entity);
DwgDecode decode_dwg_ellipse(DwgObjectRecord& record, std::int32_t release, DwgEntity& entity);
// Reads the spline, its layer (through `layers`) and hands it to tessellate_cad_spline, which
// counts it in `drawing`; Dropped when that refuses it.
DwgDecode decode_dwg_spline(DwgObjectRecord& record, std::int32_t release, CadDrawing& drawing,
                            const std::unordered_map<std::uint64_t, std::uint32_t>& layers,
                            DwgEntity& entity);
DwgDecode decode_dwg_insert(DwgObjectRecord& record, std::int32_t release, bool multiple,
                            DwgEntity& entity);
DwgDecode decode_dwg_polyline(DwgObjectRecord& record, std::int32_t release, bool three_d,
                              DwgPolylineHeader& header);
DwgDecode decode_dwg_vertex(DwgObjectRecord& record, std::int32_t release, bool three_d,
                            DwgVertex& vertex);

// Table entries, given the record after read_object_common.
void read_dwg_block_header(DwgObjectRecord& record, std::int32_t release, DwgBlockHeader& header);
// The layer's name; false when the reader failed.
bool read_dwg_layer(DwgObjectRecord& record, std::int32_t release, std::string& name);

}  // namespace zelkor
