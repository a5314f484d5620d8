/*
 * Splits each menu label into display text, marked position and shortcut suffix, picks a free
 * letter and rebuilds the label with '&' in front of it. Both passes work on one menu level at a
 * time and track the letters taken in a table created for each call, so a letter may come back on
 * another level. The priority pass needs to run first: the marks it leaves are unique, so the
 * access key pass keeps them and only fills in the rest. Run the other way round, it would find
 * marks already free of clashes and have almost nothing to reorder.
 */
#include "app/chrome/menu_mnemonics.h"

#include <array>
#include <cstddef>

#include "core/foundation/utf8.h"
#include "platform/gui/dialog_template.h"
#include "app/services/gui_services.h"

namespace zelkor {

namespace {

using LetterSet = std::array<bool, 128>;

// Bytes of non-ASCII UTF-8 characters fail this test, which keeps an index into the 128-entry
// LetterSet in range. Callers therefore test a character before looking it up.
bool ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// All three conditions count: an item with an empty label but an id or children still goes through
// the passes.
bool is_mnemonic_separator(const gui::MenuItem& item) {
    return item.id == 0 && item.label.empty() && item.children.empty();
}

// The display text with each "&&" read as one '&'.
std::string plain_text(const std::string& display) {
    std::string out;
    out.reserve(display.size());
    for (std::size_t i = 0; i < display.size(); ++i) {
        out += display[i];
        if (display[i] == '&' && i + 1 < display.size() && display[i + 1] == '&') ++i;
    }
    return out;
}

// CHOSEN is an index into the display text; -1 writes the label with no marker, even if it had
// one. "Save As..." with 5 becomes "Save &As...", and the suffix follows unchanged.
std::string with_mnemonic(const ParsedMenuLabel& p, int chosen) {
    std::string out;
    out.reserve(p.display.size() + p.suffix.size() + 1);
    if (chosen < 0) {
        out = p.display;
    } else {
        out.append(p.display, 0, static_cast<std::size_t>(chosen));
        out += '&';
        out.append(p.display, static_cast<std::size_t>(chosen), std::string::npos);
    }
    out += p.suffix;
    return out;
}

// A character at POS that may become the mnemonic: an ASCII letter or digit, not used
// (nor reserved when SKIP is given), and not right after an ampersand.
bool candidate(const std::string& d, std::size_t pos, const LetterSet& used, const LetterSet* skip) {
    const char c = d[pos];
    if (!ascii_alnum(c)) return false;
    const auto k = static_cast<unsigned char>(lower(c));
    if (used[k] || (skip && (*skip)[k])) return false;
    return pos == 0 || d[pos - 1] != '&';
}

// Two sweeps over the display text: word starts first, then every position.
template <typename WordStart>
int search_letter(const std::string& d, const LetterSet& used, const LetterSet* skip, WordStart word_start) {
    for (std::size_t i = 0; i < d.size(); ++i)
        if ((i == 0 || word_start(d[i - 1])) && candidate(d, i, used, skip)) return static_cast<int>(i);
    for (std::size_t i = 0; i < d.size(); ++i)
        if (candidate(d, i, used, skip)) return static_cast<int>(i);
    return -1;
}

// POS must come from marker_letter_free or search_letter, since the character is not tested again
// here; -1 marks nothing.
void mark_used(LetterSet& used, const std::string& d, int pos) {
    if (pos >= 0) used[static_cast<unsigned char>(lower(d[static_cast<std::size_t>(pos)]))] = true;
}

bool marker_letter_free(const ParsedMenuLabel& p, const LetterSet& used) {
    if (p.mnemonic < 0 || static_cast<std::size_t>(p.mnemonic) >= p.display.size()) return false;
    const char c = p.display[static_cast<std::size_t>(p.mnemonic)];
    return ascii_alnum(c) && !used[static_cast<unsigned char>(lower(c))];
}

// Earlier names choose first. With unmarked labels "Select" takes S, so "Scale", served later,
// falls back to its 'c'.
const std::vector<std::string> kToolsPriority = {
    "Select", "Eraser", "Paint", "Move", "Rotate", "Scale", "Push/Pull", "Follow Me", "Offset", "Tape",
    "Dimensions", "Protractor", "Text", "Axes", "Section Plane", "Lasso", "Tag", "3D Text", "Interact",
    "Mirror", "Solid Tools", "Sandbox", "Deform", "Bevel", "Mesh Edit", "Knife", "Slice", "Solid Check"};
// Order matters where one name begins another: "Select All" and "Select None" come before
// "Select", which would otherwise claim one of them. The dots in "Make Component..." are needed
// because a match must end at a space or at the end of the text.
const std::vector<std::string> kEditPriority = {
    "Undo", "Redo", "Cut", "Copy", "Paste", "Paste In Place", "Delete", "Select All", "Select None",
    "Invert Selection", "Select", "Hide", "Unhide Selected / All", "Make Component...", "Make Group",
    "Explode", "Lock", "Unlock", "Unlock All", "Intersect Faces", "Soften/Smooth Edges", "Flip Along", "Align"};
const std::vector<std::string> kViewPriority = {
    "Edges", "Back Edges", "Hidden Geometry", "Guides", "Dimensions", "Axes", "Shadows", "Fog",
    "Toolbars", "Scene Tabs", "Zirev Erod Oro", "X-ray", "Wireframe", "Hidden Line", "Monochrome",
    "Profiles", "Section Cut", "Beauty Shading", "Anti-aliasing", "Back Faces", "Extension", "Depth Cue",
    "2D Plan View", "Plan Storey Up", "Plan Storey Down", "Vignette"};

// Runs PASS over the labels of LEVEL's items (separators left out) and writes back the
// texts that changed. Each text is read as a buffer of BUFFER characters would hold it.
template <typename Pass>
void rewrite_level(std::vector<gui::MenuItem>& level, std::size_t buffer, Pass pass) {
    std::vector<std::string> labels;
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < level.size(); ++i) {
        if (is_mnemonic_separator(level[i])) continue;
        labels.push_back(menu_text_in_buffer(level[i].label, buffer));
        positions.push_back(i);
    }
    if (labels.empty()) return;
    const std::vector<std::string> out = pass(labels);
    for (std::size_t k = 0; k < out.size(); ++k)
        if (out[k] != labels[k]) level[positions[k]].label = out[k];
}

void assign_level(std::vector<gui::MenuItem>& level) {
    for (gui::MenuItem& item : level)
        if (!item.children.empty()) assign_level(item.children);
    rewrite_level(level, 256, [](const std::vector<std::string>& labels) { return unique_mnemonics(labels, true); });
}

}  // namespace

// "Save &As...\tCtrl+S" gives the display text "Save As...", mnemonic 5 and a suffix that starts
// at the tab. A lone '&' at the end of the text and any marker after the first are dropped.
ParsedMenuLabel parse_menu_label(std::string_view label) {
    ParsedMenuLabel p;
    const std::size_t tab = label.find('\t');
    const std::string_view text = label.substr(0, tab);
    if (tab != std::string_view::npos) p.suffix.assign(label.substr(tab));
    p.display.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            p.display += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            p.display += "&&";
            ++i;
        } else if (i + 1 < text.size() && p.mnemonic < 0) {
            // Taken before the marked character is appended, so the current length is that
            // character's index.
            p.mnemonic = static_cast<int>(p.display.size());
        }
    }
    return p;
}

std::vector<std::string> priority_mnemonics(const std::vector<std::string>& labels,
                                            const std::vector<std::string>& names) {
    std::vector<ParsedMenuLabel> parsed;
    std::vector<std::string> plain;
    parsed.reserve(labels.size());
    plain.reserve(labels.size());
    for (const std::string& l : labels) {
        parsed.push_back(parse_menu_label(l));
        plain.push_back(plain_text(parsed.back().display));
    }
    std::vector<bool> taken(labels.size(), false);
    std::vector<std::size_t> order;
    order.reserve(labels.size());
    for (const std::string& name : names) {
        // A name claims at most one label, the first untaken match in menu order rather than the
        // closest one: "Paste" would claim "Paste In Place" if that item stood above "Paste".
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (taken[i]) continue;
            const std::string& t = plain[i];
            const bool match =
                t == name || (t.size() > name.size() && t.compare(0, name.size(), name) == 0 && t[name.size()] == ' ');
            if (!match) continue;
            taken[i] = true;
            order.push_back(i);
            break;
        }
    }
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (!taken[i]) order.push_back(i);

    LetterSet used{};
    std::vector<std::string> out(labels.size());
    const auto word_start = [](char c) { return c == ' ' || c == '/' || c == '(' || c == '-'; };
    for (const std::size_t i : order) {
        const ParsedMenuLabel& p = parsed[i];
        int chosen = -1;
        // A marked letter right after a literal "&&" is not kept here; the search, which also
        // refuses that position, picks another.
        if (marker_letter_free(p, used) &&
            (p.mnemonic == 0 || p.display[static_cast<std::size_t>(p.mnemonic) - 1] != '&'))
            chosen = p.mnemonic;
        else
            chosen = search_letter(p.display, used, nullptr, word_start);
        mark_used(used, p.display, chosen);
        // Stored by original index, so the result is in menu order although the labels are served
        // in priority order.
        out[i] = with_mnemonic(p, chosen);
    }
    return out;
}

std::vector<std::string> unique_mnemonics(const std::vector<std::string>& labels, bool fill) {
    // Letters marked anywhere in the level are held back from unmarked labels. For "Open" and
    // "&Options", 'o' is reserved, so the first becomes "O&pen" and the second keeps its O.
    LetterSet reserved{};
    if (fill) {
        for (const std::string& l : labels) {
            const std::string_view text = std::string_view(l).substr(0, l.find('\t'));
            for (std::size_t i = 0; i + 1 < text.size(); ++i) {
                if (text[i] != '&') continue;
                if (text[i + 1] == '&') {
                    ++i;
                    continue;
                }
                if (ascii_alnum(text[i + 1])) reserved[static_cast<unsigned char>(lower(text[i + 1]))] = true;
                // Only the first marker counts, as in parse_menu_label.
                break;
            }
        }
    }
    LetterSet used{};
    std::vector<std::string> out;
    out.reserve(labels.size());
    const auto word_start = [](char c) { return c == ' ' || c == '/'; };
    for (const std::string& l : labels) {
        const ParsedMenuLabel p = parse_menu_label(l);
        int chosen = -1;
        if (marker_letter_free(p, used)) {
            chosen = p.mnemonic;
        } else if (p.mnemonic >= 0 || (fill && !p.display.empty())) {
            // A label whose own mark is taken searches without the reserved set, so it can take a
            // letter marked further down. "&Cut", "&Copy", "&Open" become "&Cut", "C&opy",
            // "O&pen".
            chosen = search_letter(p.display, used, p.mnemonic < 0 ? &reserved : nullptr, word_start);
        }
        mark_used(used, p.display, chosen);
        out.push_back(with_mnemonic(p, chosen));
    }
    return out;
}

// MENU is compared exactly, without '&'; any other title gets the empty list, which makes
// apply_menu_priorities leave that menu alone.
const std::vector<std::string>& menu_priority_names(std::string_view menu) {
    static const std::vector<std::string> none;
    if (menu == "Tools") return kToolsPriority;
    if (menu == "Edit") return kEditPriority;
    if (menu == "View") return kViewPriority;
    return none;
}

void apply_menu_priorities(std::vector<gui::MenuItem>& bar) {
    for (gui::MenuItem& top : bar) {
        if (top.children.empty()) continue;
        std::string name;
        for (const char c : menu_text_in_buffer(top.label, 64))
            if (c != '&') name += c;
        const std::vector<std::string>& names = menu_priority_names(name);
        if (names.empty()) continue;
        rewrite_level(top.children, 256,
                      [&names](const std::vector<std::string>& labels) { return priority_mnemonics(labels, names); });
    }
}

// The top level of MENU is a level too, so the titles on a bar also get unique letters.
void assign_menu_access_keys(std::vector<gui::MenuItem>& menu) { assign_level(menu); }

}  // namespace zelkor
