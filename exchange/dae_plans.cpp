// COLLADA leaf plans (the geometries a node places, shared by content fingerprint and
// bindings) and cameras (recorded in the first pass, turned into scenes or the document's
// view at the end). Fingerprints are computed once per geometry; plan keys make sharing one
// map lookup per node.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/math/finite.h"
#include "exchange/dae_import.h"

namespace zelkor {

namespace {

constexpr std::uint64_t kMixA = 0x9e3779b97f4a7c15ull;
constexpr std::uint64_t kMixC1 = 0x59571e93ea75a780ull;
constexpr std::uint64_t kMixC2 = 0x3d4d51c2d82b14b1ull;
constexpr std::uint64_t kLengthPrime = 0x100000001b3ull;

// Puts the first byte lowest whatever the host's byte order; N must not exceed 8. The cast to
// unsigned char matters: a negative char would be sign-extended and set the bits of the bytes
// above it.
std::uint64_t load_le(const char* p, std::size_t n) {
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < n; ++i) {
        w |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    }
    return w;
}

bool symbol_less(const DaeMaterialBinding& x, const DaeMaterialBinding& y) {
    // Byte order, a shorter text before a longer one that it begins.
    return x.symbol < y.symbol;
}

}  // namespace

// Both halves depend on the order of the words. The second is computed from the already updated
// first, so swapping these steps would change every fingerprint. Overflow wraps, as unsigned
// arithmetic does.
void DaeFingerprint::mix(std::uint64_t w) {
    a ^= w;
    a *= kMixA;
    a ^= a >> 29;
    c = a * kMixC1 - (c + w) * kMixC2;
    c ^= c >> 31;
}

void fingerprint_absorb(DaeFingerprint& s, std::string_view bytes) {
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) s.mix(load_le(bytes.data() + i, 8));
    const std::size_t r = n - i;
    // At most seven bytes are left, so the top byte of the word is free to hold their count. "ab"
    // and "ab" with a zero byte after it therefore give different words.
    if (r != 0) s.mix(load_le(bytes.data() + i, r) ^ (std::uint64_t(r) << 56));
    // Closing with the length marks where one text ends, so "ab" followed by "c" is not absorbed
    // like "a" followed by "bc".
    const std::uint64_t len = std::uint64_t(n) * kLengthPrime;
    s.a = (s.a ^ len) * kMixA;
    s.a ^= s.a >> 29;
    s.c = s.a * kMixC1 - (s.c + len) * kMixC2;
    s.c ^= s.c >> 31;
}

// Hashes the element's whole subtree in document order and keeps the result per geometry. An
// explicit stack replaces recursion, so deep nesting in the file does not use up the call stack.
std::array<std::uint64_t, 2> DaeImporter::geometry_fingerprint(std::int32_t geometry) {
    const auto it = fingerprints.find(geometry);
    if (it != fingerprints.end()) return it->second;
    DaeFingerprint s;
    std::vector<std::int32_t> stack{geometry};
    std::vector<std::int32_t> kids;
    while (!stack.empty()) {
        const std::int32_t e = stack.back();
        stack.pop_back();
        const XmlNode& nd = xml.node(e);
        fingerprint_absorb(s, nd.name);
        for (std::uint32_t a = nd.first_attribute; a < nd.end_attribute; ++a) {
            const XmlAttribute& at = xml.attributes[a];
            // These attributes name or link elements and are left out, so copies of one mesh
            // written under different ids still match. Others, such as a count or a material
            // symbol, stay in the hash.
            if (at.name == "id" || at.name == "source" || at.name == "url" || at.name == "name" ||
                at.name == "sid") {
                continue;
            }
            fingerprint_absorb(s, at.name);
            fingerprint_absorb(s, at.value);
        }
        fingerprint_absorb(s, nd.text);
        s.mix(0xabcd);
        kids.clear();
        for (std::int32_t c = nd.first_child; c >= 0; c = xml.node(c).next_sibling) {
            kids.push_back(c);
        }
        // Pushed in reverse, so the first child is popped first and the walk follows the document.
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
    const std::array<std::uint64_t, 2> value{s.a, s.c};
    fingerprints.emplace(geometry, value);
    return value;
}

// Finds the geometry behind a skin and writes its bind-shape matrix to SHAPE, identity when there
// is none. The two failure values differ for build_leaf_plan: -1 is still to be counted there as
// refused, while -2 has been counted here. The index returned may be of another kind of element,
// which the caller checks.
std::int32_t DaeImporter::controller_geometry(std::int32_t instance, Mat4d& shape) {
    shape = Mat4d{};
    const std::int32_t controller = lookup_id(strip_fragment_mark(xml.attribute(instance, "url")));
    if (controller < 0 || xml.node(controller).name != "controller") return -1;
    const std::int32_t skin = xml.child(controller, "skin");
    if (skin < 0) return -1;
    // The skin's mesh is placed as it is bound, without joints: its positions go through the
    // bind-shape matrix (written row by row, as a node's matrix). One that is not sixteen
    // finite numbers of an affine transform is counted and named.
    const std::int32_t bind = xml.child(skin, "bind_shape_matrix");
    if (bind >= 0) {
        std::vector<double> m;
        parse_double_list(xml.node(bind).text, m);
        bool usable = m.size() == 16 &&
                      std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); });
        // In the text's row order, entries 12 to 15 are the bottom row, not the translation.
        // Testing USABLE first keeps a short list from being read past its end.
        usable = usable && m[12] == 0.0 && m[13] == 0.0 && m[14] == 0.0 && m[15] == 1.0;
        if (!usable) {
            ++report.instances_refused;
            if (!bind_shape_noted_) {
                bind_shape_noted_ = true;
                report.messages.push_back(
                    "skinned meshes whose bind-shape matrix is not an affine transform are not "
                    "placed");
            }
            return -2;
        }
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) shape.at(i, j) = m[static_cast<std::size_t>(4 * i + j)];
        }
    }
    return lookup_id(strip_fragment_mark(xml.attribute(skin, "source")));
}

// Returns the index of the node's plan, or -1 when it places no usable geometry itself; child
// nodes are not looked at. The key lists, per geometry in child order, 16 fingerprint bytes, the
// shape if it is not identity, the bindings as "symbol=material;" and a closing "|". Nodes with
// equal keys get the same index.
std::int32_t DaeImporter::build_leaf_plan(std::int32_t node) {
    std::string key;
    std::vector<DaePlacedGeometry> list;
    for (std::int32_t c = xml.node(node).first_child; c >= 0; c = xml.node(c).next_sibling) {
        std::int32_t g = -1;
        Mat4d shape;
        if (xml.node(c).name == "instance_geometry") {
            g = lookup_id(strip_fragment_mark(xml.attribute(c, "url")));
        } else if (xml.node(c).name == "instance_controller") {
            g = controller_geometry(c, shape);
            if (g == -2) continue;  // counted and noted
        } else {
            continue;
        }
        if (g < 0 || xml.node(g).name != "geometry") {
            ++report.instances_refused;
            continue;
        }
        if (xml.child(g, "mesh") < 0) {
            ++report.geometries_skipped;
            continue;
        }
        const std::array<std::uint64_t, 2> fp = geometry_fingerprint(g);
        for (const std::uint64_t w : fp) {
            for (int b = 0; b < 8; ++b) key.push_back(static_cast<char>((w >> (8 * b)) & 0xFF));
        }
        DaePlacedGeometry placed;
        placed.geometry = g;
        placed.shape = shape;
        // Nodes share a plan only when their geometries are placed through the same shape.
        if (shape.m != Mat4d{}.m) {
            key.push_back('@');
            for (const double v : shape.m) {
                const auto bits = std::bit_cast<std::uint64_t>(v);
                for (int b = 0; b < 8; ++b) key.push_back(static_cast<char>((bits >> (8 * b)) & 0xFF));
            }
        }
        const std::int32_t tc = xml.child(xml.child(c, "bind_material"), "technique_common");
        for (std::int32_t im = tc < 0 ? -1 : xml.node(tc).first_child; im >= 0;
             im = xml.node(im).next_sibling) {
            if (xml.node(im).name != "instance_material") continue;
            const std::int32_t m = lookup_id(strip_fragment_mark(xml.attribute(im, "target")));
            if (m < 0 || xml.node(m).name != "material") continue;
            placed.bindings.push_back({xml.attribute(im, "symbol"), m});
        }
        // Sorting makes the key independent of the order in which the bindings were written. Being
        // stable, it keeps repeated symbols in document order.
        std::stable_sort(placed.bindings.begin(), placed.bindings.end(), symbol_less);
        for (const DaeMaterialBinding& b : placed.bindings) {
            key.append(b.symbol);
            key.push_back('=');
            key.append(std::to_string(b.material));
            key.push_back(';');
        }
        key.push_back('|');
        list.push_back(std::move(placed));
    }
    if (list.empty()) return -1;
    const auto it = plan_keys.find(key);
    // The plan keeps the geometry indices of the first node that had this key; the list just built
    // is dropped.
    if (it != plan_keys.end()) return it->second;
    DaeLeafPlan plan;
    plan.geometries = std::move(list);
    plans.push_back(std::move(plan));
    // An index is handed out because a later push_back may move the plans and leave references to
    // them dangling.
    const auto index = static_cast<std::int32_t>(plans.size() - 1);
    plan_keys.emplace(std::move(key), index);
    return index;
}

// Stores the camera with the holder's world matrix in file units; conversion waits for
// cameras_to_scenes. A camera without a usable angle is still recorded and keeps the field of view
// DaeCamera starts with.
void DaeImporter::record_camera(std::int32_t holder, std::int32_t instance_camera,
                                const Mat4d& world) {
    DaeCamera cam;
    cam.name = node_name(holder);
    cam.world = world;
    const std::int32_t target =
        lookup_id(strip_fragment_mark(xml.attribute(instance_camera, "url")));
    std::int32_t perspective = -1;
    if (target >= 0) {
        if (xml.node(target).name == "perspective") {
            perspective = target;
        } else {
            for (std::int32_t c = xml.node(target).first_child; c >= 0 && perspective < 0;
                 c = xml.node(c).next_sibling) {
                perspective = xml.find_element(c, "perspective", 3);
            }
        }
    }
    if (perspective >= 0) {
        std::vector<double> v;
        const std::int32_t yfov = xml.child(perspective, "yfov");
        if (yfov >= 0) {
            parse_double_list(xml.node(yfov).text, v);
            if (!v.empty() && v[0] > 1 && v[0] < 170) cam.fov = v[0];
        } else {
            const std::int32_t xfov = xml.child(perspective, "xfov");
            if (xfov >= 0) {
                parse_double_list(xml.node(xfov).text, v);
                // The range test applies to the horizontal angle before scaling, so 60 degrees
                // becomes 45. A yfov element, even an unusable one, keeps xfov from being read.
                if (!v.empty() && v[0] > 1 && v[0] < 170) cam.fov = 0.75 * v[0];
            }
        }
    }
    cameras.push_back(std::move(cam));
}

// Must run after the geometry is built, because the distance to the target comes from the
// document's bounds.
void DaeImporter::cameras_to_scenes() {
    if (cameras.empty()) return;
    Aabb box;
    const bool has_box = document.world_bounds(box);
    Vec3 centre;
    if (has_box) {
        centre = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                  (box.min.z + box.max.z) * 0.5f};
    }
    for (const DaeCamera& cam : cameras) {
        // In the converted matrix the fourth column is the eye, the second is up, and the third
        // points backwards, since a COLLADA camera looks along its negative Z axis. Node scales
        // can remain in these columns, hence the normalising below.
        const Mat4d n = to_model * cam.world * from_model;
        Vec3 eye{static_cast<float>(n.m[12]), static_cast<float>(n.m[13]),
                 static_cast<float>(n.m[14])};
        Vec3 forward{static_cast<float>(-n.m[8]), static_cast<float>(-n.m[9]),
                     static_cast<float>(-n.m[10])};
        Vec3 up{static_cast<float>(n.m[4]), static_cast<float>(n.m[5]), static_cast<float>(n.m[6])};
        // A placement that is not finite gives no usable view.
        if (!is_finite(eye) || !is_finite(forward) || !is_finite(up)) continue;
        const float f2 = forward.x * forward.x + forward.y * forward.y + forward.z * forward.z;
        if (f2 < 1e-12f) continue;
        const float u2 = up.x * up.x + up.y * up.y + up.z * up.z;
        if (u2 < 1e-12f) continue;
        const float fl = std::sqrt(f2);
        forward = {forward.x / fl, forward.y / fl, forward.z / fl};
        float distance = 10.0f;
        if (has_box) {
            const float d = (centre.x - eye.x) * forward.x + (centre.y - eye.y) * forward.y +
                            (centre.z - eye.z) * forward.z;
            // The distance is that of the box centre measured along the view direction, so the
            // target stays on the camera's axis. A centre 25 ahead and 3 to the side gives 25; one
            // behind the eye, or no more than 1 ahead, leaves the 10.
            if (d > 1.0f) distance = d;
        }
        const Vec3 target{eye.x + distance * forward.x, eye.y + distance * forward.y,
                          eye.z + distance * forward.z};
        const float ul = std::sqrt(u2);
        up = {up.x / ul, up.y / ul, up.z / ul};
        std::string name = cam.name;
        // The prefix is eleven characters long. "skp_camera_Last_Saved_SKP_View" becomes "Last
        // Saved SKP View", which sets the document's view below instead of adding a scene.
        if (name.size() > 10 && name.starts_with("skp_camera_")) name.erase(0, 11);
        std::replace(name.begin(), name.end(), '_', ' ');
        if (name == "Last Saved SKP View") {
            document.view.eye = eye;
            document.view.target = target;
            document.view.up = up;
            document.view.fov = static_cast<float>(cam.fov);
            document.view.ortho = false;
            document.view.ortho_height = 20.0f;
            document.view_saved = true;
            continue;
        }
        Scene scene;
        scene.name = name;
        scene.eye = eye;
        scene.target = target;
        scene.up = up;
        scene.fov = static_cast<float>(cam.fov);
        document.add_scene(std::move(scene));
        ++report.scenes;
    }
}

}  // namespace zelkor
