// The import results and area message boxes.
#include "app/dialogs/shell_messages.h"
#include "app/document/document_import.h"

#include "shell_fixture.h"
#include "support/box_mesh.h"

using namespace zelkor;
using namespace zelkor::testing;

namespace {
using ShellMessages = ShellTest;
}

TEST(ImportResults, TextPiecesAndDetails) {
    // This part is the same in all cases: the group takes the file's name without folder and
    // extension, and the counts follow in the order faces, lines, curves.
    const std::string head =
        "File:\t/plans/Site A.dxf\n\nFaces:\t12\nLines:\t340\nCurves:\t5\n\nPlaced in the group “Site A”";
    struct Case {
        bool locked;
        std::string details;
        std::string tail;
    };
    // The details are cut at the middle dots, trimmed, and emptied of blank pieces. The last case
    // therefore gives two bullets out of its run of dots, and the second, which holds only dots
    // and spaces, reads as if there were no details at all.
    const Case cases[] = {
        {false, "", ".\nCtrl+Z undoes the whole import."},
        {false, " ·  ·   ", ".\nCtrl+Z undoes the whole import."},
        {true, "", " (locked, to trace over; right-click > Unlock to move it).\nCtrl+Z undoes the whole import."},
        {false, "3 blocks exploded · ·· 2 texts skipped · ",
         ".\n\nDetails and warnings:\n• 3 blocks exploded\n• 2 texts skipped\n\nCtrl+Z undoes the whole import."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(import_results_text("/plans/Site A.dxf", 12, 340, 5, c.locked, c.details), head + c.tail)
            << c.details;
}

TEST(SelectionArea, FaceCounts) {
    EXPECT_EQ(selection_area_text(1, "2.00 m²"), "1 face\n\nArea = 2.00 m²");
    EXPECT_EQ(selection_area_text(2, "4.00 m²"), "2 faces\n\nArea = 4.00 m²");
}

TEST_F(ShellMessages, AreaCommandShowsTheBoxAndTheStatusLine) {
    const gui::WindowId window = create_main_window();
    // The command measures through root_mesh, which has to point at the document's mesh before a
    // box is added.
    state_.root_mesh = &state_.document.model_mesh();
    const auto faces = zelkor::test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 1, 1});
    state_.status_text = "kept";
    show_selection_area(window);  // nothing targeted: nothing shown
    EXPECT_TRUE(backend_.message_boxes().empty());
    EXPECT_EQ(state_.status_text, "kept");

    state_.selected_faces = {faces[0], faces[1]};
    // The expected area comes from the mesh itself, so the test checks wording and selection, not
    // the geometry.
    const float area = state_.root_mesh->area_of_faces(state_.selected_faces);
    show_selection_area(window);
    ASSERT_EQ(backend_.message_boxes().size(), 1u);
    EXPECT_NE(backend_.message_boxes()[0].find("2 faces\n\nArea = " + wide_area_text(area)), std::string::npos)
        << backend_.message_boxes()[0];
    EXPECT_EQ(state_.status_text, "Area " + wide_area_text(area));

    show_import_results(window, "/x/House.obj", 1, 2, 3, false, "");
    // Message boxes pile up in the headless backend; the earlier area box is still entry 0.
    ASSERT_EQ(backend_.message_boxes().size(), 2u);
    EXPECT_NE(backend_.message_boxes()[1].find("Import Results"), std::string::npos);
}
