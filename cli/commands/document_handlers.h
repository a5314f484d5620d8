// The handlers of the console's document commands: node verbs, placement and
// grouping, node-set search and batch edits, collections (definitions, tags,
// scenes, sections, lights, labels, layers, materials), dimensions, guides, clearing and the purge report.
// One cmd_<name> per command word, typed options in, exit code out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/document/document.h"
#include "core/document/node_batch.h"
#include "core/document/node_search.h"
#include "core/math/vec.h"

namespace zelkor {

// ---- Group and instance node verbs (node_verbs.cpp) ----------------------------
int cmd_groups(const std::filesystem::path& in, const std::filesystem::path& out,
    const std::string& name, bool visible_given,
               bool visible, const std::string& rename, const std::string& tag,
               bool translate_given, Vec3 translate, bool position_given, Vec3 position,
               bool scale_given, float scale, bool set_scale_given, float set_scale,
               bool rotate_given, Vec3 rotate, bool duplicate, bool delete_node,
               const std::string& reparent, bool bake);
// Takes what cmd_groups takes, plus make_unique just before bake. A value with a _given marker
// counts when its marker is true, since a default such as 0 could also be a real request. rename,
// tag and reparent have no marker: empty text asks for nothing. out is an empty path when --out
// was not given.
int cmd_instances(const std::filesystem::path& in, const std::filesystem::path& out,
    const std::string& name, bool visible_given,
                  bool visible, const std::string& rename, const std::string& tag,
                  bool translate_given, Vec3 translate, bool position_given, Vec3 position,
                  bool scale_given, float scale, bool set_scale_given, float set_scale,
                  bool rotate_given, Vec3 rotate, bool duplicate, bool delete_node,
                  const std::string& reparent, bool make_unique, bool bake);

// ---- Instance placement and grouping (node_placement.cpp) ----------------------
int cmd_create_instance(const std::filesystem::path& in, const std::filesystem::path& out,
                        const std::string& def_id, const std::string& name, Vec3 at);
// count is signed, and the row check refuses a value below 1 before this is reached, so any other
// caller has to keep count >= 1 itself.
int cmd_instance_array(const std::filesystem::path& in, const std::filesystem::path& out,
                       const std::string& def_id, std::int32_t count, Vec3 step);
// The row checks that --faces and --out were given, but not what the face list holds, so an empty
// list is not ruled out by the time it gets here.
int cmd_make_group(const std::filesystem::path& in, const std::filesystem::path& out,
                   const std::vector<std::uint32_t>& faces, const std::string& name);
// There is no index_given here, so an index left out cannot be told from one equal to the option's
// default. The index is 64 bits wide and unsigned, unlike the signed 32-bit index of the
// collection commands.
int cmd_explode(const std::filesystem::path& in, const std::filesystem::path& out, bool out_given,
                std::uint64_t index);
int cmd_mirror_node(const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::string& name, Vec3 normal, bool point_given, Vec3 point);

// ---- Node search, isolate, align and batch rename (node_sets.cpp) --------------
int cmd_find_name(const std::filesystem::path& in, const std::string& terms);
// Gets the fact that --out was given but no path, so it has nowhere to write. The query is the
// same record that isolate, align-nodes and batch-rename act on, which lets a user preview their
// set here.
int cmd_find_nodes(const std::filesystem::path& in, bool out_given, const NodeQuery& query);
// The row refuses the run unless --nodes was given, because an empty query can match every node.
// An empty query that reaches this handler was therefore asked for explicitly.
int cmd_isolate(const std::filesystem::path& in, const std::filesystem::path& out,
                const NodeQuery& query, bool hide_loose);
// axis and mode arrive as the small codes held in the option record; the row passes them on
// without a check of its own.
int cmd_align_nodes(const std::filesystem::path& in, const std::filesystem::path& out,
                    const NodeQuery& query, std::uint8_t axis, std::uint8_t mode);
// A dry run is asked for inside the rule (rule.dry_run) and not by leaving out the path, so both
// have to be looked at before anything is written.
int cmd_batch_rename(const std::filesystem::path& in, const std::filesystem::path& out,
                     const NodeQuery& query, const RenameRule& rule);

// ---- Definitions and tags (collection_commands.cpp) ------------------------------
int cmd_defs(const std::filesystem::path& in, const std::filesystem::path& out,
    const std::string& name, const std::string& rename,
             bool delete_entry, bool duplicate, bool category_given, const std::string& category);
// The tag can be named by name or by index, and index means something only with index_given, as 0
// is also a plausible default.
int cmd_tags(const std::filesystem::path& in, const std::filesystem::path& out,
    const std::string& name, bool index_given,
             std::int32_t index, bool add, bool visible_given, bool visible,
             const std::string& rename, bool delete_entry, bool duplicate);

// ---- Scenes, sections, lights and labels (view_collections.cpp) -----------------
int cmd_scenes(const std::filesystem::path& in, const std::filesystem::path& out,
    const std::string& name, bool index_given,
               std::int32_t index, bool add, const std::string& rename, bool delete_entry,
               bool duplicate, bool update_from_given, std::int64_t update_from);
// update_from is 64 bits wide and signed while index is 32 bits, so the two should not be passed
// through the same narrowing.
int cmd_sections(const std::filesystem::path& in, const std::filesystem::path& out,
    const std::string& name, bool index_given,
                 std::int32_t index, bool add, bool active_given, bool active,
                 const std::string& rename, bool delete_entry, bool update_from_given,
                 std::int64_t update_from);
// The values of a light that the command line set (the light flags have no given-markers
// of their own): --add takes them for the new light, an edit changes only them.
struct LightValuesGiven {
    // All false means that no light flag was typed. light_values_given in document_rows.cpp sets
    // these, and both spellings of the colour flag set the one colour member.
    bool kind = false, position = false, direction = false, up = false, size = false,
         colour = false, intensity = false, cone = false;
    // Keeps the word as it was typed, so a refusal shows --light-color to a user who wrote that
    // spelling.
    std::string first_flag;  // the first of their flags given, for a refusal that names it
    // A new marker must be added to this expression too, or a run that sets just that value looks
    // like one that sets none. first_flag is not consulted; light_values_given fills it together
    // with the first marker, so the two agree.
    bool any() const {
        return kind || position || direction || up || size || colour || intensity || cone;
    }
};
// light is passed whole, defaults included, so its values alone do not show what was asked for. An
// edit has to go by given, or it would overwrite the other values of an existing light with
// defaults.
int cmd_lights(const std::filesystem::path& in, const std::filesystem::path& out,
               const std::string& name, bool index_given, std::int32_t index, bool add,
               const Light& light, const LightValuesGiven& given, bool enabled_given, bool enabled,
               bool delete_entry);
// VALUE_FLAG: the first label flag given (--label-text, --label-at ...), empty for none.
int cmd_labels(const std::filesystem::path& in, const std::filesystem::path& out, bool add,
               bool delete_entry, bool index_given, std::int32_t index, const TextLabel& label,
               const std::string& value_flag);

// ---- Layers and materials (paint_commands.cpp) ------------------------------------
int cmd_layers(const std::filesystem::path& in, const std::filesystem::path& out,
    bool layer_given, std::uint32_t layer,
               bool visible_given, bool visible);
// One marker, albedo_given, covers r, g and b together, so a single channel cannot be changed
// alone.
int cmd_materials(const std::filesystem::path& in, const std::filesystem::path& out,
    const std::string& name, bool index_given,
                  std::int32_t index, const std::string& rename, bool albedo_given, float r,
                  float g, float b, bool roughness_given, float roughness, bool metallic_given,
                  float metallic, bool opacity_given, float opacity, bool duplicate, bool add);
// w and h go with scale_given, u and v with offset_given. out may be passed even when --out was
// not typed, so out_given is what decides.
int cmd_mat_uv(const std::filesystem::path& in, const std::filesystem::path& out, bool out_given,
               const std::string& name, bool index_given, std::int32_t index, bool pattern_given,
               std::uint8_t pattern, bool scale_given, float w, float h, bool offset_given,
               float u, float v, bool rotation_given, float rotation);
// Has no out_given because the row check already refuses a run without --out.
int cmd_clear_textures(const std::filesystem::path& in, const std::filesystem::path& out);

// ---- Dimensions (dimension_commands.cpp) -----------------------------------------
int cmd_add_dim(const std::filesystem::path& in, const std::filesystem::path& out, Vec3 a,
                Vec3 b);
int cmd_dims(const std::filesystem::path& in);
// The row demands a and b but not --out, which is why out_given travels with the path.
int cmd_dim_chain(const std::filesystem::path& in, const std::filesystem::path& out,
                  bool out_given, Vec3 a, Vec3 b, float offset, bool overall);
// axis has no marker: the row has already put (1, 0, 0) in place of an axis that was not given.
int cmd_dim_auto(const std::filesystem::path& in, const std::filesystem::path& out,
                 bool out_given, Vec3 axis, float offset, float pitch, bool overall);
int cmd_dim_reanchor(const std::filesystem::path& in, const std::filesystem::path& out,
                     bool out_given, bool fix);
int cmd_clear_dims(const std::filesystem::path& in, const std::filesystem::path& out,
                   bool out_given);

// ---- Guides, clearing and the purge report (document_reports.cpp) ---------------
int cmd_add_guide(const std::filesystem::path& in, const std::filesystem::path& out, Vec3 a,
                  Vec3 b);
int cmd_guides(const std::filesystem::path& in);
// Without --out this prints how many guides would go and leaves the file as it is.
int cmd_clear_guides(const std::filesystem::path& in, const std::filesystem::path& out,
                     bool out_given);
// Unlike cmd_clear_guides, a run without --out does not stop after the report: write_back_target
// is asked for the file to write.
int cmd_clear_doc(const std::filesystem::path& in, const std::filesystem::path& out,
                  bool out_given);
// out_given is taken for the sake of refusing it: the report writes no model, and --out ends the
// run with exit code 1.
int cmd_purge_report(const std::filesystem::path& in, bool out_given);

}  // namespace zelkor
