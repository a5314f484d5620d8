// DXF texts of block copies for the import tests and benchmarks: closed LWPOLYLINEs (squares
// in a grid, a ring of many points) inside one block, referenced by many INSERTs.
#pragma once
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace zelkor::test {

// A closed LWPOLYLINE on layer 0 through the points.
inline std::string closed_lwpolyline(const std::vector<std::pair<double, double>>& points) {
    std::string text = "0\nLWPOLYLINE\n8\n0\n90\n" + std::to_string(points.size()) + "\n70\n1\n";
    for (const auto& [x, y] : points) {
        text += "10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) + "\n";
    }
    return text;
}

// COLUMNS x ROWS closed squares of 0.8, one unit apart.
inline std::string square_grid_entities(int columns, int rows) {
    std::string text;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            text += closed_lwpolyline({{i, j}, {i + 0.8, j}, {i + 0.8, j + 0.8}, {i, j + 0.8}});
        }
    }
    return text;
}

// A closed ring of CORNERS points on a circle of radius 10 about the origin.
inline std::string ring_entity(int corners) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < corners; ++i) {
        const double a = 6.283185307179586 * i / corners;
        points.push_back({10.0 * std::cos(a), 10.0 * std::sin(a)});
    }
    return closed_lwpolyline(points);
}

// A DXF of COPIES references of a block named B holding BODY, in rows of 60 copies SPACING
// apart, after MODEL (entities of model space).
inline std::string block_copies_dxf(const std::string& body, int copies, double spacing,
                                    const std::string& model = "") {
    std::string text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n30\n0\n" + body +
                       "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + model;
    for (int k = 0; k < copies; ++k) {
        text += "0\nINSERT\n2\nB\n10\n" + std::to_string((k % 60) * spacing) + "\n20\n" +
                std::to_string((k / 60) * spacing) + "\n30\n0\n";
    }
    return text + "0\nENDSEC\n0\nEOF\n";
}

}  // namespace zelkor::test
