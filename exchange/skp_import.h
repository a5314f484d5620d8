// Import of a SKP model file (version 2021 and later) into a fresh Document, material library
// and root mesh: shared definitions, groups, instances, tags, scenes, the view camera, the
// length unit and extracted textures. Definitions are decoded once each (in parallel when
// asked, with identical results for any thread count); only the node tree is expanded, and
// the expansion is counted and capped before any node is made. The caller's objects are
// replaced only when the whole import succeeded.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"

namespace zelkor::io {

struct SkpImportReport {
    std::string version;
    std::int32_t version_major = 0;
    std::string error;
    std::uint64_t definitions = 0;
    std::uint64_t groups = 0;
    std::uint64_t placement_records = 0;
    std::uint64_t placements = 0;
    std::uint64_t faces = 0;
    std::uint64_t holes = 0;
    std::uint64_t refused = 0;
    std::uint64_t edges = 0;
    std::uint64_t loose_edges = 0;
    std::uint64_t vertices = 0;
    std::uint64_t world_faces = 0;
    std::uint64_t materials = 0;
    std::uint64_t textures = 0;
    std::uint64_t textured_faces = 0;
    std::uint64_t layers = 0;
    std::uint64_t scenes = 0;
    std::uint64_t component_definitions = 0;
    std::uint64_t nodes = 0;
    bool show_edges = true;
    bool show_profiles = true;
    double read_seconds = 0;
    double build_seconds = 0;
    double total_seconds = 0;
    std::vector<std::string> warnings;
};

struct SkpImportOptions {
    std::string texture_dir;   // receives extracted textures; empty: none are written
    bool use_library = false;  // start from a copy of the caller's library (else the default)
    bool parallel = true;      // decode and build definitions on several threads
};

// The most warnings a report keeps.
inline constexpr std::size_t kSkpMaxWarnings = 32;
// The deepest nesting that is placed.
inline constexpr int kSkpMaxDepth = 64;

// Appends TEXT while the report holds fewer than kSkpMaxWarnings warnings.
void add_warning(SkpImportReport& report, const std::string& text);

// Reads PATH. On success DOCUMENT, LIBRARY and MESH are replaced and true is returned; on
// failure they are untouched and REPORT's error holds one sentence (REPORT may be null).
bool import_skp(const std::string& path, Document& document, MaterialLibrary& library,
                Mesh& mesh, SkpImportReport* report, const SkpImportOptions& options = {});

}  // namespace zelkor::io
