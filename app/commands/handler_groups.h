#pragma once
// The window's command handlers come in groups, each kept in its own file beside the
// table in handler_table.cpp: a group adds its names to the one dispatch table when the
// table is first built. A name no group adds stays a gap (default handling).

#include <string>
#include <unordered_map>

#include "app/input/window_input.h"

namespace zelkor {

using HandlerTable = std::unordered_map<std::string, CommandHandler>;

// The handler of NAME in the table (built on first use); null for a gap. The input reaches
// it as find_handler.
const CommandHandler* find_command_handler(const std::string& name);
// A menu command's WM_COMMAND (command_dispatch.cpp): Exit posts WM_CLOSE, New and the sample
// models ask about unsaved changes first, the inline commands run here, the others through
// their handler; 0 when handled, else the default handling's result. The input reaches it as
// on_command.
gui::LRESULT dispatch_menu_command(gui::WindowId window, CommandId id);

// New, open, save, import and export (app/commands/file_menu_handlers.cpp).
void add_document_handlers(HandlerTable& table);
// Clipboard, groups and components, delete (app/commands/edit_commands.cpp).
void add_edit_handlers(HandlerTable& table);
// The measurement box and the typed prompts (app/commands/typing_handlers.cpp).
void add_typing_handlers(HandlerTable& table);
// The placement and photo sessions (app/commands/session_handlers.cpp).
void add_session_handlers(HandlerTable& table);
// The Site and Panel menus and the top-level parts' align and numbering
// (app/commands/part_handlers.cpp).
void add_site_board_handlers(HandlerTable& table);
// Section Cut and the section planes' actions (app/commands/section_handlers.cpp).
void add_section_handlers(HandlerTable& table);
// The scene, section-plane and light commands (app/commands/scene_light_handlers.cpp).
void add_scene_light_handlers(HandlerTable& table);
// The building generators and automatic dimensions (app/commands/building_handlers.cpp).
void add_building_handlers(HandlerTable& table);
// The toolsets of the Tools menu and the cut-list nesting (app/commands/toolset_handlers.cpp).
void add_toolset_handlers(HandlerTable& table);
// Tags, material slots, face layers and the Entity Info edits
// (app/commands/collection_handlers.cpp).
void add_collection_handlers(HandlerTable& table);
// Flip, collapse and dissolve an edge, a point at an edge's middle, merge and separate points,
// make planar (app/commands/local_topology_handlers.cpp).
void add_local_topology_handlers(HandlerTable& table);
// Redundant lines in the selection or the mesh, every dimension of the file
// (app/commands/repair_handlers.cpp).
void add_repair_handlers(HandlerTable& table);
// Intersect Faces and the solid split (app/commands/intersect_handlers.cpp).
void add_intersect_handlers(HandlerTable& table);
// Shape Bend, Loft and Sweep Profile (app/commands/reshape_handlers.cpp).
void add_reshape_handlers(HandlerTable& table);
// The centre finders (app/commands/centre_handlers.cpp).
void add_centre_handlers(HandlerTable& table);

}  // namespace zelkor
