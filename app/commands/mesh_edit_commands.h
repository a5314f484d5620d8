// The mesh edit commands that other parts of the window call with a value: the edge, reshape
// and repair commands that the typed prompt runs on Enter or the Solid Check panel's Fix
// button runs, the edge-length query of the Entity Info panel, and the sweep command's
// factory. Each writes one status line and makes at most one undo step. UI thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/vec.h"
#include "generators/deform.h"
#include "generators/sweep_commands.h"
#include "platform/gui/messages.h"

namespace zelkor {

class Mesh;
struct Profile;

// Chamfers (ROUND false) or rounds the selected edges with a setback of VALUE metres, after a
// dry run; rounds use the stored fillet segment count (1 to 64).
void do_bevel_selected_edges(bool round, float value);
// Divides the selected edges to a grid of STEP metres, at most 256 pieces an edge.
void do_divide_edges(float step);
// The summed length of EDGES, each distinct pair of end vertices counted once.
float selected_edges_length(Mesh& mesh, const std::vector<std::uint32_t>& edges);

// Applies the deform SPEC (when PREPARED) to the selected or all faces; LABEL names it.
void do_deform_apply(bool prepared, const DeformSpec& spec, const std::string& label);
// Thickens the selected or all faces into a closed shell DISTANCE metres thick.
void do_thicken(float distance);
// Pulls the target faces DISTANCE metres along their area-weighted normal, dragging the
// vertices around them with the stored falloff radius.
void do_soft_move(float distance);

// Hands the typed prompt its appliers of these commands: Thicken (kind 1), Deform (2), Divide
// (8), Soft Move (16), Chamfer (22) and Round (23). Called once at the program's start.
void add_mesh_edit_prompt_appliers();

// Deletes the dimensions of the model, of every node's own mesh and of every definition.
void do_delete_all_dimensions(gui::WindowId window);

// The sweep of a copy of PROFILE along PATH, unexecuted.
std::unique_ptr<SweepProfileCommand> make_sweep_profile_command(Mesh* mesh, const Profile& profile,
                                                                std::vector<Vec3>&& path,
                                                                const ProfilePlacement& placement,
                                                                SweepOptions options);

}  // namespace zelkor
