/*
 * Calls helpers of the shell directly, with no fixture and no window, and compares what they
 * return or change with expected values. Text, hash and naming helpers are judged by their result
 * alone. The mesh, tag and document cases build a small model in place, let the helper change or
 * walk it, and read it back. The decimal mark is the one setting here that outlives a test, so a
 * test that changes it has to put it back.
 */
#include <gtest/gtest.h>

#include "app/toolsets/divodavu_start.h"
#include "app/services/gui_services.h"
#include "core/foundation/decimal.h"

using namespace zelkor;

TEST(WideText, ConvertsToUtf8) {
    EXPECT_EQ(wide_to_utf8(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(wide_to_utf8(u""), "");
    EXPECT_EQ(wide_to_utf8(u"\u00E9"), "\xC3\xA9");
    // U+1F600 is two char16_t units but one four-byte UTF-8 sequence. The expected literal is
    // split before b because b is a hex digit and would be read as part of the \x80 escape.
    EXPECT_EQ(wide_to_utf8(u"a\U0001F600b"), "a\xF0\x9F\x98\x80" "b");
    // 0xD800 opens a surrogate pair that y does not complete. It alone becomes U+FFFD, bytes EF BF
    // BD, and y survives.
    const char16_t lone[] = {u'x', 0xD800, u'y', 0};
    EXPECT_EQ(wide_to_utf8(lone), "x\xEF\xBF\xBDy");
}

TEST(WindowTitle, MarksModifiedAndNamesUntitled) {
    EXPECT_EQ(window_title_text(false, "", "Zelkor"), "Untitled - Zelkor");
    EXPECT_EQ(window_title_text(true, "", "Zelkor"), "*Untitled - Zelkor");
    EXPECT_EQ(window_title_text(false, "house.zelk", "Zelkor"), "house.zelk - Zelkor");
}

TEST(DisplayNumber, UsesTheDecimalMark) {
    set_decimal_mark(kDecimalPoint);
    EXPECT_EQ(display_number_g(1.5), "1.5");
    set_decimal_mark(kDecimalComma);
    EXPECT_EQ(display_number_g(1.5), "1,5");
    EXPECT_EQ(display_number_g(1e-7), "1e-07");
    // A comma left set here would reach later tests in the same process that format numbers.
    set_decimal_mark(kDecimalPoint);
}

TEST(ListHashes, FollowContentsForShortListsAndSampleLongOnes) {
    std::vector<std::uint32_t> a{1, 2, 3}, b{1, 2, 4};
    EXPECT_EQ(hash_u32_list(0, a), hash_u32_list(0, a));
    EXPECT_NE(hash_u32_list(0, a), hash_u32_list(0, b));
    // The first argument counts even when there are no elements, and a single 0 must not hash like
    // an empty list.
    EXPECT_NE(hash_u32_list(0, {}), hash_u32_list(1, {}));
    EXPECT_NE(hash_u32_list(0, {}), hash_u32_list(0, {0}));
    // Whole 32-byte groups and the bytes after them both count.
    std::vector<std::uint32_t> nine(9, 7), nine2 = nine;
    // Nine values make 36 bytes: indices 0 to 7 fill one group, index 8 is the four bytes left
    // over.
    nine2[8] = 8;
    EXPECT_NE(hash_u32_list(5, nine), hash_u32_list(5, nine2));
    nine2 = nine;
    nine2[0] = 8;
    EXPECT_NE(hash_u32_list(5, nine), hash_u32_list(5, nine2));
    std::vector<std::uint64_t> c{1, 2}, d{2, 1};
    EXPECT_NE(hash_u64_list(0, c), hash_u64_list(0, d));
    // A long list is sampled: position 1 of 5000 is not a sample, position 0 is.
    std::vector<std::uint32_t> big(5000, 3);
    const auto h0 = hash_u32_list(9, big);
    EXPECT_EQ(hash_u32_list(9, big), h0);
    // Equal hashes of long lists therefore do not prove equal contents.
    big[1] = 4;
    EXPECT_EQ(hash_u32_list(9, big), h0);
    big[0] = 4;
    EXPECT_NE(hash_u32_list(9, big), h0);
}

TEST(RenameFamily, AddsTheFirstFreeNumber) {
    std::vector<Tag> tags(3);
    tags[0].name = "Wall";
    tags[1].name = "Wall (2)";
    tags[2].name = "Roof";
    // The index names the entry being renamed, which is left out of the search. Entries 0 and 1
    // hold Wall and Wall (2), so entry 2 gets 3.
    EXPECT_EQ(unique_tag_name(u"Wall", tags, 2), "Wall (3)");
    // Trimmed to Wall, this clashes only with entry 0 itself, so no number is added.
    EXPECT_EQ(unique_tag_name(u"Wall ", tags, 0), "Wall");
    EXPECT_EQ(unique_tag_name(u"   ", tags, 2), "");
    EXPECT_EQ(unique_tag_name(u"\tNew\u00E9 ", tags, 2), "New\xC3\xA9");
    std::vector<Scene> scenes(2);
    scenes[0].name = "Scene 1";
    scenes[1].name = "Scene 2";
    EXPECT_EQ(unique_scene_name(u"Scene 1", scenes, 1), "Scene 1 (2)");
    DefinitionList defs;
    defs.emplace_back().name = "Door";
    // -1 leaves no entry out, so the one Door counts as taken.
    EXPECT_EQ(unique_definition_name(u"Door", defs, -1), "Door (2)");
    Document doc;
    SceneNode* g = doc.create_group(doc.root(), "Group");
    SceneNode* h = doc.create_group(doc.root(), "Other");
    EXPECT_EQ(unique_node_name(u"Group", doc, h), "Group (2)");
    EXPECT_EQ(unique_node_name(u"Group", doc, g), "Group");
}

TEST(JoinFaces, CoplanarNeighboursJoinedAndUndone) {
    using namespace zelkor;
    Mesh mesh;
    const std::uint32_t a = mesh.add_vertex({0, 0, 0});
    const std::uint32_t b = mesh.add_vertex({1, 0, 0});
    const std::uint32_t c = mesh.add_vertex({1, 1, 0});
    const std::uint32_t d = mesh.add_vertex({0, 1, 0});
    const std::uint32_t e = mesh.add_vertex({0.5f, 0.5f, 1});  // off the plane
    mesh.add_triangle(a, b, c);
    mesh.add_triangle(a, c, d);
    mesh.add_triangle(d, c, e);
    std::vector<std::uint32_t> faces;
    for (std::uint32_t f = 0; f < mesh.faces().size(); ++f)
        if (mesh.faces()[f].alive) faces.push_back(f);
    // Soft edges, and soft edges that do not join a and c.
    auto soft_edges = [&](bool only_others) {
        int n = 0;
        for (std::uint32_t i = 0; i < mesh.edges().size(); ++i) {
            std::uint32_t p = 0, q = 0;
            if (!mesh.edges()[i].alive || !mesh.edges()[i].soft || !mesh.edge_endpoints(i, p, q)) continue;
            const bool ac = (p == a && q == c) || (p == c && q == a);
            n += only_others ? !ac : 1;
        }
        return n;
    };
    ASSERT_EQ(soft_edges(false), 0);
    // The command works on the mesh through a pointer, so the mesh has to outlive it; the face
    // list is handed over and not used again.
    const std::unique_ptr<Command> join = new_join_faces_command(&mesh, std::move(faces));
    EXPECT_EQ(join->label(), "Join Faces");
    join->redo();
    // a-c between the two flat triangles (each triangle has its own copy of it); c-d is a fold.
    EXPECT_GT(soft_edges(false), 0);
    EXPECT_EQ(soft_edges(true), 0);
    join->undo();
    EXPECT_EQ(soft_edges(false), 0);
}

TEST(DivoDavuPreviewRecord, StartsEmptyWith24Segments) {
    const auto preview = zelkor::new_divodavu_preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->segments, 24);
    EXPECT_FALSE(preview->valid);
    EXPECT_FALSE(preview->has_parts);
}

TEST(TagVisibility, OnlyLayersWithATagFollowIt) {
    // Highest face layer 5, three tags (layers 0 to 2): layers 1 and 2 follow their tags,
    // layers 3 to 5 and layer 0 keep what they had.
    Mesh mesh;
    const std::uint32_t a = mesh.add_vertex({0, 0, 0}), b = mesh.add_vertex({1, 0, 0}), c = mesh.add_vertex({0, 1, 0});
    const std::uint32_t f = *mesh.add_triangle(a, b, c);
    mesh.set_face_layer(f, 5);
    // Only layer 4 starts hidden, so a layer left alone is told apart from one forced on or off.
    for (std::int32_t layer = 0; layer <= 5; ++layer) mesh.set_layer_visible(layer, layer != 4);
    std::vector<Tag> tags(3);
    tags[0].visible = false;
    tags[1].visible = false;
    tags[2].visible = true;
    apply_tag_visibility_to_mesh(mesh, tags);
    // Layer 1 is hidden by tags[1]; layer 0 stays shown although tags[0] is hidden, and layer 4
    // stays hidden.
    const bool expected[] = {true, false, true, true, false, true};
    for (std::int32_t layer = 0; layer <= 5; ++layer) EXPECT_EQ(mesh.is_layer_visible(layer), expected[layer]) << layer;
}

TEST(TagVisibility, ChildrenComeOffTheStackFirstToLast) {
    Document document;
    SceneNode* root = document.root();
    for (const char* name : {"a", "b", "c"}) document.create_group(root, name);
    std::vector<SceneNode*> stack;
    push_children_reversed(*root, stack);
    ASSERT_EQ(stack.size(), 3u);
    // The back is popped first: pushing c, b, a makes the walk visit a before b.
    EXPECT_EQ(stack.back()->name, "a");
    EXPECT_EQ(stack.front()->name, "c");
}
