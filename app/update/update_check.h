// One update check on a worker: find the announcement, fetch latest.json and
// latest.json.sig, let evaluate() decide, and hand the outcome to the window
// as one UpdateCheckNotice through the posting callback. The worker never
// touches the interface, the document or the settings. Cost: two small
// transfers and one signature check.
#pragma once
#include <string>

#include "app/update/update.h"

namespace zelkor {

class WorkerRegistry;

// The worker's body. Posts exactly one notice; when it cannot be delivered the
// notice is freed and check_running is cleared.
void update_check_worker(const NoticePoster& post, bool interactive, std::string running_version);

// Starts the worker on WORKERS (joinable: cancelled and joined when the window
// closes). The caller has set check_running; a worker that cannot be started
// clears it again. False then.
bool start_update_check_worker(WorkerRegistry& workers, NoticePoster post, bool interactive);

}  // namespace zelkor
