// Undo-state schemes of mesh commands: the edit journal run, copy and keep
// under a MeshBackup guard, appended ranges with saved link arrays, and the
// shared operations on saved normals, positions and records. Every first run
// puts the mesh back before an exception leaves it, so a failed allocation
// never leaves a half-edited mesh behind. Replays never recompute geometry.
#pragma once
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "core/document/document.h"
#include "core/mesh/erase.h"
#include "core/mesh/journal.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// ---------------------------------------------------------------- counts

// Vertices, half-edges, edges, faces, curves. All four element counts zero
// means not yet taken.
struct MeshElementCounts {
    std::uint64_t vertices = 0;
    std::uint64_t half_edges = 0;
    std::uint64_t edges = 0;
    std::uint64_t faces = 0;
    std::uint64_t curves = 0;

    static MeshElementCounts of(const Mesh& mesh);
    bool taken() const { return vertices || half_edges || edges || faces; }
};


// ---------------------------------------------------------------- edit journal

// The first run of a journaled edit: begin, run the operation (true = success),
// then keep the record or roll the mesh back exactly (appended elements gone).
// When the operation throws, the mesh is rolled back before the exception
// passes on. Returns the operation's result.
template <class Operation>
bool journal_first_run(MeshEditJournal& journal, Mesh& mesh, Operation&& operation) {
    journal.begin(mesh);
    bool ok = false;
    try {
        ok = operation();
        // Finishing allocates the after images: inside the guard, so a failure there
        // rolls the edit back rather than leave it unrecorded.
        if (ok) journal.finish(mesh);
    } catch (...) {
        journal.rollback(mesh);
        throw;
    }
    if (!ok) journal.rollback(mesh);
    return ok;
}

// The redo of a journaled edit that is final after its first run, whatever its outcome: later
// redos replay what a success recorded (nothing after a failure, whose journal stays empty).
template <class Operation>
void journal_final_redo(Mesh* mesh, bool& executed, MeshEditJournal& journal,
                        Operation&& operation) {
    if (!mesh) return;
    if (executed) {
        journal.redo(*mesh);
        return;
    }
    executed = true;
    journal_first_run(journal, *mesh, operation);
}

// The redo of a journaled edit whose refusal changes nothing and is tried again on the next
// redo: the first run until one succeeds (setting `executed`), then what it recorded.
template <class Operation>
void journal_redo_until_done(Mesh* mesh, bool& executed, MeshEditJournal& journal,
                             Operation&& operation) {
    if (!mesh) return;
    if (executed) {
        journal.redo(*mesh);
        return;
    }
    executed = journal_first_run(journal, *mesh, operation);
}

inline void journal_final_undo(Mesh* mesh, bool executed, MeshEditJournal& journal) {
    if (mesh && executed) journal.undo(*mesh);
}

// ---------------------------------------------------------------- copy and keep

// A guard for one redo or undo of a copy-and-keep command: keeps a whole copy
// of the live mesh and, when it ends (also by an exception), re-appends as
// dead elements whatever the restored state lacks.
class MeshBackup {
  public:
    MeshBackup(Mesh& target, MeshElementCounts* counts, bool undoing);
    ~MeshBackup();
    MeshBackup(const MeshBackup&) = delete;
    MeshBackup& operator=(const MeshBackup&) = delete;

    Mesh* target;
    Mesh backup;
    MeshElementCounts* counts;
    bool undoing;
};

// What a copy-and-keep command holds besides its inputs and result.
struct CopyAndKeepState {
    Mesh before;
    Mesh after;
    MeshElementCounts after_counts;
    bool executed = false;

    // First run: copy the live mesh, run the operation; on failure (or an
    // exception) copy the before state back and stay not executed.
    template <class Operation>
    bool first_run(Mesh& live, Operation&& operation) {
        before = live;
        bool ok = false;
        try {
            ok = operation();
            // The after copy allocates too: a failure there also puts the mesh back.
            if (ok) after = live;
        } catch (...) {
            live = before;
            throw;
        }
        if (!ok) {
            live = before;
            return false;
        }
        after_counts = MeshElementCounts::of(live);
        executed = true;
        return true;
    }
    // Every redo of a copy-and-keep command: the first run until one succeeds (a refusal
    // tries again next time), then the after copy.
    template <class Operation>
    void run(Mesh& live, Operation&& operation) {
        if (executed) {
            redo(live);
        } else {
            first_run(live, std::forward<Operation>(operation));
        }
    }
    // Later redo and undo; both do nothing unless executed.
    void redo(Mesh& live);
    void undo(Mesh& live);
};

// ---------------------------------------------------------------- appended ranges

// What an appending edit added: the ranges, closed with the appended ids that
// were already dead at the end of the first run.
struct AppendLog {
    AppendedRanges ranges;

    void open(const Mesh& mesh) { mesh.take_marks(ranges); }
    void close(const Mesh& mesh) { mesh.close_marks(ranges); }
    // Revives the appended elements; those the first run had killed stay dead.
    void replay(Mesh& mesh) const { mesh.set_alive_since_marks(ranges, true); }
    void kill(Mesh& mesh) const { mesh.set_alive_since_marks(ranges, false); }
    // A first run between the marks (true = success); on failure, or when the operation
    // throws, whatever it appended dies.
    template <class Operation>
    bool run(Mesh& mesh, Operation&& operation) {
        open(mesh);
        bool ok = false;
        try {
            ok = operation();
        } catch (...) {
            close(mesh);
            kill(mesh);
            throw;
        }
        close(mesh);
        if (!ok) kill(mesh);
        return ok;
    }
};

// Appended ranges plus the whole half-edge and edge arrays before and after
// the first run (an appending edit may relink existing elements).
struct LinkedAppendLog {
    AppendLog log;
    std::vector<HalfEdge> half_edges_before;
    std::vector<HalfEdge> half_edges_after;
    std::vector<Edge> edges_before;
    std::vector<Edge> edges_after;
    bool executed = false;

    // First run: save the arrays, mark, run the generator (true = success),
    // close the marks; keep the after arrays on success, otherwise kill what
    // was appended and write the before arrays back (also on an exception).
    template <class Operation>
    bool first_run(Mesh& mesh, Operation&& operation) {
        half_edges_before.assign(mesh.half_edges().begin(), mesh.half_edges().end());
        edges_before.assign(mesh.edges().begin(), mesh.edges().end());
        log.open(mesh);
        bool ok = false;
        try {
            ok = operation();
            log.close(mesh);
            // Saving the after arrays allocates: inside the guard, so a failure there
            // takes the run back like any other.
            if (ok) {
                half_edges_after.assign(mesh.half_edges().begin(), mesh.half_edges().end());
                edges_after.assign(mesh.edges().begin(), mesh.edges().end());
            }
        } catch (...) {
            log.close(mesh);
            take_back(mesh);
            throw;
        }
        if (!ok) {
            take_back(mesh);
            return false;
        }
        executed = true;
        return true;
    }
    void replay(Mesh& mesh) const;  // later redo
    void undo(Mesh& mesh) const;    // kills what was appended, links back as before

  private:
    void take_back(Mesh& mesh) const;
};

// ---------------------------------------------------------------- shared operations

// A face id with its normal before and after an edit.
struct FaceNormalChange {
    std::uint32_t face = 0;
    Vec3 old_normal;
    Vec3 new_normal;
};

void record_face_normals(std::vector<FaceNormalChange>& list, const Mesh& mesh,
                         const std::vector<std::uint32_t>& faces);
void record_face_normal(std::vector<FaceNormalChange>& list, const Mesh& mesh, std::uint32_t face);
// Every face below min(limit, face count), with its current normal: callers pass the face
// count, so every face that exists before an edit is recorded.
void capture_face_normals(std::vector<FaceNormalChange>& list, const Mesh& mesh,
                          std::uint64_t limit);
// Keeps the entries whose normal changed (exact comparison, NaN differs), with
// the current normal as the new one.
void keep_changed_face_normals(std::vector<FaceNormalChange>& list, const Mesh& mesh);
void apply_new_face_normals(const std::vector<FaceNormalChange>& list, Mesh& mesh);
void apply_old_face_normals(const std::vector<FaceNormalChange>& list, Mesh& mesh);
// Face i gets normals[i] for every i below both lengths.
void restore_face_normals(Mesh& mesh, const std::vector<Vec3>& normals);
// Writes the saved positions back, recomputes every alive face's normal, then
// puts the listed old normals back bit for bit.
void restore_vertex_positions(Mesh& mesh, const std::vector<std::uint32_t>& ids,
                              const std::vector<Vec3>& positions,
                              const std::vector<FaceNormalChange>& normals);
void restore_half_edge_and_face_records(Mesh& mesh, const std::vector<std::uint32_t>& half_edges,
                                        const std::vector<HalfEdge>& half_edge_records,
                                        const std::vector<std::uint32_t>& faces,
                                        const std::vector<Face>& face_records);
// The saved records copied over the front of the array; it grows to the saved
// length when shorter and is never shortened.
void restore_half_edge_array(Mesh& mesh, const std::vector<HalfEdge>& saved);
void restore_edge_array(Mesh& mesh, const std::vector<Edge>& saved);
void restore_vertex_array(Mesh& mesh, const std::vector<Vertex>& saved);
// Edges, their half-edges and those half-edges' twins become alive.
void revive_edges(Mesh& mesh, const std::vector<std::uint32_t>& edges);
// Sorted, unique vertex ids of the rings of the listed alive faces.
std::vector<std::uint32_t> unique_face_vertex_ids(const Mesh& mesh,
                                                  const std::vector<std::uint32_t>& faces);

// For each of the vertex, half-edge, edge and face arrays that is empty in
// both meshes, exchanges the two arrays' reserved storage.
void swap_empty_arrays(Mesh& a, Mesh& b);

// A node's vertex array and face normals saved by a command that moves the
// vertices of several nodes.
struct SavedNodeVertices {
    SceneNode* node = nullptr;
    StampedArray<Vertex> vertices;
    std::vector<Vec3> normals;
};
// Puts every present node's vertex array (copying only the blocks that differ)
// and face normals back.
void restore_node_vertices(const std::vector<SavedNodeVertices>& saved);

// Centre, radius and (for arcs off the ground plane) the in-plane axes.
struct ArcFrame {
    Vec3 centre;
    float radius = 0.0f;
    std::uint8_t three_d = 0;
    Vec3 u;
    Vec3 v;

    Vec3 point_at(float angle) const;
};

// The meshes a node list shows, each once in order of first sight, starting
// with the given mesh when there is one; the document's root is skipped and
// only groups and instances (with their subtrees) are visited.
std::vector<Mesh*> meshes_of_nodes(Document& document, const std::vector<SceneNode*>& nodes,
                                   Mesh* own_mesh);

}  // namespace zelkor
