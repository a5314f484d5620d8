// The polygons of tests/data/polygons (map-tile water areas and shapes whose holes touch,
// from the public test suite of an ear-clipping library): rings of integer points, the outer
// ring first.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/foundation/json.h"
#include "core/geometry/polygon2d.h"

namespace zelkor {

using PolygonRings = std::vector<std::vector<Vec2>>;

inline PolygonRings load_polygon_fixture(const std::string& name) {
    std::ifstream in(std::string(ZELKOR_TEST_DATA_DIR) + "/polygons/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    JsonValue value;
    EXPECT_TRUE(json_parse(text.str(), value)) << name;
    PolygonRings rings;
    for (const JsonValue& ring : value.items) {
        rings.emplace_back();
        for (const JsonValue& point : ring.items) {
            rings.back().push_back({static_cast<float>(point.items.at(0).number),
                                    static_cast<float>(point.items.at(1).number)});
        }
    }
    return rings;
}

}  // namespace zelkor
