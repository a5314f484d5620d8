// Finishing an OBJ or glTF import: weld, link, then the collected corner UVs.
#include "exchange/import_finish.h"

#include "platform/files.h"

namespace zelkor {

void PendingUvList::append(const PendingUvList& other) {
    const std::uint64_t shift = uvs.size();
    records.reserve(records.size() + other.records.size());
    for (PendingFaceUvs r : other.records) {
        r.first += shift;
        records.push_back(r);
    }
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
}

void finish_import(Mesh& mesh, const PendingUvList& pending) {
    mesh.weld_vertices(1e-4f);
    mesh.link_shared_edges();
    std::vector<Uv> pairs;
    for (const PendingFaceUvs& r : pending.records) {
        if (r.first > pending.uvs.size() || r.count > pending.uvs.size() - r.first) continue;
        pairs.assign(pending.uvs.begin() + static_cast<std::ptrdiff_t>(r.first),
                     pending.uvs.begin() + static_cast<std::ptrdiff_t>(r.first + r.count));
        mesh.set_face_uvs(r.face, pairs);
    }
}

bool read_file_bytes(const std::filesystem::path& path, std::string& out) {
    out.clear();
    // A zero byte would end the name early and open another file. Folders, devices and
    // pipes are refused by the reader before it opens anything.
    if (path.empty() || path.native().find('\0') != std::string::npos) return false;
    if (!platform::read_file(path, out, kMaxImportFileBytes)) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace zelkor
