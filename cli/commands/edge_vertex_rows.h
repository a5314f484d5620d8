// What the registry rows of the edge, vertex, bevel and soft-move edits need: the checks each
// branch makes before its handler (in order, each with its refusal text) and the entries that
// hand the typed options to cmd_<name>. The preparations that are more than a field read are
// exposed as pure functions of the option record so tests can check them directly.
#pragma once

#include <string>
#include <vector>

#include "cli/command_registry.h"

namespace zelkor {

// Makes one check from a flag of the option record and a text. The command may go on while the
// flag is true; otherwise the text is the refusal. The lambda captures nothing, so the tables
// below can be compile-time constants.
#define ZELKOR_REQUIRE(field, text)                                                     \
    CommandCheck {                                                                      \
        CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.field; }, text \
    }
// Expands to two array elements, the edge check before the output check. WORD must be a string
// literal, since it is joined to the text beside it: "turn-edge" gives "turn-edge requires
// --edge".
#define ZELKOR_EDGE_AND_OUT(word)                        \
    ZELKOR_REQUIRE(edge_given, word " requires --edge"), \
        ZELKOR_REQUIRE(out_given, word " requires --out")
// The handlers of this and the next five tables take no out_given flag and receive the output path
// as it stands, so a missing --out has to be refused here.
inline constexpr CommandCheck kTurnEdgeChecks[] = {ZELKOR_EDGE_AND_OUT("turn-edge")};
inline constexpr CommandCheck kEdgeCollapseChecks[] = {ZELKOR_EDGE_AND_OUT("edge-collapse")};
inline constexpr CommandCheck kEdgeDissolveChecks[] = {ZELKOR_EDGE_AND_OUT("edge-dissolve")};
inline constexpr CommandCheck kEdgeSplitWeldedChecks[] = {ZELKOR_EDGE_AND_OUT("edge-split-welded")};
inline constexpr CommandCheck kEdgeSplitChecks[] = {ZELKOR_EDGE_AND_OUT("edge-split")};
inline constexpr CommandCheck kEraseEdgeChecks[] = {ZELKOR_EDGE_AND_OUT("erase-edge")};
#undef ZELKOR_EDGE_AND_OUT
// No check for --out: without it the division still runs on the loaded mesh and prints its counts,
// and nothing is written.
inline constexpr CommandCheck kEdgeGridDivideChecks[] = {
    ZELKOR_REQUIRE(edge_ids_given, "edge-grid-divide requires --edge-ids N0,N1,..."),
    ZELKOR_REQUIRE(grid_given, "edge-grid-divide requires --grid F (metres)")};
// These checks ask only whether an option was given; whether the ids fit the model is left to the
// handler.
inline constexpr CommandCheck kMakePlanarChecks[] = {
    ZELKOR_REQUIRE(faces_given, "make-planar requires --faces"),
    ZELKOR_REQUIRE(out_given, "make-planar requires --out")};
// --tolerance is not demanded, so when it is left out the value already in the option record goes
// to the handler.
inline constexpr CommandCheck kWeldVertsChecks[] = {
    ZELKOR_REQUIRE(verts_given, "weld-verts requires --verts"),
    ZELKOR_REQUIRE(out_given, "weld-verts requires --out")};
// --faces is left out of the checks because its absence is a valid request, which
// split_vertex_faces turns into an empty list.
inline constexpr CommandCheck kSplitVertexChecks[] = {
    ZELKOR_REQUIRE(vertex_given, "split-vertex requires --vertex"),
    ZELKOR_REQUIRE(out_given, "split-vertex requires --out")};
// Both arguments must be string literals. CHECK is the read-only command named in the second text:
// the round-edges row says "round-edges requires --out (use round-check for the answer without the
// file)".
#define ZELKOR_BEVEL_CHECKS(word, check)                                                   \
    ZELKOR_REQUIRE(edge_ids_given, word                                                    \
                   " requires --edge-ids N0,N1,... (the SET is beveled together -- two "   \
                   "edges sharing a vertex interact there and the corner is solved once; " \
                   "running this twice with one edge each is a different operation)"),     \
        ZELKOR_REQUIRE(out_given,                                                          \
                       word " requires --out (use " check " for the answer without the file)")
// Both bevel commands run through run_bevel_edges, yet each needs its own table because the texts
// name the command.
inline constexpr CommandCheck kChamferEdgesChecks[] = {
    ZELKOR_BEVEL_CHECKS("chamfer-edges", "chamfer-check")};
inline constexpr CommandCheck kRoundEdgesChecks[] = {
    ZELKOR_BEVEL_CHECKS("round-edges", "round-check")};
#undef ZELKOR_BEVEL_CHECKS
// Pastes _given onto both names, so (from, to) tests o.from_given && o.to_given. It is a single
// check: whichever of the two is missing, the user sees the one text that names both.
#define ZELKOR_BOTH(first, second, text)                                                  \
    CommandCheck {                                                                        \
        CommandCheck::Kind::kRequire,                                                     \
            [](const CliOptions& o) { return o.first##_given && o.second##_given; }, text \
    }
// --out is not required by this or the next three tables: their handlers get out_given and without
// it print the count line only.
inline constexpr CommandCheck kReassignMatChecks[] = {
    ZELKOR_BOTH(from, to, "reassign-mat requires --from and --to")};
inline constexpr CommandCheck kReassignLayerChecks[] = {
    ZELKOR_BOTH(from, to, "reassign-layer requires --from and --to")};
inline constexpr CommandCheck kPaintLayerChecks[] = {
    ZELKOR_BOTH(layer, mat, "paint-layer requires --layer and --mat")};
// Tests the same two flags as paint-layer; the order of the names matters only to the text, not to
// the result.
inline constexpr CommandCheck kAssignMatLayerChecks[] = {
    ZELKOR_BOTH(mat, layer, "assign-mat-layer requires --mat and --layer")};
#undef ZELKOR_BOTH
// Written out in full because ZELKOR_REQUIRE can only ask for a flag that is set, while this check
// passes when --out is absent.
inline constexpr CommandCheck kMeshCheckChecks[] = {
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return !o.out_given; },
                 "mesh-check is read-only and takes no --out"}};
// --faces is optional here, as an empty list thickens every alive face.
inline constexpr CommandCheck kThickenChecks[] = {
    ZELKOR_REQUIRE(distance_given, "thicken requires --distance"),
    ZELKOR_REQUIRE(out_given, "thicken requires --out")};
// A missing --faces is no error: the entry hands on faces_given, and the handler then takes all
// faces.
inline constexpr CommandCheck kJoinFacesChecks[] = {
    ZELKOR_REQUIRE(out_given, "join-faces requires --out")};
// The visibility commands need only their material or layer. Without --out they report the count
// and leave the model file as it was.
inline constexpr CommandCheck kHideMatChecks[] = {
    ZELKOR_REQUIRE(mat_given, "hide-mat requires --mat")};
inline constexpr CommandCheck kShowMatChecks[] = {
    ZELKOR_REQUIRE(mat_given, "show-mat requires --mat")};
inline constexpr CommandCheck kHideLayerFacesChecks[] = {
    ZELKOR_REQUIRE(layer_given, "hide-layer-faces requires --layer")};
inline constexpr CommandCheck kShowLayerFacesChecks[] = {
    ZELKOR_REQUIRE(layer_given, "show-layer-faces requires --layer")};
#undef ZELKOR_REQUIRE

// split-vertex's face list: a copy of --faces when given, else empty (the handler unwelds).
std::vector<std::uint32_t> split_vertex_faces(const CliOptions& o);
// The round flag of the two bevel rows: set for "round-edges" and "round-check".
bool bevel_round_flag(const CliOptions& o);
// The refusal of chamfer-check and round-check before their handler (text without the line
// end, naming the word as typed), or an empty text when the options pass.
std::string bevel_check_refusal(const CliOptions& o);

// The entries return their handler's exit code unchanged; run_chamfer_check is the one that can
// return before its handler is called.
int run_harden(const CliOptions& o);
int run_soften(const CliOptions& o);
int run_mesh_naked_edges(const CliOptions& o);
int run_mesh_volume(const CliOptions& o);
int run_mesh_check(const CliOptions& o);
// Reads the same edge and t as run_edge_split_welded, but this split gives the new vertex new
// rings and so opens a seam.
int run_edge_split(const CliOptions& o);
int run_erase_edge(const CliOptions& o);
int run_paint_layer(const CliOptions& o);
int run_assign_mat_layer(const CliOptions& o);
int run_reassign_layer(const CliOptions& o);
int run_reassign_mat(const CliOptions& o);
int run_hide_layer_faces(const CliOptions& o);
int run_show_layer_faces(const CliOptions& o);
int run_hide_mat(const CliOptions& o);
int run_show_mat(const CliOptions& o);
int run_thicken(const CliOptions& o);
int run_join_faces(const CliOptions& o);
// Can return 2 as well as 1: the handler uses it for a model with no alive face and for a refused
// layout.
int run_tile_face(const CliOptions& o);
int run_uv_bake(const CliOptions& o);
int run_turn_edge(const CliOptions& o);
int run_edge_collapse(const CliOptions& o);
int run_edge_dissolve(const CliOptions& o);
int run_edge_split_welded(const CliOptions& o);
int run_make_planar(const CliOptions& o);
int run_weld_verts(const CliOptions& o);
int run_split_vertex(const CliOptions& o);
// Serves chamfer-edges and round-edges; bevel_round_flag tells them apart from the command word,
// so a renamed command must be changed there too.
int run_bevel_edges(const CliOptions& o);
// Serves chamfer-check and round-check. They have no table above; bevel_check_refusal does that
// work inside the entry.
int run_chamfer_check(const CliOptions& o);
int run_soft_move(const CliOptions& o);
// A refused division comes back as 2, a failed load or save as 1.
int run_edge_grid_divide(const CliOptions& o);

}  // namespace zelkor
