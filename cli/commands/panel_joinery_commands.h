// The console's woodworking board commands: emit one board, or cut one joint (groove,
// rabbet, rabbet pair, tenon or mortise, dowel row) into the --in model or into a fixture
// board made from the --panel-* flags. Each runs one joint command once, prints whether the
// joint is buildable and saves only when an output path is given and the joint was made.
// The request helpers turn the scanned option record into the boxes and joint records the
// handlers take. Cost: one load (or one emission), the joint, at most one save.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "cli/cli_options.h"
#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"
#include "generators/joinery.h"

namespace zelkor {

// ---- Requests built from the scanned options ---------------------------------------------
// The engines' options: the weld tolerance and the cut material (all ones = the cut face's).
PanelOptions panel_options(const PanelCutOptions& cut);
// Board B: each extent not given copies board A's; without --panel-b-origin it lies 0.05 m
// beyond A along +Y, alongside A.
PanelBox panel_b_box(const CliOptions& options);
// The groove: a --groove-purpose supplies the width and depth that were not typed.
GrooveSpec groove_request(const CliOptions& options);
// The tenon centred on its side; a typed offset replaces that offset alone. A mortise
// sinks by the typed length whatever its sign; a tenon keeps the typed sign.
TenonSpec tenon_request(const CliOptions& options, bool mortise);

// ---- Shared pieces of the cutting handlers -------------------------------------------------
// Loads IN (its own "Failed to load" line on failure) or, without one, emits board A (and
// board B when given) into a fresh document with the default materials and prints the
// fixture line. False when the model is not ready to cut.
bool resolve_panel_input(const std::filesystem::path& in, Document& doc,
                         MaterialLibrary& materials, Mesh& mesh, const PanelBox& box_a,
                         const std::optional<PanelBox>& box_b, const PanelOptions& options);
void print_joinery_report(const ReringStats& report);
void print_remaining_thickness(float remaining, float extent);

// ---- Handlers (an empty OUT writes nothing) --------------------------------------------------
int cmd_panel_emit(const std::filesystem::path& in, const std::filesystem::path& out,
                   const PanelBox& box, const PanelOptions& options);
int cmd_panel_groove(const std::filesystem::path& in, const std::filesystem::path& out,
                     const PanelBox& box, const GrooveSpec& spec, const PanelOptions& options);
int cmd_panel_rabbet(const std::filesystem::path& in, const std::filesystem::path& out,
                     const PanelBox& box, const RabbetSpec& spec, const PanelOptions& options);
int cmd_panel_rabbet_pair(const std::filesystem::path& in, const std::filesystem::path& out,
                          const PanelBox& box_a, const PanelBox& box_b,
                          const RabbetPairSpec& spec, const PanelOptions& options);
// Serves panel-tenon and panel-mortise: a negative length is a mortise.
int cmd_panel_tenon(const std::filesystem::path& in, const std::filesystem::path& out,
                    const PanelBox& box, const TenonSpec& spec, const PanelOptions& options);
int cmd_panel_dowels(const std::filesystem::path& in, const std::filesystem::path& out,
                     const PanelBox& box, const DowelSpec& spec, const PanelOptions& options);

}  // namespace zelkor
