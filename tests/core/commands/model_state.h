// A whole model (document, material library, every node and definition mesh) written out as
// text line by line, floats in their shortest exact form, so that a command test can compare
// the model after undo with the model before, and after each redo with the model after the
// first run, and a failure names the first line that differs. Corner texture coordinates
// and layer bits are compared by meaning: a slot that grew but holds no value equals a
// missing one.
#pragma once
#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "core/commands/history.h"
#include "tests/core/commands/command_harness.h"
#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"

namespace zelkor::testing {

// Without a precision argument std::to_chars writes the shortest text that reads back to the same
// float, so 0.1f gives "0.1", and two finite values share a text just when they are the same value
// with the same sign: -0.0f gives "-0". Unlike ==, this makes two NaNs compare equal as text.
inline std::string num(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the string is built from the range up to result.ptr.
    // The longest float text is about 15 characters, well inside the 32.
    return std::string(buffer, result.ptr);
}

inline std::string num(Vec3 v) { return num(v.x) + "," + num(v.y) + "," + num(v.z); }

// Appends to the caller's stream. Dead vertices and faces are written too, with their slot number
// and alive flag, so an undo that leaves an extra dead slot behind changes the text. The int()
// casts matter because a byte-sized flag streamed raw would come out as a character.
inline void describe_mesh(std::ostringstream& out, const Mesh& mesh) {
    const auto& vertices = mesh.vertices();
    for (std::uint64_t i = 0; i < vertices.size(); ++i)
        out << " v" << i << " " << num(vertices[i].position()) << " a" << int(vertices[i].alive)
            << "\n";
    const auto& faces = mesh.faces();
    for (std::uint64_t i = 0; i < faces.size(); ++i) {
        const Face& f = faces[i];
        out << " f" << i << " h" << f.first_half_edge << " m" << f.material << " l" << f.layer
            << " v" << int(f.visible) << " a" << int(f.alive) << " x" << f.extras.back_material
            << "," << int(f.extras.casts_shadows) << "," << int(f.extras.receives_shadows) << " n"
            << num(f.normal) << "\n";
    }
    // These two tables enter the text as sizes; after an undo run_model_case also hands the whole
    // mesh to expect_same_mesh.
    out << " half-edges " << mesh.half_edges().size() << " edges " << mesh.edges().size() << "\n";
    // Each line carries its slot number, so skipping invalid slots loses no position: a table of
    // 24 slots with one valid value at 5 gives a single uv5 line, and 24 invalid slots give the
    // same text as an empty table.
    for (std::uint64_t h = 0; h < mesh.corner_uvs().size(); ++h) {
        const CornerUv& c = mesh.corner_uvs()[h];
        if (c.valid) out << " uv" << h << " " << num(c.u) << "," << num(c.v) << "\n";
    }
    // Layers are tested through is_layer_visible and written when hidden, so layer bits that grew
    // from 1 to 6 entries, with the new layers visible, add no text.
    const std::int32_t layers = static_cast<std::int32_t>(mesh.layer_bits().size());
    for (std::int32_t l = 0; l < layers; ++l)
        if (!mesh.is_layer_visible(l)) out << " hidden layer " << l << "\n";
    for (const Guide& g : mesh.guides())
        out << " guide " << num(g.a) << " " << num(g.b) << " " << int(g.infinite) << "\n";
    for (const TextNote& n : mesh.notes())
        out << " note " << num(n.anchor) << " " << num(n.position) << " '" << n.text << "' a"
            << int(n.alive) << " s" << int(n.screen_text) << " " << num(n.screen_x) << ","
            << num(n.screen_y) << "\n";
    for (const Dimension& d : mesh.dimensions().items)
        out << " dim '" << d.text << "' " << num(d.a) << " " << num(d.b) << " " << num(d.value)
            << " k" << int(d.kind) << " o" << num(d.offset) << " g" << num(d.extension_gap)
            << " s" << num(d.extension_overshoot) << " e" << int(d.end_mark) << " d"
            << num(d.direction) << " c" << num(d.centre) << " A" << int(d.anchor_a.kind) << ":"
            << d.anchor_a.element << ":" << num(d.anchor_a.t) << ":" << num(d.anchor_a.point)
            << " B" << int(d.anchor_b.kind) << ":" << d.anchor_b.element << ":"
            << num(d.anchor_b.t) << ":" << num(d.anchor_b.point) << " side" << num(d.side)
            << "\n";
}

// The order is fixed: tags, scenes, sections, lights, labels, the root, the nodes below it,
// definitions, materials. The first differing line therefore also tells which part changed. A null
// library leaves out the material lines.
inline std::string describe_model(const Document& document, const MaterialLibrary* library) {
    std::ostringstream out;
    for (const Tag& t : document.tags) out << "tag '" << t.name << "' " << t.visible << "\n";
    for (const Scene& s : document.scenes) {
        out << "scene '" << s.name << "' " << num(s.eye) << " " << num(s.target) << " "
            << num(s.up) << " " << num(s.fov) << " '" << s.photo << "' " << s.photo_match.size()
            << " " << s.props.saved << s.props.ortho << " " << num(s.props.ortho_height) << " "
            << s.props.style_flags << " " << num(s.props.fog) << " " << s.props.section_cuts
            << " " << s.props.active_section << " " << s.props.shadows_on << " "
            << s.props.shadow_time << " " << s.props.shadow_day;
        for (const std::string& h : s.props.hidden_tags) out << " '" << h << "'";
        out << "\n";
    }
    for (const SectionPlane& s : document.sections)
        out << "section '" << s.name << "' " << num(s.point) << " " << num(s.normal) << " "
            << s.active << "\n";
    for (const Light& l : document.lights)
        out << "light '" << l.name << "' k" << l.kind << " " << num(l.position) << " "
            << num(l.direction) << " " << num(l.up) << " " << num(l.size[0]) << ","
            << num(l.size[1]) << " " << num(l.colour[0]) << "," << num(l.colour[1]) << ","
            << num(l.colour[2]) << " " << num(l.intensity) << " e" << l.enabled << " "
            << num(l.cone_inner) << "," << num(l.cone_outer) << "\n";
    for (const TextLabel& l : document.labels)
        out << "label '" << l.text << "' " << num(l.position) << " " << num(l.height) << " t"
            << l.tag_index << "\n";
    // The root is written apart from the loop below, without a name, and its mesh lines follow
    // directly. The stack then starts with its children.
    out << "root tag " << document.root()->tag << " material " << document.root()->material
        << "\n";
    describe_mesh(out, document.root()->mesh);
    // An explicit stack walks the tree depth first, parent before children. Pushing in reverse
    // makes the first child come off first: for children A (with child A1) and B the stack holds
    // B, A, and the output is A, A1, B. Swapped siblings thus give a different text.
    std::vector<const SceneNode*> stack;
    for (auto it = document.root()->children.rbegin(); it != document.root()->children.rend();
         ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        const SceneNode* n = stack.back();
        stack.pop_back();
        out << "node '" << n->name << "' tag " << n->tag << " material " << n->material << "\n";
        describe_mesh(out, n->mesh);
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(it->get());
    }
    for (const ComponentDefinition& d : document.definitions) {
        out << "definition '" << d.id << "'\n";
        describe_mesh(out, d.mesh);
    }
    if (library) {
        for (const Material& m : library->materials())
            out << "material '" << m.id << "' '" << m.name << "' " << num(m.albedo[0]) << ","
                << num(m.albedo[1]) << "," << num(m.albedo[2]) << " " << num(m.opacity) << " "
                << num(m.roughness) << " " << num(m.metallic) << " '" << m.normal_map << "' '"
                << m.albedo_map << "' " << num(m.uv_scale[0]) << "," << num(m.uv_scale[1])
                << " " << num(m.uv_offset[0]) << "," << num(m.uv_offset[1]) << " "
                << num(m.uv_rotation) << " p" << int(m.pattern) << " '" << m.collection << "'\n";
    }
    return out.str();
}

// A triangle spanning [x0, x1] along x in the plane z = 0, facing +z; returns its face id.
inline std::uint32_t add_flat_triangle(Mesh& mesh, float x0, float x1, std::int32_t layer = 0,
                                       std::int32_t material = 0) {
    // With x0 below x1 the corners run counterclockwise seen from +z, which gives the +z normal:
    // x0 = 0 and x1 = 2 give edges (2,0,0) and (0,1,0), whose cross product is (0,0,2). Passing x0
    // above x1 would turn the face over.
    const std::uint32_t a = mesh.add_vertex({x0, 0.0f, 0.0f});
    const std::uint32_t b = mesh.add_vertex({x1, 0.0f, 0.0f});
    const std::uint32_t c = mesh.add_vertex({x0, 1.0f, 0.0f});
    // The result is dereferenced unchecked, so the corners must form a triangle that the mesh
    // accepts.
    const std::uint32_t face = *mesh.add_triangle(a, b, c);
    mesh.set_face_layer(face, layer);
    mesh.set_face_material(face, material);
    return face;
}

// One command test on a model.
struct Model {
    Document document;
    MaterialLibrary library;
    Mesh& mesh() { return document.model_mesh(); }
};

// The runner calls build (which may be empty), then make, then check. The text of the model before
// is taken between build and make, so make should just construct the command: an edit made there
// would count as part of what undo has to take back.
struct ModelCase {
    std::string name;
    std::function<void(Model&)> build;
    std::function<std::unique_ptr<Command>(Model&)> make;
    // Checks the model after the first run; empty for a command that must be a no-op.
    std::function<void(Model&)> check;
    // A second round shows whether undo and redo still work after both have run once, for example
    // when a command moves its saved state out instead of copying it.
    int cycles = 2;
};

// Executes the command through a history, checks it, then undoes and redoes `cycles`
// times: each undo must give back the model before, each redo the model after the first run.
inline void run_model_case(const ModelCase& c) {
    SCOPED_TRACE(c.name);
    Model model;
    if (c.build) c.build(model);
    const std::string before = describe_model(model.document, &model.library);
    // A full copy, since the command edits the model's mesh in place. It backs the text comparison
    // with a direct one after each undo.
    const Mesh mesh_before = model.mesh();
    // Declared after the model, so it is destroyed first: commands that hold pointers into the
    // document or library go before what they point to.
    CommandHistory history;
    std::unique_ptr<Command> command = c.make(model);
    // Read before the move on the next line, which leaves `command` null.
    const std::string label = command->label();
    history.execute(std::move(command));
    if (!c.check) {
        EXPECT_EQ(history.size(), 0u) << "a no-op was recorded";
        EXPECT_EQ(describe_model(model.document, &model.library), before);
        return;
    }
    // ASSERT returns from this function, so neither check nor the undo loop runs when there is no
    // recorded step to work on.
    ASSERT_EQ(history.size(), 1u) << "the command was held aside as a no-op";
    // check receives a mutable model but must just read it: `after` is taken next, and a change
    // made by check would become part of what every redo has to reproduce.
    c.check(model);
    const std::string after = describe_model(model.document, &model.library);
    for (int cycle = 0; cycle < c.cycles; ++cycle) {
        history.undo();
        // After the undo, last_label() is still expected to give the label of the command just
        // undone.
        EXPECT_EQ(history.last_label(), label);
        EXPECT_EQ(describe_model(model.document, &model.library), before)
            << "after undo " << cycle + 1;
        expect_same_mesh(model.mesh(), mesh_before);
        history.redo();
        EXPECT_EQ(describe_model(model.document, &model.library), after)
            << "after redo " << cycle + 1;
    }
}

struct RefusedCase {
    std::string name;
    std::function<void(Model&)> build;
    std::function<std::unique_ptr<Command>(Model&)> make;
};

// A refused command that is still recorded (its class never reports a no-op): the model
// stays as it was through execute, undo and redo.
inline void run_refused_case(const RefusedCase& c) {
    // The size of the history is not asserted here; the three comparisons with `before` carry the
    // test. Undo and redo matter even though the run changed nothing, because either could write
    // back state that a refused run did not fill in.
    SCOPED_TRACE(c.name);
    Model model;
    if (c.build) c.build(model);
    const std::string before = describe_model(model.document, &model.library);
    CommandHistory history;
    history.execute(c.make(model));
    EXPECT_EQ(describe_model(model.document, &model.library), before) << "after execute";
    history.undo();
    EXPECT_EQ(describe_model(model.document, &model.library), before) << "after undo";
    history.redo();
    EXPECT_EQ(describe_model(model.document, &model.library), before) << "after redo";
}

}  // namespace zelkor::testing
