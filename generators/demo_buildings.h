// The parametric demo buildings: a townhouse and an L-shaped villa, each as a thin-wall shell
// or as solid massing, and as a whole document with saved scenes (and, for the townhouse,
// door and window components). A few dozen faces each; the cost is the final weld, link and
// soften over the mesh, near linear in its size.
#pragma once
#include <cstdint>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"

namespace zelkor {

struct TownhouseSpec {
    float width = 5.0f;   // plan size along x
    float depth = 12.0f;  // plan size along y
    std::int32_t storeys = 2;
    float storey_height = 3.3f;
    bool door = true;     // cut (and place) a door
    bool windows = true;  // cut (and place) windows
    bool hollow = true;   // thin-wall shell instead of solid massing
};

struct VillaSpec {
    float width = 12.0f;
    float depth = 16.0f;
    std::int32_t storeys = 2;
    float storey_height = 3.5f;
    float wing_width = 6.0f;  // the one-storey wing along x, against the right side
    bool pool = false;
    bool hollow = true;
};

// Definition ids of the townhouse's placed openings.
inline constexpr const char* kTownhouseDoorId = "door_go_2canh_90";
inline constexpr const char* kTownhouseWindowId = "window_nhom_120x140";
inline constexpr const char* kTownhouseUpperWindowId = "window_ban_cong_180";

// The material library argument only decides whether faces are painted.
Mesh make_townhouse_shell(const TownhouseSpec& spec, float wall_thickness,
                          const MaterialLibrary* materials);
Mesh make_townhouse_massing(const TownhouseSpec& spec, const MaterialLibrary* materials);
Mesh make_villa_shell(const VillaSpec& spec, float wall_thickness,
                      const MaterialLibrary* materials);
Mesh make_villa_massing(const VillaSpec& spec);

class BuildingGenerator {
  public:
    // The townhouse with its three scenes; with place_openings a group "Openings" holding
    // the door and window instances.
    static Document make_townhouse_document(const TownhouseSpec& spec,
                                            const MaterialLibrary* materials, bool place_openings);
    // The villa with its eight scenes and the section plane "Cut A".
    static Document make_villa_document(const VillaSpec& spec, const MaterialLibrary* materials);
    // Welds at 1e-4, removes the buried face pairs where solids meet, links shared edges and
    // erases the edges left with no face.
    static void finalize_generated(Mesh& mesh);
};

}  // namespace zelkor
