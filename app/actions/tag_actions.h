// The tag and face-layer commands of the main window: add, duplicate, rename and delete a
// tag (asking first when something uses it), show or hide the current tag or the active
// face layer, put the selected node on the current tag or take it off, show every tag,
// step the current tag; the tag sync of every mesh; and the texts their status lines are
// made of. UI thread only; deleting, syncing and counting a tag's uses are one pass over
// every mesh or node of the document.
#pragma once
#include <cstdint>
#include <string>

#include "platform/gui/backend.h"

namespace zelkor {

class Document;

// A visible "Layer0", made the current tag, when the document has no tag; a list with tags
// and the current tag are left as they are.
void ensure_default_tag(Document& document);
// Makes sure the tag list holds "Layer0" and the current tag index is in it.
void ensure_current_tag();

// The display name of the current tag; "Untagged" when the index lies outside the list.
std::string current_tag_display_name();
// Three blanks and TEXT while Developer Info is on, else nothing.
std::string developer_info_suffix(const std::string& text);
// "Tag [i/n] <name> vis=ON|OFF (<k> nodes) unused <u>" for the current tag (its raw name,
// "?" when empty, cut to 23 UTF-16 units and "…" above 24) and then
// selected_node_tag_suffix; "Tag [—] (none)" and the suffix without tags. One walk of the
// tree for the counts.
std::string current_tag_text();
// " · sel tag=<t>:<name>" for the first selected node's tag t (the name "?" when empty,
// cut to 15 units and "…" above 16), " · sel tag=<t>" past the list, " · sel tag=-1"
// untagged; empty without a selected node.
std::string selected_node_tag_suffix();

void do_add_tag(gui::WindowId window);
// Appends a copy of the current tag ("<name> copy", "<name> copy2", ...) and makes it current.
void do_duplicate_tag();
// Asks for the current tag's name ("New Tag"/"Add" when AS_NEW, the second half of New Tag,
// else "Rename Tag"/"Rename"); a name another tag holds gets " (2)", " (3)", ...
void do_rename_tag(gui::WindowId window, bool as_new);
// Shows or hides the current tag, then syncs the face layers; a visible tag 0 is refused.
void do_toggle_tag_visibility();
// Shows or hides the active face layer of the root mesh; a visible layer 0 is refused.
void do_toggle_layer_visibility();
// Takes the tag off the first selected node (only the first).
void do_untag();
void do_delete_tag(gui::WindowId window);
// Asks whether to move the contents of the tag NAME, used COUNT times, to Untagged and
// delete it; true when confirmed.
bool confirm_delete_tag(gui::WindowId window, const std::string& name, std::uint64_t count);
void do_assign_tag();
// Makes the previous (DELTA -1) or next (+1) tag current, wrapping both ways.
void step_current_tag(std::int32_t delta);

}  // namespace zelkor
