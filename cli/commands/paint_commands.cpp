// layers, materials, mat-uv and clear-textures: what paints the faces of the
// working mesh. layers, materials and mat-uv write an edit with --out (and are refused
// --out without one); clear-textures always saves what it changed. Listings count faces
// and areas per layer or material in one pass over the faces.
#include <algorithm>
#include <iostream>
#include <string>

#include "cli/commands/command_output.h"
#include "cli/commands/document_handlers.h"
#include "cli/commands/item_ref.h"
#include "cli/commands/model_files.h"
#include "cli/commands/option_words.h"
#include "cli/model_io.h"
#include "core/commands/history.h"
#include "core/commands/material_commands.h"
#include "core/document/field_ranges.h"
#include "core/mesh/face_filters.h"
#include "core/mesh/face_tallies.h"
#include "core/persist/native_file.h"

namespace zelkor {
namespace {

// Writes the line as it stands, so the caller supplies the newline, and gives back exit code 1 so
// that a command can report and leave in one return statement.
int paint_fail(const char* line) {
    std::cerr << line;
    return 1;
}

}  // namespace

// Edits one layer's visibility when both flags are given and lists all layers when neither is. The
// listing never reaches save_edit.
int cmd_layers(const std::filesystem::path& in, const std::filesystem::path& out,
    bool layer_given, std::uint32_t layer,
               bool visible_given, bool visible) {
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, materials, mesh)) return 1;
    if (layer_given || visible_given) {
        // One flag without the other is refused here, before the mesh or the tags are touched.
        if (!layer_given || !visible_given) {
            return paint_fail("--layer and --visible must be given together\n");
        }
        mesh.set_layer_visible(static_cast<std::int32_t>(layer), visible);
        // A layer and the tag of its index are one entry: the tag's flag follows.
        if (layer < doc.tags.size()) doc.set_tag_visible(static_cast<int>(layer), visible);
        // The result line is printed only once save_edit has succeeded, and is marked as in-memory
        // when the output path is empty.
        if (!save_edit(out, doc, materials, mesh)) return 1;
        std::cout << "layer=" << layer << " visible=" << (visible ? 1 : 0)
                  << (out.empty() ? " (in-memory)\n" : "\n");
        return 0;
    }
    // Layers and tags are one list: every tag is listed, faces on it or not.
    const std::uint64_t count =
        std::max<std::uint64_t>(std::uint64_t{mesh.max_face_layer()} + 1, doc.tag_count());
    // The highest layer is widened to 64 bits before 1 is added, so the largest 32-bit layer can't
    // wrap the count to 0. With faces up to layer 2 and five tags, count is 5 and rows 0 to 4 are
    // printed.
    const FaceTally tally = tally_faces_by_layer(mesh, count);
    std::cout << "layers=" << count << "\n";
    for (std::uint64_t i = 0; i < count; ++i) {
        std::cout << i << "  " << (mesh.is_layer_visible(static_cast<std::int32_t>(i)) ? "on " : "off")
                  << "  faces=" << tally.faces[i] << " area=" << format_g(tally.area[i]) << "\n";
    }
    return 0;
}

// Runs one action per call, tested in a fixed order: add, rename, albedo, roughness, metallic,
// opacity, then the query or duplicate. Each edit finds its material, changes the library, saves
// and only then prints its result, so a failure at any step returns 1 without a success line.
int cmd_materials(const std::filesystem::path& in, const std::filesystem::path& out,
    const std::string& name, bool index_given,
                  std::int32_t index, const std::string& rename, bool albedo_given, float r,
                  float g, float b, bool roughness_given, float roughness, bool metallic_given,
                  float metallic, bool opacity_given, float opacity, bool duplicate, bool add) {
    Document doc;
    MaterialLibrary library;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, library, mesh)) return 1;
    // The dispatcher has refused a run that asks for two edits.
    const bool has_rename = !rename.empty();
    // Handed to resolve_item as the name lookup, so that the edits below choose their material by
    // the same rule; the chosen index comes back in at.
    const auto find = [&](const std::string& n) { return library.find_by_name(n); };
    int at = -1;
    if (add) {
        if (name.empty()) return paint_fail("--add requires --name\n");
        Material material;
        material.name = name;
        const std::uint32_t added = library.add(material);
        if (!save_edit(out, doc, library, mesh)) return 1;
        // The name is read back from the library through the new index, so the line shows what is
        // stored there.
        std::cout << "added=1 material_index=" << added << " name=" << library.get(added)->name
                  << "\n";
        return 0;
    }
    if (has_rename) {
        if (!resolve_item(name, index_given, index, "--rename", find, at)) return 1;
        if (!library.rename(at, rename)) return paint_fail("rename failed\n");
        if (!save_edit(out, doc, library, mesh)) return 1;
        std::cout << "renamed=1 name=" << rename << "\n";
        return 0;
    }
    if (albedo_given) {
        if (!resolve_item(name, index_given, index, "--albedo", find, at)) return 1;
        if (!library.set_albedo(at, r, g, b)) return paint_fail("set_albedo failed\n");
        if (!save_edit(out, doc, library, mesh)) return 1;
        std::cout << "albedo=" << format_g(r) << "," << format_g(g) << "," << format_g(b) << "\n";
        return 0;
    }
    if (roughness_given) {
        if (!resolve_item(name, index_given, index, "--roughness", find, at)) return 1;
        if (!library.set_roughness(at, roughness)) return paint_fail("set_roughness failed\n");
        if (!save_edit(out, doc, library, mesh)) return 1;
        std::cout << "roughness=" << format_g(roughness) << "\n";
        return 0;
    }
    if (metallic_given) {
        if (!resolve_item(name, index_given, index, "--metallic", find, at)) return 1;
        if (!library.set_metallic(at, metallic)) return paint_fail("set_metallic failed\n");
        if (!save_edit(out, doc, library, mesh)) return 1;
        std::cout << "metallic=" << format_g(metallic) << "\n";
        return 0;
    }
    if (opacity_given) {
        if (!resolve_item(name, index_given, index, "--opacity", find, at)) return 1;
        if (!library.set_opacity(at, opacity)) return paint_fail("set_opacity failed\n");
        if (!save_edit(out, doc, library, mesh)) return 1;
        std::cout << "opacity=" << format_g(opacity) << "\n";
        return 0;
    }
    // With no edit asked for, this is a query: a name reports that one material, no name lists
    // them all. Nothing is saved on either path.
    if (!duplicate) {
        if (!name.empty()) {
            // An unknown name isn't an error here: at stays negative, the line reports that index
            // with zero faces and zero area, and the exit code is 0.
            at = library.find_by_name(name);
            const std::uint64_t faces =
                at < 0 ? 0 : count_faces_with_material(mesh.faces(), at);
            const float area = at < 0 ? 0.0f : mesh.material_area(at);
            std::cout << "material_index=" << at << " faces=" << faces
                      << " area=" << format_g(area) << "\n";
            return 0;
        }
        const std::uint64_t count = library.size();
        // The same count sizes the tally and bounds the loop, which keeps tally.faces[i] and
        // tally.area[i] within range.
        const FaceTally tally = tally_faces_by_material(mesh, count);
        std::cout << "materials=" << count << " unused=" << mesh.count_unused_materials(count)
                  << "\n";
        for (std::uint64_t i = 0; i < count; ++i) {
            const Material& m = library.materials()[i];
            std::cout << i << "\t" << m.name << "\talbedo=" << format_g(m.albedo[0]) << ","
                      << format_g(m.albedo[1]) << "," << format_g(m.albedo[2])
                      << "\tfaces=" << tally.faces[i] << "\tarea=" << format_g(tally.area[i])
                      << "\n";
        }
        return 0;
    }
    if (!resolve_item(name, index_given, index, "--duplicate", find, at)) return 1;
    // The new index is read as a signed number so that a negative value can stand for failure in
    // the next test.
    const auto copy = static_cast<std::int32_t>(library.duplicate(at));
    if (copy < 0) return paint_fail("duplicate failed\n");
    if (!save_edit(out, doc, library, mesh)) return 1;
    std::cout << "duplicated=1 material_index=" << copy << " name=" << library.get(copy)->name
              << "\n";
    return 0;
}

// Lists the texture placement of every material when no value is given; otherwise picks one
// material, checks the given values, applies them in one command and writes a file only if an
// output was given. Every check comes before the change, so a refused value leaves the library as
// loaded.
int cmd_mat_uv(const std::filesystem::path& in, const std::filesystem::path& out, bool out_given,
               const std::string& name, bool index_given, std::int32_t index, bool pattern_given,
               std::uint8_t pattern, bool scale_given, float w, float h, bool offset_given,
               float u, float v, bool rotation_given, float rotation) {
    Document doc;
    MaterialLibrary library;
    Mesh mesh;
    if (!load_model_unlinked(in, doc, library, mesh)) return 1;
    if (!pattern_given && !scale_given && !offset_given && !rotation_given) {
        std::cout << "materials=" << library.size() << "\n";
        for (std::size_t i = 0; i < library.size(); ++i) {
            const Material& m = library.materials()[i];
            std::cout << i << "\t" << m.name << "\tpattern=" << uv_pattern_name(m.pattern)
                      << "\tuv_scale=" << format_g(m.uv_scale[0]) << "," << format_g(m.uv_scale[1])
                      << "\tuv_offset=" << format_g(m.uv_offset[0]) << ","
                      << format_g(m.uv_offset[1]) << "\tuv_rotation=" << format_g(m.uv_rotation)
                      << "\n";
        }
        return 0;
    }
    int at = -1;
    // A name takes precedence when an index is given as well.
    if (!name.empty()) {
        at = library.find_by_name(name);
    } else if (index_given) {
        at = index;
    } else {
        return paint_fail("mat-uv mutation requires --name or --index\n");
    }
    // One test covers both a name that wasn't found and an index outside the library;
    // materials()[at] below depends on it.
    if (at < 0 || static_cast<std::size_t>(at) >= library.size()) {
        return paint_fail("mat-uv: no such material\n");
    }
    // Each value given within its field's range, as the save and the load keep it.
    const struct {
        // Width and height share one flag, as do u and v, so giving a pair has both of its numbers
        // checked.
        bool given;
        ModelField field;
        float value;
        const char* what;
    } flags[] = {
        {scale_given, ModelField::tile_size, w, "--uv-scale width"},
        {scale_given, ModelField::tile_size, h, "--uv-scale height"},
        {offset_given, ModelField::texture_offset, u, "--uv-offset u"},
        {offset_given, ModelField::texture_offset, v, "--uv-offset v"},
        {rotation_given, ModelField::texture_rotation, rotation, "--uv-rotation"},
    };
    for (const auto& f : flags) {
        // Values that weren't given are skipped, because their parameters hold nothing the user
        // asked for.
        if (!f.given) continue;
        if (const std::string fault = field_range_fault(f.field, f.value, f.what); !fault.empty()) {
            std::cerr << "mat-uv: " << fault << "\n";
            return 1;
        }
    }
    // The command sets all four properties at once, so those not given are filled from the current
    // material. With only a rotation given, tile size, offset and pattern are passed back
    // unchanged.
    const Material& current = library.materials()[at];
    const std::array<float, 2> tile = scale_given ? std::array<float, 2>{w, h} : current.uv_scale;
    const std::array<float, 2> shift = offset_given ? std::array<float, 2>{u, v} : current.uv_offset;
    CommandHistory history;
    auto command = std::make_unique<SetMaterialUvCommand>(
        &library, at, tile, shift, rotation_given ? rotation : current.uv_rotation,
        pattern_given ? pattern : current.pattern);
    // The plain pointer has to be taken before the move, which leaves command empty. Reading
    // applied afterwards relies on history still holding the command, so history must outlive that
    // use.
    SetMaterialUvCommand* set = command.get();
    history.execute(std::move(command));
    if (!set->applied) return paint_fail("set_uv failed\n");
    // Fetched again after the command has run, so the printed values are those the library now
    // holds.
    const Material& m = library.materials()[at];
    std::cout << "material_index=" << at << " name=" << m.name
              << " pattern=" << uv_pattern_name(m.pattern) << " uv_scale=" << format_g(m.uv_scale[0])
              << "," << format_g(m.uv_scale[1]) << " uv_offset=" << format_g(m.uv_offset[0]) << ","
              << format_g(m.uv_offset[1]) << " uv_rotation=" << format_g(m.uv_rotation);
    // The reciprocal of the tile width: a width of 0.5 prints 2 tiles per metre. The test keeps a
    // zero width from being divided by.
    if (m.uv_scale[0] > 0.0f) std::cout << " tiles_per_m=" << format_g(1.0f / m.uv_scale[0]);
    std::cout << "\n";
    // Without an output the change lives only in this run's library, and the printed line is the
    // whole result.
    if (!out_given) return 0;
    std::string why;
    // The lambda does the actual writing and save_native_model puts its reason for a failure in
    // why, which the error line below appends.
    const bool written = run_write(
        out,
        [&] {
            // A bare file name has no parent path, so there is no directory to create.
            if (out.has_parent_path()) zelkor::create_directories(out.parent_path());
            return save_native_model(out.string(), doc, library, &mesh, &why);
        },
        why);
    if (!written) {
        std::cerr << "Failed to write " << quoted_path(out) << reason_tail(why) << "\n";
        return 1;
    }
    std::cout << "wrote=" << out.string() << "\n";
    return 0;
}

// Exit codes tell the outcomes apart: 1 when loading or saving fails, 2 when no material had a
// texture to clear, 0 once the file is saved.
int cmd_clear_textures(const std::filesystem::path& in, const std::filesystem::path& out) {
    Document doc;
    MaterialLibrary library;
    Mesh mesh;
    if (!load_model_or_default(in, doc, library, mesh)) return 1;
    ClearTexturesCommand command(&library);
    // The clearing happens in redo(), so it must run before cleared is read.
    command.redo();
    // Leaves before save_model, so a model with nothing to clear produces no output file.
    if (command.cleared.empty()) {
        std::cerr << "clear-textures: no textured material\n";
        return 2;
    }
    // Printed ahead of the save, so this line alone doesn't mean the file was written; the "saved
    // to" line does.
    std::cout << "clear-textures: " << command.cleared.size() << " material(s) now plain colour\n";
    if (!save_model(out, doc, library, mesh)) return 1;
    std::cout << "  saved to " << quoted_path(out) << "\n";
    return 0;
}

}  // namespace zelkor
