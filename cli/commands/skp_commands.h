// The console's SKP route: import-skp converts one .skp file into a native model beside a
// folder of its textures, and stats reads a .skp file directly. Both print the import report.
#pragma once
#include <filesystem>

#include "cli/cli_options.h"
#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"
#include "exchange/skp_import.h"

namespace zelkor {

// The process's peak working set in MiB; 0 when it cannot be read.
double peak_working_set_mb();

// The report lines: counts, times and peak memory, then one "  note: " line per warning.
void print_skp_import_report(const io::SkpImportReport& report);

// import-skp: OUT/<stem>.zelk and OUT/<stem>_textures/. Returns the exit code.
int convert_skp_batch(const std::filesystem::path& in, const std::filesystem::path& out);

// Reads IN for a command (its textures go to a private folder removed afterwards): true with
// the three objects filled and the report printed, false after the failure line.
bool load_skp_for_command(const std::filesystem::path& in, Document& doc,
                          MaterialLibrary& materials, Mesh& mesh);

// The registry row's entry.
int run_import_skp(const CliOptions& options);

}  // namespace zelkor
