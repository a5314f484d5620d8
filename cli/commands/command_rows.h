// What the registry rows of the model, face-query and topology-walk commands
// need: the checks each branch makes before its handler (in order, each with
// its refusal text) and the entries that hand the typed options to cmd_<name>.
#pragma once

#include "cli/command_registry.h"

namespace zelkor {

// Builds one presence check. FIELD is pasted in as a member name of CliOptions, so a misspelt one
// fails to compile. The lambda captures nothing, so its answer rests on the option record alone:
// true lets the command go on, false brings up TEXT. The macro is undefined after the tables so
// that it does not reach the files that include this header.
#define ZELKOR_REQUIRE(field, text)                                                     \
    CommandCheck {                                                                      \
        CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.field; }, text \
    }
// The test reads the given flag and not the value, so --mat 0 counts as given.
inline constexpr CommandCheck kFacesMatChecks[] = {
    ZELKOR_REQUIRE(mat_given, "faces-mat requires --mat")};
inline constexpr CommandCheck kFacesLayerChecks[] = {
    ZELKOR_REQUIRE(layer_given, "faces-layer requires --layer")};
inline constexpr CommandCheck kFacesAabbChecks[] = {CommandCheck{
    CommandCheck::Kind::kRequire,
    [](const CliOptions& o) {
        // Each bool counts as 0 or 1. --mat with --hidden makes 2, and 2 < 2 is false, so the run
        // is refused; no filter makes 0 and passes, and run_faces_aabb then asks for kind 0. As at
        // most one flag gets through, the order of the tests in run_faces_aabb does not change an
        // accepted run.
        return int(o.mat_given) + int(o.layer_given) + int(o.hidden) + int(o.visible_only) < 2;
    },
    "faces-aabb: --mat, --layer, --hidden, and --visible are mutually exclusive"}};
// Only the face is demanded; the handler receives o.eps whether or not it was typed.
inline constexpr CommandCheck kFacesCoplanarChecks[] = {
    ZELKOR_REQUIRE(face_given, "faces-coplanar requires --face")};
inline constexpr CommandCheck kFacesConnectedChecks[] = {
    ZELKOR_REQUIRE(face_given, "faces-connected requires --face")};
inline constexpr CommandCheck kFacesAdjacentChecks[] = {
    ZELKOR_REQUIRE(face_given, "faces-adjacent requires --face")};
inline constexpr CommandCheck kFacesShrinkChecks[] = {
    ZELKOR_REQUIRE(faces_given, "faces-shrink requires --faces")};
inline constexpr CommandCheck kFacesGrowChecks[] = {
    ZELKOR_REQUIRE(faces_given, "faces-grow requires --faces")};
inline constexpr CommandCheck kFacesBoundaryEdgesChecks[] = {
    ZELKOR_REQUIRE(faces_given, "faces-boundary-edges requires --faces")};
// The angle is not demanded: o.facing_angle goes to the handler as the option record holds it.
inline constexpr CommandCheck kFacesFacingChecks[] = {
    ZELKOR_REQUIRE(dir_given, "faces-facing requires --dir")};
inline constexpr CommandCheck kFacesAreaChecks[] = {
    ZELKOR_REQUIRE(faces_given, "faces-area requires --faces")};
inline constexpr CommandCheck kFacesCentroidChecks[] = {
    ZELKOR_REQUIRE(faces_given, "faces-centroid requires --faces")};
inline constexpr CommandCheck kFacesPerimeterChecks[] = {
    ZELKOR_REQUIRE(faces_given, "faces-perimeter requires --faces")};
// --max may be left out: its given flag travels to the handler beside the value, which keeps a
// missing upper bound apart from a typed one.
inline constexpr CommandCheck kFacesByAreaChecks[] = {
    ZELKOR_REQUIRE(min_given, "faces-by-area requires --min")};
// Two flags in one test, which the macro cannot express. Either corner missing gives the same
// text. These are the point flags, separate from the min_given that faces-by-area tests.
inline constexpr CommandCheck kFacesInAabbChecks[] = {
    CommandCheck{CommandCheck::Kind::kRequire,
                 [](const CliOptions& o) { return o.min_point_given && o.max_point_given; },
                 "faces-in-aabb requires --min and --max"}};
inline constexpr CommandCheck kEdgeLoopChecks[] = {
    ZELKOR_REQUIRE(edge_given, "edge-loop requires --edge")};
inline constexpr CommandCheck kEdgeRingChecks[] = {
    ZELKOR_REQUIRE(edge_given, "edge-ring requires --edge")};
// --face is optional here: face_given is handed on with the face, so the handler can tell whether
// one was named.
inline constexpr CommandCheck kFaceLoopChecks[] = {
    ZELKOR_REQUIRE(edge_given, "face-loop requires --edge")};
inline constexpr CommandCheck kQuadLoopChecks[] = {
    ZELKOR_REQUIRE(edge_given, "quad-loop requires --edge")};
inline constexpr CommandCheck kQuadInfoChecks[] = {
    ZELKOR_REQUIRE(face_given, "quad-info requires --face")};
inline constexpr CommandCheck kVertexAdjacencyChecks[] = {
    ZELKOR_REQUIRE(vertex_given, "vertex-adjacency requires --vertex")};
#undef ZELKOR_REQUIRE

// The entries of the rows: each builds its handler's typed values from the
// option record (the input text becomes a path) and returns its result.
int run_new(const CliOptions& o);
int run_load(const CliOptions& o);
int run_stats(const CliOptions& o);
int run_faces_mat(const CliOptions& o);
int run_faces_layer(const CliOptions& o);
int run_faces_alive(const CliOptions& o);
int run_faces_visible(const CliOptions& o);
int run_faces_hidden(const CliOptions& o);
int run_faces_aabb(const CliOptions& o);
int run_faces_coplanar(const CliOptions& o);
int run_faces_connected(const CliOptions& o);
int run_faces_adjacent(const CliOptions& o);
int run_faces_shrink(const CliOptions& o);
int run_faces_grow(const CliOptions& o);
// Passes o.faces on as it stands, so an empty list reaches the handler.
int run_faces_invert(const CliOptions& o);
int run_faces_boundary_edges(const CliOptions& o);
int run_faces_facing(const CliOptions& o);
int run_faces_area(const CliOptions& o);
int run_faces_centroid(const CliOptions& o);
int run_faces_perimeter(const CliOptions& o);
int run_faces_by_area(const CliOptions& o);
int run_faces_in_aabb(const CliOptions& o);
int run_edge_loop(const CliOptions& o);
int run_edge_ring(const CliOptions& o);
int run_face_loop(const CliOptions& o);
int run_quad_loop(const CliOptions& o);
int run_quad_info(const CliOptions& o);
int run_vertex_adjacency(const CliOptions& o);

}  // namespace zelkor
