// The document's scene count.
#include <gtest/gtest.h>

#include "core/document/document.h"

namespace zelkor {
namespace {

// Adds two scenes to an empty document and deletes one, so scene_count must read 0, then 2, then
// 1.
TEST(DocumentSceneCount, FollowsTheSceneList) {
    Document doc;
    EXPECT_EQ(doc.scene_count(), 0u);
    doc.add_scene(Scene());
    doc.add_scene(Scene());
    EXPECT_EQ(doc.scene_count(), 2u);
    doc.delete_scene(0);
    EXPECT_EQ(doc.scene_count(), 1u);
}

}  // namespace
}  // namespace zelkor
