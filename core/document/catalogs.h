// The component and material catalogs of the asset folder: component files
// listed by components/index.json (or found under components/) become box
// definitions, materials/catalog.json becomes a material library. Paths from
// the index stay inside the asset folder, only regular files are read and
// every file is size-capped. Cost: one read and parse per file.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "core/document/document.h"
#include "core/document/material.h"

namespace zelkor {

// Largest catalog file read (index, component file or material catalog).
inline constexpr std::size_t kCatalogFileCap = 8u << 20;

// Appends one box definition per usable component file; true when the
// document holds at least one definition afterwards. Never fails loudly.
bool load_component_catalog(const std::string& assets_folder, Document& document);

// Replaces the library's content with the catalog's materials, or with the
// default set when the catalog yields none. Always true.
bool load_material_catalog(const std::string& assets_folder, MaterialLibrary& library);

// The built-in component catalog of this run, loaded once from assets_dir().
const std::vector<ComponentDefinition>* component_library();

// The whole content of a regular file of at most kCatalogFileCap bytes; empty
// when it cannot be read.
std::string load_text_file(const std::string& path);

// The box of a catalog component: a width x depth rectangle at the origin
// pushed up by the height.
void build_component_box(Mesh& mesh, float width, float depth, float height);

}  // namespace zelkor
