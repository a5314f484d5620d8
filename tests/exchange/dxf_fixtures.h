// Small DXF texts for the reader tests, a point comparison: group-code/value pairs written as lines, entities
// wrapped in an ENTITIES section, and files in the exchange tests' scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "exchange/cad_drawing.h"
#include "exchange/dxf_reader.h"
#include "exchange/exchange_fixtures.h"

namespace zelkor::dxf_test {

using test::ScratchDir;

inline void expect_near(Vec3 a, Vec3 b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// "code\nvalue\n" for every pair.
inline std::string lines(const Pairs& pairs) {
    std::string out;
    for (const auto& [code, value] : pairs) out += code + "\n" + value + "\n";
    return out;
}

inline Pairs join(std::initializer_list<Pairs> parts) {
    Pairs out;
    for (const Pairs& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The pairs inside an ENTITIES section, then EOF.
inline std::string entities(const Pairs& body) {
    return lines(join({{{"0", "SECTION"}, {"2", "ENTITIES"}}, body, {{"0", "ENDSEC"}, {"0", "EOF"}}}));
}

inline Pairs line_entity(float x0, float y0, float x1, float y1, const std::string& layer = "") {
    Pairs p{{"0", "LINE"}};
    if (!layer.empty()) p.push_back({"8", layer});
    p.insert(p.end(), {{"10", std::to_string(x0)}, {"20", std::to_string(y0)}, {"30", "0"},
                       {"11", std::to_string(x1)}, {"21", std::to_string(y1)}, {"31", "0"}});
    return p;
}

inline CadDrawing read(const std::string& text) {
    CadDrawing d;
    std::istringstream in(text);
    read_dxf_drawing(in, d);
    return d;
}

// Writes TEXT to NAME in the scratch folder; returns the path.
inline std::string write_file(const ScratchDir& dir, const std::string& name,
                              const std::string& text) {
    const std::string path = dir.file(name);
    test::write_bytes(path, text);
    return path;
}

}  // namespace zelkor::dxf_test
