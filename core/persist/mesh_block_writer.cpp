// The MESH block's writer: the vertex and face lines formatted in parallel blocks, then the
// attribute sections. A large model lists its alive faces, and makes the sections when it has
// no UVs, on a thread of its own while its vertex lines are made; one pass over each array.
#include <charconv>
#include <cmath>
#include <exception>
#include <semaphore>
#include <system_error>
#include <thread>
#include <vector>

#include "core/foundation/background.h"
#include "core/mesh/parallel_ranges.h"
#include "core/persist/mesh_block.h"
#include "core/persist/mesh_block_internal.h"
#include "core/persist/mesh_sections.h"

namespace zelkor {

namespace {

using native::MeshWriteContext;

// The longest vertex line: the alive digit and three reals, each after a space, and the
// line feed.
constexpr std::size_t kVertexLineBytes = 2 + 3 * (kMaxNumberText + 1);

void write_vertex_lines(NumberWriter& w, const Mesh& mesh) {
    const auto& vertices = mesh.vertices();
    format_blocks_chunked(
        w, vertices.size(), kVertexLineBytes,
        [&vertices](NumberWriter& bw, std::size_t first, std::size_t last) {
            RealTextCache& texts = thread_real_texts();
            LineBuffer lines(*bw.output);
            std::uint64_t non_finite = 0;
            for (std::size_t i = first; i < last; ++i) {
                const Vertex& v = vertices[i];
                char* const start = lines.room(kVertexLineBytes);
                char* p = start;
                *p++ = v.alive ? '1' : '0';
                for (const float c : {v.x, v.y, v.z}) {
                    non_finite += std::isfinite(c) ? 0 : 1;
                    *p++ = ' ';
                    p = texts.put(p, c);
                }
                *p++ = '\n';
                lines.end_line(p);
            }
            lines.flush();
            if (bw.non_finite != nullptr) *bw.non_finite += non_finite;
        });
}

// Face lines of rings up to this many corners are put together in place.
constexpr std::size_t kShortRing = 16;
// The longest face line of a short ring: four leading fields and the ids, each with its
// space, and the line feed.
constexpr std::size_t kShortFaceLineBytes = (4 + kShortRing) * (kMaxNumberText + 1) + 1;

// The vertex ids of face F's ring, as Mesh::face_vertices_into walks it (an unreadable
// ring, or one that runs past the half-edge count, is empty), into RING when it has at
// most kShortRing corners; else -1, and the caller takes the ring from the mesh.
int short_ring_vertices(const Mesh& mesh, std::uint32_t f, std::uint32_t (&ring)[kShortRing]) {
    const auto& half_edges = mesh.half_edges();
    const std::uint64_t hc = half_edges.size();
    const std::uint32_t first = mesh.faces()[f].first_half_edge;
    if (first >= hc || !half_edges[first].alive) return 0;
    std::uint32_t h = first;
    int n = 0;
    for (;;) {
        if (n == static_cast<int>(kShortRing)) return -1;
        const HalfEdge& he = half_edges[h];
        ring[n++] = he.vertex;
        if (static_cast<std::uint64_t>(n) > hc + 1) return 0;
        h = he.next;
        if (h == first || h >= hc) return n;
    }
}

void write_face_lines(NumberWriter& w, const Mesh& mesh, const std::vector<std::uint32_t>& list) {
    format_buffered_lines_chunked(
        w, list.size(),
        [&mesh, &list](LineBuffer& lines, NumberWriter&, std::size_t i) {
            const std::uint32_t f = list[i];
            std::uint32_t ring[kShortRing];
            const int n = short_ring_vertices(mesh, f, ring);
            const Face& face = mesh.faces()[f];
            const auto head = [&face](char* p, std::uint64_t size) {
                p = size <= UINT32_MAX ? put_uint(p, static_cast<std::uint32_t>(size))
                                       : std::to_chars(p, p + kMaxNumberText, size).ptr;
                *p++ = ' ';
                p = put_uint(p, static_cast<std::uint32_t>(face.material));
                *p++ = ' ';
                p = put_uint(p, static_cast<std::uint32_t>(face.layer));
                *p++ = ' ';
                *p++ = face.visible ? '1' : '0';
                return p;
            };
            if (n >= 0) {
                char* p = head(lines.room(kShortFaceLineBytes), static_cast<std::uint64_t>(n));
                for (int k = 0; k < n; ++k) {
                    *p++ = ' ';
                    p = put_uint(p, ring[k]);
                }
                *p++ = '\n';
                lines.end_line(p);
                return;
            }
            thread_local std::vector<std::uint32_t> long_ring;
            mesh.face_vertices_into(f, long_ring);
            lines.end_line(head(lines.room(kShortFaceLineBytes), long_ring.size()));
            for (const std::uint32_t v : long_ring) {
                char* p = lines.room(kMaxNumberText + 2);
                *p++ = ' ';
                lines.end_line(put_uint(p, v));
            }
            char* p = lines.room(1);
            *p++ = '\n';
            lines.end_line(p);
        },
        // Triangles and quads: 16 bytes of fields and up to 8 digits an id.
        40);
}

}  // namespace

namespace native {

bool face_comes_back_whole(const Mesh& mesh, std::uint32_t face) {
    std::uint32_t ring[kShortRing];
    const int n = short_ring_vertices(mesh, face, ring);
    if (n >= 0) return ring_is_one_face(ring, static_cast<std::size_t>(n));
    thread_local std::vector<std::uint32_t> long_ring;
    mesh.face_vertices_into(face, long_ring);
    return ring_is_one_face(long_ring.data(), long_ring.size());
}

}  // namespace native

void write_mesh_block(NumberWriter& w, const Mesh& mesh) {
    const auto& faces = mesh.faces();
    // The alive faces in id order and each one's block index, in parallel chunks. Only the
    // face lines and the sections after them need them: a large model lists them on a thread
    // of its own while its vertex lines are made, so that the file's first bytes are not held
    // back by two passes over every face.
    std::vector<std::int32_t> face_map;
    std::vector<std::uint32_t> alive;
    const auto list_faces = [&] {
        face_map.assign(faces.size(), -1);
        gather_ids_parallel(faces.size(), alive,
                            [&faces](std::uint32_t f) { return faces[f].alive != 0; });
        parallel_chunks(alive.size(), 65536,
                        [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                            for (std::uint64_t i = first; i < last; ++i) {
                                face_map[alive[i]] = static_cast<std::int32_t>(i);
                            }
                        });
    };
    // The sections after the face lines (loose edges, annotations, attributes) scan every
    // edge and face for the few that need lines of their own, and most models give them
    // little text: written in their turn they hold the file's bytes back for as long as the
    // scans take. A large model without UVs has them made on that same thread, once the faces
    // are listed, beside the vertex and face lines, into a text of their own, appended after
    // the face lines as they are: the same bytes. UV lines are as many as the faces, so a
    // model with them writes its sections in their turn, streamed like the face lines; a
    // background worker does all of it in its turn on its own thread, where its loops stop at
    // its safe points.
    const auto write_sections = [&](NumberWriter& sw) {
        MeshWriteContext c{sw, mesh, face_map, alive.size() == faces.size()};
        native::write_loose_edges(c);
        native::write_annotation_sections(c);
        native::write_attribute_sections(c);
    };
    constexpr std::uint64_t kSectionsAside = 65536;
    const bool large = faces.size() + mesh.edges().size() >= kSectionsAside &&
                       !background::is_worker();
    const bool sections_aside = large && mesh.valid_uv_count() == 0;
    std::string sections;
    std::uint64_t sections_non_finite = 0;
    std::exception_ptr list_error;
    std::exception_ptr sections_error;
    std::binary_semaphore listed(0);
    std::jthread helper;
    if (large) {
        try {
            helper = std::jthread([&] {
                try {
                    list_faces();
                } catch (...) {
                    list_error = std::current_exception();
                }
                const bool go_on = !list_error;
                listed.release();
                if (!go_on || !sections_aside) return;
                try {
                    NumberWriter sw{&sections, &sections_non_finite};
                    write_sections(sw);
                } catch (...) {
                    sections_error = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: the faces are listed and the sections written in turn.
        }
    }
    const bool helped = helper.joinable();
    if (!helped) list_faces();

    append_text(w, "MESH\nVERTICES ");
    w.write_size(mesh.vertices().size());
    w.output->push_back('\n');
    write_vertex_lines(w, mesh);
    if (helped) {
        listed.acquire();
        if (list_error) {
            helper.join();
            std::rethrow_exception(list_error);
        }
    }
    append_text(w, "FACES ");
    w.write_size(alive.size());
    w.output->push_back('\n');
    write_face_lines(w, mesh, alive);

    if (helped && sections_aside) {
        helper.join();
        if (sections_error) std::rethrow_exception(sections_error);
        append_text(w, sections);
        if (w.non_finite != nullptr) *w.non_finite += sections_non_finite;
    } else {
        write_sections(w);
    }
    append_text(w, "ENDMESH\n");
}

}  // namespace zelkor
