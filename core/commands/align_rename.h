// Align and batch rename as undoable commands: the first run hands the work to the
// document's batch engines and records each kept node's value before and after; undo and
// redo write those values back (never calling the engine again). Both share their result
// records through SiteCommand. Cost: the engine's once, then linear in the kept nodes
// (plus the membership test of each).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/document/node_batch.h"

namespace zelkor {

class AlignNodesCommand : public Command {
  public:
    using ResultType = AlignResult;
    AlignNodesCommand(Document* document, std::vector<SceneNode*> nodes, std::uint8_t axis,
                      std::uint8_t mode);

    std::string label() const override;
    void redo() override;
    void undo() override;
    bool is_noop() const override { return done && result.moved == 0; }

    Document* document;
    std::vector<SceneNode*> nodes;
    std::uint8_t axis;
    std::uint8_t mode;
    AlignResult result;
    std::vector<SceneNode*> kept;
    std::vector<Mat4> before;
    std::vector<Mat4> after;
    bool done = false;
};

class BatchRenameCommand : public Command {
  public:
    using ResultType = RenameResult;
    BatchRenameCommand(Document* document, std::vector<SceneNode*> nodes, RenameRule rule);

    std::string label() const override { return "Rename"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override {
        return done && (!result.ok || rule.dry_run || result.renamed == 0);
    }

    Document* document;
    std::vector<SceneNode*> nodes;
    RenameRule rule;
    RenameResult result;
    std::vector<SceneNode*> kept;
    std::vector<std::string> names_before;
    std::vector<std::string> names_after;
    bool done = false;
};

}  // namespace zelkor
