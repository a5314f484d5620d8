// The result-sharing adapter: SiteCommand<T> runs a command that computes a report and
// copies T's result record into a record shared with the caller after every redo (never
// on undo), so the caller can read the outcome after the history has taken the command.
// run_site_command builds, runs and reports one such command on a given history.
// Cost: one record copy per redo.
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "core/commands/history.h"

namespace zelkor {

// T exposes `using ResultType = ...;` and a public member `result` of that type.
template <class T>
class SiteCommand : public Command {
  public:
    using Result = typename T::ResultType;

    SiteCommand(std::unique_ptr<T> wrapped, std::shared_ptr<Result> shared)
        : command(std::move(wrapped)), result(shared.get()), owner(std::move(shared)) {}
    ~SiteCommand() override {
        owner.reset();
        command.reset();
    }

    std::string label() const override { return command->label(); }
    void redo() override {
        command->redo();
        *result = command->result;
    }
    void undo() override { command->undo(); }
    bool is_noop() const override { return command->is_noop(); }

    std::unique_ptr<T> command;
    Result* result;
    std::shared_ptr<Result> owner;
};

// A copy of the record after the run, and whether the history recorded an undo step.
template <class Result>
struct SiteRun {
    Result result;
    bool changed = false;
};

// Builds T from the arguments, wraps it, runs it through the history and hands back the
// record. `changed` is the command's own answer (its no-op test was false), which also
// holds inside an open group, where the history's stamp does not move.
template <class T, class... Args>
SiteRun<typename T::ResultType> run_site_command(CommandHistory& history, Args&&... args) {
    using Result = typename T::ResultType;
    auto shared = std::make_shared<Result>();
    auto adapter =
        std::make_unique<SiteCommand<T>>(std::make_unique<T>(std::forward<Args>(args)...), shared);
    const Command* running = adapter.get();
    history.execute(std::move(adapter));
    // The history keeps the adapter (recorded, in a group, or as the last no-op).
    SiteRun<Result> run;
    run.changed = !running->is_noop();
    run.result = *shared;
    return run;
}

}  // namespace zelkor
