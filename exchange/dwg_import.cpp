// DWG import driver: sections, the table pass, the entity pass, polyline assembly, placement,
// the not-imported summary and the drawing build.
#include "exchange/dwg_import.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "core/mesh/mesh.h"
#include "exchange/cad_build.h"
#include "exchange/cad_tessellate.h"
#include "exchange/dwg_objects.h"
#include "exchange/dwg_sections.h"
#include "exchange/import_finish.h"

namespace zelkor {

namespace {

// Folds a to z only and leaves other bytes as they are, so the result does not depend on the
// locale. Space names are compared after this folding: "*Model_Space" and "*MODEL_SPACE" count as
// the same block.
std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Holds the state of one import. read() finds the object data and the handle-to-offset map, then
// runs the passes, each using what earlier ones left in the members: the table pass fills layers_
// and block_headers_, the entity pass fills entities_, polylines_ and vertices_, assembly turns
// the last two into further entities, and placement moves the lot into drawing_. Meant for a
// single read() per object, since the containers are never cleared and placement moves entities
// out.
class DwgImport {
  public:
    DwgImport(std::string_view file, DwgImportReport& report) : file_(file), report_(report) {}

    // Steps up to the drawing build; false (with the report's error set) on a refusal.
    bool read() {
        // Also guards the fixed-position reads below: the six-byte tag and byte 11 exist once this
        // has passed.
        if (file_.size() < 128) return fail("the file is too short to be a DWG");
        release_ = identify_dwg_release(file_.substr(0, 6));
        if (release_ == 0) return fail(dwg_unknown_tag_error(file_.substr(0, 6)));
        report_.release_text = dwg_release_text(release_);
        // Plain char may be signed, so the cast keeps a byte such as 0xC8 as 200 rather than -56.
        const auto maintenance = static_cast<std::uint8_t>(file_[11]);
        std::string_view header;
        // From 2004 on the data is reached through named sections, and 2007 has a container reader
        // of its own. Earlier releases are read through locator slots that point straight into the
        // file. Both branches must leave classes_, map_ and data_ set, because the passes do not
        // look at the container again.
        if (release_ >= 2004) {
            std::string error;
            const bool ok = release_ == 2007 ? read_r2007_container(file_, sections_, error)
                                             : read_r2004_container(file_, sections_, error);
            if (!ok) {
                return fail(error.empty() ? "the drawing's section table could not be read (damaged file)"
                                          : error);
            }
            const auto objects = sections_.find("AcDb:AcDbObjects");
            const auto handles = sections_.find("AcDb:Handles");
            // Objects and handles are needed to reach anything, so lacking either is a refusal.
            // The header and class sections are optional: without them an empty view is passed on.
            if (objects == sections_.end() || handles == sections_.end()) {
                return fail("the drawing has no object section (damaged, or not a drawing file)");
            }
            const auto head = sections_.find("AcDb:Header");
            if (head != sections_.end()) header = head->second;
            // Every release names its class-numbered types through the class list, so the
            // not-imported summary of one drawing is the same whatever release it was saved in.
            const auto classes = sections_.find("AcDb:Classes");
            classes_ = read_class_list(
                classes == sections_.end() ? std::string_view() : std::string_view(classes->second),
                0, release_, maintenance);
            map_ = read_object_map(handles->second, 0);
            // A view of a section held by sections_, which must therefore stay unchanged while the
            // passes run.
            data_ = objects->second;
        } else {
            const DwgLocatorSlots slots = read_dwg_locators(file_);
            const DwgLocatorSlot& h = slots.slots[0];
            // The sum is taken in 64 bits so that a large seeker plus size cannot wrap round and
            // pass the test. A slot reaching past the end leaves header empty and the import goes
            // on.
            if (std::uint64_t(h.seeker) + h.size <= file_.size()) header = file_.substr(h.seeker, h.size);
            classes_ = read_class_list(file_, slots.slots[1].seeker, release_, maintenance);
            map_ = read_object_map(file_, slots.slots[2].seeker);
            // Here the map's offsets count from the start of the file, so the whole file serves as
            // object data.
            data_ = file_;
        }
        if (map_.empty()) return fail("the object map is empty or unreadable");
        drawing_.source_label = "DWG";
        drawing_.definition_prefix = "dwg:";
        drawing_.definition_category = "dwg";
        drawing_.insunits = read_header_insunits(header, release_, maintenance);
        // The order matters. Entities name their layer and block by handle, and may come before
        // them in the map, so both tables must be complete first. Vertices and polyline headers
        // may likewise come in either order, so joining waits for the end of the entity pass, and
        // placement must follow the joining.
        table_pass();
        entity_pass();
        assemble_polylines();
        place();
        summarise();
        return true;
    }

    CadDrawing& drawing() { return drawing_; }

  private:
    // Returns false so that a refusal can be written as a single return statement.
    bool fail(std::string text) {
        report_.error = std::move(text);
        return false;
    }

    void table_pass() {
        DwgObjectRecord record;
        for (const auto& [handle, offset] : map_) {
            // Not counted here: the entity pass walks the same map and counts the unreadable
            // headers, so counting in both would double them.
            if (!read_object_header(data_, offset, release_, record)) continue;
            if (record.type != kDwgTypeBlockHeader && record.type != kDwgTypeLayer) continue;
            read_object_common(record, release_);
            if (record.type == kDwgTypeBlockHeader) {
                DwgBlockHeader header;
                read_dwg_block_header(record, release_, header);
                const std::string upper = upper_ascii(header.name);
                // Model space and paper space are layouts, not reusable blocks, so they get no
                // CadBlock and no block_index. The prefix test also takes in numbered paper spaces
                // such as "*Paper_Space0".
                if (upper != "*MODEL_SPACE" && !upper.starts_with("*PAPER_SPACE")) {
                    CadBlock block;
                    // A nameless block is named from its handle in decimal, for example block_31
                    // for handle 31. finish_entity() takes the name back from the CadBlock, so
                    // references still match.
                    block.name = header.name.empty() ? "block_" + std::to_string(record.handle)
                                                     : header.name;
                    block.base_point = to_point(header.base_point);
                    // Taken before the push, so it equals the new block's position: with three
                    // blocks stored, the next gets index 3.
                    header.block_index = static_cast<std::int32_t>(drawing_.blocks.size());
                    drawing_.blocks.push_back(std::move(block));
                }
                // Layout headers are stored too, because place() recognises model space by the
                // name of the owning header.
                block_headers_[record.handle] = std::move(header);
            } else {
                std::string name;
                if (read_dwg_layer(record, release_, name)) {
                    layers_[record.handle] = drawing_.layer_index(name);
                }
            }
        }
        drawing_.blocks_defined = drawing_.blocks.size();
    }

    // Up to release 14 the lightweight polyline may have a number assigned by the drawing's own
    // class list, so it is looked up by name. Later releases, and older drawings without that
    // class, use the fixed number.
    std::int32_t lwpolyline_type() const {
        if (release_ <= 14) {
            for (const auto& [number, name] : classes_) {
                if (name == "LWPOLYLINE") return number;
            }
        }
        return kDwgTypeLwPolyline;
    }

    // Owner and layer of a decoded entity; the referenced block of a reference.
    void finish_entity(DwgObjectRecord& record, DwgEntity& entity) {
        std::uint64_t owner = 0;
        std::uint64_t layer = 0;
        DwgBitReader handles;
        // Leaves the handles reader just after the common entity handles. The block handle of a
        // reference is read next from that same reader, so nothing may read from it in between.
        read_entity_handles(record, release_, owner, layer, handles);
        entity.owner = owner;
        entity.entity_mode = record.entity_mode;
        const auto found = layers_.find(layer);
        // An unknown layer handle falls back to layer index 0 and the entity is kept.
        entity.geometry.layer = found == layers_.end() ? 0 : found->second;
        if (!entity.is_insert) return;
        entity.block_handle = resolve_handle(handles.read_handle(), record.handle);
        const auto block = block_headers_.find(entity.block_handle);
        if (block != block_headers_.end() && block->second.block_index >= 0) {
            entity.block_name = block->second.name.empty()
                                    ? drawing_.block_at(block->second.block_index).name
                                    : block->second.name;
        } else {
            // The handle is unknown or belongs to a layout. The reference is kept under a name
            // such as #31 for handle 31, instead of being dropped here.
            entity.block_name = "#" + std::to_string(entity.block_handle);
        }
    }

    void entity_pass() {
        const std::int32_t lw_type = lwpolyline_type();
        DwgObjectRecord record;
        for (const auto& [handle, offset] : map_) {
            if (!read_object_header(data_, offset, release_, record)) {
                ++report_.unreadable;
                continue;
            }
            // Counts each object whose header could be read, including tables and types that are
            // not imported, so it is normally larger than the entity count.
            ++report_.objects;
            const std::int32_t type = record.type;
            const bool admitted = type == kDwgTypeArc || type == kDwgTypeCircle ||
                                  type == kDwgTypeLine || type == lw_type ||
                                  type == kDwgTypeInsert || type == kDwgTypeMinsert ||
                                  type == kDwgTypeVertex2d || type == kDwgTypeVertex3d ||
                                  type == kDwgTypePolyline2d || type == kDwgTypePolyline3d ||
                                  type == kDwgTypeEllipse || type == kDwgTypeSpline;
            if (!admitted) {
                count_not_imported(type);
                continue;
            }
            read_entity_common(record, release_);
            DwgEntity entity;
            if (type == kDwgTypeSpline) {
                // Splines do not go through finish_entity(). Their decoder is handed the drawing
                // and the layer table instead, and the entity mode is copied here because place()
                // needs it. A result that is neither Converted nor Unreadable is skipped without
                // being counted.
                const DwgDecode result = decode_dwg_spline(record, release_, drawing_, layers_, entity);
                if (result == DwgDecode::Converted) {
                    entity.entity_mode = record.entity_mode;
                    entities_.push_back(std::move(entity));
                    ++report_.entities;
                } else if (result == DwgDecode::Unreadable) {
                    ++report_.unreadable;
                }
                continue;
            }
            if (type == kDwgTypePolyline2d || type == kDwgTypePolyline3d) {
                DwgPolylineHeader header;
                if (decode_dwg_polyline(record, release_, type == kDwgTypePolyline3d, header) ==
                        DwgDecode::Converted &&
                    record.reader.ok) {
                    finish_entity(record, header.entity);
                    // Kept apart from entities_ because the vertices are separate objects. Owner,
                    // layer and mode are already filled in, and the assembled polyline inherits
                    // them by copy.
                    polylines_[record.handle] = std::move(header);
                    ++report_.entities;
                } else {
                    ++report_.unreadable;
                }
                continue;
            }
            if (type == kDwgTypeVertex2d || type == kDwgTypeVertex3d) {
                DwgVertex vertex;
                if (decode_dwg_vertex(record, release_, type == kDwgTypeVertex3d, vertex) !=
                        DwgDecode::Converted ||
                    record.entity_mode != 0) {
                    continue;
                }
                std::uint64_t owner = 0;
                std::uint64_t layer = 0;
                DwgBitReader handles;
                read_entity_handles(record, release_, owner, layer, handles);
                vertices_[owner][record.handle] = vertex;
                continue;
            }
            DwgDecode result = DwgDecode::Unreadable;
            if (type == kDwgTypeLine) {
                result = decode_dwg_line(record, release_, entity);
            } else if (type == kDwgTypeArc || type == kDwgTypeCircle) {
                result = decode_dwg_arc(record, release_, type == kDwgTypeCircle, entity);
            } else if (type == kDwgTypeEllipse) {
                result = decode_dwg_ellipse(record, release_, entity);
            } else if (type == kDwgTypeInsert || type == kDwgTypeMinsert) {
                result = decode_dwg_insert(record, release_, type == kDwgTypeMinsert, entity);
            } else {
                result = decode_dwg_lwpolyline(record, release_, entity);
            }
            // Must come before finish_entity(), so that a record that failed to decode leaves
            // nothing in entities_.
            if (result != DwgDecode::Converted || !record.reader.ok) {
                ++report_.unreadable;
                continue;
            }
            finish_entity(record, entity);
            entities_.push_back(std::move(entity));
            ++report_.entities;
        }
    }

    // Types below 500 are counted only if is_not_imported_type() accepts them. From 500 up the
    // number is assigned by each drawing's class list, so the decision goes by name: if the list
    // gives 505 as HATCH, it is counted under HATCH. Other types pass without mention.
    void count_not_imported(std::int32_t type) {
        bool counted = is_not_imported_type(type);
        std::string name;
        if (!counted && type >= 500) {
            name = dwg_type_name(classes_, type);
            counted = name == "HATCH" || name == "WIPEOUT" || name == "MULTILEADER" ||
                      name == "ARC_DIMENSION" || name == "IMAGE" || name == "ACAD_TABLE";
        }
        if (!counted) return;
        if (name.empty()) name = dwg_type_name(classes_, type);
        ++not_imported_[name];
    }

    void assemble_polylines() {
        for (auto& [handle, header] : polylines_) {
            const auto found = vertices_.find(handle);
            if (found == vertices_.end()) continue;
            std::vector<const DwgVertex*> used;
            // The inner map is ordered by handle, so the points follow ascending vertex handles,
            // whatever order the objects were read in.
            for (const auto& [vertex_handle, vertex] : found->second) {
                // Vertices with bit 16 set are left out of the path: flags 17 is skipped, flags 1
                // is kept.
                if ((vertex.flags & 16) == 0) used.push_back(&vertex);
            }
            // One point makes no segment, so such a polyline yields no entity.
            if (used.size() < 2) continue;
            DwgEntity entity = header.entity;
            CadPolyline& g = entity.geometry;
            g.closed = header.closed ? 1 : 0;
            g.points.clear();
            if (header.is_3d) {
                for (const DwgVertex* v : used) g.points.push_back(to_point(v->point));
            } else {
                const auto z = static_cast<float>(header.elevation);
                std::vector<Vec3> corners;
                corners.reserve(used.size());
                for (const DwgVertex* v : used) {
                    corners.push_back({static_cast<float>(v->point.x), static_cast<float>(v->point.y), z});
                }
                const std::size_t n = corners.size();
                for (std::size_t i = 0; i < n; ++i) {
                    g.points.push_back(corners[i]);
                    // An open polyline has no segment after its last corner. A closed one joins
                    // back to the start through the modulo: with four corners, i = 3 pairs corner
                    // 3 with corner (3 + 1) % 4 = 0.
                    if (i + 1 < n || header.closed) {
                        append_bulge_arc(g.points, corners[i], corners[(i + 1) % n],
                                         static_cast<float>(used[i]->bulge));
                    }
                }
                Vec3d normal = header.normal;
                // Corners and bulges are given in the polyline's own plane, so arcs are built
                // there at the constant elevation and all points are turned into world axes
                // afterwards. Turning the corners first would give the bulge the wrong plane.
                const OcsFrame frame = OcsFrame::from_normal(normal);
                if (!frame.identity) {
                    for (Vec3& p : g.points) p = frame.apply(p);
                }
            }
            entities_.push_back(std::move(entity));
        }
    }

    // Mode 2 goes to model space without an owner lookup, and mode 0 goes where its owner's block
    // header says. Other modes, unknown owners and paper space are dropped. Contents are moved
    // out, so entities_ must not be used afterwards.
    void place() {
        for (DwgEntity& entity : entities_) {
            std::int32_t target = -2;  // -2 dropped, -1 model space, else a block
            if (entity.entity_mode == 2) {
                target = -1;
            } else if (entity.entity_mode == 0) {
                const auto owner = block_headers_.find(entity.owner);
                if (owner == block_headers_.end()) continue;
                if (owner->second.block_index >= 0) {
                    target = owner->second.block_index;
                } else if (upper_ascii(owner->second.name) == "*MODEL_SPACE") {
                    target = -1;
                }
            }
            if (target == -2) continue;
            if (entity.is_insert) {
                CadInsert insert;
                insert.block_name = std::move(entity.block_name);
                insert.transform = entity.transform;
                insert.columns = entity.columns;
                insert.rows = entity.rows;
                insert.column_step = entity.column_step;
                insert.row_step = entity.row_step;
                (target < 0 ? drawing_.inserts : drawing_.block_at(target).inserts)
                    .push_back(std::move(insert));
            } else {
                (target < 0 ? drawing_.polylines : drawing_.block_at(target).polylines)
                    .push_back(std::move(entity.geometry));
            }
        }
    }

    void summarise() {
        // Kept in the drawing, so that a drawing holding nothing else is refused naming it.
        report_.not_imported_count = drawing_.note_not_imported(not_imported_);
        report_.not_imported = drawing_.not_imported;
    }

    std::string_view file_;
    // Refers to the caller's report, which must outlive this object.
    DwgImportReport& report_;
    std::int32_t release_ = 0;
    DwgSections sections_;
    DwgClassMap classes_;
    DwgObjectMap map_;
    // The bytes that the offsets in map_ index into: the whole file or the object section, never a
    // copy.
    std::string_view data_;
    CadDrawing drawing_;
    std::unordered_map<std::uint64_t, DwgBlockHeader> block_headers_;
    std::unordered_map<std::uint64_t, std::uint32_t> layers_;
    // Keyed by the header's own handle, the same value that vertices_ uses as its outer key.
    std::map<std::uint64_t, DwgPolylineHeader> polylines_;
    // Owner handle first, then vertex handle.
    std::map<std::uint64_t, std::map<std::uint64_t, DwgVertex>> vertices_;
    std::vector<DwgEntity> entities_;
    std::map<std::string, std::uint64_t> not_imported_;
};

// Common exit of the import functions: it hands the report to a caller who asked for one, on
// failure as well as success, and passes the result through.
bool finish(DwgImportReport& report, DwgImportReport* out, bool result) {
    if (out != nullptr) *out = report;
    return result;
}

}  // namespace

// The bytes are only viewed, so they must stay alive for the whole call. A refusal by read()
// leaves mesh as it was; after that it is emptied before the build, so a failed build does not
// bring the old contents back.
bool import_dwg_bytes(std::string_view bytes, Mesh& mesh, Document* document,
                      DwgImportReport* out) {
    DwgImportReport report;
    DwgImport import(bytes, report);
    if (!import.read()) return finish(report, out, false);
    CadDrawing& drawing = import.drawing();
    mesh = Mesh();
    const bool built = build_cad_drawing(drawing, mesh, document);
    // Filled in even when the build failed, so the caller still learns what the drawing held.
    fill_cad_import_report(drawing, report);
    // The reason for an empty drawing is used only when no more specific error has been recorded.
    if (!built && report.error.empty()) {
        report.error = empty_drawing_reason(drawing);
    }
    return finish(report, out, built);
}

// Loads the file into memory and goes on as for bytes. If it cannot be read, mesh and document are
// left untouched and the report carries only the error.
bool import_dwg(const std::string& path, Mesh& mesh, Document* document, DwgImportReport* out) {
    std::string bytes;
    if (!read_file_bytes(std::filesystem::path(path), bytes)) {
        DwgImportReport report;
        report.error = "the file could not be opened";
        return finish(report, out, false);
    }
    return import_dwg_bytes(bytes, mesh, document, out);
}

}  // namespace zelkor
