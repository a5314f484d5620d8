// import-skp and the .skp route of stats. Cost: one import, one safe write of the model.
#include "cli/commands/skp_commands.h"

#include <stdlib.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "cli/console_text.h"
#include "cli/model_io.h"
#include "core/persist/native_file.h"
#include "platform/paths.h"
#include "platform/process_info.h"

namespace zelkor {

// Reads one .skp file through io::import_skp and prints its counts, times and peak memory.
// convert_skp_batch makes the output folder first, because the texture folder and the model both
// go under it, then imports, prints the report and saves document, library and mesh through
// run_write. load_skp_for_command fills the caller's three objects instead and saves no model. On
// either route a failed import prints report.error and no report. The memory helper gives 0 when
// there is no reading, so a missing figure never fails a command.
double peak_working_set_mb() {
    const auto bytes = platform::peak_resident_bytes();
    // The divisor is 1024 * 1024, so 52428800 bytes print as 50.
    return bytes ? static_cast<double>(*bytes) / 1048576.0 : 0.0;
}

void print_skp_import_report(const io::SkpImportReport& r) {
    // The whole report is gathered into one string, then written and flushed at once, so it is out
    // before the save starts or a later line reaches standard error.
    std::string text = "  SKP " + r.version + ": definitions=" + std::to_string(r.definitions) +
                       " (groups=" + std::to_string(r.groups) +
                       ") placement_records=" + std::to_string(r.placement_records) +
                       " placements=" + std::to_string(r.placements) +
                       " faces=" + std::to_string(r.faces) + " holes=" + std::to_string(r.holes) +
                       " refused=" + std::to_string(r.refused) + " edges=" + std::to_string(r.edges) +
                       " loose_edges=" + std::to_string(r.loose_edges) +
                       " vertices=" + std::to_string(r.vertices) +
                       " world_faces=" + std::to_string(r.world_faces) +
                       " materials=" + std::to_string(r.materials) +
                       " textures=" + std::to_string(r.textures) +
                       " textured_faces=" + std::to_string(r.textured_faces) +
                       " layers=" + std::to_string(r.layers) + " scenes=" + std::to_string(r.scenes) +
                       " component_definitions=" + std::to_string(r.component_definitions) +
                       " nodes=" + std::to_string(r.nodes) + "\n";
    text += "  time: read=" + format_g(r.read_seconds) + "s parse+build=" + format_g(r.build_seconds) +
            "s total=" + format_g(r.total_seconds) +
            "s  peak_working_set_mb=" + format_g(peak_working_set_mb()) + "\n";
    for (const std::string& w : r.warnings) text += "  note: " + w + "\n";
    std::cout << text << std::flush;
}

int convert_skp_batch(const std::filesystem::path& in, const std::filesystem::path& out) {
    if (in.empty() || out.empty()) {
        std::cerr << "--in file.skp and --out dir are required\n";
        return 1;
    }
    std::error_code ec;
    // filesystem_error derives from std::exception, so its handler must stay first. In the other
    // order an ordinary folder failure would end the command here instead of going on to the
    // import and the save.
    try {
        zelkor::create_directories(out);
    } catch (const std::filesystem::filesystem_error&) {
        // a failure shows up at the save
    } catch (const std::exception& e) {
        // A folder the MCP server's rule refuses: nothing is read or made.
        std::cerr << "Failed to write " << out.string() << reason_tail(e.what()) << "\n";
        return 1;
    }
    // Only the last extension is dropped: house.v2.skp gives house.v2.zelk and house.v2_textures.
    // Inputs with the same stem therefore share their output names in one folder.
    const std::string stem = in.stem().string();
    Document doc;
    MaterialLibrary library;
    Mesh mesh;
    io::SkpImportReport report;
    io::SkpImportOptions options;
    options.texture_dir = (out / (stem + "_textures")).string();
    options.use_library = false;
    options.parallel = true;
    // Returning here keeps a failed import from reaching the save, so no .zelk is written for it.
    if (!io::import_skp(in.string(), doc, library, mesh, &report, options)) {
        std::cerr << "Failed to read SKP " << quoted_path(in) << ": " << report.error << "\n";
        return 1;
    }
    print_skp_import_report(report);
    // The clock starts after the report is printed, so the save time covers run_write alone; the
    // import has its own times in the report.
    const auto mark = std::chrono::steady_clock::now();
    const std::filesystem::path file = out / (stem + ".zelk");
    std::string why;
    // The lambda holds the locals by reference and must run before this function returns. A failed
    // save leaves its reason in why, which the failure line prints.
    if (!run_write(file, [&] { return save_native_model(file.string(), doc, library, &mesh, &why); },
                   why)) {
        std::cerr << "Failed to write " << file.string() << reason_tail(why) << "\n";
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - mark).count();
    // The error_code overload does not throw. If the size cannot be read after a good save, the
    // line shows 0 KB and the exit code stays 0. The division drops the remainder, so 1535 bytes
    // show as 1 KB.
    const auto size = std::filesystem::file_size(file, ec);
    std::cout << "Wrote " << file.string() << " (" << (ec ? 0 : size / 1024) << " KB, save "
              << format_g(seconds) << "s) defs=" << doc.definition_count()
              << " instances=" << doc.count_instances() << " groups=" << doc.count_groups()
              << " tags=" << doc.tag_count() << " scenes=" << doc.scene_count()
              << " materials=" << library.size()
              << " peak_working_set_mb=" << format_g(peak_working_set_mb()) << "\n";
    return 0;
}

bool load_skp_for_command(const std::filesystem::path& in, Document& doc,
                          MaterialLibrary& materials, Mesh& mesh) {
    // Textures go to a fresh private folder (never a predictable shared name), removed at
    // the end: the command only reads the model.
    std::filesystem::path folder;
    // mkdtemp overwrites the six X characters in place, which is why it gets the string's own
    // buffer. The folder is set only on success; with no runtime directory or a failed mkdtemp it
    // stays empty and the removal below is skipped.
    if (const auto runtime = platform::user_dir(platform::UserDir::Runtime, true)) {
        std::string pattern = (*runtime / "skp-textures-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) folder = pattern;
    }
    io::SkpImportReport report;
    io::SkpImportOptions options;
    options.texture_dir = folder.string();
    options.use_library = false;
    options.parallel = true;
    // The result is kept rather than tested at once, so that the texture folder is removed after a
    // failed import as well as a good one.
    const bool ok = io::import_skp(in.string(), doc, materials, mesh, &report, options);
    if (!folder.empty()) {
        std::error_code ec;
        // The error code is not looked at: a folder that cannot be removed does not change the
        // command's result.
        std::filesystem::remove_all(folder, ec);
    }
    if (!ok) {
        std::cerr << "Failed to read SKP " << quoted_path(in) << ": " << report.error << "\n";
        return false;
    }
    print_skp_import_report(report);
    return true;
}

int run_import_skp(const CliOptions& options) {
    return convert_skp_batch(std::filesystem::path(options.in), options.out);
}

}  // namespace zelkor
