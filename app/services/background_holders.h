// The owning holders through which the window keeps a background job's mesh snapshot and
// an open undo group, and the cancel test that background analyses register. UI thread,
// O(1) apart from destroying a snapshot; the cancel test runs on any thread.
#pragma once
#include <atomic>
#include <memory>

#include "core/commands/history.h"
#include "core/mesh/snapshot.h"

namespace zelkor {

// At most one snapshot. reset() takes the new one and destroys the previous one (its
// destructor detaches it from the live mesh), so a job's snapshot is always let go on the
// UI thread that made it.
class SnapshotHolder {
  public:
    SnapshotHolder() = default;
    ~SnapshotHolder() { reset(); }
    SnapshotHolder(const SnapshotHolder&) = delete;
    SnapshotHolder& operator=(const SnapshotHolder&) = delete;

    void reset(std::unique_ptr<MeshSnapshot> next = nullptr);
    MeshSnapshot* get() const { return held_.get(); }
    MeshSnapshot* operator->() const { return held_.get(); }
    explicit operator bool() const { return held_ != nullptr; }

  private:
    std::unique_ptr<MeshSnapshot> held_;
};

// At most one open undo group. reset() takes the new record; the previous one, while its
// group is still open, is marked closed and its group ended before it is freed. Every way
// out of a caller (including the holder's end) closes the group once.
class GroupScopeHolder {
  public:
    GroupScopeHolder() = default;
    ~GroupScopeHolder() { reset(); }
    GroupScopeHolder(const GroupScopeHolder&) = delete;
    GroupScopeHolder& operator=(const GroupScopeHolder&) = delete;

    void reset(std::unique_ptr<CommandGroupScope> next = nullptr);
    CommandGroupScope* get() const { return held_.get(); }
    explicit operator bool() const { return held_ != nullptr; }

  private:
    std::unique_ptr<CommandGroupScope> held_;
};

// True when the window is closing (SHUTDOWN, the shell's atomic closing flag; null counts
// as never) or the live mesh was written while the sealing SNAPSHOT was attached.
bool analysis_cancel_requested(const MeshSnapshot& snapshot, const std::atomic<int>* shutdown);

// Registers the calling thread, for the life of the scope, as a background worker whose
// safe points stop on analysis_cancel_requested; the thread's previous registration (a
// registry worker's, or none) is put back on every way out.
class AnalysisWorkerScope {
  public:
    AnalysisWorkerScope(const MeshSnapshot& snapshot, const std::atomic<int>* shutdown);
    ~AnalysisWorkerScope();
    AnalysisWorkerScope(const AnalysisWorkerScope&) = delete;
    AnalysisWorkerScope& operator=(const AnalysisWorkerScope&) = delete;

  private:
    const MeshSnapshot& snapshot_;
    const std::atomic<int>* shutdown_;
    bool outer_worker_, outer_may_hold_;
    bool (*outer_cancel_)(void*);
    void* outer_context_;
};

}  // namespace zelkor
