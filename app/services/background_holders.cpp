// Snapshot and undo-group holders, and the background analysis' cancel test.
#include "app/services/background_holders.h"

#include "core/foundation/background.h"

namespace zelkor {

// The new snapshot is in place before the old one is destroyed, so the holder never names a
// snapshot whose destructor is running.
void SnapshotHolder::reset(std::unique_ptr<MeshSnapshot> next) {
    std::unique_ptr<MeshSnapshot> previous = std::move(held_);
    held_ = std::move(next);
    previous.reset();
}

void GroupScopeHolder::reset(std::unique_ptr<CommandGroupScope> next) {
    std::unique_ptr<CommandGroupScope> previous = std::move(held_);
    held_ = std::move(next);
    if (previous && previous->active) {
        // Cleared before end_group() so that the record already reads as closed while the history
        // ends the group.
        previous->active = false;
        previous->history->end_group();
    }
}

bool analysis_cancel_requested(const MeshSnapshot& snapshot, const std::atomic<int>* shutdown) {
    if (shutdown && shutdown->load(std::memory_order_acquire) != 0) return true;
    return snapshot.was_sealed();
}

AnalysisWorkerScope::AnalysisWorkerScope(const MeshSnapshot& snapshot, const std::atomic<int>* shutdown)
    : snapshot_(snapshot), shutdown_(shutdown) {
    // These values are copied out before enter_worker replaces the registration; the destructor
    // needs them to restore it.
    const background::WorkerRecord& outer = background::worker_record();
    outer_worker_ = outer.is_worker;
    outer_may_hold_ = outer.may_hold;
    outer_cancel_ = outer.cancel;
    outer_context_ = outer.context;
    // The scope's own address is the context, so the object must stay in place until its
    // destructor runs. A thread that was already a worker keeps its may_hold setting; another gets
    // true.
    background::enter_worker(
        outer_worker_ ? outer_may_hold_ : true,
        [](void* self) {
            auto* scope = static_cast<AnalysisWorkerScope*>(self);
            // The outer registration's stop (the registry closing) still counts.
            if (scope->outer_cancel_ && scope->outer_cancel_(scope->outer_context_)) return true;
            return analysis_cancel_requested(scope->snapshot_, scope->shutdown_);
        },
        this);
}

// Must run on the constructing thread, since the registration belongs to that thread.
AnalysisWorkerScope::~AnalysisWorkerScope() {
    if (outer_worker_)
        background::enter_worker(outer_may_hold_, outer_cancel_, outer_context_);
    else
        background::leave_worker();
}

}  // namespace zelkor
