// Row entries of the document commands: option record in, typed handler call
// out, with no conversion beyond what the handlers are owed.
#include "cli/commands/document_rows.h"

#include "cli/commands/document_handlers.h"

namespace zelkor {

std::filesystem::path in_path(const CliOptions& o) {
    return std::filesystem::path(o.in);
}

std::filesystem::path optional_out(const CliOptions& o) {
    return o.out_given ? o.out : std::filesystem::path();
}

// Copies field by field because the options and the rule are separate types. A new rename option
// has to be added here as well, or the rule keeps its own default for it without any error.
RenameRule rename_rule_of(const CliOptions& o) {
    const RenameSpec& s = o.rename_spec;
    RenameRule rule;
    rule.find = s.find;
    rule.replace = s.replace;
    rule.pattern = s.pattern;
    rule.start = s.start;
    rule.step = s.step;
    rule.pad = s.pad;
    rule.strict = s.strict;
    rule.dry_run = s.dry_run;
    return rule;
}

// The first cast keeps the low 32 bits and the second reads them as signed: 5 stays 5, 2147483648
// becomes -2147483648 and 4294967295 becomes -1. Handlers can therefore receive a negative index
// from a positive option.
std::int32_t index_low_bits(const CliOptions& o) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(o.index));
}

// Passes o.out as it is, without optional_out, because the row checks have already demanded --out.
int run_create_instance(const CliOptions& o) {
    return cmd_create_instance(in_path(o), o.out, o.def_id, o.name, o.at);
}
int run_instance_array(const CliOptions& o) {
    return cmd_instance_array(in_path(o), o.out, o.def_id, o.count, o.step);
}
int run_make_group(const CliOptions& o) {
    return cmd_make_group(in_path(o), o.out, o.faces, o.name);
}
// The index is widened here and does not go through index_low_bits, so 4294967295 arrives as that
// number and not as -1.
int run_explode(const CliOptions& o) {
    return cmd_explode(in_path(o), o.out, o.out_given, static_cast<std::uint64_t>(o.index));
}
int run_mirror_node(const CliOptions& o) {
    return cmd_mirror_node(in_path(o), o.out, o.name, o.normal, o.point_given, o.point);
}
int run_scenes(const CliOptions& o) {
    return cmd_scenes(in_path(o), optional_out(o), o.name, o.index_given, index_low_bits(o), o.add, o.rename,
                      o.delete_entry, o.duplicate, o.update_from_given, o.update_from);
}
int run_sections(const CliOptions& o) {
    return cmd_sections(in_path(o), optional_out(o), o.name, o.index_given, index_low_bits(o), o.add,
                        o.active_given, o.active, o.rename, o.delete_entry, o.update_from_given,
                        o.update_from);
}
// Turns the typed words into markers. For --light-color followed by --light-pos it sets colour and
// position and leaves --light-color in first_flag.
LightValuesGiven light_values_given(const CliOptions& o) {
    LightValuesGiven given;
    // Pairs each flag with a pointer to the member it sets, which lets two spellings share one
    // member. A new light flag needs an entry here and a place in kLightEdits.
    const struct {
        const char* flag;
        bool LightValuesGiven::*value;
    } flags[] = {{"--light-kind", &LightValuesGiven::kind},
                 {"--light-pos", &LightValuesGiven::position},
                 {"--light-dir", &LightValuesGiven::direction},
                 {"--light-up", &LightValuesGiven::up},
                 {"--light-size", &LightValuesGiven::size},
                 {"--light-colour", &LightValuesGiven::colour},
                 {"--light-color", &LightValuesGiven::colour},
                 {"--light-intensity", &LightValuesGiven::intensity},
                 {"--light-cone", &LightValuesGiven::cone}};
    // The words are the outer loop so that first_flag follows the order of typing. With the loops
    // swapped it would follow the order of the table.
    for (const std::string& word : o.taken) {
        for (const auto& f : flags) {
            if (word != f.flag) continue;
            // f.value is resolved first, and .* then applies that member pointer to given.
            given.*f.value = true;
            // Set while still empty, so later flags, or the same flag typed again, do not replace
            // it.
            if (given.first_flag.empty()) given.first_flag = word;
        }
    }
    return given;
}
int run_lights(const CliOptions& o) {
    return cmd_lights(in_path(o), optional_out(o), o.name, o.index_given, index_low_bits(o), o.add,
                      o.light, light_values_given(o), o.enabled_given, o.enabled, o.delete_entry);
}
// Goes through the typed words first, as light_values_given does: with --label-at typed before
// --label-text it returns --label-at, although the text flag is listed earlier.
std::string label_value_flag(const CliOptions& o) {
    for (const std::string& word : o.taken) {
        for (const char* flag : {"--label-text", "--label-at", "--label-height", "--label-tag"}) {
            if (word == flag) return word;
        }
    }
    return {};
}
int run_labels(const CliOptions& o) {
    return cmd_labels(in_path(o), optional_out(o), o.add, o.delete_entry, o.index_given,
                      index_low_bits(o), o.label, label_value_flag(o));
}
// Tests whether an axis was given, not its value, so an axis typed as 0,0,0 is passed on
// unchanged.
Vec3 dim_auto_axis(const CliOptions& o) {
    return o.axis_given ? o.axis : Vec3{1.0f, 0.0f, 0.0f};
}
int run_add_dim(const CliOptions& o) {
    return cmd_add_dim(in_path(o), o.out, o.a, o.b);
}
int run_dims(const CliOptions& o) {
    return cmd_dims(in_path(o));
}
int run_dim_chain(const CliOptions& o) {
    return cmd_dim_chain(in_path(o), o.out, o.out_given, o.a, o.b, o.offset, o.overall);
}
int run_dim_auto(const CliOptions& o) {
    return cmd_dim_auto(in_path(o), o.out, o.out_given, dim_auto_axis(o), o.offset, o.pitch,
                        o.overall);
}
int run_dim_reanchor(const CliOptions& o) {
    return cmd_dim_reanchor(in_path(o), o.out, o.out_given, o.fix);
}
int run_clear_dims(const CliOptions& o) {
    return cmd_clear_dims(in_path(o), o.out, o.out_given);
}
int run_layers(const CliOptions& o) {
    return cmd_layers(in_path(o), optional_out(o), o.layer_given, o.layer, o.visible_given, o.visible);
}
// Splits the albedo into its three floats in r, g, b order. The arguments are positional and
// duplicate and add are both bool, so swapping them would still compile.
int run_materials(const CliOptions& o) {
    return cmd_materials(in_path(o), optional_out(o), o.name, o.index_given, index_low_bits(o), o.rename,
                         o.albedo_given, o.albedo.x, o.albedo.y, o.albedo.z, o.roughness_given,
                         o.roughness, o.metallic_given, o.metallic, o.opacity_given, o.opacity,
                         o.duplicate, o.add);
}
// The first element of uv_scale goes to w and the second to h; uv_offset fills u and v in the same
// way.
int run_mat_uv(const CliOptions& o) {
    return cmd_mat_uv(in_path(o), o.out, o.out_given, o.name, o.index_given, index_low_bits(o),
                      o.uv_pattern_given, o.uv_pattern, o.uv_scale_given, o.uv_scale[0],
                      o.uv_scale[1], o.uv_offset_given, o.uv_offset[0], o.uv_offset[1],
                      o.uv_rotation_given, o.uv_rotation);
}
int run_clear_textures(const CliOptions& o) {
    return cmd_clear_textures(in_path(o), o.out);
}
// make_unique is not handed over, since cmd_groups has no such parameter; apart from that the
// arguments match those of run_instances.
int run_groups(const CliOptions& o) {
    return cmd_groups(in_path(o), optional_out(o), o.name, o.visible_given, o.visible, o.rename, o.tag,
                      o.translate_given, o.translate, o.position_given, o.position, o.scale_given,
                      o.scale, o.set_scale_given, o.set_scale, o.rotate_given, o.rotate,
                      o.duplicate, o.delete_entry, o.reparent, o.bake);
}
// Many neighbouring arguments share a type, such as scale and set_scale or make_unique and bake,
// so the order has to be checked against the declaration by hand when one is added.
int run_instances(const CliOptions& o) {
    return cmd_instances(in_path(o), optional_out(o), o.name, o.visible_given, o.visible, o.rename, o.tag,
                         o.translate_given, o.translate, o.position_given, o.position,
                         o.scale_given, o.scale, o.set_scale_given, o.set_scale, o.rotate_given,
                         o.rotate, o.duplicate, o.delete_entry, o.reparent, o.make_unique, o.bake);
}
// category has a marker, so an empty category can be told from none given; rename has none, and
// empty text there means no rename.
int run_defs(const CliOptions& o) {
    return cmd_defs(in_path(o), optional_out(o), o.name, o.rename, o.delete_entry, o.duplicate, o.category_given,
                    o.category);
}
int run_tags(const CliOptions& o) {
    return cmd_tags(in_path(o), optional_out(o), o.name, o.index_given, index_low_bits(o), o.add,
                    o.visible_given, o.visible, o.rename, o.delete_entry, o.duplicate);
}
// The search terms travel in the name option, as one text separated by semicolons; the row check
// has already refused an empty one.
int run_find_name(const CliOptions& o) {
    return cmd_find_name(in_path(o), o.name);
}
int run_find_nodes(const CliOptions& o) {
    return cmd_find_nodes(in_path(o), o.out_given, o.node_query);
}
int run_isolate(const CliOptions& o) {
    return cmd_isolate(in_path(o), optional_out(o), o.node_query, o.isolate_hide_loose);
}
int run_align_nodes(const CliOptions& o) {
    return cmd_align_nodes(in_path(o), optional_out(o), o.node_query, o.align_axis, o.align_mode);
}
// Query and rule stay separate: node_query picks the nodes, and rename_rule_of says how their
// names change.
int run_batch_rename(const CliOptions& o) {
    return cmd_batch_rename(in_path(o), optional_out(o), o.node_query, rename_rule_of(o));
}
int run_add_guide(const CliOptions& o) {
    return cmd_add_guide(in_path(o), o.out, o.a, o.b);
}
int run_guides(const CliOptions& o) {
    return cmd_guides(in_path(o));
}
int run_clear_guides(const CliOptions& o) {
    return cmd_clear_guides(in_path(o), o.out, o.out_given);
}
// Passes both o.out and out_given, since the handler needs to know whether the path was typed
// before it settles the file to write.
int run_clear_doc(const CliOptions& o) {
    return cmd_clear_doc(in_path(o), o.out, o.out_given);
}
// Passes the marker without the path, which is all the handler needs to refuse --out.
int run_purge_report(const CliOptions& o) {
    return cmd_purge_report(in_path(o), o.out_given);
}

}  // namespace zelkor
