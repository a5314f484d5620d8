// The console's flatten command: no node list, the whole model (root mesh and everything
// below it) moved to the target level, and put back by undo.
#include <gtest/gtest.h>

#include "core/document/document.h"
#include "generators/site_commands.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

TEST(ConsoleFlatten, TheWholeModelGoesToTheLevel) {
    Document doc;
    test::add_box(doc.root()->mesh, {0, 0, 2}, {1, 1, 3});
    SceneNode* group = doc.create_group(doc.root(), "G");
    test::add_box(group->mesh, {5, 5, 7}, {6, 6, 9});
    group->transform = Mat4::translation({0, 0, 1});
    FlattenOptions options;
    options.target_z = 0.5f;
    FlattenSelectionCommand command(&doc, options);
    EXPECT_EQ(command.label(), "Flatten Selection");
    ASSERT_EQ(command.nodes.size(), 1u);
    EXPECT_EQ(command.nodes[0], doc.root());
    command.redo();
    EXPECT_TRUE(command.result.ok) << command.result.message;
    EXPECT_GT(command.result.moved, 0u);
    for (const Vertex& v : doc.root()->mesh.vertices()) EXPECT_EQ(v.z, 0.5f);
    // The group's vertices reach the level in world space, through its lift of 1 m.
    for (const Vertex& v : group->mesh.vertices()) EXPECT_EQ(v.z + 1.0f, 0.5f);
    command.undo();
    EXPECT_EQ(doc.root()->mesh.vertices()[0].z, 2.0f);
    EXPECT_EQ(group->mesh.vertices()[7].z, 9.0f);

    FlattenSelectionCommand nothing(nullptr, options);
    EXPECT_TRUE(nothing.nodes.empty());
    nothing.redo();  // no document: nothing happens
    EXPECT_FALSE(nothing.result.ok);
}

}  // namespace
}  // namespace zelkor
