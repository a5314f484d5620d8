// The exchange formats read into one Z-up mesh, with the axis and join rules of each format.
#include "exchange/import_into_mesh.h"

#include <cstdio>

#include "exchange/axes.h"
#include "exchange/axis_turns.h"
#include "exchange/cad_drawing.h"
#include "exchange/dae_import.h"
#include "exchange/dwg_import.h"
#include "exchange/dxf_reader.h"
#include "exchange/fbx_import.h"
#include "exchange/gltf_import.h"
#include "exchange/obj_import.h"
#include "exchange/ply.h"
#include "exchange/stl.h"

namespace zelkor {

namespace {

// The one threshold normalise_import hands to merge_coplanar_faces, the same for each format whose
// faces are joined.
constexpr float kJoinThreshold = 0.999f;

// A DWG's list of what was not imported, cut before the last comma within its first
// 91 characters when it is longer than 90.
std::string shorten_not_imported(const std::string& list) {
    // Lengths here are in bytes, and a list of exactly 90 passes through whole.
    if (list.size() <= 90) return list;
    const std::size_t comma = list.substr(0, 91).find_last_of(',');
    // The search window is one byte wider than the limit, so a comma at index 90 still counts and
    // keeps the full 90 bytes before it. A 120-byte list whose last comma in the window is at
    // index 84 becomes its first 84 bytes plus ", ...", 89 in all, with no entry cut in half.
    return (comma == std::string::npos ? list : list.substr(0, comma)) + ", ...";
}

// A drawing's dropped references and the unit it was read in, when it names none, as " · "
// items of a summary.
std::string cad_notes_summary(const std::string& dropped_inserts, const std::string& unit_note) {
    std::string summary;
    // Each item brings its own leading separator, so either can be missing without a stray one,
    // and two empty inputs give an empty string that the callers append without a test.
    if (!dropped_inserts.empty()) summary += " · inserts dropped: " + dropped_inserts;
    if (!unit_note.empty()) summary += " · " + unit_note;
    return summary;
}

// The import's notes as " · " items of a summary.
std::string import_notes_summary(const ImportReport& report) {
    const std::string text = import_notes_text(report);
    std::string summary;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        // The newline is left out of the item and skipped by the next start: "a\nb\n" gives " · a
        // · b", with AT going 0, 2, 4 and ending the loop at the size.
        summary += " · " + text.substr(at, end - at);
        at = end + 1;
    }
    return summary;
}

// Runs FORMAT's importer; NOTE receives what the importer reported.
bool read_format(ImportFormat format, const std::string& path, Mesh& target, std::string& note,
                 ImportReport* report) {
    // Shared by the DXF and FBX cases; snprintf cuts a longer text to 199 bytes and a terminator.
    char buf[200];
    switch (format) {
        case ImportFormat::kDxf: {
            DxfImportReport r;
            const bool ok = import_dxf(path, target, nullptr, &r);
            if (!ok) note = " · " + r.error;
            // Placed inserts alone do not bring up this line: a drawing with 5 inserts placed, no
            // splines and nothing refused gets no counts. One spline or one refused insert brings
            // up all four numbers.
            if (ok && (r.splines_imported != 0 || r.splines_refused != 0 || r.inserts_refused != 0)) {
                std::snprintf(buf, sizeof buf, " · %zu spline(s), %zu insert(s); refused %zu spline(s), %zu insert(s)",
                              static_cast<std::size_t>(r.splines_imported), static_cast<std::size_t>(r.inserts_placed),
                              static_cast<std::size_t>(r.splines_refused), static_cast<std::size_t>(r.inserts_refused));
                note = buf;
            }
            // Appended, not assigned, so the counts written above stay in front; without them
            // these notes start the summary.
            if (ok) note += cad_notes_summary(r.dropped_inserts, r.unit_note);
            return ok;
        }
        case ImportFormat::kDwg: {
            DwgImportReport r;
            const bool ok = import_dwg(path, target, nullptr, &r);
            if (ok) {
                note = " · DWG " + r.release_text + ": " + std::to_string(r.entities) + " entities, " +
                       std::to_string(r.inserts_placed) + " block insert(s)";
                if (r.not_imported_count != 0) note += " · not imported: " + shorten_not_imported(r.not_imported);
                note += cad_notes_summary(r.dropped_inserts, r.unit_note);
            } else {
                note = " · " + r.error;
            }
            return ok;
        }
        case ImportFormat::kDae: {
            DaeImportReport r;
            const bool ok = import_dae_into_mesh(path, target, &r);
            note = ok ? " · COLLADA: " + std::to_string(r.polygons_placed) + " polygon(s) in " +
                            std::to_string(r.geometry_placements) + " placement(s); materials not imported"
                      : " · " + r.error;
            return ok;
        }
        case ImportFormat::kObj:
        case ImportFormat::kGltf:
        case ImportFormat::kStl:
        case ImportFormat::kPly: {
            ImportReport local;
            // The reader fills the caller's report directly when there is one. The local stands in
            // otherwise, so the notes and the failure reason below can be read from R in both
            // cases.
            ImportReport& r = report != nullptr ? *report : local;
            bool ok = false;
            if (format == ImportFormat::kObj) ok = import_obj(path, target, &r);
            if (format == ImportFormat::kGltf) ok = io::import_gltf(path, target, &r);
            if (format == ImportFormat::kStl) ok = import_stl(path, target, &r);
            if (format == ImportFormat::kPly) ok = import_ply(path, target, &r);
            // A failure carries the reader's own sentence, the one the console prints.
            const std::string why = ok ? std::string() : import_failure_text(r);
            if (ok) note = import_notes_summary(r);
            // The separator is added only when there is a reason, so a failure without one leaves
            // the note empty.
            if (!why.empty()) note = " · " + why;
            return ok;
        }
        case ImportFormat::kFbx: {
            FbxImportReport r;
            const bool ok = import_fbx(path, target, &r);
            if (ok) {
                std::snprintf(buf, sizeof buf, " · FBX %u: %zu mesh(es), %zu polygon(s)%s", r.version,
                              static_cast<std::size_t>(r.meshes), static_cast<std::size_t>(r.polygons),
                              r.refused != 0 ? ", some refused" : "");
                note = buf;
            } else {
                note = " · " + r.message;
            }
            return ok;
        }
        // Named in place of a default label, so a compiler that checks enum switches can point out
        // a new format that has no case. NOTE is left untouched and the result is false.
        case ImportFormat::kUnknown: break;
    }
    return false;
}

}  // namespace

bool ends_with_ignore_case(std::string_view text, std::string_view suffix) {
    // Must come before the subtraction below, which is unsigned and would wrap for a suffix longer
    // than the text.
    if (suffix.size() > text.size()) return false;
    const std::size_t off = text.size() - suffix.size();
    // Only A to Z are changed ('D', 68, becomes 'd', 100), whatever the locale; the bytes of
    // multi-byte UTF-8 characters compare as they are.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (lower(text[off + i]) != lower(suffix[i])) return false;
    }
    return true;
}

// Only the end of the name decides and the file is not opened: "part.STL" gives kStl,
// "part.stl.bak" gives kUnknown.
ImportFormat import_format_of(std::string_view path) {
    if (ends_with_ignore_case(path, ".dxf")) return ImportFormat::kDxf;
    if (ends_with_ignore_case(path, ".dwg")) return ImportFormat::kDwg;
    if (ends_with_ignore_case(path, ".dae")) return ImportFormat::kDae;
    if (ends_with_ignore_case(path, ".obj")) return ImportFormat::kObj;
    if (path.size() >= 5 && ends_with_ignore_case(path, ".gltf")) return ImportFormat::kGltf;
    if (ends_with_ignore_case(path, ".glb")) return ImportFormat::kGltf;
    if (ends_with_ignore_case(path, ".stl")) return ImportFormat::kStl;
    if (ends_with_ignore_case(path, ".ply")) return ImportFormat::kPly;
    if (ends_with_ignore_case(path, ".fbx")) return ImportFormat::kFbx;
    return ImportFormat::kUnknown;
}

bool is_y_up_format(ImportFormat format) {
    return format == ImportFormat::kObj || format == ImportFormat::kGltf;
}

bool joins_coplanar_format(ImportFormat format) {
    return format == ImportFormat::kStl || format == ImportFormat::kPly || format == ImportFormat::kGltf ||
           format == ImportFormat::kDae;
}

bool is_y_up_import_path(const std::string& path) { return is_y_up_format(import_format_of(path)); }

bool joins_coplanar_after_import(const std::string& path) { return joins_coplanar_format(import_format_of(path)); }

// glTF gets both steps, the turn first; OBJ is only turned; STL, PLY and COLLADA are only joined;
// DXF, DWG and FBX pass unchanged. Call it once per import, since a second call would turn a Y-up
// format's mesh again. Both steps are given the whole mesh, not just the new faces.
void normalise_import(ImportFormat format, Mesh& mesh) {
    if (is_y_up_format(format)) turn_mesh_axes(mesh, y_up_to_z_up_matrix);
    if (joins_coplanar_format(format)) mesh.merge_coplanar_faces(kJoinThreshold);
}

bool import_format_into_mesh(ImportFormat format, const std::string& path, Mesh& target, std::string* summary,
                             ImportReport* report) {
    std::string note;
    const bool ok = read_format(format, path, target, note, report);
    // Written before the result is tested, so a failed import still delivers its reason. Earlier
    // text in SUMMARY is replaced even when the note is empty.
    if (summary) *summary = note;
    if (!ok) return false;
    normalise_import(format, target);
    return true;
}

bool import_into_mesh(const std::string& path, Mesh& target, std::string* summary) {
    const ImportFormat format = import_format_of(path);
    // Returns before SUMMARY or TARGET is touched, so the caller's earlier summary text stays,
    // whereas import_format_into_mesh would empty it for kUnknown.
    if (format == ImportFormat::kUnknown) return false;
    return import_format_into_mesh(format, path, target, summary);
}

}  // namespace zelkor
