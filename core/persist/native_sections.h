// Internal interface between the frame of the native format (native_format.cpp)
// and its section writers and readers: the document settings and collections
// (document_sections.cpp) and the definitions, instances and groups
// (node_records.cpp). Not for use outside core/persist.
#pragma once
#include <istream>
#include <string>
#include <string_view>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/persist/number_text.h"

namespace zelkor::native {

// What a section reader fills.
struct ReadTarget {
    Document& document;
    MaterialLibrary& materials;
    bool tags_read = false;  // the tag list comes from a TAGS section, not the defaults
};

// A top-level section reader, entered with its header line as LINE.
using SectionReader = bool (*)(std::istream& in, const std::string& line, ReadTarget& target);

struct SectionEntry {
    std::string_view prefix;
    SectionReader read;
};

// Rows 2 to 13 of the layout: settings and collections.
void write_document_sections(NumberWriter& w, const Document& document,
                             const MaterialLibrary& materials);
// Rows 14 to 16: definitions, instances and groups.
void write_node_sections(NumberWriter& w, const Document& document);

bool read_length_unit(std::istream& in, const std::string& line, ReadTarget& t);
bool read_units_options(std::istream& in, const std::string& line, ReadTarget& t);
bool read_view(std::istream& in, const std::string& line, ReadTarget& t);
bool read_shadow_info(std::istream& in, const std::string& line, ReadTarget& t);
bool read_materials(std::istream& in, const std::string& line, ReadTarget& t);
bool read_material_uv(std::istream& in, const std::string& line, ReadTarget& t);
bool read_scenes(std::istream& in, const std::string& line, ReadTarget& t);
bool read_scene_props(std::istream& in, const std::string& line, ReadTarget& t);
bool read_sections(std::istream& in, const std::string& line, ReadTarget& t);
bool read_lights(std::istream& in, const std::string& line, ReadTarget& t);
bool read_labels(std::istream& in, const std::string& line, ReadTarget& t);
bool read_tags(std::istream& in, const std::string& line, ReadTarget& t);
bool read_definitions(std::istream& in, const std::string& line, ReadTarget& t);
bool read_instances(std::istream& in, const std::string& line, ReadTarget& t);
bool read_groups(std::istream& in, const std::string& line, ReadTarget& t);
bool read_node_order(std::istream& in, const std::string& line, ReadTarget& t);

}  // namespace zelkor::native
