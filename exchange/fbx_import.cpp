// FBX import: scene tables from the node tree, the Model world chain, polygons into the mesh.
#include "exchange/fbx_import.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "core/math/finite.h"
#include "core/mesh/bulk_build.h"
#include "core/mesh/ring_rules.h"
#include "exchange/axes.h"
#include "exchange/import_finish.h"

namespace zelkor {

namespace {

constexpr std::string_view kBinarySignature = "Kaydara FBX Binary  ";
constexpr int kMaxChain = 256;

Mat4 translate_rotate_scale(const FbxNode* model, const char* t_name, const char* pre_name,
                            const char* r_name, const char* s_name) {
    double t[3] = {0, 0, 0}, pre[3] = {0, 0, 0}, r[3] = {0, 0, 0}, s[3] = {1, 1, 1};
    fbx_property70(model, t_name, t, 3);
    if (pre_name != nullptr) fbx_property70(model, pre_name, pre, 3);
    fbx_property70(model, r_name, r, 3);
    fbx_property70(model, s_name, s, 3);
    Mat4 m = Mat4::translation({float(t[0]), float(t[1]), float(t[2])});
    if (pre_name != nullptr) m = m * fbx_euler_matrix(pre[0], pre[1], pre[2]);
    return m * fbx_euler_matrix(r[0], r[1], r[2]) * Mat4::scale({float(s[0]), float(s[1]), float(s[2])});
}

const FbxNode* last_named(const FbxNodeList& nodes, std::string_view name) {
    const FbxNode* found = nullptr;
    for (const auto& n : nodes) {
        if (n->name == name) found = n.get();
    }
    return found;
}

struct FbxScene {
    std::map<std::int64_t, const FbxNode*> geometries;
    std::map<std::int64_t, const FbxNode*> models;
    std::map<std::int64_t, std::int64_t> parent_of;
    std::multimap<std::int64_t, std::int64_t> geometry_parents;  // equal keys keep file order
};

// The arrays of one Geometry that has both; nullptr pair otherwise.
struct GeometryArrays {
    const std::vector<double>* vertices = nullptr;
    const std::vector<std::int64_t>* indices = nullptr;
};

GeometryArrays arrays_of(const FbxNode& geometry) {
    const FbxNode* v = geometry.find_child("Vertices");
    const FbxNode* p = geometry.find_child("PolygonVertexIndex");
    if (v == nullptr || p == nullptr || v->properties.empty() || p->properties.empty()) return {};
    return {&v->properties[0].doubles, &p->properties[0].ints};
}

std::vector<Mat4> instances_of(std::int64_t id, const FbxScene& scene) {
    std::vector<Mat4> out;
    const auto [first, last] = scene.geometry_parents.equal_range(id);
    for (auto it = first; it != last; ++it) {
        const auto model = scene.models.find(it->second);
        const FbxNode* node = model == scene.models.end() ? nullptr : model->second;
        out.push_back(fbx_world_matrix(it->second, scene.models, scene.parent_of) *
                      fbx_geometric_matrix(node));
    }
    if (out.empty()) out.push_back(Mat4{});
    return out;
}

// The vertices and polygons of an instance waiting to go into the mesh in bulk, in the order
// add_vertex and add_ngon would have added them: new vertices take the ids that follow the
// mesh's and the waiting ones'.
struct PendingPolygons {
    std::vector<Vec3> points;
    std::vector<RingPart> rings = std::vector<RingPart>(1);  // one part

    std::uint32_t next_vertex(const Mesh& mesh) const {
        return static_cast<std::uint32_t>(mesh.vertices().size() + points.size());
    }
    // Adds what waits: vertices first, then the polygons, so ids keep their order.
    void flush(Mesh& mesh) {
        add_vertices(mesh, points.data(), points.size());
        points.clear();
        std::uint32_t first = 0;
        if (!rings[0].sizes.empty()) add_faces_from_ring_parts(mesh, rings, first);
        rings[0].ids.clear();
        rings[0].sizes.clear();
    }
};

// One instance of a Geometry under F. A table entry is the vertex id of an index, kNoId
// while it has none, or kBad for a point that is not finite after the transform (a polygon
// that uses one is refused). Polygons that add_ngon accepts wait to be added in bulk; before
// a fan fallback, what waits goes in first.
void add_instance(const GeometryArrays& g, const Mat4& f, Mesh& mesh, FbxImportReport& report) {
    constexpr std::uint32_t kBad = kNoId - 1;
    const std::uint64_t n = g.vertices->size() / 3;
    std::vector<std::uint32_t> table(n, kNoId);
    const bool mirrored = f.det3() < 0.0f;
    std::vector<std::uint32_t> polygon;
    std::vector<std::uint32_t> triangle(3);
    PendingPolygons pending;
    bool bad = false;
    for (const std::int64_t k : *g.indices) {
        const bool closes = k < 0;
        const std::uint64_t index = static_cast<std::uint64_t>(closes ? ~k : k);
        if (index >= n) {
            polygon.clear();
            bad = false;
            ++report.refused;
            continue;
        }
        std::uint32_t& id = table[index];
        if (id == kNoId) {
            const double* c = g.vertices->data() + 3 * index;
            const Vec3 p = f.transform_point({float(c[0]), float(c[1]), float(c[2])});
            if (is_finite(p)) {
                id = pending.next_vertex(mesh);
                pending.points.push_back(p);
            } else {
                id = kBad;
            }
        }
        if (id == kBad) {
            bad = true;
        } else {
            polygon.push_back(id);
        }
        if (!closes) continue;
        // A mirroring placement would turn the faces inside out: its polygons run backwards.
        if (mirrored && polygon.size() >= 3) std::reverse(polygon.begin() + 1, polygon.end());
        if (bad || polygon.size() < 3) {
            ++report.refused;
        } else if (ngon_ring_acceptable(polygon.data(), polygon.size(),
                                        pending.next_vertex(mesh))) {
            RingPart& part = pending.rings[0];
            part.ids.insert(part.ids.end(), polygon.begin(), polygon.end());
            part.sizes.push_back(static_cast<std::uint32_t>(polygon.size()));
            ++report.polygons;
        } else {
            pending.flush(mesh);
            bool any = false;
            for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
                triangle = {polygon[0], polygon[i], polygon[i + 1]};
                any = mesh.add_ngon(triangle).has_value() || any;
            }
            ++(any ? report.polygons : report.refused);
        }
        polygon.clear();
        bad = false;
    }
    pending.flush(mesh);
}

// The version an ASCII file's opening comment names ("; FBX 6.1.0 project file" is 6100), read
// before the text is parsed; 0 when the comment names none. Files before 7.0 write their
// arrays in a form the parser does not take, so their version must be known first.
std::uint32_t ascii_comment_version(std::string_view text) {
    text = text.substr(0, std::min(text.find('\n'), text.size()));
    std::size_t at = 5;  // after "; FBX"
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    std::uint32_t version = 0;
    std::uint32_t weight = 1000;
    for (int part = 0; part < 3; ++part) {
        if (at >= text.size() || text[at] < '0' || text[at] > '9') return part == 0 ? 0 : version;
        const std::uint32_t digit = static_cast<std::uint32_t>(text[at] - '0');
        ++at;
        // Each part is one digit: 7.4.0, 6.1.0.
        if (at < text.size() && text[at] >= '0' && text[at] <= '9') return 0;
        version += digit * weight;
        weight /= 10;
        if (at >= text.size() || text[at] != '.') break;
        ++at;
    }
    return version;
}

// The version an ASCII file without its opening comment states in its header: the text opens
// (after blank and ';' comment lines) with an FBXHeaderExtension block, and its FBXVersion line
// gives the number ("FBXVersion: 6100"). 0 when the text opens otherwise or the block names no
// version. Read before the text is parsed, as the comment is; the scan ends with the block, and
// after 64 KiB in any case.
std::uint32_t ascii_header_version(std::string_view text) {
    constexpr std::size_t kScanBytes = std::size_t(64) << 10;
    text = text.substr(0, std::min(text.size(), kScanBytes));
    const auto trimmed = [](std::string_view line) {
        const std::size_t start = line.find_first_not_of(" \t\r");
        return start == std::string_view::npos ? std::string_view() : line.substr(start);
    };
    const auto named = [](std::string_view line, std::string_view name) {
        if (line.substr(0, name.size()) != name) return false;
        const std::size_t colon = line.find_first_not_of(" \t", name.size());
        return colon != std::string_view::npos && line[colon] == ':';
    };
    int depth = -1;  // outside the header block until it opens
    while (!text.empty()) {
        const std::size_t feed = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, feed));
        text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
        if (depth < 0) {
            if (line.empty() || line[0] == ';') continue;
            if (!named(line, "FBXHeaderExtension")) return 0;
            depth = 0;
        } else if (depth == 1 && named(line, "FBXVersion")) {
            std::size_t at = line.find(':') + 1;
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
            std::uint32_t version = 0;
            std::size_t digits = 0;
            for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at, ++digits) {
                if (digits == 9) return 0;
                version = version * 10 + static_cast<std::uint32_t>(line[at] - '0');
            }
            const bool ends = at == line.size() || line[at] == ' ' || line[at] == '\t' ||
                              line[at] == '\r' || line[at] == ';';
            return digits > 0 && ends ? version : 0;
        }
        for (const char c : line) {
            if (c == '{') ++depth;
            if (c == '}' && --depth <= 0) return 0;
        }
    }
    return 0;
}

std::string before_seven_message(std::uint32_t version, const char* form) {
    return "FBX " + std::to_string(version) + " (" + form +
           ", before 7.0) is not read -- export FBX 7";
}

bool fail(FbxImportReport& local, FbxImportReport* report, std::string message) {
    local.message = std::move(message);
    if (report != nullptr) *report = local;
    return false;
}

}  // namespace

Mat4 fbx_euler_matrix(double x, double y, double z) {
    const float k = 0.017453292f;
    const float ax = float(x) * k, ay = float(y) * k, az = float(z) * k;
    const float cx = std::cos(ax), sx = std::sin(ax);
    const float cy = std::cos(ay), sy = std::sin(ay);
    const float cz = std::cos(az), sz = std::sin(az);
    // Column-major: m[col * 4 + row].
    Mat4 rx, ry, rz;
    rx.m[5] = cx;
    rx.m[6] = sx;
    rx.m[9] = -sx;
    rx.m[10] = cx;
    ry.m[0] = cy;
    ry.m[2] = -sy;
    ry.m[8] = sy;
    ry.m[10] = cy;
    rz.m[0] = cz;
    rz.m[1] = sz;
    rz.m[4] = -sz;
    rz.m[5] = cz;
    return rz * ry * rx;
}

Mat4 fbx_local_matrix(const FbxNode* model) {
    return translate_rotate_scale(model, "Lcl Translation", "PreRotation", "Lcl Rotation",
                                  "Lcl Scaling");
}

Mat4 fbx_geometric_matrix(const FbxNode* model) {
    return translate_rotate_scale(model, "GeometricTranslation", nullptr, "GeometricRotation",
                                  "GeometricScaling");
}

Mat4 fbx_world_matrix(std::int64_t id, const std::map<std::int64_t, const FbxNode*>& models,
                      const std::map<std::int64_t, std::int64_t>& parent_of) {
    Mat4 w;
    for (int level = 0; level < kMaxChain; ++level) {
        const auto model = models.find(id);
        if (model == models.end()) break;
        w = fbx_local_matrix(model->second) * w;
        const auto parent = parent_of.find(id);
        if (parent == parent_of.end()) break;
        id = parent->second;
    }
    return w;
}

bool import_fbx(const std::string& path, Mesh& mesh, FbxImportReport* report) {
    FbxImportReport local;
    std::string bytes;
    std::string why;
    if (!read_file_bytes(path, bytes, &why)) {
        // Only the reason changes in the caller's report.
        if (report != nullptr) report->message = why;
        return false;
    }

    FbxNodeList top;
    try {
        if (bytes.size() >= 27 && std::string_view(bytes).substr(0, 20) == kBinarySignature) {
            // Byte 22 says the byte order: 0 little-endian, 1 big-endian.
            const bool big_endian = bytes[22] == 1;
            std::uint32_t version = 0;
            for (int i = 0; i < 4; ++i) {
                const auto b = static_cast<unsigned char>(bytes[big_endian ? 23 + i : 26 - i]);
                version = (version << 8) | b;
            }
            local.version = version;
            if (big_endian) {
                return fail(local, report,
                            "FBX " + std::to_string(version) +
                                " is a big-endian binary file, which is not read -- export it "
                                "again as a little-endian binary or an ASCII FBX 7");
            }
            if (version >= 1 && version <= 6999) {
                return fail(local, report, before_seven_message(version, "binary"));
            }
            FbxBinaryReader reader(bytes, version);
            reader.read_top_level(top);
            if (!reader.ok) return fail(local, report, "the file is damaged (a record runs past its end)");
        } else {
            // Most ASCII files open with their "; FBX" comment; one without it is known by the
            // version its header states.
            const bool commented = bytes.size() >= 5 && std::string_view(bytes).substr(0, 5) == "; FBX";
            const std::uint32_t headed = commented ? 0 : ascii_header_version(bytes);
            if (!commented && headed == 0) return fail(local, report, "not an FBX file");
            const std::uint32_t stated = commented ? ascii_comment_version(bytes) : headed;
            if (stated >= 1 && stated <= 6999) {
                local.version = stated;
                return fail(local, report, before_seven_message(stated, "ASCII"));
            }
            FbxAsciiParser parser(bytes);
            top = parser.parse_document();
            if (!parser.ok) {
                return fail(local, report,
                            "the ASCII FBX is damaged (unbalanced braces or a line with no name)");
            }
            for (const auto& n : top) {
                if (n->name != "FBXHeaderExtension") continue;
                const FbxNode* v = n->find_child("FBXVersion");
                if (v != nullptr && !v->properties.empty()) {
                    local.version = static_cast<std::uint32_t>(v->properties[0].int_value);
                }
            }
            if (local.version >= 1 && local.version <= 6999) {
                return fail(local, report, before_seven_message(local.version, "ASCII"));
            }
        }
    } catch (const std::bad_alloc&) {
        return fail(local, report, "the file is too large to read");
    }
    std::string().swap(bytes);

    const FbxNode* objects = last_named(top, "Objects");
    const FbxNode* connections = last_named(top, "Connections");
    const FbxNode* settings = last_named(top, "GlobalSettings");
    if (objects == nullptr) return fail(local, report, "the file has no Objects");

    double unit = 1, up = 1;
    fbx_property70(settings, "UnitScaleFactor", &unit, 1);
    // A scale of zero, below zero or not a number would collapse or poison every point.
    if (!(std::isfinite(unit) && unit > 0)) unit = 1;
    fbx_property70(settings, "UpAxis", &up, 1);
    local.unit_scale = unit * 0.01;
    local.z_up = std::isfinite(up) && std::trunc(up) == 2;

    FbxScene scene;
    for (const auto& o : objects->children) {
        if (o->properties.empty()) continue;
        const std::int64_t id = o->properties[0].int_value;
        if (o->name == "Geometry") scene.geometries[id] = o.get();
        if (o->name == "Model") scene.models[id] = o.get();
    }
    if (connections != nullptr) {
        for (const auto& c : connections->children) {
            if (c->name != "C" || c->properties.size() < 3 || c->properties[0].string_value != "OO") {
                continue;
            }
            const std::int64_t child = c->properties[1].int_value;
            const std::int64_t parent = c->properties[2].int_value;
            if (scene.geometries.count(child) != 0) {
                scene.geometry_parents.emplace(child, parent);
            } else if (scene.models.count(child) != 0) {
                scene.parent_of[child] = parent;
            }
        }
    }

    const float s = static_cast<float>(local.unit_scale);
    const Mat4 base = (local.z_up ? Mat4{} : y_up_to_z_up_matrix) * Mat4::scale({s, s, s});

    // The whole import is measured against the budget before the mesh changes.
    std::uint64_t vertices_asked = 0, polygons_asked = 0, corners_asked = 0;
    for (const auto& [id, node] : scene.geometries) {
        const GeometryArrays g = arrays_of(*node);
        if (g.vertices == nullptr) continue;
        const std::uint64_t copies = std::max<std::uint64_t>(1, scene.geometry_parents.count(id));
        std::uint64_t closes = 0;
        for (const std::int64_t k : *g.indices) closes += k < 0 ? 1 : 0;
        vertices_asked += copies * std::min<std::uint64_t>(g.vertices->size() / 3, g.indices->size());
        polygons_asked += copies * closes;
        corners_asked += copies * g.indices->size();
        if (vertices_asked > kFbxImportBudget || polygons_asked > kFbxImportBudget) {
            return fail(local, report,
                        "the scene is too large (more than " + std::to_string(kFbxImportBudget) +
                            " vertices or polygons)");
        }
    }

    try {
        // Room for everything at once: growing the arrays face by face copies them over and
        // over. Corners are not budgeted (one polygon may have many), so their room is capped.
        const std::uint64_t corners = std::min(corners_asked, 4 * kFbxImportBudget);
        mesh.reserve_more(vertices_asked, 2 * corners, corners, polygons_asked);
        for (const auto& [id, node] : scene.geometries) {
            const GeometryArrays g = arrays_of(*node);
            if (g.vertices == nullptr) continue;
            for (const Mat4& m : instances_of(id, scene)) add_instance(g, base * m, mesh, local);
            ++local.meshes;
        }
    } catch (const std::bad_alloc&) {
        return fail(local, report, "the scene is too large to import");
    }
    // A file that gave nothing says why, so that no caller shows an empty reason.
    if (local.polygons == 0) {
        if (local.meshes == 0) {
            local.message =
                "the file has no polygon geometry (no Geometry with vertices and polygon indices)";
        } else if (local.refused == 0) {
            local.message = "the file's polygon indices close no polygon";
        } else {
            local.message = "none of the file's polygons could be added (" +
                            std::to_string(local.refused) +
                            " refused: fewer than three corners, corners that are not finite "
                            "numbers or indices out of range)";
        }
    }
    if (report != nullptr) *report = local;
    return local.polygons > 0;
}

}  // namespace zelkor
