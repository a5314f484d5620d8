// What the registry rows of the document commands need: the checks each branch
// makes before its handler (in order, each with its refusal text) and the
// entries that hand the typed options to cmd_<name>. Each entry is a pure
// function of the option record; the preparation it makes is exposed so that
// tests can check it against the option record directly.
#pragma once

#include "cli/command_registry.h"
#include "core/document/node_batch.h"
#include "core/math/vec.h"

namespace zelkor {

#define ZELKOR_REQUIRE(field, text)                                                     \
    CommandCheck {                                                                      \
        CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.field; }, text \
    }
inline constexpr CommandCheck kAddGuideChecks[] = {
    ZELKOR_REQUIRE(a_given, "add-guide requires --a"),
    ZELKOR_REQUIRE(b_given, "add-guide requires --b"),
    ZELKOR_REQUIRE(out_given, "add-guide requires --out")};
inline constexpr CommandCheck kCreateInstanceChecks[] = {
    ZELKOR_REQUIRE(def_id_given, "create-instance requires --def-id"),
    ZELKOR_REQUIRE(out_given, "create-instance requires --out")};
inline constexpr CommandCheck kInstanceArrayChecks[] = {
    ZELKOR_REQUIRE(def_id_given, "instance-array requires --def-id"),
    ZELKOR_REQUIRE(count_given, "instance-array requires --count"),
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.count >= 1; },
                 "instance-array: --count must be a positive integer (K>=1)"},
    ZELKOR_REQUIRE(step_given, "instance-array requires --step"),
    ZELKOR_REQUIRE(out_given, "instance-array requires --out")};
inline constexpr CommandCheck kMakeGroupChecks[] = {
    ZELKOR_REQUIRE(faces_given, "make-group requires --faces"),
    ZELKOR_REQUIRE(out_given, "make-group requires --out")};
inline constexpr CommandCheck kMirrorNodeChecks[] = {
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return !o.name.empty(); },
                 "mirror-node requires --name"},
    ZELKOR_REQUIRE(normal_given, "mirror-node requires --normal"),
    ZELKOR_REQUIRE(out_given, "mirror-node requires --out"),
    // The plane through --point takes a normal of a squared length above 0.5, which the
    // mirror refuses otherwise (the mirror through the node's origin takes any direction).
    CommandCheck{
        CommandCheck::Kind::kRequire,
        [](const CliOptions& o) { return !o.point_given || length_squared(o.normal) > 0.5f; },
        "mirror-node: with --point, --normal must be X,Y,Z of a squared length above 0.5 (a "
        "length above 0.70711)"}};
inline constexpr CommandCheck kAddDimChecks[] = {
    ZELKOR_REQUIRE(a_given, "add-dim requires --a"),
    ZELKOR_REQUIRE(b_given, "add-dim requires --b"),
    ZELKOR_REQUIRE(out_given, "add-dim requires --out")};
inline constexpr CommandCheck kDimChainChecks[] = {CommandCheck{
    CommandCheck::Kind::kRequire, [](const CliOptions& o) { return o.a_given && o.b_given; },
    "dim-chain requires --a X,Y,Z and --b X,Y,Z (the two ends of the drag)"}};
inline constexpr CommandCheck kClearTexturesChecks[] = {
    ZELKOR_REQUIRE(out_given, "clear-textures requires --out")};
inline constexpr CommandCheck kFindNameChecks[] = {
    CommandCheck{CommandCheck::Kind::kRequire, [](const CliOptions& o) { return !o.name.empty(); },
                 "find-name requires --name \"term[;term...]\""}};
#define ZELKOR_NODE_GATE(word)                                                              \
    ZELKOR_REQUIRE(nodes_given,                                                             \
                   word " requires --nodes TEXT (the node set it acts on; find-nodes with " \
                        "the same flags shows you exactly that set first). An EMPTY query " \
                        "matches EVERY node under --node-match contains, so pass --nodes "  \
                        "\"\" if that is really what you mean")
inline constexpr CommandCheck kAlignNodesChecks[] = {ZELKOR_NODE_GATE("align-nodes")};
inline constexpr CommandCheck kBatchRenameChecks[] = {ZELKOR_NODE_GATE("batch-rename")};
inline constexpr CommandCheck kIsolateChecks[] = {ZELKOR_NODE_GATE("isolate")};
#undef ZELKOR_NODE_GATE
#undef ZELKOR_REQUIRE
// groups and instances have no X,Y,Z scale: --scale 2,2,2 would otherwise ask for nothing.
inline constexpr CommandCheck kNodeVerbChecks[] = {
    CommandCheck{CommandCheck::Kind::kRequire,
                 [](const CliOptions& o) { return o.scale_given || !o.scale_xyz_given; },
                 "--scale must be a number"}};

// The edits of the list-and-edit commands (cli/command_edits.h): a run makes at most one.
// A text verb given an empty text asks for nothing, as its handler reads it.
inline constexpr bool (*kRenames)(const CliOptions&) = [](const CliOptions& o) {
    return !o.rename.empty();
};
inline constexpr CommandEdit kTagEdits[] = {
    {"--add"}, {"--visible"}, {"--rename", kRenames}, {"--delete"}, {"--duplicate"}};
inline constexpr CommandEdit kSceneEdits[] = {
    {"--add"}, {"--rename", kRenames}, {"--delete"}, {"--duplicate"}, {"--update-from"}};
inline constexpr CommandEdit kSectionEdits[] = {
    {"--add"}, {"--active"}, {"--rename", kRenames}, {"--delete"}, {"--update-from"}};
// The values of a light are one edit: of the light --add adds, or of the light named.
inline constexpr CommandEdit kLightEdits[] = {
    {"--add --enabled --light-kind --light-pos --light-dir --light-up --light-colour "
     "--light-color --light-size --light-cone --light-intensity"},
    {"--delete"}};
inline constexpr CommandEdit kLabelEdits[] = {
    {"--add --label-text --label-at --label-height --label-tag"}, {"--delete"}};
inline constexpr CommandEdit kLayerEdits[] = {{"--layer --visible"}};
inline constexpr CommandEdit kMaterialEdits[] = {
    {"--add"},      {"--rename", kRenames}, {"--albedo"},   {"--roughness"},
    {"--metallic"}, {"--opacity"},          {"--duplicate"}};
inline constexpr CommandEdit kMaterialUvEdits[] = {
    {"--uv-pattern --uv-scale --uv-offset --uv-rotation"}};
inline constexpr CommandEdit kDefinitionEdits[] = {
    {"--rename", kRenames}, {"--delete"}, {"--duplicate"}, {"--category"}};
// groups and instances: --make-unique is an edit of instances alone (groups does not read
// it, so its word is refused there and left out of what groups names).
inline constexpr CommandEdit kNodeEdits[] = {
    {"--delete"},
    {"--duplicate"},
    {"--make-unique"},
    {"--bake"},
    {"--reparent", [](const CliOptions& o) { return !o.reparent.empty(); }},
    {"--visible"},
    {"--translate"},
    {"--position"},
    {"--scale"},
    {"--set-scale"},
    {"--rotate"},
    {"--tag", [](const CliOptions& o) { return !o.tag.empty(); }},
    {"--rename", kRenames}};
// dim-reanchor only checks the dimensions unless --fix re-derives them.
inline constexpr CommandEdit kDimReanchorEdits[] = {{"--fix"}};

// The preparations the rows make: the input path as given, the output path only when
// --out was given (an empty path otherwise), and the rename rule from the rename options.
std::filesystem::path in_path(const CliOptions& o);
std::filesystem::path optional_out(const CliOptions& o);
RenameRule rename_rule_of(const CliOptions& o);
// --index as the handlers take it: its low 32 bits, signed (the scan has
// refused values above 2^32 - 1).
std::int32_t index_low_bits(const CliOptions& o);
// Which light values the light flags set, from the flags taken in order.
struct LightValuesGiven;
LightValuesGiven light_values_given(const CliOptions& o);
// The first of the label flags given (the values of the label --add adds), empty for none.
std::string label_value_flag(const CliOptions& o);

int run_create_instance(const CliOptions& o);
int run_instance_array(const CliOptions& o);
int run_make_group(const CliOptions& o);
int run_explode(const CliOptions& o);
int run_mirror_node(const CliOptions& o);
int run_scenes(const CliOptions& o);
int run_sections(const CliOptions& o);
int run_lights(const CliOptions& o);
int run_labels(const CliOptions& o);
int run_add_dim(const CliOptions& o);
int run_dims(const CliOptions& o);
int run_dim_chain(const CliOptions& o);
int run_dim_auto(const CliOptions& o);
int run_dim_reanchor(const CliOptions& o);
int run_clear_dims(const CliOptions& o);
// dim-auto's axis: --axis when given, else (1, 0, 0).
Vec3 dim_auto_axis(const CliOptions& o);
int run_layers(const CliOptions& o);
int run_materials(const CliOptions& o);
int run_mat_uv(const CliOptions& o);
int run_clear_textures(const CliOptions& o);
int run_groups(const CliOptions& o);
int run_instances(const CliOptions& o);
int run_defs(const CliOptions& o);
int run_tags(const CliOptions& o);
int run_find_name(const CliOptions& o);
int run_find_nodes(const CliOptions& o);
int run_isolate(const CliOptions& o);
int run_align_nodes(const CliOptions& o);
int run_batch_rename(const CliOptions& o);
int run_add_guide(const CliOptions& o);
int run_guides(const CliOptions& o);
int run_clear_guides(const CliOptions& o);
int run_clear_doc(const CliOptions& o);
int run_purge_report(const CliOptions& o);

}  // namespace zelkor
