// The real DWG saves checked in under tests/data/dwg (two drawings, each in several releases)
// and their class lists as the reader finds them, in class-number order, with where its walk
// of the records and of the string stream stopped.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "exchange/dwg_sections.h"
#include "exchange/exchange_fixtures.h"

namespace zelkor::dwg_test {

struct RealSave {
    const char* file;
    std::int32_t release;
    // The save of the same drawing in the oldest release at hand, whose notes the others match.
    const char* oldest;
    std::size_t classes;
};

inline const RealSave kRealSaves[] = {
    {"sample_AC1015.dwg", 2000, "sample_AC1015.dwg", 51},
    {"example_2004.dwg", 2004, "example_2004.dwg", 35},
    {"example_2010.dwg", 2010, "example_2004.dwg", 35},
    {"example_2013.dwg", 2013, "example_2004.dwg", 35},
    {"sample_AC1032.dwg", 2018, "sample_AC1015.dwg", 50},
};

inline std::string real_save_path(const std::string& file) {
    return std::string(ZELKOR_SOURCE_DIR) + "/tests/data/dwg/" + file;
}

// The DXF names of the file's class list in class-number order; END receives where the walk
// stopped. Empty when the file's sections cannot be read.
inline std::vector<std::string> real_save_classes(const std::string& bytes, DwgClassListEnd& end) {
    const std::int32_t release = identify_dwg_release(bytes.substr(0, 6));
    const auto maintenance = static_cast<std::uint8_t>(bytes.size() > 11 ? bytes[11] : 0);
    DwgClassMap map;
    if (release >= 2004) {
        DwgSections sections;
        std::string error;
        const bool ok = release == 2007 ? read_r2007_container(bytes, sections, error)
                                        : read_r2004_container(bytes, sections, error);
        if (!ok) return {};
        map = read_class_list(sections["AcDb:Classes"], 0, release, maintenance, &end);
    } else if (release != 0) {
        map = read_class_list(bytes, read_dwg_locators(bytes).slots[1].seeker, release, maintenance,
                              &end);
    }
    std::vector<std::pair<std::int32_t, std::string>> sorted(map.begin(), map.end());
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> names;
    for (auto& [number, name] : sorted) names.push_back(std::move(name));
    return names;
}

}  // namespace zelkor::dwg_test
