// The Solid Check: one current inspection of the mesh being edited (the open group's, else
// the model's) with the key that tells whether it still describes that mesh, the scan that
// rescans it on a joinable background worker from a copy-on-write snapshot, the message that
// takes the scan's result over, and the synchronous inspection that the Fix rows and the
// selection texts use (the command, which also opens the tray's page, is the Solid Check
// panel's, in chrome/list_panels). The inspection is linear in the mesh; UI thread only, except the
// scan's body, which reads its snapshot alone and writes its result slots under a mutex.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/mesh/mesh.h"
#include "core/mesh/snapshot.h"
#include "core/solid/solid_inspection.h"

namespace zelkor {

struct AppState;

struct SolidInspectionKey {
    const Mesh* mesh = nullptr;
    std::uint64_t serial = 0;
    std::uint64_t stamp = 0;       // the history stamp when taken
    std::uint32_t generation = 0;  // a fresh value of the element arrays' change counter
    bool valid = false;
};

struct SolidInspection {
    SolidInspectionReport report;
    std::vector<std::uint32_t> border_edges;  // naked edges that only bound flat open sheets
    std::uint64_t hash = 0;
    SolidInspectionKey key;
    bool filled = false;  // an inspection was stored
};

// The one background scan of the process.
struct SolidScanState {
    std::unique_ptr<MeshSnapshot> snapshot;  // created and destroyed on the UI thread
    std::uint64_t stamp = 0;                 // the history stamp when the scan started
    SolidInspectionKey key;
    bool running = false;  // UI thread only
    std::mutex mutex;      // guards done and result
    bool done = false;
    SolidInspection result;
};

// The window's current inspection, background scan and command flags.
SolidInspection& solid_inspection();
SolidScanState& solid_scan();
struct SolidCheckFlags {
    bool scan_pending = false;  // the command waits for the scan's message
    std::string suffix;         // appended to the verdict when it arrives
};
SolidCheckFlags& solid_check_flags();

// (alive faces * 0x9e3779b97f4a7c15) ^ (alive edges * 0xc2b2ae3d27d4eb4f) ^
// (alive vertices * 0x165667b19e3779f9) ^ content fingerprint ^ (salt * 0xd6e8feb86659fd93).
std::uint64_t mesh_shape_hash(const Mesh& mesh, std::uint64_t salt);
SolidInspectionKey make_inspection_key();
// Valid, the same active mesh and serial, the same history stamp, and no vertex, half-edge,
// edge or face array written since the key was taken.
bool inspection_key_is_current(const SolidInspectionKey& key);

// Starts BODY on a worker; false when none could be started.
using SolidScanStarter = std::function<bool(std::function<void()> body)>;
// The shell's starter: a registered worker at below-normal priority that posts 0x8CA2.
SolidScanStarter default_solid_scan_starter();

// True when the current inspection is current; otherwise starts a scan unless one runs.
bool ensure_solid_inspection(const SolidScanStarter& start);
bool ensure_solid_inspection();
// The scan's message: takes the result over (unless the current inspection is current and
// the scan's is not) and writes the verdict when the command waits for it.
void collect_solid_inspection(std::uint64_t window);
// Closing, after the workers were joined: the scan's snapshot and unread result are dropped
// and the running flag cleared (a cancelled scan posts nothing).
void abandon_solid_scan();
// Inspects the active mesh now, unless (without FORCE) its shape hash is the stored one.
void inspect_active_mesh_now(bool force);
// "solid", "open surface -- not a solid, no defects" or "N defect(s) in K class(es)".
std::string solid_check_summary();


// A row of the Solid Check page: selects the elements of one defect class of the edited mesh
// (naked edges that only bound flat open sheets left out) and reports it.
void select_defect_class(AppState& state, DefectClass c);

}  // namespace zelkor
