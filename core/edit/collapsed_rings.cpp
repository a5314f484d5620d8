// Settling the faces a weld collapsed: the faces whose rings repeat a vertex (the weld lists
// them) are cut into their simple rings and replaced in place through their face records (the
// first ring keeps the face's id), and the naked sides round faces that vanish are linked.
#include "core/edit/collapsed_rings.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "core/mesh/face_records.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// Rings up to this many corners are compared corner by corner; longer ones through a table.
constexpr std::size_t kShortRing = 24;

// The first place J of positions L whose vertex an earlier place I holds too; false when the
// vertices of L are distinct.
bool first_return(const std::vector<std::uint32_t>& ring, const std::vector<std::uint32_t>& l,
                  std::size_t& i, std::size_t& j) {
    if (l.size() <= kShortRing) {
        for (j = 1; j < l.size(); ++j) {
            for (i = 0; i < j; ++i) {
                if (ring[l[i]] == ring[l[j]]) return true;
            }
        }
        return false;
    }
    std::unordered_map<std::uint32_t, std::size_t> seen;
    seen.reserve(l.size());
    for (j = 0; j < l.size(); ++j) {
        const auto [it, fresh] = seen.emplace(ring[l[j]], j);
        if (!fresh) {
            i = it->second;
            return true;
        }
    }
    return false;
}

// REC with the corners at POSITIONS only: its ring and, where it has them, its corners'
// texture coordinates; edges are found again by their ends.
FaceRecord piece_of(const FaceRecord& rec, const std::vector<std::uint32_t>& positions) {
    FaceRecord piece;
    piece.material = rec.material;
    piece.layer = rec.layer;
    piece.visible = rec.visible;
    piece.extras = rec.extras;
    piece.ring.reserve(positions.size());
    for (const std::uint32_t p : positions) piece.ring.push_back(rec.ring[p]);
    if (rec.uvs.size() == rec.ring.size()) {
        piece.uvs.reserve(positions.size());
        for (const std::uint32_t p : positions) piece.uvs.push_back(rec.uvs[p]);
    }
    return piece;
}

}  // namespace

bool ring_repeats_a_vertex(const std::vector<std::uint32_t>& r) {
    const std::size_t n = r.size();
    if (n <= kShortRing) {
        for (std::size_t i = 1; i < n; ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (r[i] == r[j]) return true;
            }
        }
        return false;
    }
    thread_local std::vector<std::uint32_t> sorted;
    sorted.assign(r.begin(), r.end());
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

std::vector<std::vector<std::uint32_t>> simple_rings_of(const std::vector<std::uint32_t>& ring) {
    const std::size_t n = ring.size();
    std::vector<std::uint32_t> kept;
    kept.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (ring[i] != ring[(i + n - 1) % n]) kept.push_back(static_cast<std::uint32_t>(i));
    }
    std::vector<std::vector<std::uint32_t>> work, out;
    work.push_back(std::move(kept));
    while (!work.empty()) {
        std::vector<std::uint32_t> l = std::move(work.back());
        work.pop_back();
        if (l.size() < 3) continue;
        std::size_t i = 0, j = 0;
        if (!first_return(ring, l, i, j)) {
            std::rotate(l.begin(), std::min_element(l.begin(), l.end()), l.end());
            out.push_back(std::move(l));
            continue;
        }
        // The loop from place I back to its vertex at J, and the rest of the ring round it.
        std::vector<std::uint32_t> loop(l.begin() + static_cast<std::ptrdiff_t>(i),
                                        l.begin() + static_cast<std::ptrdiff_t>(j));
        std::vector<std::uint32_t> rest(l.begin() + static_cast<std::ptrdiff_t>(j), l.end());
        rest.insert(rest.end(), l.begin(), l.begin() + static_cast<std::ptrdiff_t>(i));
        work.push_back(std::move(rest));
        work.push_back(std::move(loop));
    }
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return out;
}

CollapsedRings settle_collapsed_rings(Mesh& mesh, const std::vector<std::uint32_t>& faces) {
    CollapsedRings result;
    std::vector<std::uint32_t> old_faces;
    std::vector<FaceRecord> records;  // one per old face (an empty ring where none is left)
    std::vector<FaceRecord> further;  // the further rings of pinched faces
    std::vector<std::uint32_t> vanished_corners;
    FaceRecord rec;
    for (const std::uint32_t f : faces) {
        if (!face_record(mesh, f, rec)) continue;
        ++result.settled;
        const std::vector<std::vector<std::uint32_t>> rings = simple_rings_of(rec.ring);
        old_faces.push_back(f);
        if (rings.empty()) {
            ++result.removed;
            records.emplace_back();
            vanished_corners.insert(vanished_corners.end(), rec.ring.begin(), rec.ring.end());
            continue;
        }
        records.push_back(piece_of(rec, rings.front()));
        for (std::size_t k = 1; k < rings.size(); ++k) further.push_back(piece_of(rec, rings[k]));
        if (rings.size() > 1) ++result.pinched;
        result.split += rings.size() - 1;
    }
    if (old_faces.empty()) return result;
    for (FaceRecord& piece : further) records.push_back(std::move(piece));
    replace_faces_in_place(mesh, old_faces, records);
    // The sides of a face that vanished were the neighbours' only link across it: those that
    // now run along each other are joined, as a load would join them.
    if (!vanished_corners.empty()) {
        std::sort(vanished_corners.begin(), vanished_corners.end());
        vanished_corners.erase(std::unique(vanished_corners.begin(), vanished_corners.end()),
                               vanished_corners.end());
        mesh.relink_edges_near_vertices(vanished_corners);
    }
    return result;
}

SettledWeld weld_vertices_settled(Mesh& mesh, float tolerance) {
    SettledWeld s;
    std::vector<std::uint32_t> faces;
    s.welded = mesh.weld_vertices(tolerance, &faces);
    if (!faces.empty()) s.rings = settle_collapsed_rings(mesh, faces);
    return s;
}

std::string collapsed_summary(const CollapsedRings& rings) {
    const auto counted = [](std::uint64_t n, const char* one, const char* many) {
        return std::to_string(n) + (n == 1 ? one : many);
    };
    std::string s;
    if (rings.removed != 0) {
        s += ", removed " + counted(rings.removed, " face", " faces") + " the weld collapsed";
    }
    if (rings.pinched != 0) {
        s += ", split " + counted(rings.pinched, " face", " faces") + " the weld pinched into " +
             std::to_string(rings.pinched + rings.split);
    }
    return s;
}

std::string weld_summary(const SettledWeld& weld) {
    if (weld.welded == 0) return "Welded 0 vertices (nothing within tolerance)";
    return "Welded " + std::to_string(weld.welded) + (weld.welded == 1 ? " vertex" : " vertices") +
           collapsed_summary(weld.rings);
}

}  // namespace zelkor
