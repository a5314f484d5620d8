// Curve commands: alive flags, saved curve lists and saved points; the arc re-division runs
// under an edit journal.
#include "core/commands/curve_commands.h"

#include <algorithm>

#include "core/commands/undo_state.h"
#include "core/edit/curve_crossings.h"
#include "core/mesh/curve_measure.h"

namespace zelkor {

void assign_curves(std::vector<Curve>& target, const std::vector<Curve>& source) {
    if (target.size() < source.size()) {
        Curve empty;
        empty.alive = 0;
        target.resize(source.size(), empty);
    }
    // These five fields are all that is carried over. The target is never shortened, so indices
    // held elsewhere stay in range.
    for (std::size_t i = 0; i < source.size(); ++i) {
        target[i].points = source[i].points;
        target[i].closed = source[i].closed;
        target[i].alive = source[i].alive;
        target[i].arc = source[i].arc;
        target[i].bound = source[i].bound;
    }
}

// ---------------------------------------------------------------- add

void AddCurveCommand::redo() {
    if (mesh == nullptr) return;
    if (executed) {
        // An empty curves_after means the first run split nothing, so flipping the alive flag of
        // the one added curve is enough. Otherwise the split touched other curves too, and the
        // whole saved list is written back.
        if (curves_after.empty()) {
            mesh->set_curves_alive(curve_index, curve_index + 1, true);
        } else {
            assign_curves(mesh->curves(), curves_after);
        }
        return;
    }
    // Taken before add_curve, so the snapshot does not contain the new curve.
    if (split_at_crossings) curves_before = mesh->curves();
    curve_index = mesh->add_curve(points, closed);
    mesh->curves()[curve_index].arc = arc ? 1 : 0;
    curve_ids = {curve_index};
    executed = true;
    if (!split_at_crossings) return;
    const CurveCrossings split = mesh->split_curves_at_crossings(curve_index, 1e-4f);
    curve_ids = split.curves;
    crossings = split.pieces;
    crossing_count = split.crossings;
    if (crossing_count == 0) {
        // Without crossings the snapshot is dropped and curves_after stays empty, which sends undo
        // and redo down the alive-flag path.
        curves_before.clear();
        return;
    }
    curves_after = mesh->curves();
    // Padding: undo turns the curves the split added into dead empty records.
    Curve empty;
    empty.alive = 0;
    // assign_curves leaves target entries beyond the source's length alone, so an unpadded
    // snapshot would keep the added curves alive after undo. With 3 curves before and 6 after,
    // entries 3 to 5 are padded and undo overwrites those slots as dead.
    curves_before.resize(curves_after.size(), empty);
}

void AddCurveCommand::undo() {
    if (mesh == nullptr || !executed) return;
    if (!curves_after.empty()) {
        assign_curves(mesh->curves(), curves_before);
    } else {
        mesh->set_curves_alive(curve_index, curve_index + 1, false);
    }
}

// ---------------------------------------------------------------- copy and transform

void CopyCurvesCommand::redo() {
    if (mesh == nullptr || applied) return;
    // Later runs revive the records made by the first one, so the copies keep their indices. While
    // no copy has been made, each redo goes through the list again.
    if (copies.empty()) {
        for (std::uint64_t c : curves) {
            if (c >= mesh->curves().size()) continue;
            // A copy, not a reference: source is still read after add_curve, which can reallocate
            // the curve list.
            const Curve source = mesh->curves()[c];
            if (!source.alive || source.bound) continue;
            std::vector<Vec3> moved;
            moved.reserve(source.points.size());
            for (Vec3 p : source.points) moved.push_back(transform.transform_point(p));
            const std::uint64_t made = mesh->add_curve(std::move(moved), source.closed != 0);
            mesh->curves()[made].arc = source.arc;
            copies.push_back(made);
        }
    } else {
        for (std::uint64_t c : copies) {
            if (c < mesh->curves().size()) mesh->curves()[c].alive = 1;
        }
    }
    applied = true;
}

void CopyCurvesCommand::undo() {
    if (mesh == nullptr || !applied) return;
    for (std::uint64_t c : copies) {
        if (c < mesh->curves().size()) mesh->curves()[c].alive = 0;
    }
    applied = false;
}

TransformCurvesCommand::TransformCurvesCommand(Mesh* mesh, std::vector<std::uint64_t>&& list,
                                               const Mat4& transform, std::string&& label_text)
    : mesh(mesh), curves(std::move(list)), transform(transform), text(std::move(label_text)) {
    // Sorting lets unique drop repeats, so {4, 2, 4} becomes {2, 4}. A curve listed twice would be
    // transformed twice, and its second saved entry, holding points already moved once, would be
    // the last one undo writes.
    std::sort(curves.begin(), curves.end());
    curves.erase(std::unique(curves.begin(), curves.end()), curves.end());
}

void TransformCurvesCommand::redo() {
    if (mesh == nullptr || applied) return;
    // Each redo transforms the current points afresh, so the saved points are rebuilt with it.
    // Undo writes them back as they were rather than applying an inverse matrix, which would bring
    // in rounding.
    saved.clear();
    for (std::uint64_t c : curves) {
        if (c >= mesh->curves().size()) continue;
        Curve& curve = mesh->curves()[c];
        if (!curve.alive || curve.bound) continue;
        saved.emplace_back(c, curve.points);
        for (Vec3& p : curve.points) p = transform.transform_point(p);
    }
    applied = true;
}

bool TransformCurvesCommand::is_noop() const {
    if (mesh == nullptr || !applied) return true;
    for (const auto& [c, old] : saved) {
        // The comparison is exact, so one coordinate that differs in its last bit already counts
        // as a change.
        if (c < mesh->curves().size() && mesh->curves()[c].points != old) return false;
    }
    return true;
}

void TransformCurvesCommand::undo() {
    if (mesh == nullptr || !applied) return;
    for (const auto& [c, old] : saved) {
        if (c < mesh->curves().size()) mesh->curves()[c].points = old;
    }
    applied = false;
}

// ---------------------------------------------------------------- erase

void EraseCurveCommand::redo() {
    // The flag takes the outcome of erase_curve, so a refused erase reports a no-op and leaves
    // undo nothing to revive.
    if (!erased && mesh) erased = mesh->erase_curve(index);
}

void EraseCurveCommand::undo() {
    if (!erased || !mesh) return;
    if (index < mesh->curves().size()) mesh->set_curves_alive(index, index + 1, true);
    erased = false;
}

// ---------------------------------------------------------------- arc re-division

EditArcCommand::EditArcCommand(Mesh* mesh, std::uint64_t curve, std::int32_t segments,
                               float radius)
    : mesh(mesh), text("Edit Arc"), curve(curve), segments(segments), radius(radius) {
    // The label is settled here, from the curve as it is before the re-division. An index out of
    // range or a curve that is not a closed bound one keeps "Edit Arc".
    if (mesh == nullptr || curve >= mesh->curves().size()) return;
    const Curve& c = mesh->curves()[curve];
    if (!c.is_closed_bound()) return;
    const CurveMeasure m = measure_curve(c);
    // The condition is the whole "ok and fewer than 12", so a failed measurement also reads "Edit
    // Circle". Six segments give "Edit Polygon", twelve give "Edit Circle".
    text = m.ok && m.segments < 12 ? "Edit Polygon" : "Edit Circle";
}

void EditArcCommand::redo() {
    if (mesh == nullptr) return;
    if (executed) {
        journal.redo(*mesh);
        return;
    }
    executed = true;
    // A radius of 1e-4 or less keeps the curve's own.
    float r = radius;
    // Written as a negation so that a NaN radius also falls back to the measured one. If the
    // measurement fails, the given radius is passed on unchanged.
    if (!(r > 1e-4f) && curve < mesh->curves().size()) {
        const CurveMeasure m = measure_curve(mesh->curves()[curve]);
        if (m.ok) r = m.radius;
    }
    journal_first_run(journal, *mesh, [&] {
        // A negative count reaches the range check as a huge one and is refused there.
        result = resample_arc(*mesh, curve, static_cast<std::uint32_t>(segments), r);
        return result.ok;
    });
}

void EditArcCommand::undo() {
    if (mesh != nullptr) journal.undo(*mesh);
}

}  // namespace zelkor
