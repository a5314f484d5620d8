// Idle-time preparation of large meshes: on every housekeeping tick the window decides
// whether to warm the caches of a large mesh on a snapshot and whether to reserve a spare
// mesh for the next large Make Group, and starts the job on a registry worker; the two
// completion handlers adopt the results when the mesh they were made for is unchanged.
// The checks cost O(1) per tick unless a mesh is a candidate (then one count of its alive
// faces); nothing is allocated when no job starts. UI thread only.
#pragma once
#include <cstdint>

#include "app/services/idle_preparation_state.h"
#include "core/mesh/mesh.h"
#include "platform/gui/backend.h"

namespace zelkor {

// The sizes of the vertex, half-edge, edge and face arrays added together (dead elements
// included).
std::uint64_t mesh_element_total(const Mesh& mesh);
// True when the half-edge array holds at least 100,000 entries and its spare capacity is
// smaller than its size.
bool halfedge_capacity_short(const Mesh& mesh);

// A fresh record (tests); the caller has joined the workers first.
void reset_idle_preparation_for_testing();

// True when the warm table holds a current entry for MESH (with the full flag when
// NEED_FULL).
bool warm_table_current(const IdlePreparation& prep, const Mesh& mesh, bool need_full);

// The housekeeping tick's two starters, in this order.
void start_idle_cache_warming(gui::WindowId window);
void start_group_spare_reserve(gui::WindowId window);

}  // namespace zelkor
