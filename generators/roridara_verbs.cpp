// The quad-face tools' verb table (45 constant rows), the menu list built once from it, the
// polygon counts of a mesh and of the groups and instances below a node (an explicit stack,
// so any depth is safe), and the count text. A count is one pass over the faces.
#include <charconv>
#include <unordered_map>

#include "core/document/document.h"
#include "generators/roridara_tools.h"

namespace zelkor {

namespace {

// Supplies the fixed texts of the quad tools, their menu as one flat list, and polygon statistics
// as numbers and as text. A row's position in the table is also its lookup id, so the rows must
// stay in ascending id order without gaps. Counting starts with a single mesh; the tree count
// reuses that result for each placement, and the context count adds the two together. The counts
// struct is the only thing passed on to the text step, so formatting never touches a mesh. The
// table and the menu list are constant once built.
const QftVerb kVerbs[kQftVerbCount] = {
    {0, "Select", "Select", "Selection tool to work with quads.", "", 0},
    {1, "Grow Selection", "Grow Selection", "Expands the selection to the neighbouring entities.",
     "", 1},
    {2, "Shrink Selection", "Shrink Selection", "Removes the bordering entities from a selection.",
     "", 1},
    {3, "Select Ring", "Select Ring",
     "Selects rings of edges and faces based on the current selection.", "", 1},
    {4, "Grow Ring", "Grow Ring", "Incrementally expands the ring selection.", "", 1},
    {5, "Shrink Ring", "Shrink Ring", "Incrementally shrinks the ring selection.", "", 1},
    {6, "Select Loop", "Select Loop",
     "Selects loops of edges and faces based on the current selection.", "", 1},
    {7, "Grow Loop", "Grow Loop", "Incrementally expands the loop selection.", "", 1},
    {8, "Shrink Loop", "Shrink Loop", "Incrementally shrinks the loop selection.", "", 1},
    {9, "Offset Loop", "Offset Loop", "Offset an edge loop.", "Loop Offset", 0},
    {10, "Quad Edge Tool", "Quad Edge Tool", "Mark edges as Quad Edges.", "Quad-Edge Properties",
     0},
    {11, "Selection Region to Loop", "Selection Region to Loop",
     "Select a loop of edges bordering the selected entities.", "", 1},
    {12, "Selection Loop to Region", "Selection Loop to Region",
     "Select a region based on a selected loop of edge and a marker edge.", "", 0},
    {13, "Select Quads from Edges", "Select Quads from Edges",
     "Selects quads with two or more edges selected.", "", 1},
    {14, "Select Bounding Edges", "Select Bounding Edges",
     "Selects all edges that bounds a quad or face.", "", 1},
    {15, "Deselect Triangulation", "Deselect Triangulation",
     "Deselects all dividing edges in triangulated quads.", "", 1},
    {16, "Connect Edges", "Connect Edges Tool",
     "Creates new edges between adjacent pairs of selected edges.", "Connect Edges", 0},
    {17, "Insert Loops", "Insert Loops", "Insert loops from the current set of selected edges.",
     "Insert Loops", 0},
    {18, "Remove Loops", "Remove Loops", "Remove the loops which the selected edges are part of.",
     "Remove Loops", 0},
    {19, "Build Corners", "Build Corners",
     "Builds a quad corner based on the selected edges to make an edge-loop turn. ",
     "Build Corners", 0},
    {20, "Build Ends", "Build Ends",
     "Builds a quad ending to two parallel loops based on the selected edges.", "Build Ends", 0},
    {21, "Flip Triangulation Tool", "Flip Triangulation Tool",
     "Flips the dividing edge in the picked triangulated quads.", "Flip Edge", 0},
    {22, "Flip Triangulation", "Flip Triangulation",
     "Flips the dividing edge in the selected triangulated quads.", "Flip Triangulation", 0},
    {23, "Flip by Slope Tool", "Flip by Slope Tool", "Visualize the Flip by Slope.",
     "Orient to Slope", 0},
    {24, "Flip by Slope", "Flip by Slope", "Flips the dividing edge by the quad's slope.",
     "Orient to Slope", 0},
    {25, "Triangulate", "Triangulate", "Triangulates selected quads.", "Triangulate Quads", 0},
    {26, "Remove Triangulation", "Remove Triangulation",
     "Remove triangulation from selected planar quads.", "Remove Triangulation", 0},
    {27, "Triangulated Mesh to Quads", "Convert Triangulated Mesh to Quads",
     "Convert triangulated mesh to quads.", "Convert to RoriDaras", 0},
    {28, "Blender Quads to RoriDara Quads", "Convert Blender Quads to RoriDara Quads",
     "Convert Blender imported quads to RoriDara quads.", "Convert Blender Quads", 0},
    {29, "Sandbox Quads to RoriDara Quads", "Convert Sandbox Quads to RoriDara Quads",
     "Convert Sandbox Quads to RoriDara Quads.", "Convert Sandbox Quads", 0},
    {30, "Wireframe to Quads", "Convert Wireframe to Quads",
     "Convert a set of edges forming a wireframe to Quads.", "Wireframe to Quads", 0},
    {31, "Smooth Quads", "Smooth Quads", "Smooths the edges of the selected quads.", "Smooth Quads",
     0},
    {32, "Unsmooth Quads", "Unsmooth Quads", "Unsmooths the edges of the selected quads.",
     "Unsmooth Quads", 0},
    {33, "Make Planar", "Make Planar",
     "Projects the vertices of selected faces to a best fit plane.", "Make Planar", 1},
    {34, "UV Mapping", "UV Mapping Tool", "UV maps selected Quads from picked U and V axis.",
     "UV Map Quads", 0},
    {35, "Copy UV Mapping", "Copy UV Mapping", "Copy UV mapping from selected quad-mesh.", "", 0},
    {36, "Paste UV Mapping", "Paste UV Mapping", "Paste UV mapping to selected quad-mesh.",
     "Paste UV Mapping", 0},
    {37, "Unwrap UV Grid", "Unwrap UV Grid", "Unwraps picked UV mapping grid to a flat mesh.",
     "Unwrap UV Grid", 0},
    {38, "Line", "Line", "Draw edges from point to point.", "Draw Line", 0},
    {39, "OBJ Format", "Export to OBJ Format", "Export model or selection to OBJ format.", "", 0},
    {40, "Context Menu", "Toggles the context menu", "Toggles the context menu.", "", 0},
    {41, "About RoriDara Tools\u2026", "Display plugin information and related links.",
     "Display plugin information and related links.", "", 0},
    {42, "Count Polygons", "Count the number of polygons.",
     "Count the number of polygons in the current context.", "", 1},
    {43, "Colorize Polygons", "Colorize tris, quads and n-gons.",
     "Colorize tris, quads and n-gons.", "Colorize Quads", 0},
    {44, "Live Mesh Analysis", "Live mesh analysis which will colorize tris, quads and n-gons.",
     "Colorize tris, quads and n-gons.", "Colorize Quads", 0},
};

// The result is flat: a submenu is a title entry, its content and an end entry, so a reader has to
// track the nesting itself. Ids 4, 5, 7 and 8 have table rows but no entry here; a new row
// likewise stays out of the menu until its id is listed below.
std::vector<QftMenuItem> build_menu() {
    std::vector<QftMenuItem> out;
    // Ids are stored unchecked. A mistyped id outside the table would show up as the Select row,
    // because qft_verb falls back to row 0.
    const auto verbs = [&out](std::initializer_list<std::int32_t> ids) {
        for (const std::int32_t id : ids) out.push_back({kQftMenuVerb, id, {}});
    };
    // Entries that are not verbs carry kQftVerbCount, one past the last row. Since qft_verb
    // answers that id with row 0 as well, the kind must be looked at before the id.
    const auto separator = [&out] { out.push_back({kQftMenuSeparator, kQftVerbCount, {}}); };
    const auto submenu = [&out](const char* title) {
        out.push_back({kQftMenuSubmenu, kQftVerbCount, title});
    };
    // Each submenu call needs one matching end, or the entries after it would fall inside the
    // submenu.
    const auto end = [&out] { out.push_back({kQftMenuEnd, kQftVerbCount, {}}); };
    // Groups of verbs between separators, in menu order.
    for (const auto& group :
         std::initializer_list<std::initializer_list<std::int32_t>>{{0},
                                                                    {1, 2},
                                                                    {3, 6},
                                                                    {11, 12},
                                                                    {13, 14, 15},
                                                                    {31, 32},
                                                                    {16, 17, 18, 9},
                                                                    {19, 20},
                                                                    {21, 22, 24, 25, 26, 10},
                                                                    {33},
                                                                    {34, 35, 36, 37},
                                                                    {38}}) {
        // The list is empty only before the first group, so the 12 groups get 11 separators and
        // the menu does not open with one.
        if (!out.empty()) separator();
        verbs(group);
    }
    separator();
    submenu("Analyze");
    verbs({42, 43});
    separator();
    verbs({44});
    separator();
    verbs({23});
    end();
    separator();
    submenu("Convert");
    verbs({27});
    separator();
    verbs({30});
    separator();
    verbs({28, 29});
    end();
    separator();
    submenu("Export");
    verbs({39});
    end();
    separator();
    submenu("Preferences");
    verbs({40});
    end();
    separator();
    verbs({41});
    return out;
}

// Adds to what the target already holds; callers start from a fresh or a running total.
void add_counts(QftPolygonCounts& to, const QftPolygonCounts& from) {
    to.triangles += from.triangles;
    to.quads += from.quads;
    to.ngons += from.ngons;
}

// The labels passed in are padded to 11 characters each, which lines up the numbers in a
// fixed-width font.
void append_line(std::string& out, const char* label, std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so the conversion fits and its error code needs no
    // test.
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    out += label;
    // to_chars writes no terminating zero; the end pointer is what bounds the text.
    out.append(digits, r.ptr);
    out += '\n';
}

}  // namespace

const QftVerb& qft_verb(std::int64_t id) {
    // Both bounds are tested before indexing: -1 and 45 give row 0, while 44 gives the last row.
    // The caller therefore gets a valid reference for any id.
    return id >= 0 && id < kQftVerbCount ? kVerbs[id] : kVerbs[0];
}

const std::vector<QftMenuItem>& quad_tools_menu_items() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost nothing. Initialisation of a local static is thread-safe.
    static const std::vector<QftMenuItem> items = build_menu();
    return items;
}

QftPolygonCounts qft_count_polygons(const Mesh& mesh) {
    QftPolygonCounts counts;
    QftTopology t(mesh);
    const std::uint64_t fc = mesh.faces().size();
    // One flag per face, set when a quad made of several faces has been counted through one of
    // them.
    std::vector<std::uint8_t> counted(fc, 0);
    for (std::uint64_t i = 0; i < fc; ++i) {
        const auto f = static_cast<std::uint32_t>(i);
        // For a quad made of faces 3 and 7, face 3 adds one quad and flags both, and face 7 is
        // then skipped here.
        if (!mesh.faces()[f].alive || counted[f]) continue;
        const std::uint64_t n = t.face_vertex_count(f);
        if (n < 3) continue;
        // The quad lookup has to come before the test on the vertex count, or a triangulated quad
        // would be counted as two triangles.
        if (const QftQuad* q = t.quad_of_face(f)) {
            ++counts.quads;
            for (const std::uint32_t g : q->faces) {
                // Ids at or above the face count are passed over, which keeps the write inside the
                // flag array.
                if (g < fc) counted[g] = 1;
            }
        } else if (n == 3) {
            ++counts.triangles;
        } else if (n == 4) {
            // A four-sided face counts as a quad even when the topology returns no quad for it.
            ++counts.quads;
        } else {
            ++counts.ngons;
        }
    }
    return counts;
}

// Adds into counts without clearing it and leaves out the mesh of node itself; only what lies
// below is counted. A null node changes nothing.
void qft_count_polygons_below(const Document& document, const SceneNode* node,
                              QftPolygonCounts& counts) {
    if (node == nullptr) return;
    // A definition shown by many instances is counted once and added per placement.
    std::unordered_map<const Mesh*, QftPolygonCounts> known;
    std::vector<const SceneNode*> stack{node};
    while (!stack.empty()) {
        const SceneNode* at = stack.back();
        stack.pop_back();
        for (auto it = at->children.rbegin(); it != at->children.rend(); ++it) {
            const SceneNode* child = it->get();
            if (child == nullptr) continue;
            // Children of other kinds are dropped together with everything below them.
            if (child->kind != SceneNode::Group && child->kind != SceneNode::ComponentInstance)
                continue;
            // The address is the cache key, so the document must not change while this runs.
            const Mesh* mesh = &document.node_mesh(child);
            auto found = known.find(mesh);
            // The faces are walked only on a miss. A mesh with 6 quads placed 3 times is counted
            // once and adds 18.
            if (found == known.end()) found = known.emplace(mesh, qft_count_polygons(*mesh)).first;
            add_counts(counts, found->second);
            // Pushed even when its mesh was already known: the cached counts cover only that mesh,
            // and nested groups and instances must be added for each placement.
            stack.push_back(child);
        }
    }
}

// Pass the mesh that belongs to node: the walk below skips node's own mesh, so it is counted here
// exactly once. With a null node the result is the count of mesh alone.
QftPolygonCounts qft_count_polygons_in_context(const Document& document, const SceneNode* node,
                                               const Mesh& mesh) {
    QftPolygonCounts counts = qft_count_polygons(mesh);
    qft_count_polygons_below(document, node, counts);
    return counts;
}

std::string qft_analyze(const QftPolygonCounts& counts) {
    std::string out;
    append_line(out, "Triangles: ", counts.triangles);
    append_line(out, "    Quads: ", counts.quads);
    append_line(out, "   N-Gons: ", counts.ngons);
    out += "--------------------\n";
    // The total is not stored in the struct but summed here: 2 triangles, 6 quads and 1 n-gon
    // print 9.
    append_line(out, "    Total: ", counts.triangles + counts.quads + counts.ngons);
    return out;
}

}  // namespace zelkor
