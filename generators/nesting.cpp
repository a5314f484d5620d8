/*
 * Lays the rows of a cut list out on stock sheets as strips that can be sawn with full-width rips
 * and then crosscuts, and adds up what is used and wasted. nest_parts checks the sheet, screens
 * each row, expands the accepted rows into single copies and sorts them tallest first; place_copy
 * then puts each into the first strip or sheet that takes it. account turns the finished strips
 * into areas and cut lengths, and the placements are sorted into cutting order.
 * group_parts_by_board separately sorts rows into piles by board_key, the same key that decides
 * whether a row belongs on the sheet. Lengths are in metres.
 */
#include "generators/nesting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "core/foundation/decimal.h"

namespace zelkor {

namespace {

// Slack for float rounding, a thousandth of a millimetre. The row screen and the placement tests
// must use the same value, or a part could pass the one and then fail on an empty sheet.
constexpr float kFit = 1e-6f;
// A limit on the whole run, not on a row: 5000 copies pass and one more fails it.
constexpr std::uint64_t kMaxCopies = 5000;

bool positive_finite(float v) { return std::isfinite(v) && v > 0.0f; }

// Size as laid on the sheet: w runs along the sheet's width and h along its height, so a strip's
// height is compared with h.
struct Orientation {
    float w = 0.0f;
    float h = 0.0f;
    bool rotated = false;
};

// One piece to place. The first count orientations are those that fit the sheet, preferred one
// first, and the first also serves as the sort key.
struct Copy {
    std::uint64_t row = 0;
    std::uint64_t copy = 0;
    std::array<Orientation, 2> orientations;
    std::uint32_t count = 0;
};

// A row of parts side by side, as high as the part that opened it. After a part, right is its end
// and cursor lies one kerf further on, where the next may start.
struct OpenStrip {
    float y = 0.0f;
    float height = 0.0f;
    float cursor = 0.0f;
    float right = 0.0f;
    std::uint64_t parts = 0;
};

// Strips lie bottom to top. used_height already includes the kerf above the last strip, so it may
// pass the usable height once the sheet is full.
struct OpenSheet {
    std::vector<OpenStrip> strips;
    float used_height = 0.0f;
};

NestResult failed(const char* error) {
    NestResult result;
    result.error = error;
    return result;
}

const char* sheet_error(const NestSheet& sheet, float usable_width, float usable_height) {
    if (!positive_finite(sheet.width) || !positive_finite(sheet.height))
        return "sheet width and height must be positive finite lengths";
    if (!positive_finite(sheet.thickness)) return "sheet thickness must be a positive finite length";
    if (!is_non_negative_finite(sheet.edge_trim)) return "sheet edge trim must be a non-negative finite length";
    if (!is_non_negative_finite(sheet.saw_kerf)) return "saw kerf must be a non-negative finite length";
    if (sheet.finished_faces > 2) return "sheet finished_faces must be 0, 1 or 2";
    // Checked after the inputs are known to be finite; a width of 1.2 with a trim of 0.6 leaves 0
    // and stops here.
    if (!(usable_width > 0.0f) || !(usable_height > 0.0f)) return "edge trim leaves no usable sheet";
    if (usable_width < 0.001f || usable_height < 0.001f)
        return "usable sheet is smaller than the fit tolerance -- check the units";
    if (sheet.saw_kerf >= usable_width || sheet.saw_kerf >= usable_height)
        return "saw kerf is wider than the usable sheet";
    return nullptr;
}

// The first failing row check, or null; ORIENT receives the orientations kept.
const char* row_error(const CutListPart& part, const NestSheet& sheet, const std::string& sheet_key,
                      float usable_width, float usable_height, Copy& orient, bool& locked) {
    if (!positive_finite(part.width) || !positive_finite(part.height))
        return "part width and height must be positive finite lengths";
    if (part.quantity < 0) return "part quantity is negative";
    if (part.finished_faces > 2) return "part finished_faces must be 0, 1 or 2";
    if (part.grain > kNestGrainAlongHeight) return "part grain must be none, along_width or along_height";
    // Thickness is compared as rounded in the key, so 0.018 and 0.01802 are the same board. An
    // invalid part thickness gives a "? mm" key, which no accepted sheet can have.
    if (board_key(part.material, part.thickness) != sheet_key)
        return "part is not on this board -- material and thickness must both match the sheet";
    if (sheet.finished_faces < part.finished_faces) return "the sheet has fewer finished faces than the part needs";
    const Orientation upright{part.width, part.height, false};
    const Orientation turned{part.height, part.width, true};
    std::vector<Orientation> candidates;
    // Grain binds only when both the sheet and the part have it. The sheet's grain is taken to run
    // along its width, so a part with grain along its height is turned.
    locked = sheet.grained && part.grain != kNestGrainNone;
    if (locked)
        candidates = {part.grain == kNestGrainAlongWidth ? upright : turned};
    else if (part.height > part.width)
        candidates = {turned, upright};
    else
        candidates = {upright, turned};
    orient.count = 0;
    for (const Orientation& o : candidates)
        if (o.w <= usable_width + kFit && o.h <= usable_height + kFit) orient.orientations[orient.count++] = o;
    if (orient.count == 0) return "part is larger than the usable sheet in every orientation its grain allows";
    return nullptr;
}

// Records the copy at the strip's cursor and advances it; the caller has already tested the fit.
// With a kerf of 0.003, a part 0.4 wide at 0 sets right to 0.4 and cursor to 0.403.
void place(std::vector<NestPlacement>& placements, OpenStrip& strip, const Copy& copy, const Orientation& o,
           std::uint64_t sheet, std::uint64_t strip_index, float kerf) {
    NestPlacement p;
    p.part = copy.row;
    p.copy = copy.copy;
    p.sheet = sheet;
    p.strip = strip_index;
    // Measured from the corner of the usable area; the edge trim is not added.
    p.x = strip.cursor;
    p.y = strip.y;
    p.w = o.w;
    p.h = o.h;
    p.rotated = o.rotated;
    placements.push_back(p);
    strip.right = strip.cursor + o.w;
    strip.cursor += o.w + kerf;
    ++strip.parts;
}

bool open_strip(OpenSheet& sheet, const Orientation& o, float usable_width, float usable_height, float kerf) {
    // The kerf above the new strip is not part of the test, since the last strip may end at the
    // edge. On failure the sheet is unchanged, so the caller can try the other orientation on it.
    if (o.w > usable_width + kFit || sheet.used_height + o.h > usable_height + kFit) return false;
    OpenStrip strip;
    strip.y = sheet.used_height;
    strip.height = o.h;
    sheet.strips.push_back(strip);
    sheet.used_height += o.h + kerf;
    return true;
}

// First fit: the open sheets in order, their strips bottom to top, then a new strip on each;
// a new sheet only when no open one takes the copy. False when not even an empty sheet does.
bool place_copy(std::vector<OpenSheet>& sheets, std::vector<NestPlacement>& placements, const Copy& copy,
                float usable_width, float usable_height, float kerf) {
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        OpenSheet& sheet = sheets[s];
        for (std::size_t t = 0; t < sheet.strips.size(); ++t) {
            OpenStrip& strip = sheet.strips[t];
            // Both orientations are tried on a strip before the next strip is looked at, so an
            // earlier strip wins over the preferred orientation.
            for (std::uint32_t i = 0; i < copy.count; ++i) {
                const Orientation& o = copy.orientations[i];
                if (o.h <= strip.height + kFit && strip.cursor + o.w <= usable_width + kFit) {
                    place(placements, strip, copy, o, s, t, kerf);
                    return true;
                }
            }
        }
        for (std::uint32_t i = 0; i < copy.count; ++i) {
            if (open_strip(sheet, copy.orientations[i], usable_width, usable_height, kerf)) {
                place(placements, sheet.strips.back(), copy, copy.orientations[i], s, sheet.strips.size() - 1, kerf);
                return true;
            }
        }
    }
    // Joins the list only after a strip has opened on it, so no sheet is ever empty. It is moved
    // first, and the copy is then placed through sheets.back(), where the strip now lives.
    OpenSheet fresh;
    for (std::uint32_t i = 0; i < copy.count; ++i) {
        if (open_strip(fresh, copy.orientations[i], usable_width, usable_height, kerf)) {
            sheets.push_back(std::move(fresh));
            place(placements, sheets.back().strips.back(), copy, copy.orientations[i], sheets.size() - 1, 0, kerf);
            return true;
        }
    }
    return false;
}

// The areas, cuts and utilisation of one sheet from its strips and placements.
NestSheetLayout account(const OpenSheet& open, const std::vector<NestPlacement>& placements,
                        std::uint64_t sheet_index, float d, float g, float k, NestResult& result) {
    NestSheetLayout layout;
    for (const NestPlacement& p : placements) {
        if (p.sheet != sheet_index) continue;
        layout.part_area += p.w * p.h;
        // The waste above a part lower than its strip: a part 0.5 wide and 0.3 high in a strip of
        // 0.4 adds 0.05.
        layout.headroom += (open.strips[p.strip].height - p.h) * p.w;
        ++layout.placements;
        if (p.rotated) ++result.rotated;
    }
    for (const OpenStrip& s : open.strips) {
        NestStrip strip;
        strip.y = s.y;
        strip.height = s.height;
        strip.used_width = s.right;
        strip.parts = s.parts;
        // Parts that touch only across a kerf need one cut fewer than there are parts; freeing the
        // tail adds one more below.
        std::uint64_t crosscuts = s.parts > 0 ? s.parts - 1 : 0;
        layout.cut_length += static_cast<float>(crosscuts) * s.height;
        // The fit slack lets the last part end slightly past the edge, so the remainder is clamped
        // at zero.
        const float r = std::max(d - s.right, 0.0f);
        // A remainder at least a kerf wide is cut off as a usable tail: width 2.4 filled to 2.0
        // with a kerf of 0.003 leaves 0.397. Anything narrower is sliver and gets no cut. The
        // second test keeps rounding dust from counting as a tail when the kerf is zero.
        if (r >= k && r > kFit) {
            ++crosscuts;
            layout.cut_length += s.height;
            strip.tail_width = r - k;
            layout.tail += (r - k) * s.height;
        } else {
            layout.sliver += r * s.height;
        }
        layout.crosscuts += crosscuts;
        layout.strips.push_back(strip);
    }
    const std::uint64_t n = open.strips.size();
    if (n > 0) {
        // One rip between neighbouring strips, each across the full usable width.
        layout.rips = n - 1;
        layout.cut_length += static_cast<float>(n - 1) * d;
        const OpenStrip& top = open.strips.back();
        // The same choice for the space above the top strip. With height 1.2, strips of 0.5 and
        // 0.4 and a kerf of 0.003, the top ends at 0.903, 0.297 remains, and one extra rip leaves
        // an offcut 0.294 high.
        const float t = std::max(g - (top.y + top.height), 0.0f);
        if (t >= k && t > kFit) {
            layout.rips = n;
            layout.cut_length += d;
            layout.offcut_height = t - k;
            layout.offcut = (t - k) * d;
        } else {
            layout.sliver += t * d;
        }
    }
    // Every cut removes a kerf along its length. Apart from rounding, parts, headroom, tails,
    // slivers, offcut and kerf together make up the usable area, so a change to one of these sums
    // needs a matching change in another.
    layout.kerf_area = layout.cut_length * k;
    const float area = d * g;
    layout.utilisation = area > 0.0f ? layout.part_area / area : 0.0f;
    return layout;
}

}  // namespace

bool is_non_negative_finite(float value) { return std::isfinite(value) && value >= 0.0f; }

std::uint64_t NestResult::strip_count() const {
    std::uint64_t n = 0;
    for (const NestSheetLayout& s : sheets) n += s.strips.size();
    return n;
}

// Names a board by material and thickness in millimetres to one decimal: oak at 0.018 gives "oak
// 18.0 mm". Without a material the key is the thickness alone.
std::string board_key(const std::string& material, float thickness) {
    // The point whatever the locale or the window's decimal mark: the key names a board.
    const std::string text =
        positive_finite(thickness) ? format_fixed(static_cast<double>(thickness) * 1000.0, 1) + " mm" : "? mm";
    return material.empty() ? text : material + " " + text;
}

BoardGrouping group_parts_by_board(const std::vector<CutListPart>& parts) {
    BoardGrouping grouping;
    if (parts.empty()) {
        grouping.error = "no parts";
        return grouping;
    }
    grouping.ok = true;
    grouping.row_count = parts.size();
    // Maps a key to a position in piles, not to a pointer, because the vector moves its elements
    // as it grows. Piles stay in order of first appearance.
    std::unordered_map<std::string, std::size_t> pile_of;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const CutListPart& part = parts[i];
        // Counted but not left out: such a row still goes into a "? mm" pile of its material.
        if (!positive_finite(part.thickness)) ++grouping.bad_thickness;
        std::string key = board_key(part.material, part.thickness);
        auto found = pile_of.find(key);
        if (found == pile_of.end()) {
            BoardPile pile;
            pile.key = key;
            pile.material = part.material;
            pile.thickness = part.thickness;
            // The new pile's position is the size before the push below, so the two statements
            // must stay in this order. The key was copied into the pile earlier because it is
            // moved away here.
            found = pile_of.emplace(std::move(key), grouping.piles.size()).first;
            grouping.piles.push_back(std::move(pile));
        }
        BoardPile& pile = grouping.piles[found->second];
        pile.rows.push_back(i);
        // Rows with a zero or negative quantity are listed in the pile but add no instances.
        if (part.quantity > 0) pile.instances += static_cast<std::uint64_t>(part.quantity);
    }
    return grouping;
}

NestResult nest_parts(const std::vector<CutListPart>& parts, const NestSheet& sheet) {
    const float usable_width = sheet.width - 2.0f * sheet.edge_trim;
    const float usable_height = sheet.height - 2.0f * sheet.edge_trim;
    // A bad sheet fails the whole run, while a bad row below is only listed in refused and the
    // others go on.
    if (const char* error = sheet_error(sheet, usable_width, usable_height)) return failed(error);
    if (parts.empty()) return failed("no parts");

    NestResult result;
    const std::string sheet_key = board_key(sheet.material, sheet.thickness);
    std::vector<Copy> copies;
    for (std::size_t row = 0; row < parts.size(); ++row) {
        const CutListPart& part = parts[row];
        Copy copy;
        bool locked = false;
        if (const char* reason = row_error(part, sheet, sheet_key, usable_width, usable_height, copy, locked)) {
            result.refused.push_back({row, part.name, reason});
            continue;
        }
        // These counters and grain_ignored count rows, including those with quantity zero;
        // grain_locked further down counts copies.
        if (part.finished_faces == 0) ++result.unfinished;
        if (part.finished_faces == 1) ++result.single;
        if (part.finished_faces == 2) ++result.double_;
        if (part.grain != kNestGrainNone && !sheet.grained) ++result.grain_ignored;
        if (part.quantity == 0) {
            ++result.zero_quantity;
            continue;
        }
        // Summed in 64 bits: two rows near 2^31 must not wrap past the limit.
        const std::uint64_t quantity = static_cast<std::uint64_t>(part.quantity);
        if (copies.size() + quantity > kMaxCopies)
            return failed("too many copies -- check the quantity column for a units mistake");
        copy.row = row;
        for (std::uint64_t c = 0; c < quantity; ++c) {
            copy.copy = c;
            copies.push_back(copy);
        }
        if (locked) result.grain_locked += quantity;
    }

    // Also true when some or all rows were refused, so a caller has to look at refused as well.
    result.ok = true;
    result.instances = copies.size();
    result.usable_width = usable_width;
    result.usable_height = usable_height;
    result.usable_area = usable_width * usable_height;
    // Tallest first means a copy's preferred orientation is never higher than a strip already
    // open, so it can fill space left there. Row and copy number break ties, which makes the
    // layout the same for the same input.
    std::stable_sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        const Orientation& oa = a.orientations[0];
        const Orientation& ob = b.orientations[0];
        if (oa.h != ob.h) return oa.h > ob.h;
        if (oa.w != ob.w) return oa.w > ob.w;
        if (a.row != b.row) return a.row < b.row;
        return a.copy < b.copy;
    });
    std::vector<OpenSheet> open;
    std::vector<NestPlacement> placements;
    placements.reserve(copies.size());
    for (const Copy& copy : copies)
        if (!place_copy(open, placements, copy, usable_width, usable_height, sheet.saw_kerf))
            return failed("internal: a part passed the fit screen and then did not fit an empty sheet");

    for (std::size_t s = 0; s < open.size(); ++s) {
        result.sheets.push_back(
            account(open[s], placements, s, usable_width, usable_height, sheet.saw_kerf, result));
        result.part_area += result.sheets.back().part_area;
        result.kerf_area += result.sheets.back().kerf_area;
        result.cut_length += result.sheets.back().cut_length;
    }
    // First fit goes back to earlier strips, so placements were not made in cutting order. Sorting
    // by sheet, strip and x groups them before order is numbered.
    std::stable_sort(placements.begin(), placements.end(), [](const NestPlacement& a, const NestPlacement& b) {
        if (a.sheet != b.sheet) return a.sheet < b.sheet;
        if (a.strip != b.strip) return a.strip < b.strip;
        return a.x < b.x;
    });
    for (std::size_t i = 0; i < placements.size(); ++i) placements[i].order = i;
    result.cut_order = std::move(placements);
    result.placed = result.cut_order.size();
    // No sheet is opened when every row was refused or had quantity zero; skipping this avoids
    // dividing by zero.
    if (!result.sheets.empty()) {
        const float count = static_cast<float>(result.sheets.size());
        result.utilisation = result.part_area / (count * result.usable_area);
        // Measured against the full sheets with their trim, where utilisation counts only the
        // usable area.
        result.gross_utilisation = result.part_area / (count * sheet.width * sheet.height);
    }
    return result;
}

}  // namespace zelkor
