// The material descriptions of a SKP container ("materials/<name>/material.xml", read as flat
// text for three element names), the materials they become, and the textures extracted beside
// them (colorized ones recoloured and written as PNG). Each image is decoded only for a
// colorized material; pixels are recoloured in place in one pass.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/document/material.h"
#include "core/mesh/mesh.h"
#include "exchange/skp_container.h"
#include "exchange/skp_geometry.h"
#include "exchange/skp_import.h"
#include "exchange/skp_records.h"

namespace zelkor {

using XmlAttributes = std::vector<std::pair<std::string, std::string>>;

// The attributes of the first element named NAME in XML (a plain scan; what was read before
// a fault is kept).
XmlAttributes xml_element_attributes(const std::string& xml, const std::string& name);
// Replaces the five predefined entities and numeric character references.
std::string decode_xml_entities(const std::string& text);
const std::string* find_attribute(const XmlAttributes& attributes, const std::string& name);
double attribute_number(const XmlAttributes& attributes, const std::string& name, double fallback);
// A 0..255 channel (default 200) as a squared linear 0..1 value.
float skp_colour_channel(const XmlAttributes& attributes, const std::string& name);
// A file name with no separators, reserved or control characters and no trailing dots or
// blanks; "texture" when nothing is left.
std::string safe_file_name(const std::string& text);

struct Hsl {
    double h = 0, s = 0, l = 0;
};
Hsl rgb_to_hsl(double r, double g, double b);
double hue_to_rgb(double p, double q, double t);
// Recolours COUNT RGBA pixels towards TARGET from AVERAGE (colours 0..1), alpha untouched.
void colorize_texture(std::uint8_t* rgba, std::uint64_t count, const std::array<double, 3>& target,
                      const std::array<double, 3>& average, bool replace_hue);

// Planar corner coordinates for the live default-material faces of MESH that have none;
// returns the faces left without them (a corner whose coordinates skp_project_uv refuses).
std::uint64_t apply_texture_uvs(Mesh& mesh, double x_scale, double y_scale);

// The material step of an import: reads the descriptions, creates one material per model-data
// material in LIBRARY, fills LOOKUPS' material table and extracts the textures into
// TEXTURE_DIR (none when empty). Sets the report's materials and textures; adds warnings.
void build_skp_materials(const SkpContainer& container,
                         const std::vector<SkpMaterialEntry>& entries,
                         const std::string& texture_dir, MaterialLibrary& library,
                         SkpLookups& lookups, io::SkpImportReport& report);

}  // namespace zelkor
