// The tag commands of the main window: add a tag, delete the current one (asking first when
// something uses it), put the selected node on the current tag or show every tag, step the
// current tag; and the texts their status lines are made of. UI thread only; deleting and
// counting a tag's uses are one pass over every mesh of the document.
#pragma once
#include <cstdint>
#include <string>

#include "platform/gui/backend.h"

namespace zelkor {

class Document;

// "Untagged" for "Layer0" or an empty name, else the name.
std::string tag_display_name(std::int32_t index, const std::string& name);
// A visible "Layer0" when the document has no tag.
void ensure_default_tag(Document& document);

// The display name of the current tag; "Untagged" when the index lies outside the list.
std::string current_tag_display_name();
// Three blanks and TEXT while Developer Info is on, else nothing.
std::string developer_info_suffix(const std::string& text);
// "Tag [i/n] <name> vis=ON|OFF (<k> nodes) unused <u>" for the current tag and a note on
// the first selected node's tag; "Tag [—] (none)" and the note without tags.
std::string tag_status_text();

void do_add_tag(gui::WindowId window);
void do_delete_tag(gui::WindowId window);
// Asks whether to move the contents of the tag NAME, used COUNT times, to Untagged and
// delete it; true when confirmed.
bool confirm_delete_tag(gui::WindowId window, const std::string& name, std::uint64_t count);
void do_assign_tag();
// Makes the previous (DELTA -1) or next (+1) tag current, wrapping both ways.
void step_current_tag(std::int32_t delta);

}  // namespace zelkor
