// What the registry rows of the modelling commands need: the checks each
// branch makes before its handler (in order, each with its refusal text), the
// preparations some rows make (pure functions of the option record, exposed
// for tests) and the entries that hand the typed options to cmd_<name>.
#pragma once

#include "cli/command_registry.h"

namespace zelkor {

// Builds one check from a flag's name and a refusal text. The predicate states what must hold, so
// false means refusal. The lambda captures nothing, which lets the lists be constexpr; FIELD is
// pasted after "o." and must therefore name a member of CliOptions.
#define ZELKOR_REQUIRE(field, text)                                                     \
    CommandCheck {                                                                      \
        CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.field; }, text \
    }
// WORD must be a string literal, because the text is made by joining adjacent literals:
// "face-inset" becomes "face-inset requires --out". A const char* variable would not compile here.
#define ZELKOR_NEEDS_OUT(word) ZELKOR_REQUIRE(out_given, word " requires --out")

// ---- one face ----
inline constexpr CommandCheck kFaceSplitPlaneChecks[] = {
    ZELKOR_REQUIRE(face_given, "face-split-plane requires --face"),
    ZELKOR_REQUIRE(point_given, "face-split-plane requires --point"),
    ZELKOR_REQUIRE(normal_given, "face-split-plane requires --normal"),
    ZELKOR_NEEDS_OUT("face-split-plane")};
// List order is the order of refusals: with nothing given, the user is told about --face first,
// and about --out only once --face, --a and --b are there.
inline constexpr CommandCheck kFaceSplitEdgeChecks[] = {
    ZELKOR_REQUIRE(face_given, "face-split-edge requires --face"),
    ZELKOR_REQUIRE(a_given, "face-split-edge requires --a"),
    ZELKOR_REQUIRE(b_given, "face-split-edge requires --b"), ZELKOR_NEEDS_OUT("face-split-edge")};
// The lists are inline constexpr so that each source file including this header shares one array
// and no static initialisation runs at start-up.
inline constexpr CommandCheck kFaceExtrudeChecks[] = {
    ZELKOR_REQUIRE(face_given, "face-extrude requires --face"),
    ZELKOR_REQUIRE(vector_given, "face-extrude requires --vector"),
    ZELKOR_NEEDS_OUT("face-extrude")};
// Only the presence of --distance is checked; zero and negative distances pass on to the handler.
inline constexpr CommandCheck kFaceInsetChecks[] = {
    ZELKOR_REQUIRE(face_given, "face-inset requires --face"),
    ZELKOR_REQUIRE(distance_given, "face-inset requires --distance"),
    ZELKOR_NEEDS_OUT("face-inset")};
inline constexpr CommandCheck kFacePushpullChecks[] = {
    ZELKOR_REQUIRE(face_given, "face-pushpull requires --face"),
    ZELKOR_REQUIRE(distance_given, "face-pushpull requires --distance"),
    ZELKOR_NEEDS_OUT("face-pushpull")};
// --closed is not listed because it is an optional switch; leaving it out is a valid run.
inline constexpr CommandCheck kFaceSweepChecks[] = {
    ZELKOR_REQUIRE(face_given, "face-sweep requires --face"),
    ZELKOR_REQUIRE(path_given, "face-sweep requires --path"), ZELKOR_NEEDS_OUT("face-sweep")};
inline constexpr CommandCheck kFaceOffsetChecks[] = {
    ZELKOR_REQUIRE(face_given, "face-offset requires --face"),
    ZELKOR_REQUIRE(distance_given, "face-offset requires --distance"),
    ZELKOR_NEEDS_OUT("face-offset")};

// ---- creation ----
inline constexpr CommandCheck kAddNgonChecks[] = {
    ZELKOR_REQUIRE(points_given, "add-ngon requires --points"), ZELKOR_NEEDS_OUT("add-ngon")};
// --width is mandatory here but optional for create-line, whose entry supplies a default. Dropping
// this check would send the record's unset width to the handler, as run_create_rect uses no
// default.
inline constexpr CommandCheck kCreateRectChecks[] = {
    ZELKOR_REQUIRE(at_given, "create-rect requires --at"),
    ZELKOR_REQUIRE(width_given, "create-rect requires --width"),
    ZELKOR_REQUIRE(depth_given, "create-rect requires --depth"), ZELKOR_NEEDS_OUT("create-rect")};
// --segments is left out on purpose of the rule that each required option has a check:
// segment_count fills it in.
inline constexpr CommandCheck kCreateCircleChecks[] = {
    ZELKOR_REQUIRE(at_given, "create-circle requires --at"),
    ZELKOR_REQUIRE(radius_given, "create-circle requires --radius"),
    ZELKOR_NEEDS_OUT("create-circle")};
// --width has no check because ribbon_width supplies one.
inline constexpr CommandCheck kCreateLineChecks[] = {
    ZELKOR_REQUIRE(a_given, "create-line requires --a"),
    ZELKOR_REQUIRE(b_given, "create-line requires --b"), ZELKOR_NEEDS_OUT("create-line")};
// --at and --a become the centre and the start point of the arc; --segments stays optional, as for
// the circle.
inline constexpr CommandCheck kCreateArcChecks[] = {
    ZELKOR_REQUIRE(at_given, "create-arc requires --at"),
    ZELKOR_REQUIRE(a_given, "create-arc requires --a"),
    ZELKOR_REQUIRE(angle_given, "create-arc requires --angle"), ZELKOR_NEEDS_OUT("create-arc")};

// ---- face-set transforms ----
inline constexpr CommandCheck kFacesFlattenChecks[] = {
    ZELKOR_REQUIRE(faces_given, "faces-flatten requires --faces"),
    ZELKOR_REQUIRE(point_given, "faces-flatten requires --point"),
    ZELKOR_REQUIRE(normal_given, "faces-flatten requires --normal"),
    ZELKOR_NEEDS_OUT("faces-flatten")};
// The into_new switch is not checked, so a run without it is accepted.
inline constexpr CommandCheck kFacesMirrorChecks[] = {
    ZELKOR_REQUIRE(faces_given, "faces-mirror requires --faces"),
    ZELKOR_REQUIRE(point_given, "faces-mirror requires --point"),
    ZELKOR_REQUIRE(normal_given, "faces-mirror requires --normal"),
    ZELKOR_NEEDS_OUT("faces-mirror")};
// The flag is called scale_xyz_given while the text names --scale, the spelling the user types.
inline constexpr CommandCheck kFacesScaleChecks[] = {
    ZELKOR_REQUIRE(faces_given, "faces-scale requires --faces"),
    ZELKOR_REQUIRE(pivot_given, "faces-scale requires --pivot"),
    ZELKOR_REQUIRE(scale_xyz_given, "faces-scale requires --scale"),
    ZELKOR_NEEDS_OUT("faces-scale")};
inline constexpr CommandCheck kFacesScaleFrameChecks[] = {
    ZELKOR_REQUIRE(faces_given, "faces-scale-frame requires --faces"),
    ZELKOR_REQUIRE(size_given, "faces-scale-frame requires --size"),
    ZELKOR_NEEDS_OUT("faces-scale-frame")};
inline constexpr CommandCheck kFacesTranslateChecks[] = {
    ZELKOR_REQUIRE(faces_given, "faces-translate requires --faces"),
    ZELKOR_REQUIRE(delta_given, "faces-translate requires --delta"),
    ZELKOR_NEEDS_OUT("faces-translate")};
// The pivot, axis and angle are each demanded, so no rotation runs on a default pivot or axis. An
// axis of zero length is not caught at this point.
inline constexpr CommandCheck kFacesRotateChecks[] = {
    ZELKOR_REQUIRE(faces_given, "faces-rotate requires --faces"),
    ZELKOR_REQUIRE(pivot_given, "faces-rotate requires --pivot"),
    ZELKOR_REQUIRE(axis_given, "faces-rotate requires --axis"),
    ZELKOR_REQUIRE(angle_given, "faces-rotate requires --angle"), ZELKOR_NEEDS_OUT("faces-rotate")};

// ---- face-set edits ----
#define ZELKOR_FACE_LIST_CHECKS(name, word)                                                        \
    inline constexpr CommandCheck name[] = {ZELKOR_REQUIRE(faces_given, word " requires --faces"), \
                                            ZELKOR_NEEDS_OUT(word)}
// Expands to an array with two checks: "faces-reverse requires --faces", then "faces-reverse
// requires --out". The macro body has no closing semicolon, so the one on this line ends the
// declaration.
ZELKOR_FACE_LIST_CHECKS(kFacesReverseChecks, "faces-reverse");
ZELKOR_FACE_LIST_CHECKS(kFacesEraseChecks, "faces-erase");
ZELKOR_FACE_LIST_CHECKS(kFacesHideChecks, "faces-hide");
ZELKOR_FACE_LIST_CHECKS(kFacesShowChecks, "faces-show");
// --translate is not demanded: without it translation_or_identity gives the identity.
ZELKOR_FACE_LIST_CHECKS(kFacesDuplicateChecks, "faces-duplicate");
#undef ZELKOR_FACE_LIST_CHECKS
// Needs a third check for --mat, which the two-check macro above cannot express, so the list is
// written out; the next two lists are written out for the same reason.
inline constexpr CommandCheck kFacesPaintChecks[] = {
    ZELKOR_REQUIRE(faces_given, "faces-paint requires --faces"),
    ZELKOR_REQUIRE(mat_given, "faces-paint requires --mat"), ZELKOR_NEEDS_OUT("faces-paint")};
inline constexpr CommandCheck kFacesSetLayerChecks[] = {
    ZELKOR_REQUIRE(faces_given, "faces-set-layer requires --faces"),
    ZELKOR_REQUIRE(layer_given, "faces-set-layer requires --layer"),
    ZELKOR_NEEDS_OUT("faces-set-layer")};
inline constexpr CommandCheck kFacesExtrudeChecks[] = {
    ZELKOR_REQUIRE(faces_given, "faces-extrude requires --faces"),
    ZELKOR_REQUIRE(vector_given, "faces-extrude requires --vector"),
    ZELKOR_NEEDS_OUT("faces-extrude")};
// The range check stands after the presence check so that a run without --count is told the option
// is required, not that its value is bad. A count of 0 or -2 fails the second test, 1 passes. It
// is the only range test among these lists.
inline constexpr CommandCheck kFacesArrayChecks[] = {
    ZELKOR_REQUIRE(face_given, "faces-array requires --face"),
    ZELKOR_REQUIRE(count_given, "faces-array requires --count"),
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.count >= 1; },
                 "faces-array: --count must be a positive integer (K>=1)"},
    ZELKOR_REQUIRE(step_given, "faces-array requires --step"), ZELKOR_NEEDS_OUT("faces-array")};
// No --faces check, since the command acts on the whole mesh; --out is all it asks for.
inline constexpr CommandCheck kUnhideAllChecks[] = {ZELKOR_NEEDS_OUT("unhide-all")};

// ---- whole-mesh repair ----
inline constexpr CommandCheck kMeshFillHolesChecks[] = {ZELKOR_NEEDS_OUT("mesh-fill-holes")};
// The tolerance is not demanded, so a run without it uses the value the option record already
// holds. The same is true of the stitch, union and repair lists below.
inline constexpr CommandCheck kWeldVerticesChecks[] = {ZELKOR_NEEDS_OUT("weld-vertices")};
inline constexpr CommandCheck kMeshStitchEdgesChecks[] = {ZELKOR_NEEDS_OUT("mesh-stitch-edges")};
inline constexpr CommandCheck kMeshUnionPairsChecks[] = {ZELKOR_NEEDS_OUT("mesh-union-pairs")};
inline constexpr CommandCheck kMeshRepairChecks[] = {ZELKOR_NEEDS_OUT("mesh-repair")};
// The first two checks together leave exactly one choice. With --face and --all the first refuses;
// with neither, the first passes and the second refuses; with one of them both pass. No run can
// fail both, so their order does not affect which text appears.
inline constexpr CommandCheck kMeshTriangulateChecks[] = {
    CommandCheck{CommandCheck::Kind::kRequire,
                 [](const CliOptions& o) { return !(o.face_given && o.all); },
                 "mesh-triangulate: specify only one of --face or --all"},
    CommandCheck{CommandCheck::Kind::kRequire,
                 [](const CliOptions& o) { return o.face_given || o.all; },
                 "mesh-triangulate requires --face N or --all"},
    ZELKOR_NEEDS_OUT("mesh-triangulate")};

// ---- cutting and combining ----
inline constexpr CommandCheck kMeshBooleanChecks[] = {
    ZELKOR_REQUIRE(src_given, "mesh-boolean requires --src other.zelk (the second solid)"),
    ZELKOR_REQUIRE(op_given, "mesh-boolean requires --op union|subtract|intersect"),
    ZELKOR_NEEDS_OUT("mesh-boolean")};
// --translate is optional here and is handled by translation_or_identity, as for faces-duplicate.
inline constexpr CommandCheck kMeshMergeChecks[] = {
    ZELKOR_REQUIRE(src_given, "mesh-merge requires --src"), ZELKOR_NEEDS_OUT("mesh-merge")};
inline constexpr CommandCheck kMeshSplitPlaneChecks[] = {
    ZELKOR_REQUIRE(point_given, "mesh-split-plane requires --point"),
    ZELKOR_REQUIRE(normal_given, "mesh-split-plane requires --normal"),
    ZELKOR_NEEDS_OUT("mesh-split-plane")};
// The side to keep has to be typed: keep_positive is a plain yes or no, so without its flag an
// unset value would look the same as a chosen side. --cap remains optional.
inline constexpr CommandCheck kMeshSliceChecks[] = {
    ZELKOR_REQUIRE(point_given, "mesh-slice requires --point"),
    ZELKOR_REQUIRE(normal_given, "mesh-slice requires --normal"),
    ZELKOR_REQUIRE(keep_positive_given, "mesh-slice requires --keep pos or --keep neg"),
    ZELKOR_NEEDS_OUT("mesh-slice")};
// --outward is not listed because slice_cap_outward falls back on --normal, which the second check
// guarantees is there.
inline constexpr CommandCheck kMeshSliceCapChecks[] = {
    ZELKOR_REQUIRE(point_given, "mesh-slice-cap requires --point"),
    ZELKOR_REQUIRE(normal_given, "mesh-slice-cap requires --normal"),
    ZELKOR_NEEDS_OUT("mesh-slice-cap")};
// Asks only that a path was given; how many points it holds is not tested here.
inline constexpr CommandCheck kMeshKnifeChecks[] = {
    ZELKOR_REQUIRE(path_given, "mesh-knife requires --path"), ZELKOR_NEEDS_OUT("mesh-knife")};
#undef ZELKOR_NEEDS_OUT
#undef ZELKOR_REQUIRE

// ---- preparations ----
// The move of faces-duplicate and mesh-merge: the translation by --translate
// when it was given, the identity otherwise.
Mat4 translation_or_identity(const CliOptions& o);
// The cap direction of mesh-slice-cap: --outward when given, else --normal.
Vec3 slice_cap_outward(const CliOptions& o);
// The ribbon width of create-line: --width when given, else 0.01 (1 cm).
float ribbon_width(const CliOptions& o);
// The segment count of create-circle and create-arc: --segments when given, else 24.
std::int32_t segment_count(const CliOptions& o);

// ---- entries ----
int run_face_pushpull(const CliOptions& o);
// Each entry has the same signature, int from a const CliOptions&, so that registry rows can treat
// them alike; the returned int is the handler's exit code.
int run_face_extrude(const CliOptions& o);
int run_face_inset(const CliOptions& o);
int run_face_offset(const CliOptions& o);
int run_face_sweep(const CliOptions& o);
int run_face_split_edge(const CliOptions& o);
int run_face_split_plane(const CliOptions& o);
int run_add_ngon(const CliOptions& o);
int run_create_rect(const CliOptions& o);
int run_create_circle(const CliOptions& o);
int run_create_arc(const CliOptions& o);
int run_create_line(const CliOptions& o);
// Has no check list in this header, because --out is optional for it; the entry passes out_given
// on. run_reverse_faces is the only other entry like this.
int run_clear_mesh(const CliOptions& o);
int run_faces_translate(const CliOptions& o);
int run_faces_rotate(const CliOptions& o);
int run_faces_scale(const CliOptions& o);
int run_faces_scale_frame(const CliOptions& o);
int run_faces_flatten(const CliOptions& o);
int run_faces_mirror(const CliOptions& o);
int run_faces_duplicate(const CliOptions& o);
int run_faces_erase(const CliOptions& o);
int run_faces_extrude(const CliOptions& o);
int run_faces_hide(const CliOptions& o);
int run_faces_show(const CliOptions& o);
int run_faces_paint(const CliOptions& o);
int run_faces_set_layer(const CliOptions& o);
int run_faces_reverse(const CliOptions& o);
int run_faces_array(const CliOptions& o);
int run_reverse_faces(const CliOptions& o);
int run_unhide_all(const CliOptions& o);
int run_mesh_fill_holes(const CliOptions& o);
int run_weld_vertices(const CliOptions& o);
int run_mesh_stitch_edges(const CliOptions& o);
int run_mesh_union_pairs(const CliOptions& o);
int run_mesh_repair(const CliOptions& o);
// Call it only after kMeshTriangulateChecks has passed: the entry itself does not reject a run
// with both --face and --all.
int run_mesh_triangulate(const CliOptions& o);
int run_mesh_boolean(const CliOptions& o);
int run_mesh_merge(const CliOptions& o);
int run_mesh_split_plane(const CliOptions& o);
int run_mesh_slice(const CliOptions& o);
int run_mesh_slice_cap(const CliOptions& o);
int run_mesh_knife(const CliOptions& o);

}  // namespace zelkor
