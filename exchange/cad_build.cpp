// Block flattening and the drawing build. Each block is flattened once (cached); the points a
// build places are charged against the import's point budget before anything is made (each
// exploded copy its block's points, each definition its block's points once, an instance none:
// it shares its definition's mesh), so the work and memory of a build stay linear in what it
// places.
#include "exchange/cad_build.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "exchange/import_report.h"

namespace zelkor {

namespace {

std::string cad_quoted(const std::string& name) {
    return "\"" + name + "\"";
}

std::uint64_t point_count(const std::vector<CadPolyline>& polylines) {
    std::uint64_t n = 0;
    for (const CadPolyline& p : polylines) n += p.points.size();
    return n;
}

// What one placed copy costs: its points, and at least one so that copies of empty blocks
// are bounded too.
std::uint64_t copy_cost(std::uint64_t points) {
    return points == 0 ? 1 : points;
}

// Charges `cost` when the budget still holds it.
bool spend(CadDrawing& drawing, std::uint64_t cost) {
    if (drawing.reference_points_used > drawing.reference_point_budget ||
        cost > drawing.reference_point_budget - drawing.reference_points_used) {
        return false;
    }
    drawing.reference_points_used += cost;
    return true;
}

std::string budget_text(const CadDrawing& drawing) {
    return "the limit of " + std::to_string(drawing.reference_point_budget) +
           " points that block references may place in one import";
}

void scale_translation(Mat4& m, float s) {
    m.m[12] *= s;
    m.m[13] *= s;
    m.m[14] *= s;
}

void scale_insert(CadInsert& insert, float s) {
    scale_translation(insert.transform, s);
    insert.column_step *= s;
    insert.row_step *= s;
}

void scale_polylines(std::vector<CadPolyline>& polylines, float s) {
    for (CadPolyline& p : polylines) {
        for (Vec3& v : p.points) v *= s;
    }
}

void apply_units(CadDrawing& drawing) {
    drawing.units_code = static_cast<std::uint32_t>(drawing.insunits);
    float factor = 1.0f;
    if (!cad_unit_factor(drawing.insunits, factor)) {
        drawing.add_warning(drawing.source_label + " $INSUNITS " +
                            std::to_string(drawing.insunits) +
                            " is a unit this importer does not convert; the drawing was read as "
                            "metres.");
        return;
    }
    if (drawing.insunits == 0) {
        drawing.unit_note = "the drawing names no unit; read as metres (1 unit = 1 m)";
        return;
    }
    drawing.unit_scale = factor;
    if (factor == 1.0f) return;
    scale_polylines(drawing.polylines, factor);
    for (CadBlock& block : drawing.blocks) {
        scale_polylines(block.polylines, factor);
        block.base_point *= factor;
        for (CadInsert& insert : block.inserts) scale_insert(insert, factor);
    }
    for (CadInsert& insert : drawing.inserts) scale_insert(insert, factor);
}

// Flattens the block into its cache and returns the cache (null for an index outside the
// list or a refused flattening, after its warning).
const std::vector<CadPolyline>* flatten_cached(CadDrawing& drawing, std::int32_t index,
                                               std::int32_t depth) {
    if (index < 0 || static_cast<std::size_t>(index) >= drawing.blocks.size()) return nullptr;
    CadBlock& block = drawing.block_at(index);
    if (block.expand_state == 2) return &block.flattened;
    if (block.expand_state == 1) {
        drawing.add_warning(drawing.source_label + " block " + cad_quoted(block.name) +
                            " is inserted inside itself (block reference cycle); that INSERT "
                            "was dropped.");
        ++drawing.inserts_refused;
        ++drawing.inserts_in_cycles;
        return nullptr;
    }
    if (depth > kCadMaxBlockDepth) {
        drawing.add_warning(drawing.source_label + " block " + cad_quoted(block.name) +
                            " nests deeper than " + std::to_string(kCadMaxBlockDepth) +
                            " levels; the nested INSERT was dropped.");
        ++drawing.inserts_refused;
        ++drawing.inserts_too_deep;
        return nullptr;
    }
    block.expand_state = 1;
    std::vector<CadPolyline> result = block.polylines;
    // The nested list may grow the block vector's users only through indices; `block` stays
    // valid because blocks are not added during a build.
    for (std::size_t i = 0; i < drawing.block_at(index).inserts.size(); ++i) {
        const CadInsert nested = drawing.block_at(index).inserts[i];
        const std::string& name = drawing.block_at(index).name;
        const std::int32_t target = drawing.find_block(nested.block_name);
        if (target < 0) {
            drawing.add_warning(drawing.source_label + " block " + cad_quoted(name) +
                                " inserts unknown block " + cad_quoted(nested.block_name) + ".");
            ++drawing.inserts_refused;
            ++drawing.inserts_of_unknown_blocks;
            continue;
        }
        const std::vector<CadPolyline>* inner = flatten_cached(drawing, target, depth + 1);
        if (inner == nullptr) continue;
        // The nested copies are charged where the block itself is placed: each exploded copy
        // or definition of it pays for every point it holds, these included.
        const std::uint64_t copies = nested.copy_count();
        for (std::uint64_t c = 0; c < copies; ++c) {
            const Mat4 m = nested.copy_transform(static_cast<std::uint32_t>(c % nested.columns),
                                                 static_cast<std::uint32_t>(c / nested.columns));
            for (const CadPolyline& p : *inner) {
                CadPolyline moved;
                moved.closed = p.closed;
                moved.layer = p.layer;
                moved.keep_as_curve = p.keep_as_curve;
                transform_cad_points(m, p, moved.points);
                result.push_back(std::move(moved));
            }
        }
    }
    CadBlock& done = drawing.block_at(index);
    const Vec3 base = done.base_point;
    if (base.x * base.x + base.y * base.y + base.z * base.z > 0.0f) {
        for (CadPolyline& p : result) {
            for (Vec3& v : p.points) v -= base;
        }
    }
    done.flattened = std::move(result);
    done.expand_state = 2;
    return &done.flattened;
}

// The first free definition id for a block: prefix + name, then prefix + name + "#n".
std::string free_definition_id(const CadDrawing& drawing, const std::string& name,
                               const std::unordered_set<std::string>& taken) {
    std::string id = drawing.definition_prefix + name;
    for (std::uint64_t n = 2; taken.count(id) != 0; ++n) {
        id = drawing.definition_prefix + name + "#" + std::to_string(n);
    }
    return id;
}

// Placements a copy of block INDEX makes inside itself (its nested copies, each with what it
// places in turn), saturating far above the budget; a block on the current path (a cycle,
// dropped by the build) or past the depth limit places nothing.
constexpr std::uint64_t kPlacementCap = std::uint64_t(1) << 62;

std::uint64_t capped_add(std::uint64_t a, std::uint64_t b) {
    return std::min(a + b, kPlacementCap);
}
std::uint64_t capped_mul(std::uint64_t a, std::uint64_t b) {
    if (a == 0 || b == 0) return 0;
    return a > kPlacementCap / b ? kPlacementCap : a * b;
}

std::uint64_t nested_placements(const CadDrawing& drawing, std::int32_t index, std::int32_t depth,
                                std::vector<std::uint64_t>& memo, std::vector<std::uint8_t>& state) {
    if (index < 0 || static_cast<std::size_t>(index) >= drawing.blocks.size()) return 0;
    const auto k = static_cast<std::size_t>(index);
    if (state[k] == 2) return memo[k];
    if (state[k] == 1 || depth > kCadMaxBlockDepth) return 0;
    state[k] = 1;
    std::uint64_t total = 0;
    for (const CadInsert& nested : drawing.block_at(index).inserts) {
        const std::uint64_t inner =
            nested_placements(drawing, drawing.find_block(nested.block_name), depth + 1, memo, state);
        total = capped_add(total, capped_mul(nested.copy_count(), capped_add(1, inner)));
    }
    state[k] = 2;
    memo[k] = total;
    return total;
}

// Every placement the drawing's INSERTs ask for, nested ones included.
std::uint64_t drawing_placements(const CadDrawing& drawing) {
    std::vector<std::uint64_t> memo(drawing.blocks.size(), 0);
    std::vector<std::uint8_t> state(drawing.blocks.size(), 0);
    std::uint64_t total = 0;
    for (const CadInsert& insert : drawing.inserts) {
        const std::uint64_t inner =
            nested_placements(drawing, drawing.find_block(insert.block_name), 0, memo, state);
        total = capped_add(total, capped_mul(insert.copy_count(), capped_add(1, inner)));
    }
    return total;
}

// What the build of a drawing would spend of the point budget and how many instances it
// would place, told from the counts alone before anything is copied: the blocks are walked
// as flatten_cached walks them (same order, same depth and cycle rules, each block once), so
// a drawing within the budget spends exactly what is counted here. Without a document every
// model-space copy is exploded and pays its block's points; with one, each block's definition
// pays them once and its instances nothing.
class ReferenceDemand {
  public:
    ReferenceDemand(const CadDrawing& drawing, bool with_document)
        : drawing_(drawing), state_(drawing.blocks.size(), 0), points_(drawing.blocks.size(), 0) {
        std::vector<std::uint8_t> defined(drawing.blocks.size(), 0);
        for (const CadInsert& insert : drawing.inserts) {
            const std::int32_t index = drawing.find_block(insert.block_name);
            if (index < 0) continue;
            std::uint64_t flat = 0;
            if (!flatten(index, 0, flat)) flat = 0;
            if (!with_document) {
                spent = capped_add(spent, capped_mul(copy_cost(flat), insert.copy_count()));
                continue;
            }
            if (defined[static_cast<std::size_t>(index)] == 0) {
                defined[static_cast<std::size_t>(index)] = 1;
                spent = capped_add(spent, copy_cost(flat));
            }
            instances = capped_add(instances, insert.copy_count());
            instance_points = capped_add(instance_points, capped_mul(flat, insert.copy_count()));
        }
    }

    std::uint64_t spent = 0;      // points charged against the budget, capped at kPlacementCap
    std::uint64_t instances = 0;  // model-space copies of known blocks, capped likewise
    std::uint64_t instance_points = 0;  // the points those instances show, capped likewise

  private:
    // The points of block INDEX flattened at DEPTH in FLAT; false where flatten_cached gives
    // no list (a cycle, too deep).
    bool flatten(std::int32_t index, std::int32_t depth, std::uint64_t& flat) {
        const auto k = static_cast<std::size_t>(index);
        if (state_[k] == 2) {
            flat = points_[k];
            return true;
        }
        if (state_[k] == 1 || depth > kCadMaxBlockDepth) return false;
        state_[k] = 1;
        const CadBlock& block = drawing_.block_at(index);
        std::uint64_t total = point_count(block.polylines);
        for (const CadInsert& nested : block.inserts) {
            const std::int32_t target = drawing_.find_block(nested.block_name);
            std::uint64_t inner = 0;
            if (target < 0 || !flatten(target, depth + 1, inner)) continue;
            total = capped_add(total, capped_mul(inner, nested.copy_count()));
        }
        state_[k] = 2;
        points_[k] = total;
        flat = total;
        return true;
    }

    const CadDrawing& drawing_;
    std::vector<std::uint8_t> state_;
    std::vector<std::uint64_t> points_;
};

bool mesh_has_content(const Mesh& mesh) {
    for (const Face& f : mesh.faces()) {
        if (f.alive) return true;
    }
    if (!mesh.guides().empty()) return true;
    for (const Curve& c : mesh.curves()) {
        if (c.alive) return true;
    }
    return false;
}

}  // namespace

std::vector<CadPolyline> flatten_cad_block(CadDrawing& drawing, std::int32_t index,
                                           std::int32_t depth) {
    const std::vector<CadPolyline>* cached = flatten_cached(drawing, index, depth);
    return cached == nullptr ? std::vector<CadPolyline>{} : *cached;
}

bool build_cad_drawing(CadDrawing& drawing, Mesh& mesh, Document* document) {
    // INSERT arrays can ask for millions of copies in a few bytes: the whole count is checked
    // against the import budget before anything is placed.
    const std::uint64_t placements = drawing_placements(drawing);
    if (placements > kMaxImportPlacements) {
        drawing.refusal = import_budget_refusal("the drawing", placements, kMaxImportPlacements,
                                                "placements", placements == kPlacementCap);
        return false;
    }
    // So are the points the copies take and, in a document, the instances: a drawing that
    // asks for more than its budget is refused naming it, before a block is flattened.
    const ReferenceDemand demand(drawing, document != nullptr);
    if (document != nullptr && demand.instances > drawing.instance_budget) {
        drawing.refusal = import_budget_refusal("the drawing", demand.instances,
                                                drawing.instance_budget, "component instances",
                                                demand.instances == kPlacementCap);
        return false;
    }
    if (document != nullptr && demand.instance_points > drawing.instance_point_budget) {
        drawing.refusal = import_budget_refusal("the drawing", demand.instance_points,
                                                drawing.instance_point_budget,
                                                "points shown by component instances",
                                                demand.instance_points == kPlacementCap);
        return false;
    }
    if (demand.spent > drawing.reference_point_budget) {
        drawing.refusal = import_budget_refusal("the drawing", demand.spent,
                                                drawing.reference_point_budget,
                                                "points of block references",
                                                demand.spent == kPlacementCap);
        return false;
    }
    apply_units(drawing);
    add_cad_polylines(mesh, drawing.polylines, nullptr, &drawing.out_of_range_entities);
    std::unordered_set<std::string> taken;
    if (document != nullptr) {
        for (const ComponentDefinition& d : document->definitions) taken.insert(d.id);
    }
    std::uint64_t placed = 0;
    std::vector<std::uint8_t> definition_bears(drawing.blocks.size(), 0);
    for (std::size_t i = 0; i < drawing.inserts.size(); ++i) {
        const CadInsert insert = drawing.inserts[i];
        const std::uint64_t copies = insert.copy_count();
        const std::int32_t index = drawing.find_block(insert.block_name);
        if (index < 0) {
            drawing.add_warning(drawing.source_label + " INSERT names unknown block " +
                                cad_quoted(insert.block_name) + ".");
            drawing.inserts_refused += copies;
            drawing.inserts_of_unknown_blocks += copies;
            continue;
        }
        const std::vector<CadPolyline>* flat = flatten_cached(drawing, index, 0);
        static const std::vector<CadPolyline> kNothing;
        if (flat == nullptr) flat = &kNothing;
        const std::uint64_t cost = copy_cost(point_count(*flat));
        CadBlock& block = drawing.block_at(index);
        if (document != nullptr && block.definition_id.empty()) {
            // The demand was counted before the build: this budget holds the definition.
            if (!spend(drawing, cost)) {
                drawing.add_warning(drawing.source_label + " block " + cad_quoted(block.name) +
                                    " passes " + budget_text(drawing) + "; its INSERT was dropped.");
                drawing.inserts_refused += copies;
                continue;
            }
            ComponentDefinition definition;
            definition.id = free_definition_id(drawing, block.name, taken);
            definition.name = block.name;
            definition.category = drawing.definition_category;
            add_cad_polylines(definition.mesh, *flat, nullptr, &drawing.out_of_range_entities);
            definition_bears[static_cast<std::size_t>(index)] = mesh_has_content(definition.mesh);
            taken.insert(definition.id);
            block.definition_id = definition.id;
            document->add_definition(std::move(definition));
        }
        // An instance of a definition that holds nothing adds nothing to the model.
        const bool bears = document == nullptr || definition_bears[static_cast<std::size_t>(index)];
        for (std::uint64_t c = 0; c < copies; ++c) {
            // The demand was counted before the build: this budget holds every exploded copy.
            if (document == nullptr && !spend(drawing, cost)) {
                drawing.add_warning(drawing.source_label + " INSERT of block " +
                                    cad_quoted(block.name) + " passes " + budget_text(drawing) +
                                    "; dropped.");
                drawing.inserts_refused += copies - c;
                break;
            }
            ++drawing.inserts_placed;
            const Mat4 m = insert.copy_transform(static_cast<std::uint32_t>(c % insert.columns),
                                                 static_cast<std::uint32_t>(c / insert.columns));
            if (document != nullptr) {
                // The instance shows its definition's mesh, as instances read from a model file
                // do: a copy of its own would cost the block's points once per instance.
                if (document->create_instance(document->root(), block.definition_id, block.name,
                                              m, false) != nullptr &&
                    bears) {
                    ++placed;
                }
            } else {
                add_cad_polylines(mesh, *flat, &m, &drawing.out_of_range_entities);
                ++placed;
            }
        }
    }
    const std::uint64_t dropped = drawing.bad_number_entities + drawing.out_of_range_entities;
    // Something was made: a face, guide or curve in the mesh, or an instance of a definition
    // that holds one (a reference whose block came out empty makes nothing).
    const bool any = mesh_has_content(mesh) || (document != nullptr && placed > 0);
    if (any && dropped > 0) {
        drawing.add_warning(drawing.source_label + " " + std::to_string(dropped) +
                            (dropped == 1 ? " entity" : " entities") +
                            " left out: coordinates that are not finite numbers or lie beyond "
                            "1e12 m.");
    }
    return any;
}

std::string dropped_references_text(const CadDrawing& drawing) {
    std::string text;
    const auto item = [&](std::uint64_t n, const std::string& why) {
        if (n == 0) return;
        if (!text.empty()) text += ", ";
        text += std::to_string(n) + " " + why;
    };
    item(drawing.inserts_too_deep,
         "nested deeper than the limit of " + std::to_string(kCadMaxBlockDepth) + " levels");
    item(drawing.inserts_in_cycles, "in a block reference cycle");
    item(drawing.inserts_of_unknown_blocks, "naming a block the drawing does not define");
    return text;
}

std::string empty_drawing_reason(const CadDrawing& drawing) {
    const std::string references = dropped_references_text(drawing);
    if (!references.empty()) {
        const std::uint64_t n = drawing.inserts_too_deep + drawing.inserts_in_cycles +
                                drawing.inserts_of_unknown_blocks;
        return "nothing could be imported: " + std::to_string(n) +
               (n == 1 ? " block reference was" : " block references were") + " dropped (" +
               references + ")";
    }
    const std::uint64_t dropped = drawing.bad_number_entities + drawing.out_of_range_entities;
    if (dropped > 0) {
        // A radius is named as a radius: "coordinates" would send the reader to the points.
        const std::uint64_t radii = drawing.bad_radius_entities;
        const std::uint64_t others = dropped - radii;
        std::string why = "nothing could be imported: ";
        if (radii > 0) {
            why += std::to_string(radii) +
                   (radii == 1 ? " arc or circle has a radius (group code 40) that is not a "
                                 "finite number or lies beyond 1e12 m"
                               : " arcs or circles have radii (group code 40) that are not "
                                 "finite numbers or lie beyond 1e12 m");
        }
        if (others > 0) {
            why += std::string(radii > 0 ? ", and " : "") + std::to_string(others) +
                   (others == 1 ? " entity has" : " entities have") +
                   " coordinates that are not finite numbers or lie beyond 1e12 m";
        }
        return why;
    }
    if (!drawing.not_imported.empty()) return not_imported_text(drawing);
    std::string why = "the drawing has no lines, arcs, circles, polylines, splines or blocks "
                      "in model space";
    if (drawing.paper_space_entities > 0) {
        why += " (" + std::to_string(drawing.paper_space_entities) +
               " entities are in paper space)";
    }
    return why;
}

}  // namespace zelkor
