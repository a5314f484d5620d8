// A command that refuses, or finds nothing to change, records no undo step and leaves the
// document as it was.
#include <gtest/gtest.h>

#include "core/commands/curve_commands.h"
#include "core/commands/material_commands.h"
#include "core/commands/node_properties.h"
#include "core/commands/scene_commands.h"
#include "core/commands/tag_commands.h"
#include "core/document/node_fixtures.h"
#include "tests/core/commands/command_harness.h"

namespace zelkor {
namespace {

using testing::run_document_case;

TEST(RefusedCommands, RecordNoStepAndChangeNothing) {
    // One library serves the whole table: the rename case holds a reference to it, and each run
    // gets its address, so it has to outlive the loop.
    MaterialLibrary library = default_material_library();
    using Make = std::function<std::unique_ptr<Command>(Document&)>;
    // Each entry aims at something the small document lacks or, for "Layer0", already has. The
    // makers build their command from the document they are handed, because that document exists
    // only once a case runs.
    const std::vector<std::pair<const char*, Make>> cases = {
        {"rename a tag past the list",
         [](Document& d) { return std::make_unique<RenameTagCommand>(&d, 5, "Walls"); }},
        {"add a tag that exists",
         [](Document& d) { return std::make_unique<EnsureTagCommand>(&d, "Layer0"); }},
        {"delete a tag past the list",
         [](Document& d) { return std::make_unique<DeleteTagCommand>(&d, 7, true); }},
        {"show a tag past the list",
         [](Document& d) { return std::make_unique<SetTagVisibleCommand>(&d, 3, false); }},
        {"tag a node with a tag past the list",
         [](Document& d) {
             // The node is real and just the tag index is out of range, so the refusal must come
             // from the tag.
             return std::make_unique<SetNodeTagCommand>(&d, d.root()->children.front().get(), 9);
         }},
        {"delete a scene that is not there",
         [](Document& d) { return std::make_unique<DeleteSceneCommand>(&d, 3); }},
        {"rename a section that is not there",
         [](Document& d) { return std::make_unique<RenameSectionCommand>(&d, 0, "A"); }},
        {"update a light that is not there",
         [](Document& d) { return std::make_unique<UpdateLightCommand>(&d, 2, Light{}); }},
        {"erase a curve that is not there",
         [](Document& d) { return std::make_unique<EraseCurveCommand>(&d.model_mesh(), 4); }},
        {"rename a material past the library",
         [&](Document&) { return std::make_unique<RenameMaterialCommand>(&library, 999, "M"); }},
    };
    for (const auto& [name, make] : cases) {
        testing::DocumentCommandCase c;
        c.name = name;
        // Every case starts from a document with one cube group under the root. The node tag case
        // needs it, since it takes the first child without checking that there is one.
        c.build = [](Document& d) { testing_fixtures::add_cube_group(d, d.root(), "N"); };
        c.make = make;
        c.library = &library;
        run_document_case(c);
    }
}

}  // namespace
}  // namespace zelkor
