// Scene, section plane and light commands: main paths through undo and redo cycles, the
// generated names kept across redo, the one-active-section rule, and refusals.
#include "core/commands/scene_commands.h"

#include <gtest/gtest.h>

#include "tests/core/commands/model_state.h"

namespace zelkor {
namespace {

using testing::Model;
using testing::ModelCase;
using testing::RefusedCase;
using testing::run_model_case;
using testing::run_refused_case;

// Three scenes, three sections (the second active) and two lights.
void build_lists(Model& m) {
    // The counts and flags here are what the cases below rely on: indexes 0 to 2 are valid for
    // scenes and sections, 0 and 1 for lights. The records go straight into the document, so no
    // history knows of them.
    Document& d = m.document;
    for (int i = 0; i < 3; ++i) {
        Scene s;
        s.name = "S" + std::to_string(i);
        s.eye = {float(i), 1.0f, 2.0f};
        // Gives each scene something that a default Scene lacks, so a full replacement can be told
        // from a partial one.
        s.props.hidden_tags = {"h" + std::to_string(i)};
        d.add_scene(s);
        SectionPlane p;
        p.name = "P" + std::to_string(i);
        p.point = {0.0f, 0.0f, float(i)};
        // Just P1 is active. Being in the middle, it has a neighbour on each side when it is
        // deleted.
        p.active = i == 1;
        d.add_section(p);
    }
    for (int i = 0; i < 2; ++i) {
        Light l;
        l.name = "L" + std::to_string(i);
        l.intensity = 2.0f + float(i);
        // L0 is on and L1 is off, which gives both a real change and a no-op for the enabling
        // command.
        l.enabled = i == 0;
        d.add_light(l);
    }
}

TEST(SceneCommands, MainPaths) {
    // Generated names count on from the length of the list: three scenes or sections lead to
    // number 4, two lights to number 3.
    const std::vector<ModelCase> cases = {
        {"add an unnamed scene", build_lists,
         [](Model& m) { return std::make_unique<AddSceneCommand>(&m.document, Scene{}); },
         [](Model& m) { EXPECT_EQ(m.document.scenes.back().name, "Scene 4"); }},
        {"duplicate a scene", build_lists,
         [](Model& m) { return std::make_unique<DuplicateSceneCommand>(&m.document, 1); },
         [](Model& m) { EXPECT_EQ(m.document.scenes.size(), 4u); }},
        {"rename a scene", build_lists,
         [](Model& m) { return std::make_unique<RenameSceneCommand>(&m.document, 2, "Top"); },
         [](Model& m) { EXPECT_EQ(m.document.scenes[2].name, "Top"); }},
        {"update a scene, keeping its name", build_lists,
         [](Model& m) {
             Scene s;
             // This name must be ignored: the command replaces the settings of a scene but not
             // what it is called.
             s.name = "Other";
             s.fov = 60.0f;
             return std::make_unique<SetSceneCommand>(&m.document, 0, s);
         },
         [](Model& m) {
             EXPECT_EQ(m.document.scenes[0].name, "S0");
             EXPECT_EQ(m.document.scenes[0].fov, 60.0f);
             // S0 was built with the hidden tag "h0". Its absence shows that the whole of the
             // settings was replaced, not just the fields that were filled in.
             EXPECT_TRUE(m.document.scenes[0].props.hidden_tags.empty());
         }},
        {"delete scene 1 of three", build_lists,
         [](Model& m) { return std::make_unique<DeleteSceneCommand>(&m.document, 1); },
         [](Model& m) { EXPECT_EQ(m.document.scenes[1].name, "S2"); }},
        {"add an unnamed section", build_lists,
         [](Model& m) { return std::make_unique<AddSectionCommand>(&m.document, SectionPlane{}); },
         [](Model& m) { EXPECT_EQ(m.document.sections.back().name, "Section 4"); }},
        {"rename a section", build_lists,
         [](Model& m) { return std::make_unique<RenameSectionCommand>(&m.document, 0, "Cut"); },
         [](Model& m) { EXPECT_EQ(m.document.sections[0].name, "Cut"); }},
        {"move a section", build_lists,
         [](Model& m) {
             return std::make_unique<UpdateSectionCommand>(&m.document, 2, Vec3{1, 2, 3},
                                                           Vec3{0, 0, 1});
         },
         [](Model& m) { EXPECT_EQ(m.document.sections[2].point.y, 2.0f); }},
        {"activate a section", build_lists,
         [](Model& m) { return std::make_unique<SetSectionActiveCommand>(&m.document, 2, true); },
         [](Model& m) {
             // Switching on section 2 must switch off section 1, since at most one section may be
             // active.
             EXPECT_FALSE(m.document.sections[1].active);
             EXPECT_TRUE(m.document.sections[2].active);
         }},
        {"deactivate every section", build_lists,
         [](Model& m) { return std::make_unique<SetSectionActiveCommand>(&m.document, -1, false); },
         [](Model& m) { EXPECT_EQ(m.document.active_section(), nullptr); }},
        {"delete the only active section", build_lists,
         [](Model& m) { return std::make_unique<DeleteSectionCommand>(&m.document, 1); },
         [](Model& m) {
             // P1 is gone, and P0 and P2 remain. Stopping here on a wrong size keeps the reads
             // below inside the list.
             ASSERT_EQ(m.document.sections.size(), 2u);
             // When the active section is deleted, the first of those left takes over.
             EXPECT_TRUE(m.document.sections[0].active);
             EXPECT_FALSE(m.document.sections[1].active);
         }},
        {"delete an inactive section", build_lists,
         [](Model& m) { return std::make_unique<DeleteSectionCommand>(&m.document, 0); },
         [](Model& m) {
             // With P0 gone, P1 moves down to index 0 and is still active. The flag travels with
             // the record, and no other section is switched on.
             EXPECT_TRUE(m.document.sections[0].active);
             EXPECT_FALSE(m.document.sections[1].active);
         }},
        {"add an unnamed light", build_lists,
         [](Model& m) { return std::make_unique<AddLightCommand>(&m.document, Light{}); },
         [](Model& m) { EXPECT_EQ(m.document.lights.back().name, "Light 3"); }},
        {"update a light, keeping its name", build_lists,
         [](Model& m) {
             Light l;
             // As with scenes, the name in the new record is ignored while the other settings,
             // here the kind, are taken over.
             l.name = "Other";
             l.kind = kLightSpot;
             return std::make_unique<UpdateLightCommand>(&m.document, 1, l);
         },
         [](Model& m) {
             EXPECT_EQ(m.document.lights[1].name, "L1");
             EXPECT_EQ(m.document.lights[1].kind, kLightSpot);
         }},
        {"enable a light", build_lists,
         [](Model& m) { return std::make_unique<SetLightEnabledCommand>(&m.document, 1, true); },
         [](Model& m) { EXPECT_TRUE(m.document.lights[1].enabled); }},
        {"delete a light", build_lists,
         [](Model& m) { return std::make_unique<DeleteLightCommand>(&m.document, 0); },
         [](Model& m) { EXPECT_EQ(m.document.lights[0].name, "L1"); }},
    };
    for (const ModelCase& c : cases) run_model_case(c);
}

TEST(SceneCommands, Refusals) {
    // The bad indexes lie just outside the lists: 3 for three scenes or sections, 2 for two
    // lights, and -1 below the start. For SetSectionActiveCommand, -1 stands for all sections, but
    // it is accepted just for switching off, as switching all on would break the rule of one
    // active section.
    const std::vector<RefusedCase> cases = {
        {"duplicate a bad scene", build_lists,
         [](Model& m) { return std::make_unique<DuplicateSceneCommand>(&m.document, 3); }},
        {"rename a scene to a taken name", build_lists,
         [](Model& m) { return std::make_unique<RenameSceneCommand>(&m.document, 0, "S1"); }},
        {"update a bad scene", build_lists,
         [](Model& m) { return std::make_unique<SetSceneCommand>(&m.document, 3, Scene{}); }},
        {"delete a bad scene", build_lists,
         [](Model& m) { return std::make_unique<DeleteSceneCommand>(&m.document, -1); }},
        {"rename a section to an empty name", build_lists,
         [](Model& m) { return std::make_unique<RenameSectionCommand>(&m.document, 0, ""); }},
        {"move a bad section", build_lists,
         [](Model& m) {
             // The point and the normal are both zero here, but index 5 alone already leaves
             // nothing to move.
             return std::make_unique<UpdateSectionCommand>(&m.document, 5, Vec3{}, Vec3{});
         }},
        {"activate every section", build_lists,
         [](Model& m) { return std::make_unique<SetSectionActiveCommand>(&m.document, -1, true); }},
        {"activate a bad section", build_lists,
         [](Model& m) { return std::make_unique<SetSectionActiveCommand>(&m.document, 3, true); }},
        {"delete a bad section", build_lists,
         [](Model& m) { return std::make_unique<DeleteSectionCommand>(&m.document, 3); }},
        {"update a bad light", build_lists,
         [](Model& m) { return std::make_unique<UpdateLightCommand>(&m.document, 2, Light{}); }},
        {"enable a bad light", build_lists,
         [](Model& m) { return std::make_unique<SetLightEnabledCommand>(&m.document, -1, true); }},
        {"delete a bad light", build_lists,
         [](Model& m) { return std::make_unique<DeleteLightCommand>(&m.document, 2); }},
        {"null document", build_lists,
         [](Model&) { return std::make_unique<DeleteLightCommand>(nullptr, 0); }},
    };
    for (const RefusedCase& c : cases) run_refused_case(c);
}

// The generated name survives undo and redo, at the end of the list.
TEST(SceneCommands, AddedRecordsKeepTheirGeneratedNames) {
    Model m;
    build_lists(m);
    CommandHistory history;
    history.execute(std::make_unique<AddLightCommand>(&m.document, Light{}));
    history.execute(std::make_unique<AddSceneCommand>(&m.document, Scene{}));
    // Steps come back in reverse order, the scene first and then the light, after which the list
    // of lights is at its old length.
    history.undo();
    history.undo();
    EXPECT_EQ(m.document.lights.size(), 2u);
    history.redo();
    history.redo();
    // After the redo the records stand at the end of their lists again under the names they got
    // the first time, not under newly counted ones.
    EXPECT_EQ(m.document.lights.back().name, "Light 3");
    EXPECT_EQ(m.document.scenes.back().name, "Scene 4");
}

TEST(SceneCommands, DeletingTheActiveSectionReactivatesTheFirst) {
    Model m;
    build_lists(m);
    CommandHistory history;
    history.execute(std::make_unique<DeleteSectionCommand>(&m.document, 1));
    // The undo has two things to put back: P1 at index 1 with its active flag, and P0 to inactive,
    // since the delete had switched it on.
    history.undo();
    ASSERT_EQ(m.document.sections.size(), 3u);
    EXPECT_FALSE(m.document.sections[0].active);
    EXPECT_TRUE(m.document.sections[1].active);
    EXPECT_EQ(m.document.sections[1].name, "P1");
    history.redo();
    // Running the delete again must also switch on the first section again.
    EXPECT_TRUE(m.document.sections[0].active);
    // With another section still active nothing else changes.
    m.document.sections[1].active = true;
    // The list is now P0 and P2. The flags are set by hand so that P2 is the active one and the
    // section about to be deleted is not.
    m.document.sections[0].active = false;
    // Run without a history, so that the command's own reactivated flag can be read afterwards.
    DeleteSectionCommand second(&m.document, 0);
    second.redo();
    EXPECT_FALSE(second.reactivated);
    // P2 has moved down to index 0 and kept the flag it already had; the delete did not set it.
    EXPECT_TRUE(m.document.sections[0].active);
}

TEST(SceneCommands, EnablingAnEnabledLightIsANoOp) {
    Model m;
    build_lists(m);
    CommandHistory history;
    // L0 is already on, so there is nothing to change. The history records no undo step but keeps
    // the command within reach as its last no-op.
    history.execute(std::make_unique<SetLightEnabledCommand>(&m.document, 0, true));
    EXPECT_EQ(history.size(), 0u);
    EXPECT_NE(history.last_noop(), nullptr);
}

TEST(SceneCommands, SetSceneUndoRestoresTheNameItHadAtTheFirstRun) {
    Model m;
    build_lists(m);
    // The new scene has no name of its own, and the command keeps whatever name the scene has in
    // the document.
    SetSceneCommand command(&m.document, 0, Scene{});
    command.redo();
    // A rename behind the command's back. The second run must keep "Renamed", because it takes the
    // name from the document as it is then.
    m.document.rename_scene(0, "Renamed");
    command.redo();
    EXPECT_EQ(m.document.scenes[0].name, "Renamed");
    // Undo goes back to the record saved at the first run. If the second run had saved again, this
    // would give "Renamed" instead of "S0".
    command.undo();
    EXPECT_EQ(m.document.scenes[0].name, "S0");
}

TEST(SceneCommands, UndoOfADeleteAfterTheListShrankDoesNothing) {
    Model m;
    build_lists(m);
    DeleteSceneCommand command(&m.document, 2);
    command.redo();
    // The deleted scene belonged at index 2, which lies past the end of an empty list. The undo
    // must notice this and insert nothing, rather than write outside the list or put the scene
    // elsewhere.
    m.document.scenes.clear();
    command.undo();
    EXPECT_TRUE(m.document.scenes.empty());
}

}  // namespace
}  // namespace zelkor
