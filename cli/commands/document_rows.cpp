// Row entries of the document commands: option record in, typed handler call
// out, with no conversion beyond what the handlers are owed.
#include "cli/commands/document_rows.h"

#include "cli/commands/document_handlers.h"

namespace zelkor {
namespace {

std::filesystem::path in_path(const CliOptions& o) {
    return std::filesystem::path(o.in);
}

}  // namespace

std::filesystem::path optional_out(const CliOptions& o) {
    return o.out_given ? o.out : std::filesystem::path();
}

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

int run_groups(const CliOptions& o) {
    return cmd_groups(in_path(o), o.name, o.visible_given, o.visible, o.rename, o.tag,
                      o.translate_given, o.translate, o.position_given, o.position, o.scale_given,
                      o.scale, o.set_scale_given, o.set_scale, o.rotate_given, o.rotate,
                      o.duplicate, o.delete_entry, o.reparent, o.bake);
}
int run_instances(const CliOptions& o) {
    return cmd_instances(in_path(o), o.name, o.visible_given, o.visible, o.rename, o.tag,
                         o.translate_given, o.translate, o.position_given, o.position,
                         o.scale_given, o.scale, o.set_scale_given, o.set_scale, o.rotate_given,
                         o.rotate, o.duplicate, o.delete_entry, o.reparent, o.make_unique, o.bake);
}
int run_defs(const CliOptions& o) {
    return cmd_defs(in_path(o), o.name, o.rename, o.delete_entry, o.duplicate, o.category_given,
                    o.category);
}
int run_tags(const CliOptions& o) {
    // The scan bounds --index to 32 bits; the handler takes those bits signed.
    return cmd_tags(in_path(o), o.name, o.index_given,
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(o.index)), o.add,
                    o.visible_given, o.visible, o.rename, o.delete_entry, o.duplicate);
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
int run_clear_doc(const CliOptions& o) {
    return cmd_clear_doc(in_path(o), o.out, o.out_given);
}
int run_purge_report(const CliOptions& o) {
    return cmd_purge_report(in_path(o), o.out_given);
}

}  // namespace zelkor
