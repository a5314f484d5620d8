// Decoders of the SKP record tree: one forward pass per payload, spans into the model data,
// flat vectors for faces, loops and edge uses. Linear in the bytes walked.
#include "exchange/skp_records.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace zelkor {
namespace {

// Assembles the eight bytes from the last to the first, so the file's little-endian order is read
// alike on any host and P needs no alignment. Bytes 00 00 00 00 00 00 F0 3F become
// 0x3FF0000000000000, which is 1.0. NaN and infinity pass through; callers test for them.
double read_double(const std::uint8_t* p) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Every child of PAYLOAD in order; a child that does not fit ends the walk silently.
template <class F>
void each_child(SkpSpan payload, F&& f) {
    // The cursor is local, so its truncated flag is lost here. Walks that must report a cut-off
    // list run their own SkpRecordCursor instead.
    SkpRecordCursor cursor(payload);
    std::uint16_t tag = 0;
    SkpSpan child;
    while (cursor.next(tag, child)) f(tag, child);
}

// The payload of "first A, in it first B".
SkpSpan find_path(SkpSpan span, std::uint16_t a, std::uint16_t b) {
    // A missing A yields an empty span, and searching that yields another empty span, so callers
    // can walk the result without a check of their own.
    return find_skp_record(find_skp_record(span, a), b);
}

// Counts the children of a list that fit.
std::uint64_t count_children(SkpSpan payload) {
    std::uint64_t n = 0;
    // Steps over record headers without looking into payloads. Children of every tag are counted,
    // so as a reserve size the result is an upper bound.
    each_child(payload, [&](std::uint16_t, SkpSpan) { ++n; });
    return n;
}

// Positions become floats of metres: each must stay finite there.
bool fits_float(double v, double scale) {
    // The test is made after scaling: 1e40 is beyond a float, but 1e40 * 0.0254 = 2.54e38 fits and
    // is accepted. NaN and infinity fail isfinite.
    const double s = v * scale;
    return std::isfinite(s) && std::fabs(s) <= double(FLT_MAX);
}

void decode_vertex(SkpSpan payload, SkpEntityList& list) {
    SkpVertexRecord v;
    bool position = false;
    each_child(payload, [&](std::uint16_t tag, SkpSpan child) {
        if (tag == 1500) {
            v.id = read_skp_ref(find_skp_record(child, 1502));
        } else if (tag == 2501) {
            // The record keeps the unscaled doubles; 0.0254 serves the range test alone. When 2501
            // is repeated the last one decides, so a bad later position drops the vertex even
            // after a good one.
            double p[3];
            // A position must stay finite as the float of metres it becomes.
            position = read_skp_doubles(child, p, 3) && fits_float(p[0], 0.0254) &&
                       fits_float(p[1], 0.0254) && fits_float(p[2], 0.0254);
            if (position) {
                v.x = p[0];
                v.y = p[1];
                v.z = p[2];
            }
        }
    });
    // Id 0 stands for "no reference", which is what read_skp_ref returns for a missing or
    // malformed one. Such a vertex could not be named by an edge, so it is left out.
    if (v.id != 0 && position) list.vertices.push_back(v);
}

void decode_edge(SkpSpan payload, SkpEntityList& list) {
    SkpEntityHeader header;
    SkpEdgeRecord e;
    each_child(payload, [&](std::uint16_t tag, SkpSpan child) {
        if (tag == 2000) {
            // Starts from a fresh header because decode_skp_entity_header writes just the fields
            // it meets; without the reset a repeated 2000 would mix values from both.
            header = SkpEntityHeader{};
            decode_skp_entity_header(child, header);
        } else if (tag == 3001) {
            e.start_vertex_id = read_skp_ref(child);
        } else if (tag == 3002) {
            e.end_vertex_id = read_skp_ref(child);
        }
    });
    e.id = header.id;
    e.flags = header.flags;
    // The ids are tested for zero but not looked up, so an edge in the list can still name a
    // vertex that decode_vertex left out.
    if (e.id != 0 && e.start_vertex_id != 0 && e.end_vertex_id != 0) list.edges.push_back(e);
}

}  // namespace

// Reads one record: a 2-byte tag, a 4-byte payload size, both little-endian, then the payload.
// Bytes DC 05 04 00 00 00 give tag 1500 and size 4, and pos moves on by 10. A clean end returns
// false with truncated untouched; a header or payload that does not fit sets it and moves pos to
// the end, so later calls also return false. TAG and PAYLOAD are written on success alone.
bool SkpRecordCursor::next(std::uint16_t& tag, SkpSpan& payload) {
    if (pos == nullptr || pos >= end) return false;
    const std::size_t remaining = static_cast<std::size_t>(end - pos);
    if (remaining < 6) {
        truncated = true;
        pos = end;
        return false;
    }
    const std::uint32_t n = std::uint32_t(pos[2]) | (std::uint32_t(pos[3]) << 8) |
                            (std::uint32_t(pos[4]) << 16) | (std::uint32_t(pos[5]) << 24);
    // Compared by subtraction, which cannot wrap since remaining is at least 6 here. Adding 6 to N
    // first could overflow where size_t has 32 bits.
    if (n > remaining - 6) {
        truncated = true;
        pos = end;
        return false;
    }
    tag = static_cast<std::uint16_t>(pos[0] | (pos[1] << 8));
    // The payload points into the walked bytes rather than copying them, so that buffer must
    // outlive the spans taken from it.
    payload.data = pos + 6;
    payload.size = n;
    pos += 6 + std::size_t(n);
    return true;
}

// Returns the first match among the direct children, without descending. A sibling that does not
// fit ends the search, so a record behind it is not found. Every call walks from the start of
// SPAN.
SkpSpan find_skp_record(SkpSpan span, std::uint16_t tag) {
    SkpRecordCursor cursor(span);
    std::uint16_t t = 0;
    SkpSpan child;
    while (cursor.next(t, child)) {
        if (t == tag) return child;
    }
    return {};
}

// Ids are little-endian integers of 1 to 8 bytes; any other size gives 0, which the decoders treat
// as no id. Bytes 2C 01 are taken from the end: v = 0x01, then 0x012C = 300.
std::uint64_t read_skp_ref(SkpSpan span) {
    if (!span.present() || span.size == 0 || span.size > 8) return 0;
    std::uint64_t v = 0;
    for (std::size_t i = span.size; i-- > 0;) v = (v << 8) | span.data[i];
    return v;
}

std::string read_skp_string(SkpSpan span) {
    if (!span.present()) return {};
    return std::string(reinterpret_cast<const char*>(span.data), span.size);
}

bool read_skp_flag(SkpSpan span) {
    return span.present() && span.size > 0 && span.data[0] != 0;
}

std::int32_t read_skp_int32(SkpSpan span) {
    if (!span.present() || span.size != 4) return 0;
    const std::uint32_t u = std::uint32_t(span.data[0]) | (std::uint32_t(span.data[1]) << 8) |
                            (std::uint32_t(span.data[2]) << 16) |
                            (std::uint32_t(span.data[3]) << 24);
    return static_cast<std::int32_t>(u);
}

std::string skp_guid_text(SkpSpan span) {
    if (!span.present() || span.size != 16) return {};
    // The first three groups (4, 2 and 2 bytes) are stored little-endian and are reversed for the
    // text, while the last eight bytes keep their order. Bytes 00 01 02 to 0F become
    // 03020100-0504-0706-0809-0a0b0c0d0e0f: 32 digits and 4 dashes, the 36 reserved.
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        const std::uint8_t b = span.data[kOrder[i]];
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

// Each entry is a length byte followed by that many id bytes: 01 05 02 2C 01 gives 5 and 300. A
// length of 0, above 8 or past the end stops the walk, and the ids read before it are kept.
std::vector<std::uint64_t> read_skp_ref_list(SkpSpan span) {
    std::vector<std::uint64_t> out;
    if (!span.present()) return out;
    std::size_t at = 0;
    while (at < span.size) {
        const std::size_t k = span.data[at];
        // at is below span.size here, so the subtraction cannot wrap. Refusing k == 0 also keeps
        // out entries that carry no id.
        if (k == 0 || k > 8 || span.size - at - 1 < k) break;
        out.push_back(read_skp_ref(SkpSpan{span.data + at + 1, k}));
        at += 1 + k;
    }
    return out;
}

// All or nothing: the size must be exactly 8 * N and every value finite. Testing all of them
// before the first write leaves OUT untouched on failure, so callers that ignore the result keep
// their previous or default values.
bool read_skp_doubles(SkpSpan span, double* out, std::size_t n) {
    if (!span.present() || span.size != 8 * n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(read_double(span.data + 8 * i))) return false;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = read_double(span.data + 8 * i);
    return true;
}

// Without a 10003 body neither MAPPING nor MAPPED changes. A matrix or direction that cannot be
// read leaves the old one in place.
void decode_skp_texture_mapping(SkpSpan payload, SkpTextureMapping& mapping, bool& mapped) {
    const SkpSpan body = find_skp_record(payload, 10003);
    if (!body.present()) return;
    each_child(body, [&](std::uint16_t tag, SkpSpan child) {
        if (tag == 10004) {
            mapping.flags = static_cast<std::uint32_t>(read_skp_int32(child));
        } else if (tag == 10005) {
            read_skp_doubles(child, mapping.matrix.data(), 9);
        } else if (tag == 10006) {
            read_skp_doubles(child, mapping.direction.data(), 3);
        }
    });
    // Either of the two low flag bits makes the side mapped: flags 5 gives 5 & 3 = 1, mapped;
    // flags 4 gives 0, not mapped. It is tested after the walk, so the order of the children does
    // not matter.
    mapped = (mapping.flags & 3u) != 0;
}

void decode_skp_material_sides(SkpSpan payload, SkpEntityHeader& header) {
    // Reached from the 1501 record of an entity header. Below 14001 and 14002, each 10000 record
    // can hold a front mapping (10001) and a back one (10002), decoded independently.
    const SkpSpan sides = find_path(payload, 14001, 14002);
    each_child(sides, [&](std::uint16_t tag, SkpSpan side) {
        if (tag != 10000) return;
        each_child(side, [&](std::uint16_t t, SkpSpan mapping) {
            if (t == 10001) decode_skp_texture_mapping(mapping, header.front, header.front_mapped);
            if (t == 10002) decode_skp_texture_mapping(mapping, header.back, header.back_mapped);
        });
    });
}

// Fields whose records are absent keep what HEADER already held, so callers pass a fresh one. The
// id and the texture mappings both sit inside 1500, the other fields directly below PAYLOAD.
void decode_skp_entity_header(SkpSpan payload, SkpEntityHeader& header) {
    each_child(payload, [&](std::uint16_t tag, SkpSpan child) {
        switch (tag) {
            case 1500:
                each_child(child, [&](std::uint16_t t, SkpSpan inner) {
                    if (t == 1502) header.id = read_skp_ref(inner);
                    if (t == 1501) decode_skp_material_sides(inner, header);
                });
                break;
            case 2001:
                header.material_id = read_skp_ref(child);
                break;
            case 2002:
                header.layer_id = read_skp_ref(child);
                break;
            case 2003:
                // An empty 2003 record gives 6; with no 2003 at all the header's initial flags
                // stay.
                header.flags = child.size > 0 ? child.data[0] : 6;
                break;
            default:
                break;
        }
    });
}

// Faces, loops and edge uses go into three flat vectors linked by start index and count: a face
// owns loop_count loops from first_loop, a loop owns use_count uses from first_use. Indices stay
// valid when the vectors grow, where pointers would not. The ranges are contiguous because one
// face is finished before the next begins.
void decode_skp_face(SkpSpan payload, SkpEntityList& list) {
    SkpFaceRecord face;
    face.first_loop = static_cast<std::uint32_t>(list.loops.size());
    SkpRecordCursor cursor(payload);
    std::uint16_t tag = 0;
    SkpSpan child;
    while (cursor.next(tag, child)) {
        if (tag == 2000) {
            SkpEntityHeader header;
            decode_skp_entity_header(child, header);
            face.material_id = header.material_id;
            face.layer_id = header.layer_id;
            face.flags = header.flags;
            face.mappings = SkpFaceRecord::kNoMappings;
            // Mappings are bulky, so they live in a side vector and a face stores an index into
            // it. Faces with neither side mapped carry kNoMappings and add no entry.
            if (header.front_mapped || header.back_mapped) {
                face.mappings = static_cast<std::uint32_t>(list.face_mappings.size());
                list.face_mappings.push_back(
                    {header.front_mapped, header.back_mapped, header.front, header.back});
            }
        } else if (tag == 3501) {
            read_skp_doubles(child, face.plane.data(), 4);
        } else if (tag == 3503) {
            face.back_material_id = read_skp_ref(child);
        } else if (tag == 3502) {
            each_child(child, [&](std::uint16_t t, SkpSpan loop) {
                if (t != 4500) return;
                SkpLoopRecord record;
                // Taken before the uses are appended, so it is the index of this loop's first use.
                // With 12 uses already stored, a loop of 4 gets first_use 12 and fills 12 to 15.
                record.first_use = static_cast<std::uint32_t>(list.edge_uses.size());
                each_child(find_skp_record(loop, 4501), [&](std::uint16_t u, SkpSpan use) {
                    if (u != 4000) return;
                    SkpEdgeUse edge_use;
                    each_child(use, [&](std::uint16_t k, SkpSpan value) {
                        if (k == 4001) edge_use.edge_id = read_skp_ref(value);
                        if (k == 4002) edge_use.reversed = read_skp_flag(value);
                    });
                    // Appended even when 4001 is missing, so use_count matches the 4000 records
                    // read and the loop's range stays in step with the vector.
                    list.edge_uses.push_back(edge_use);
                    ++record.use_count;
                });
                list.loops.push_back(record);
                ++face.loop_count;
            });
        }
    }
    // Reports a cut-off among the face's direct children. The loops and uses below are walked by
    // each_child, which does not report one. The face itself is stored with what was read.
    if (cursor.truncated) list.truncated = true;
    list.faces.push_back(face);
}

// Serves both plain placements and groups, which differ in is_group and in where the caller finds
// the 6500 record.
void decode_skp_placement(SkpSpan payload, bool is_group, SkpEntityList& list) {
    io::PPlacement p;
    p.is_group = is_group;
    SkpRecordCursor cursor(payload);
    std::uint16_t tag = 0;
    SkpSpan child;
    while (cursor.next(tag, child)) {
        if (tag == 2000) {
            p.header = SkpEntityHeader{};
            decode_skp_entity_header(child, p.header);
        } else if (tag == 6501) {
            p.name = read_skp_string(child);
        } else if (tag == 6502) {
            read_skp_doubles(child, p.transform.data(), 13);
        } else if (tag == 6503) {
            p.definition_id = read_skp_ref(child);
        }
    }
    if (cursor.truncated) list.truncated = true;
    // A placement without a definition has nothing to place and is dropped, but a truncation met
    // while reading it has already been recorded.
    if (p.definition_id != 0) list.placements.push_back(std::move(p));
}

// Appends to LIST without clearing it, so repeated lists of one kind add up, while a repeated 2000
// header replaces the earlier one. Placements are stored unresolved, by definition id.
void decode_skp_entities(SkpSpan payload, SkpEntityList& list) {
    SkpRecordCursor cursor(payload);
    std::uint16_t tag = 0;
    SkpSpan child;
    while (cursor.next(tag, child)) {
        switch (tag) {
            case 2000:
                list.header = SkpEntityHeader{};
                decode_skp_entity_header(child, list.header);
                break;
            case 5001:
                // One pass over the first list's headers sizes its vector once (later lists
                // grow it geometrically, so repeated small lists stay linear).
                if (list.vertices.empty()) list.vertices.reserve(count_children(child));
                each_child(child, [&](std::uint16_t t, SkpSpan v) {
                    if (t == 2500) decode_vertex(v, list);
                });
                break;
            case 5002:
                if (list.edges.empty()) list.edges.reserve(count_children(child));
                each_child(child, [&](std::uint16_t t, SkpSpan e) {
                    if (t == 3000) decode_edge(e, list);
                });
                break;
            case 5003:
                if (list.faces.empty()) list.faces.reserve(count_children(child));
                each_child(child, [&](std::uint16_t t, SkpSpan f) {
                    if (t == 3500) decode_skp_face(f, list);
                });
                break;
            case 5004:
                each_child(child, [&](std::uint16_t t, SkpSpan p) {
                    if (t == 6500) decode_skp_placement(p, false, list);
                });
                break;
            case 5005:
                each_child(child, [&](std::uint16_t t, SkpSpan g) {
                    // A group wraps an ordinary placement record. If the wrapper has no 6500, the
                    // span is empty, no definition id is read and nothing is added.
                    if (t == 7500) decode_skp_placement(find_skp_record(g, 6500), true, list);
                });
                break;
            case 5008:
                list.image_count += count_children(child);
                break;
            // These kinds are counted and not decoded.
            case 5009:
            case 5010:
            case 5011:
            case 5016:
            case 5017:
                list.unsupported_count += count_children(child);
                break;
            default:
                break;
        }
    }
    if (cursor.truncated) list.truncated = true;
}

SkpCamera decode_skp_camera(SkpSpan payload) {
    SkpCamera c;
    each_child(payload, [&](std::uint16_t tag, SkpSpan child) {
        switch (tag) {
            case 13501:
                c.eye_valid = read_skp_doubles(child, c.eye.data(), 3);
                break;
            case 13502:
                if (child.size == 24) {
                    // Read without a finiteness test, unlike the eye; the check after the walk
                    // covers target and up whenever the eye was read.
                    for (int i = 0; i < 3; ++i) c.target[i] = read_double(child.data + 8 * i);
                }
                break;
            case 13503:
                if (child.size == 24) {
                    for (int i = 0; i < 3; ++i) c.up[i] = read_double(child.data + 8 * i);
                }
                break;
            case 13506:
                c.perspective = read_skp_flag(child);
                break;
            case 13507:
                c.ortho_height = child.size == 8 ? read_double(child.data) : 0.0;
                break;
            case 13508:
                c.field_of_view = child.size == 8 ? read_double(child.data) : 0.0;
                break;
            default:
                break;
        }
    });
    // A camera that cannot be looked through (a target that is not a point apart from the
    // eye, an up that is not a direction) counts as having no valid eye.
    if (c.eye_valid) {
        bool ok = true;
        for (int i = 0; i < 3; ++i) {
            // Comes before the float comparisons because converting a double outside the float
            // range is undefined; once ok is false, && skips those conversions.
            ok = ok && fits_float(c.eye[i], 0.0254) && fits_float(c.target[i], 0.0254) &&
                 fits_float(c.up[i], 1.0);
        }
        // Compares the values as the floats they become, since distinct doubles can merge there.
        // An eye at x = 100 and a target at 100.0000001 both round to the same float near 2.54, so
        // if y and z agree too, the camera is refused. An up of 1e-50 likewise becomes 0.
        const auto f = [](double v, double s) { return static_cast<float>(v * s); };
        ok = ok && (f(c.up[0], 1) != 0.0f || f(c.up[1], 1) != 0.0f || f(c.up[2], 1) != 0.0f);
        ok = ok && (f(c.eye[0], 0.0254) != f(c.target[0], 0.0254) ||
                    f(c.eye[1], 0.0254) != f(c.target[1], 0.0254) ||
                    f(c.eye[2], 0.0254) != f(c.target[2], 0.0254));
        c.eye_valid = ok;
    }
    return c;
}

// An absent record arrives as an empty span and returns the default flags.
SkpViewFlags decode_skp_view_flags(SkpSpan payload) {
    SkpViewFlags f;
    each_child(payload, [&](std::uint16_t tag, SkpSpan child) {
        if (tag == 29505) f.show_edges = read_skp_int32(child) != 0;
        if (tag == 29519) f.show_profiles = read_skp_flag(child);
    });
    return f;
}

std::vector<SkpMaterialEntry> decode_skp_materials(SkpSpan section) {
    std::vector<SkpMaterialEntry> out;
    each_child(find_path(section, 12500, 12501), [&](std::uint16_t tag, SkpSpan record) {
        if (tag != 13000) return;
        SkpMaterialEntry m;
        bool skipped = false;
        each_child(record, [&](std::uint16_t t, SkpSpan child) {
            if (t == 1500) m.id = read_skp_ref(find_skp_record(child, 1502));
            if (t == 13004) m.name = read_skp_string(child);
            if (t == 13002) skipped = read_skp_flag(child);
        });
        // Decided after the whole record is read, because the 13002 flag may come after the id and
        // name.
        if (m.id != 0 && !skipped) out.push_back(std::move(m));
    });
    return out;
}

std::vector<SkpLayerRecord> decode_skp_layers(SkpSpan section) {
    std::vector<SkpLayerRecord> out;
    each_child(find_path(section, 15000, 15001), [&](std::uint16_t tag, SkpSpan record) {
        if (tag != 15500) return;
        SkpLayerRecord layer;
        each_child(record, [&](std::uint16_t t, SkpSpan child) {
            if (t == 1500) layer.id = read_skp_ref(find_skp_record(child, 1502));
            if (t == 15501) layer.name = read_skp_string(child);
            // Unlike a material flagged by 13002, a hidden layer stays in the result and carries
            // the flag.
            if (t == 15502) layer.hidden = read_skp_flag(child);
        });
        if (layer.id != 0) out.push_back(std::move(layer));
    });
    return out;
}

// TRUNCATED is overwritten, not accumulated, and covers the definition list alone, not the records
// inside a definition. Every 5500 record yields an entry, even without a guid or name.
std::vector<SkpDefinitionRecord> decode_skp_definitions(SkpSpan section, bool& truncated) {
    std::vector<SkpDefinitionRecord> out;
    SkpRecordCursor cursor(find_path(section, 6000, 6001));
    std::uint16_t tag = 0;
    SkpSpan record;
    while (cursor.next(tag, record)) {
        if (tag != 5500) continue;
        SkpDefinitionRecord d;
        each_child(record, [&](std::uint16_t t, SkpSpan child) {
            // Keeps the entity list as an undecoded span into SECTION, so those bytes must stay
            // alive until it has been decoded.
            if (t == 5000) d.entities = child;
            if (t == 5501) d.guid = skp_guid_text(child);
            if (t == 5502) d.name = read_skp_string(child);
            if (t == 5507) d.kind = read_skp_int32(child);
        });
        out.push_back(std::move(d));
    }
    truncated = cursor.truncated;
    return out;
}

SkpUnitsOptions decode_skp_units(SkpSpan section) {
    SkpUnitsOptions units;
    each_child(find_path(section, 25000, 25001), [&](std::uint16_t tag, SkpSpan provider) {
        if (tag != 25002) return;
        const SkpSpan name = find_skp_record(provider, 25003);
        if (read_skp_string(name) != "UnitsOptions") return;
        units.found = true;
        // Keys and values are siblings, not nested: a 25005 record names the 14500 that follows
        // it. The key therefore lives outside the lambda and holds until the next 25005.
        // "LengthUnit" followed by a value of 2 sets length_unit to 2; a value without a readable
        // 14503 counts as 0.
        std::string key;
        each_child(find_skp_record(provider, 25004), [&](std::uint16_t t, SkpSpan child) {
            if (t == 25005) {
                key = read_skp_string(child);
            } else if (t == 14500) {
                const std::int32_t value = read_skp_int32(find_skp_record(child, 14503));
                if (key == "LengthUnit") units.length_unit = value;
                if (key == "LengthFormat") units.length_format = value;
            }
        });
    });
    return units;
}

std::vector<SkpSceneRecord> decode_skp_scenes(SkpSpan section) {
    std::vector<SkpSceneRecord> out;
    each_child(find_path(section, 28000, 28001), [&](std::uint16_t tag, SkpSpan record) {
        if (tag != 29000) return;
        SkpSceneRecord scene;
        each_child(record, [&](std::uint16_t t, SkpSpan child) {
            if (t == 28500) scene.name = read_skp_string(find_skp_record(child, 28501));
            if (t == 29002) {
                const SkpSpan camera = find_skp_record(child, 13500);
                // A 29002 without a camera inside resets the scene to a default camera, also when
                // an earlier 29002 had supplied one.
                scene.camera = camera.present() ? decode_skp_camera(camera) : SkpCamera{};
            }
            if (t == 29008) scene.layer_ids = read_skp_ref_list(child);
            if (t == 29005) scene.flags = decode_skp_view_flags(find_skp_record(child, 29500));
        });
        // Scenes have no id test: every 29000 record gives one entry in file order, even when its
        // name or camera is absent.
        out.push_back(std::move(scene));
    });
    return out;
}

}  // namespace zelkor
