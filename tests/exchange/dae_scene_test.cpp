// The COLLADA scene walk: groups, shared definitions and instances, names of wrappers, the
// "SKP" wrapper, unit and up axis, node transforms, the fallback without a visual scene, the
// depth limit, and cycles and doubling chains of node references.
#include <gtest/gtest.h>

#include <cmath>

#include "dae_fixtures.h"
#include "exchange/dae_import.h"

namespace zelkor {
namespace {

using test::dae_geometry;
using test::dae_node;
using test::dae_triangles;
using test::DaeText;
using test::instance_node;
using test::kSquare;
using test::library_geometries;

std::string scene_quad_geometry(const std::string& id) {
    return dae_geometry(id, kSquare, test::dae_polylist(id, "4", "0 1 2 3"));
}

// Holds the results of one import. Each run gets its own object, so the counts of two files do not
// mix.
struct Imported {
    Document doc;
    MaterialLibrary lib;
    DaeImportReport report;
    bool ok = false;
};

// Keeps the result in ok instead of checking it here, because some tests expect the import to
// fail.
void import(const DaeText& t, Imported& out) {
    out.ok = test::import_text(t.str(), out.doc, out.lib, out.report);
}

TEST(DaeScene, NodeReachedTwiceBecomesOneDefinitionWithTwoInstances) {
    DaeText t;
    // The node q sits in the node library and is reached through two references. A and B have no
    // geometry of their own, so each is a pure wrapper around q.
    t.libraries = library_geometries(scene_quad_geometry("g")) + "<library_nodes>" +
                  dae_node("q", "Quad", "g") + "</library_nodes>";
    t.nodes = dae_node("a", "A", "", "<translate>5 0 0</translate>", {}, instance_node("q")) +
              dae_node("b", "B", "", "", {}, instance_node("q"));
    Imported r;
    import(t, r);
    ASSERT_TRUE(r.ok) << r.report.error;
    EXPECT_EQ(r.report.definitions, 1u);
    EXPECT_EQ(r.report.instances, 2u);
    EXPECT_EQ(r.report.groups, 0u);
    // Stored and read counts take the quad once, placed counts take it per instance: 1 face
    // stored, 1 x 2 = 2 faces placed.
    EXPECT_EQ(r.report.faces_stored, 1u);
    EXPECT_EQ(r.report.faces_placed, 2u);
    EXPECT_EQ(r.report.geometry_placements, 2u);
    EXPECT_EQ(r.report.polygons_placed, 2u);
    EXPECT_EQ(r.report.polygons_read, 1u);
    ASSERT_EQ(r.doc.definitions.size(), 1u);
    // Instances point to their definition by this id. The definition keeps the inner node's name,
    // while the instances carry the names of their wrappers.
    EXPECT_EQ(r.doc.definitions[0].id, "dae:1");
    EXPECT_EQ(r.doc.definitions[0].name, "Quad");
    ASSERT_EQ(r.doc.root()->children.size(), 2u);
    const SceneNode& a = *r.doc.root()->children[0];
    EXPECT_EQ(a.kind, SceneNode::ComponentInstance);
    EXPECT_EQ(a.name, "A");  // the wrapper's name passes to the placed node
    EXPECT_EQ(a.definition_id, "dae:1");
    EXPECT_FLOAT_EQ(a.transform.m[12], 5.0f);
    EXPECT_EQ(r.doc.root()->children[1]->name, "B");
    EXPECT_EQ(r.doc.count_instances(), 2u);
}

TEST(DaeScene, UnitAndUpAxisCarryFileSpaceIntoModelSpace) {
    DaeText t;
    t.up = "Y_UP";
    t.unit = "0.0254";
    // The first point (0, 1, 0) lies on the file's up axis, so the vertex check further down shows
    // turn and scale together: Y becomes Z and 1 unit becomes 0.0254.
    t.libraries =
        library_geometries(dae_geometry("g", "0 1 0 1 1 0 1 1 1", dae_triangles("g", "0 1 2")));
    t.nodes = dae_node("n", "N", "g", "<translate>1 0 0</translate>");
    Imported r;
    import(t, r);
    ASSERT_TRUE(r.ok) << r.report.error;
    EXPECT_DOUBLE_EQ(r.report.metres_per_unit, 0.0254);
    EXPECT_EQ(r.report.up_axis, "Y_UP");
    ASSERT_EQ(r.doc.root()->children.size(), 1u);
    const SceneNode& n = *r.doc.root()->children[0];
    EXPECT_EQ(n.kind, SceneNode::Group);
    EXPECT_NEAR(n.transform.m[12], 0.0254f, 1e-7f);
    EXPECT_NEAR(n.transform.m[13], 0.0f, 1e-7f);
    EXPECT_NEAR(n.transform.m[14], 0.0f, 1e-7f);
    const Vertex& v0 = n.mesh.vertices()[0];
    EXPECT_NEAR(v0.x, 0.0f, 1e-7f);
    EXPECT_NEAR(v0.y, 0.0f, 1e-7f);
    EXPECT_NEAR(v0.z, 0.0254f, 1e-7f);

    // Z_UP in metres: the transform is copied as it is.
    DaeText z;
    z.libraries = library_geometries(scene_quad_geometry("g"));
    // The elements multiply in file order, so the turn acts on the node's content before the move
    // and the translation stays (3, 4, 5). In the reverse order it would be turned too, to (-4, 3,
    // 5). The matrix is written row by row, so the fourth number of each row is a translation
    // part.
    z.nodes =
        dae_node("n", "N", "g",
                 "<matrix>1 0 0 3  0 1 0 4  0 0 1 5  0 0 0 1</matrix><rotate>0 0 1 90</rotate>");
    Imported rz;
    import(z, rz);
    ASSERT_TRUE(rz.ok);
    const Mat4& m = rz.doc.root()->children[0]->transform;
    EXPECT_FLOAT_EQ(m.m[12], 3.0f);
    EXPECT_FLOAT_EQ(m.m[13], 4.0f);
    EXPECT_FLOAT_EQ(m.m[14], 5.0f);
    EXPECT_NEAR(m.m[0], 0.0f, 1e-7f);
    EXPECT_NEAR(m.m[1], 1.0f, 1e-7f);  // +X turns to +Y
    EXPECT_EQ(rz.report.up_axis, "Z_UP");
}

TEST(DaeScene, UnitsThatAreNotUsableKeepOneMetre) {
    // Zero, negative, infinite, not-a-number and non-numeric values are refused, and so is a
    // number after a leading space. The import goes on with 1.0 instead of failing.
    for (const char* unit : {"0", "-2", "inf", "abc", " 2", "nan"}) {
        DaeText t;
        t.unit = unit;
        t.libraries = library_geometries(scene_quad_geometry("g"));
        t.nodes = dae_node("n", "", "g");
        Imported r;
        import(t, r);
        ASSERT_TRUE(r.ok) << unit;
        EXPECT_EQ(r.report.metres_per_unit, 1.0) << unit;
    }
    DaeText trailing;
    // Text after a valid number does not spoil it: 0.5 is used and "cm" is ignored, with no
    // conversion from centimetres.
    trailing.unit = "0.5cm";
    trailing.libraries = library_geometries(scene_quad_geometry("g"));
    trailing.nodes = dae_node("n", "", "g");
    Imported r;
    import(trailing, r);
    EXPECT_EQ(r.report.metres_per_unit, 0.5);
}

TEST(DaeScene, TransformElementsThatCannotBeUsedAreIgnored) {
    struct Case {
        const char* transform;
        float tx;
    };
    // An element with a bad or missing number is dropped whole, so the x of 2 does not become 3.
    // The first lookat has its eye on its target and gives no direction; the last one is usable
    // and puts the node at its eye, x = 4.
    const Case cases[] = {
        {"<translate>2 0 0</translate><translate>1 nan 0</translate>", 2.0f},
        {"<translate>2 0 0</translate><translate>1 0</translate>", 2.0f},
        {"<translate>2 0 0</translate><scale>inf 1 1</scale>", 2.0f},
        {"<lookat>1 1 1 1 1 1 0 0 1</lookat><translate>2 0 0</translate>", 2.0f},
        {"<lookat>4 0 0 0 0 0 0 0 1</lookat>", 4.0f},
    };
    for (const Case& c : cases) {
        DaeText t;
        t.libraries = library_geometries(scene_quad_geometry("g"));
        t.nodes = dae_node("n", "", "g", c.transform);
        Imported r;
        import(t, r);
        ASSERT_TRUE(r.ok) << c.transform;
        const Mat4& m = r.doc.root()->children[0]->transform;
        EXPECT_FLOAT_EQ(m.m[12], c.tx) << c.transform;
        // An infinite scale would not show in element 12, because a scale that follows a
        // translation leaves it alone, so the other elements have to be checked too.
        for (const float e : m.m) EXPECT_TRUE(std::isfinite(e)) << c.transform;
    }
}

TEST(DaeScene, EqualContentSharesAPlanAndOtherBindingsDoNot) {
    const std::string mats =
        test::dae_material("red", "Red", "<diffuse><color>1 0 0 1</color></diffuse>") +
        test::dae_material("blue", "Blue", "<diffuse><color>0 0 1 1</color></diffuse>");
    // Both geometries have the same points, polygon and material symbol "m". Their ids differ, and
    // each node's binding settles what "m" means.
    auto geometries = [](const std::string& a, const std::string& b) {
        return library_geometries(
            dae_geometry(a, kSquare, test::dae_polylist(a, "4", "0 1 2 3", "m")).replace(0, 0, "") +
            dae_geometry(b, kSquare, test::dae_polylist(b, "4", "0 1 2 3", "m")));
    };
    DaeText same;
    same.libraries = mats + geometries("g1", "g2");
    // Both nodes bind "m" to red. Ids, node names and the translation do not count as content, so
    // the two share one definition, which takes the first node's name.
    same.nodes = dae_node("n1", "One", "g1", "", {{"m", "red"}}) +
                 dae_node("n2", "Two", "g2", "<translate>3 0 0</translate>", {{"m", "red"}});
    Imported r;
    import(same, r);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.report.definitions, 1u);
    EXPECT_EQ(r.report.instances, 2u);
    EXPECT_EQ(r.report.materials, 1u);
    EXPECT_EQ(r.doc.definitions[0].name, "One");

    DaeText other;
    other.libraries = mats + geometries("g1", "g2");
    other.nodes = dae_node("n1", "One", "g1", "", {{"m", "red"}}) +
                  dae_node("n2", "Two", "g2", "", {{"m", "blue"}});
    Imported s;
    import(other, s);
    ASSERT_TRUE(s.ok);
    // With red on one and blue on the other the contents differ. Each is then placed once, which
    // needs no definition, and both nodes stay groups.
    EXPECT_EQ(s.report.definitions, 0u);
    EXPECT_EQ(s.report.groups, 2u);
    EXPECT_EQ(s.report.materials, 2u);
}

TEST(DaeScene, WrapperNamesFollowTheirRule) {
    struct Case {
        const char* wrapper;
        const char* inner;
        const char* expected;
    };
    // A wrapper named instance_ or group_ plus digits gives way to the inner name. A name without
    // that form, such as Table or a bare instance_, wins, and a numbered name stays when the inner
    // node has none.
    const Case cases[] = {
        {"instance_3", "Chair", "Chair"}, {"group_12", "Chair", "Chair"},
        {"Table", "Chair", "Table"},      {"instance_", "Chair", "instance_"},
        {"instance_3", "", "instance_3"},
    };
    for (const Case& c : cases) {
        DaeText t;
        t.libraries = library_geometries(scene_quad_geometry("g")) + "<library_nodes>" +
                      dae_node("inner", c.inner, "g") + "</library_nodes>";
        t.nodes = dae_node("w", c.wrapper, "", "<translate>0 0 7</translate>", {},
                           instance_node("inner"));
        Imported r;
        import(t, r);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.doc.root()->children.size(), 1u) << c.wrapper;
        const SceneNode& n = *r.doc.root()->children[0];
        EXPECT_EQ(n.name, c.expected) << c.wrapper;
        EXPECT_FLOAT_EQ(n.transform.m[14], 7.0f);  // the wrapper's transform is composed in
        EXPECT_TRUE(n.children.empty());
    }
}

TEST(DaeScene, SkpWrapperWithIdentityIsDissolved) {
    auto text = [](const std::string& transform) {
        DaeText t;
        t.libraries =
            library_geometries(scene_quad_geometry("g") +
                               dae_geometry("h", "0 0 1 1 0 1 1 1 1", dae_triangles("h", "0 1 2")));
        // The wrapper holds geometry of its own and a child, so dissolving it has to move both up
        // to the root.
        t.nodes = dae_node("skp", "SKP", "h", transform, {},
                           dae_node("c1", "Child", "g", "<translate>1 0 0</translate>"));
        return t;
    };
    Imported r;
    import(text(""), r);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.doc.root()->mesh.count_alive_faces(), 1u);  // the wrapper's own geometry
    ASSERT_EQ(r.doc.root()->children.size(), 1u);
    EXPECT_EQ(r.doc.root()->children[0]->name, "Child");
    EXPECT_EQ(r.report.groups, 1u);

    Imported moved;
    import(text("<translate>0 0 1</translate>"), moved);
    ASSERT_TRUE(moved.ok);
    ASSERT_EQ(moved.doc.root()->children.size(), 1u);
    // With a translation the wrapper stays a node, because dissolving it would lose the move. The
    // groups are then SKP and Child, 2 in all.
    EXPECT_EQ(moved.doc.root()->children[0]->name, "SKP");
    EXPECT_EQ(moved.doc.root()->children[0]->children.size(), 1u);
    EXPECT_EQ(moved.report.groups, 2u);
}

TEST(DaeScene, WithoutAVisualSceneEveryMeshGoesIntoTheRoot) {
    DaeText t;
    t.with_scene = false;
    // The geometry without a mesh sits between two usable ones: it is passed over, and the one
    // after it is still placed.
    t.libraries =
        library_geometries(scene_quad_geometry("g1") + "<geometry id=\"nomesh\"/>" +
                           dae_geometry("g2", "0 0 5 1 0 5 1 1 5", dae_triangles("g2", "0 1 2")));
    Imported r;
    import(t, r);
    ASSERT_TRUE(r.ok) << r.report.error;
    EXPECT_EQ(r.report.geometry_placements, 2u);
    EXPECT_EQ(r.doc.root()->mesh.count_alive_faces(), 2u);
    EXPECT_TRUE(r.doc.root()->children.empty());

    // A scene naming a missing visual scene falls back to the first one in the library.
    DaeText missing;
    missing.libraries = library_geometries(scene_quad_geometry("g"));
    missing.nodes = dae_node("n", "N", "g");
    std::string s = missing.str();
    s.replace(s.find("url=\"#vs\""), 9, "url=\"#zz\"");
    Imported f;
    ASSERT_TRUE(test::import_text(s, f.doc, f.lib, f.report));
    // One child shows that the nodes of the library's scene were built; the fallback tested above
    // would have put the mesh into the root instead.
    EXPECT_EQ(f.doc.root()->children.size(), 1u);
}

TEST(DaeScene, NodesBelowSixtyFourLevelsAreRefused) {
    std::string nodes = dae_node("leaf", "Leaf", "g");
    // Each pass wraps the chain once more, so the leaf ends up inside 65 nodes, at level 66 when
    // the outermost is level 1.
    for (int i = 0; i < 65; ++i) {
        nodes = "<node id=\"n" + std::to_string(i) + "\">" + nodes + "</node>";
    }
    DaeText t;
    t.libraries = library_geometries(scene_quad_geometry("g"));
    t.nodes = nodes;
    Imported r;
    import(t, r);
    EXPECT_FALSE(r.ok);
    // The chain is refused once. Its one geometry lies beyond the limit, and an import that places
    // nothing fails instead of giving an empty model.
    EXPECT_EQ(r.report.instances_refused, 1u);
    EXPECT_EQ(r.report.error, "the file places no geometry in its scene");
}

TEST(DaeScene, CyclesAreCutAndCounted) {
    DaeText self;
    self.libraries = library_geometries(scene_quad_geometry("g"));
    // The node refers to itself twice, and each reference is refused and counted separately. Its
    // own geometry is still placed once.
    self.nodes = dae_node("s", "Self", "g", "", {}, instance_node("s") + instance_node("s"));
    Imported r;
    import(self, r);
    ASSERT_TRUE(r.ok) << r.report.error;
    EXPECT_EQ(r.report.instances_refused, 2u);
    EXPECT_EQ(r.report.geometry_placements, 1u);
    EXPECT_EQ(r.report.groups, 1u);

    // A and B referencing each other: each top node is built once with the other inside.
    DaeText mutual;
    mutual.libraries = library_geometries(scene_quad_geometry("g"));
    // Top node A places its own quad and B's, then refuses the way back to A; top node B does the
    // same in turn. That makes 2 + 2 = 4 quads and 1 + 1 = 2 refusals.
    mutual.nodes = dae_node("a", "A", "g", "", {}, instance_node("b")) +
                   dae_node("b", "B", "g", "", {}, instance_node("a"));
    Imported m;
    import(mutual, m);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.report.instances_refused, 2u);
    EXPECT_EQ(m.report.geometry_placements, 4u);
    EXPECT_EQ(m.report.instances, 4u);  // one plan placed four times
}

// A file whose top node reaches node c0, each c<i> placing c<i+1> twice, c<N> a quad.
std::string doubling_chain(int n) {
    // For n = 2, c0 places c1 twice and each c1 places c2 twice, so the quad is reached 2 x 2 = 4
    // times from just three chain nodes.
    std::string lib = "<library_nodes>" + dae_node("c" + std::to_string(n), "Leaf", "g");
    for (int i = n - 1; i >= 0; --i) {
        const std::string next = "c" + std::to_string(i + 1);
        lib += dae_node("c" + std::to_string(i), "", "", "", {},
                        instance_node(next) + instance_node(next));
    }
    DaeText t;
    t.libraries = library_geometries(scene_quad_geometry("g")) + lib + "</library_nodes>";
    t.nodes = dae_node("top", "Top", "", "", {}, instance_node("c0"));
    return t.str();
}

TEST(DaeScene, DoublingChainsFailBeforeTheWalk) {
    // 2^40 placements asked for.
    Imported r;
    r.ok = test::import_text(doubling_chain(40), r.doc, r.lib, r.report);
    EXPECT_FALSE(r.ok);
    // The figure is 2^41, which agrees with counting every node on the way and not just the quads:
    // levels c0 to c40 add up to 2^41 - 1, and the top node makes one more.
    EXPECT_EQ(r.report.error,
              "the scene asks for 2,199,023,255,552 placements, more than the 4,000,000 an import "
              "may place");
    // A refused scene leaves no nodes or definitions behind in the document.
    EXPECT_TRUE(r.doc.root()->children.empty());
    EXPECT_EQ(r.doc.definition_count(), 0u);

    // Twelve doublings stay within the limit and are all built.
    Imported s;
    s.ok = test::import_text(doubling_chain(12), s.doc, s.lib, s.report);
    ASSERT_TRUE(s.ok) << s.report.error;
    // The 2^12 = 4,096 quads at the end of the chain count as instances, all of one definition;
    // the nodes between them add none.
    EXPECT_EQ(s.report.instances, 1u << 12);
    EXPECT_EQ(s.report.definitions, 1u);
}

}  // namespace
}  // namespace zelkor
