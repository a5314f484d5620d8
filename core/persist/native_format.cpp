// The frame of the native format: header and end lines, the dispatch of the
// top-level sections, the model's MESH block, and the test of what makes a
// read succeed. One pass over the text. Material, tag and layer ids are taken
// as read; every place that indexes a list with one checks the bound there.
#include "core/persist/native_format.h"

#include <string_view>

#include "core/document/model_bounds.h"
#include "core/persist/line_fields.h"
#include "core/persist/memory_stream.h"
#include "core/persist/mesh_block.h"
#include "core/persist/native_sections.h"
#include "core/persist/read_failure.h"

namespace zelkor {

namespace {

using native::ReadTarget;
using native::SectionEntry;

constexpr SectionEntry kSectionEntries[] = {
    {"LENGTH_UNIT", native::read_length_unit},
    {"UNITS_OPTIONS", native::read_units_options},
    {"VIEW ", native::read_view},
    {"SHADOW_INFO", native::read_shadow_info},
    {"MATERIALS", native::read_materials},
    {"MATERIALUV", native::read_material_uv},
    {"SCENES", native::read_scenes},
    {"SCENEPROPS", native::read_scene_props},
    {"SECTIONS", native::read_sections},
    {"LIGHTS", native::read_lights},
    {"LABELS", native::read_labels},
    {"TAGS", native::read_tags},
    {"DEFINITIONS", native::read_definitions},
    {"INSTANCES", native::read_instances},
    {"GROUPS", native::read_groups},
    {"NODE_ORDER", native::read_node_order},
};

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Removes every carriage return that stands directly before a line feed.
void drop_carriage_returns(std::string& text) {
    if (text.find('\r') == std::string::npos) return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        text[out++] = text[i];
    }
    text.resize(out);
}

bool mesh_has_content(const Mesh& mesh) {
    return mesh.count_alive_faces() > 0 || !mesh.curves().empty() || !mesh.guides().empty() ||
           !mesh.notes().empty() || !mesh.dimensions().empty() || has_loose_edge(mesh);
}

// Whatever the program can have saved counts, so that every saved model loads.
bool holds_content(const ReadTarget& t, const Mesh& model_mesh) {
    const Document& d = t.document;
    return mesh_has_content(model_mesh) || !t.materials.empty() || !d.definitions.empty() ||
           !d.root()->children.empty() || !d.scenes.empty() || !d.sections.empty() ||
           !d.lights.empty() || !d.labels.empty() || (t.tags_read && !d.tags.empty());
}

bool parse_body(std::string&& text, std::uint64_t window, Document& document,
                MaterialLibrary& materials, Mesh& model_mesh, bool copy_to_root, bool screened) {
    if (text.empty()) return record_read_failure("The file is empty (0 bytes).");
    if (!screened && (!check_model_header(text) || !ModelTextScreen().check(text))) return false;
    drop_carriage_returns(text);
    io::MemoryIStream in(std::move(text), window);
    std::string line;
    std::getline(in, line);
    materials.clear();
    model_mesh = Mesh();
    document = Document();
    ReadTarget target{document, materials};

    // The counted section read last, while no other line has come since: a line after it that
    // is an entry (a number line, or one with the tab of a named record) is one more entry
    // than its header declares, never a section of its own.
    std::string last_block;
    std::uint64_t last_count = 0;
    bool have_line = static_cast<bool>(std::getline(in, line));
    while (have_line) {
        const SectionEntry* section = nullptr;
        for (const SectionEntry& s : kSectionEntries) {
            if (starts_with(line, s.prefix)) {
                section = &s;
                break;
            }
        }
        if (section != nullptr) {
            const std::string_view word = section->prefix;
            const bool one_line = word == "LENGTH_UNIT" || word == "UNITS_OPTIONS" ||
                                  word == "VIEW " || word == "SHADOW_INFO";
            last_block = one_line ? std::string() : std::string(word);
            last_count = one_line ? 0 : header_count(line);
            if (!section->read(in, line, target)) return false;
        } else if (!last_block.empty() &&
                   (looks_like_entry(line) || line.find('\t') != std::string::npos)) {
            return report_extra_entry(stream_line_number(in), last_block, last_count, line);
        } else if (line == "MESH") {
            last_block.clear();
            if (!std::getline(in, line)) return report_truncated_block("MESH");
            if (!read_mesh_block(in, line, model_mesh)) return false;
            continue;  // the line the block stopped at goes on to the tests
        } else if (line == "ENDZELKOR" || line == "ENDVARNE") {
            resolve_dimension_edge_anchors(model_mesh);
            // What the lines' own checks cannot see: points moved past the bound by the
            // placements they sit under.
            if (std::string why = model_bound_fault(document, materials, &model_mesh);
                !why.empty()) {
                return record_read_failure("The file holds a number the model cannot keep: " +
                                           why + ".");
            }
            if (copy_to_root) document.root()->mesh = model_mesh;
            return holds_content(target, model_mesh);
        }
        have_line = static_cast<bool>(std::getline(in, line));
    }
    return record_read_failure(
        "The file is truncated: it stops before its ENDZELKOR line. It was probably cut off "
        "while it was being copied or saved.");
}

}  // namespace

std::uint64_t write_native_sections(std::string& text, const Document& document,
                                    const MaterialLibrary& materials) {
    text.clear();
    std::uint64_t non_finite = 0;
    NumberWriter w{&text, &non_finite};
    append_text(w, "ZELKOR 0.1\n");
    native::write_document_sections(w, document, materials);
    native::write_node_sections(w, document);
    return non_finite;
}

bool check_model_header(std::string_view text) {
    if (starts_with(text, "ZELKOR") || starts_with(text, "VARNE")) return true;
    if (starts_with(text, "\xEF\xBB\xBF")) {
        // Some text editors put the mark in front when they save; the header must be first.
        return record_read_failure(
            "This is not a Zelkor model as it stands: the file starts with a UTF-8 byte-order "
            "mark (the bytes EF BB BF) before its ZELKOR header, as some text editors write it. "
            "Save the file again without the mark (UTF-8 without BOM).");
    }
    return record_read_failure(
        "This is not a Zelkor model: the file does not start with the ZELKOR header.");
}

bool parse_native_model(std::string&& text, std::uint64_t window, Document& document,
                        MaterialLibrary& materials, Mesh& model_mesh, bool copy_to_root,
                        bool screened) {
    start_read_repair_notes();
    try {
        const bool read = parse_body(std::move(text), window, document, materials, model_mesh,
                                     copy_to_root, screened);
        finish_read_repair_notes();
        return read;
    } catch (const std::bad_alloc&) {
        return record_read_failure(kOutOfMemoryMessage);
    } catch (const std::length_error&) {
        return record_read_failure(kOutOfMemoryMessage);
    }
}

}  // namespace zelkor
