// Curve commands: add (optionally split where it crosses other curves), copy, transform,
// erase and re-divide an arc or circle. Curves are killed, never removed, so indices stay
// valid across undo. Costs: the curve list for a split, the listed curves otherwise, and the
// faces an arc bounds for a re-division (journaled).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/commands/command.h"
#include "core/edit/curve_resample.h"
#include "core/mesh/journal.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// Grows the target to the source's length with empty dead curves, then copies the source's
// curves over the front; curves past the source's length keep their contents.
void assign_curves(std::vector<Curve>& target, const std::vector<Curve>& source);

class AddCurveCommand : public Command {
  public:
    AddCurveCommand(Mesh* mesh, std::vector<Vec3>&& points, bool closed, std::string&& label_text)
        : mesh(mesh), points(std::move(points)), closed(closed), text(std::move(label_text)) {}
    std::string label() const override { return text; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Mesh* mesh;
    std::vector<Vec3> points;
    bool closed;
    std::string text;
    std::uint64_t curve_index = 0;
    bool executed = false;
    bool split_at_crossings = false;  // set by the caller before the first redo
    bool arc = false;                 // likewise
    std::vector<std::uint64_t> curve_ids;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> crossings;
    std::uint64_t crossing_count = 0;
    std::vector<Curve> curves_before;
    std::vector<Curve> curves_after;
};

class CopyCurvesCommand : public Command {
  public:
    CopyCurvesCommand(Mesh* mesh, std::vector<std::uint64_t>&& curves, const Mat4& transform)
        : mesh(mesh), curves(std::move(curves)), transform(transform) {}
    std::string label() const override { return "Copy"; }
    void redo() override;
    void undo() override;
    // No curve it could copy changed nothing.
    bool is_noop() const override { return !applied || copies.empty(); }

    Mesh* mesh;
    std::vector<std::uint64_t> curves;
    Mat4 transform;
    std::vector<std::uint64_t> copies;
    bool applied = false;
};

// The indices are sorted and made unique at construction.
class TransformCurvesCommand : public Command {
  public:
    TransformCurvesCommand(Mesh* mesh, std::vector<std::uint64_t>&& curves, const Mat4& transform,
                           std::string&& label_text);
    std::string label() const override { return text; }
    void redo() override;
    void undo() override;
    // No curve it could move, or every point left where it was, changed nothing.
    bool is_noop() const override;

    Mesh* mesh;
    std::vector<std::uint64_t> curves;
    Mat4 transform;
    std::string text;
    bool applied = false;
    std::vector<std::pair<std::uint64_t, std::vector<Vec3>>> saved;
};

class EraseCurveCommand : public Command {
  public:
    EraseCurveCommand(Mesh* mesh, std::uint64_t index) : mesh(mesh), index(index) {}
    std::string label() const override { return "Erase Curve"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !erased; }

    Mesh* mesh;
    std::uint64_t index;
    bool erased = false;
};

// Re-divides an arc or circle; the label names what the curve is ("Edit Arc", "Edit Polygon"
// for a closed outline of fewer than 12 points, "Edit Circle").
class EditArcCommand : public Command {
  public:
    EditArcCommand(Mesh* mesh, std::uint64_t curve, std::int32_t segments, float radius);
    std::string label() const override { return text; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && !result.ok; }

    Mesh* mesh;
    std::string text;
    std::uint64_t curve;
    std::int32_t segments;
    float radius;
    MeshEditJournal journal;
    CurveResampleResult result;
    bool executed = false;
};

}  // namespace zelkor
