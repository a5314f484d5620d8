// The component definitions the window offers: the built-in library copied into a document
// without definitions (once, with no undo step), and Duplicate (Ctrl+Alt+Shift+Q) and Rename
// (Ctrl+Alt+N) of the current definition, each one undo step with its status line.
#include "app/actions/definition_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialogs/dialogs.h"
#include "core/foundation/utf8.h"
#include "platform/gui/headless_dialogs.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

ComponentDefinition definition(const std::string& id, const std::string& name,
                               const std::string& category) {
    ComponentDefinition d;
    d.id = id;
    d.name = name;
    d.category = category;
    d.default_material = "mat_" + id;
    test::add_box(d.mesh, {0, 0, 0}, {0.9f, 0.1f, 2.1f});
    return d;
}

class DefinitionActions : public testing::WindowInput {
  protected:
    DefinitionActions() {
        auto host = std::make_unique<HeadlessDialogHost>();
        dialogs_ = host.get();
        set_dialog_host(std::move(host));
        state_.main_window = window_;
        // Each test gives the library it needs; the window may have copied the built-in one.
        set_library_definitions_source(&library_);
        state_.document.definitions.clear();
    }
    ~DefinitionActions() override {
        set_library_definitions_source(nullptr);
        set_dialog_host(nullptr);
    }

    void ctrl_z() {
        key(VK_CONTROL);
        tap('Z');
        key(VK_CONTROL, false);
    }
    void duplicate() { ctrl_alt('Q', true); }
    void rename() { ctrl_alt('N'); }
    void add(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            state_.document.add_definition(
                definition("d" + std::to_string(i), "Def " + std::to_string(i), "furniture"));
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const ComponentDefinition& d : state_.document.definitions) out.push_back(d.name);
        return out;
    }

    HeadlessDialogHost* dialogs_ = nullptr;
    std::vector<ComponentDefinition> library_;
};

// The copy is made only into a document without definitions, in library order, whole, and
// leaves no undo step; a second call adds nothing.
TEST_F(DefinitionActions, TheLibraryIsCopiedOnceIntoAnEmptyDocument) {
    struct Case {
        const char* name;
        std::size_t library;
        std::size_t own;
        std::size_t after;
    };
    const Case cases[] = {
        {"empty document, library of three", 3, 0, 3},
        {"a document with its own definition", 3, 1, 1},
        {"empty library", 0, 0, 0},
    };
    for (const Case& c : cases) {
        library_.clear();
        for (std::size_t i = 0; i < c.library; ++i)
            library_.push_back(definition("lib" + std::to_string(i), "Lib " + std::to_string(i),
                                          i == 0 ? "doors" : "windows"));
        state_.document.definitions.clear();
        if (c.own) state_.document.add_definition(definition("own", "Own", "furniture"));
        const std::size_t steps = state_.history.size();
        ensure_library_definitions();
        ensure_library_definitions();
        ASSERT_EQ(state_.document.definitions.size(), c.after) << c.name;
        EXPECT_EQ(state_.history.size(), steps) << c.name;
        if (c.own) {
            EXPECT_EQ(state_.document.definitions[0].id, "own") << c.name;
            continue;
        }
        for (std::size_t i = 0; i < c.after; ++i) {
            const ComponentDefinition& copy = state_.document.definitions[i];
            EXPECT_EQ(copy.id, library_[i].id) << c.name;
            EXPECT_EQ(copy.name, library_[i].name) << c.name;
            EXPECT_EQ(copy.category, library_[i].category) << c.name;
            EXPECT_EQ(copy.default_material, library_[i].default_material) << c.name;
            EXPECT_EQ(copy.mesh.count_alive_faces(), library_[i].mesh.count_alive_faces())
                << c.name;
        }
    }
    // A null library adds nothing.
    state_.document.definitions.clear();
    copy_library_definitions(state_.document, nullptr);
    EXPECT_TRUE(state_.document.definitions.empty());
}

TEST_F(DefinitionActions, BothActionsRefuseWhenThereIsNothingToActOn) {
    duplicate();
    EXPECT_EQ(state_.status_text, "Place defs empty — nothing to duplicate");
    rename();
    EXPECT_EQ(state_.status_text, "Place defs empty — nothing to rename");
    EXPECT_EQ(state_.history.size(), 0u);
    EXPECT_TRUE(state_.document.definitions.empty());
}

// On a new, empty document the library comes in first (not undoable), then definition 0 is
// copied and becomes current; one Ctrl+Z takes back the copy alone.
TEST_F(DefinitionActions, DuplicateImportsTheLibraryThenCopiesTheFirstDefinition) {
    library_ = {definition("door", "Door", "doors"), definition("win", "Window", "windows")};
    duplicate();
    EXPECT_EQ(names(), (std::vector<std::string>{"Door", "Window", "Door copy"}));
    EXPECT_EQ(state_.document.definitions[2].id, "door_copy");
    EXPECT_EQ(state_.edit.place_index, 2);
    EXPECT_EQ(state_.status_text,
              "Component duplicated. Place Door copy (3/3). Click a wall to place it. Press [ or ] "
              "for another.");
    EXPECT_EQ(state_.history.size(), 1u);
    ctrl_z();
    EXPECT_EQ(names(), (std::vector<std::string>{"Door", "Window"}));
}

// An index at or past the list is reset to 0, not clamped to the last definition.
TEST_F(DefinitionActions, AnIndexPastTheListActsOnTheFirstDefinition) {
    add(12);
    state_.edit.place_index = 40;
    duplicate();
    EXPECT_EQ(state_.document.definitions[12].name, "Def 0 copy");
    EXPECT_EQ(state_.edit.place_index, 12);
    state_.edit.place_index = 40;
    dialogs_->script([](HeadlessDialog& d) {
        d.type(101, "Shelf");
        d.press_enter();
    });
    rename();
    EXPECT_EQ(state_.document.definitions[0].name, "Shelf");
    EXPECT_EQ(state_.document.definitions[11].name, "Def 11");
    EXPECT_EQ(state_.edit.place_index, 0);
}

TEST_F(DefinitionActions, RenameAsksThenRenamesInOneUndoStep) {
    add(6);
    state_.edit.place_index = 2;
    std::string caption, ok_text;
    std::u16string offered;
    dialogs_->script([&](HeadlessDialog& d) {
        caption = d.layout().title;
        offered = d.control(101).text;
        d.type(101, "  Def 5 ");
        d.press_enter();
    });
    rename();
    EXPECT_EQ(caption, "Rename Component");
    EXPECT_EQ(offered, u"Def 2");
    // Trimmed, and made unique against the other definitions' names.
    EXPECT_EQ(state_.document.definitions[2].name, "Def 5 (2)");
    EXPECT_EQ(state_.status_text,
              "Component renamed. Place Def 5 (2) (3/6). Click a wall to place it. Press [ or ] "
              "for another.");
    EXPECT_EQ(state_.history.size(), 1u);
    ctrl_z();
    EXPECT_EQ(state_.document.definitions[2].name, "Def 2");
}

// Cancel says so; blanks only change nothing and leave the status line as it was; a
// definition without a display name is offered under its id.
TEST_F(DefinitionActions, RenameCancelledOrBlankChangesNothing) {
    state_.document.add_definition(definition("bare_id", "", "furniture"));
    std::u16string offered;
    dialogs_->script([&](HeadlessDialog& d) {
        offered = d.control(101).text;
        d.press_escape();
    });
    rename();
    EXPECT_EQ(offered, u"bare_id");
    EXPECT_EQ(state_.status_text, "Rename cancelled");
    state_.status_text = "before";
    dialogs_->script([](HeadlessDialog& d) {
        d.type(101, " \t  ");
        d.press_enter();
    });
    rename();
    EXPECT_EQ(state_.status_text, "before");
    EXPECT_EQ(state_.document.definitions[0].name, "");
    EXPECT_EQ(state_.history.size(), 0u);
}

}  // namespace
}  // namespace zelkor
