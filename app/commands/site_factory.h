// The window's factory of result-sharing commands: builds T, wraps it in SiteCommand, runs
// the wrapper through run_command (so the edit takes the window's whole road: history,
// modified mark, autosave count) and hands back a copy of the result record with the
// changed flag, which is set when the history stamp moved across the run. UI thread only.
#pragma once
#include <memory>
#include <utility>

#include "app/app_state.h"
#include "app/document/run_command.h"
#include "core/commands/site_command.h"

namespace zelkor {

template <class T, class... Args>
SiteRun<typename T::ResultType> run_site_factory(AppState& state, Args&&... args) {
    using Result = typename T::ResultType;
    auto shared = std::make_shared<Result>();
    auto adapter =
        std::make_unique<SiteCommand<T>>(std::make_unique<T>(std::forward<Args>(args)...), shared);
    const std::uint64_t before = state.history.stamp();
    run_command(state, std::move(adapter));
    SiteRun<Result> run;
    run.result = *shared;
    run.changed = state.history.stamp() != before;
    return run;
}

}  // namespace zelkor
