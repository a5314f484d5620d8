// Small services that the window procedure, the painters and the command
// handlers share: text conversion at the system boundary, the window title,
// list hashes for the repaint fingerprint, and unique names for renamed items.
// Each is linear in its input.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/command.h"
#include "core/document/document.h"

namespace zelkor {

// UTF-8 of UTF-16 text; null or empty gives empty text; an unpaired surrogate
// becomes U+FFFD.
std::string wide_to_utf8(const char16_t* text);
std::string wide_to_utf8(std::u16string_view text);

// One line of about the shortcuts, shown in the status line at start.
extern const char* const kShortcutSummary;

// The label text as a fixed buffer of CHARS characters would read it: at most CHARS - 1
// UTF-16 units, never splitting a surrogate pair, ill-formed UTF-8 repaired.
std::string menu_text_in_buffer(std::string_view label, std::size_t chars);
// Shortens TEXT to N UTF-16 units ending in "…" when it is longer than N (N >= 2); a
// surrogate pair at the cut is dropped whole, so the text may end one unit shorter.
void truncate_with_ellipsis(std::u16string& text, int n);

// "*" when modified, the name or "Untitled", " - ", the product text.
std::string window_title_text(bool modified, std::string_view name, std::string_view product);

// "." appended unless the text ends a sentence already (trailing blanks trimmed).
std::string end_sentence(std::string text);

// "%g" text of the value with the current decimal mark.
std::string display_number_g(double value);

// Mixes a list into a running 64-bit hash (the repaint fingerprint). Lists of
// more than 4096 ids are sampled at 256 positions.
std::uint64_t hash_u32_list(std::uint64_t h, const std::vector<std::uint32_t>& list);
std::uint64_t hash_u64_list(std::uint64_t h, const std::vector<std::uint64_t>& list);

// The rename family: trims white space, then adds " (2)", " (3)", ... while
// another item of the list has the name; the renamed item itself does not count.
std::string unique_definition_name(std::u16string_view name,
                                   const DefinitionList& definitions, int index);
std::string unique_scene_name(std::u16string_view name, const std::vector<Scene>& scenes, int index);
std::string unique_tag_name(std::u16string_view name, const std::vector<Tag>& tags, int index);
std::string unique_node_name(std::u16string_view name, const Document& document,
                             const SceneNode* node);

// The Join Faces command over MESH and FACES (moved in): neighbours whose normals agree to a
// cosine of 0.999 are joined.
std::unique_ptr<Command> new_join_faces_command(Mesh* mesh, std::vector<std::uint32_t>&& faces);

// The step for one node's own mesh: layers 1 up to its highest face layer, stopping at the
// first layer without a tag, take their tag's shown flag.
void apply_tag_visibility_to_mesh(Mesh& mesh, const std::vector<Tag>& tags);
// The non-null direct children of the document root, in child order.
std::vector<SceneNode*> root_children(const Document& document);
// Pushes NODE's children last to first, so that a stack hands them out first to last.
void push_children_reversed(SceneNode& node, std::vector<SceneNode*>& stack);

}  // namespace zelkor
