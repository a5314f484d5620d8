// Table-driven harness for undoable commands: each case builds a mesh, runs
// the command through a CommandHistory, compares the mesh with the expected
// result, undoes and compares with the mesh before (counts and ids), redoes
// and compares again, for a few cycles. Element records are compared byte for
// byte (their padding is explicit), so any stray write shows.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/commands/history.h"
#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"

namespace zelkor::testing {

// How an undone mesh must match the mesh before the command.
enum class UndoCompare {
    Exact,      // same counts and records: appended elements are gone
    KeepSlots,  // records below the earlier counts equal, appended ones kept but dead
};

template <class T>
void expect_same_array(const StampedArray<T>& actual, const StampedArray<T>& expected,
                       const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what << " count";
    for (std::uint64_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(std::memcmp(&actual[i], &expected[i], sizeof(T)), 0) << what << " id " << i;
    }
}

template <class T>
void expect_array_with_dead_tail(const StampedArray<T>& actual, const StampedArray<T>& before,
                                 const char* what) {
    ASSERT_GE(actual.size(), before.size()) << what << " lost slots";
    for (std::uint64_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(std::memcmp(&actual[i], &before[i], sizeof(T)), 0) << what << " id " << i;
    }
    for (std::uint64_t i = before.size(); i < actual.size(); ++i) {
        ASSERT_EQ(actual[i].alive, 0) << what << " appended id " << i << " still alive";
    }
}

inline void expect_same_annotations(const Mesh& actual, const Mesh& expected) {
    ASSERT_EQ(actual.curves().size(), expected.curves().size());
    for (std::size_t i = 0; i < actual.curves().size(); ++i) {
        EXPECT_EQ(actual.curves()[i].alive, expected.curves()[i].alive) << "curve " << i;
        EXPECT_EQ(actual.curves()[i].points, expected.curves()[i].points) << "curve " << i;
    }
    EXPECT_EQ(actual.guides().size(), expected.guides().size());
    EXPECT_EQ(actual.dimensions().size(), expected.dimensions().size());
}

// Counts and every record equal.
inline void expect_same_mesh(const Mesh& actual, const Mesh& expected) {
    expect_same_array(actual.vertices(), expected.vertices(), "vertex");
    expect_same_array(actual.half_edges(), expected.half_edges(), "half-edge");
    expect_same_array(actual.edges(), expected.edges(), "edge");
    expect_same_array(actual.faces(), expected.faces(), "face");
    expect_same_annotations(actual, expected);
}

inline void expect_restored(const Mesh& actual, const Mesh& before, UndoCompare mode) {
    if (mode == UndoCompare::Exact) {
        expect_same_mesh(actual, before);
        return;
    }
    expect_array_with_dead_tail(actual.vertices(), before.vertices(), "vertex");
    expect_array_with_dead_tail(actual.half_edges(), before.half_edges(), "half-edge");
    expect_array_with_dead_tail(actual.edges(), before.edges(), "edge");
    expect_array_with_dead_tail(actual.faces(), before.faces(), "face");
}

struct CommandCase {
    std::string name;
    // Builds the mesh the command starts from.
    std::function<void(Mesh&)> build;
    // Makes the command for the mesh.
    std::function<std::unique_ptr<Command>(Mesh&)> make;
    // Turns a copy of the starting mesh into the expected result; empty for a
    // command that must be a no-op (held aside, mesh untouched).
    std::function<void(Mesh&)> expect;
    UndoCompare undo = UndoCompare::Exact;
    int cycles = 2;
    // How a redo must match the state after the first run: a redo that restores a whole
    // copy keeps the slots of the longer state it replaced, dead.
    UndoCompare redo = UndoCompare::Exact;
};

inline void run_command_case(const CommandCase& c) {
    SCOPED_TRACE(c.name);
    Mesh mesh;
    if (c.build) c.build(mesh);
    const Mesh before = mesh;
    CommandHistory history;
    std::unique_ptr<Command> command = c.make(mesh);
    const std::string label = command->label();
    history.execute(std::move(command));
    if (!c.expect) {
        EXPECT_EQ(history.size(), 0u) << "a no-op was recorded";
        EXPECT_NE(history.last_noop(), nullptr);
        expect_same_mesh(mesh, before);
        return;
    }
    ASSERT_EQ(history.size(), 1u) << "the command was not recorded";
    Mesh expected = before;
    c.expect(expected);
    {
        SCOPED_TRACE("after execute");
        expect_same_mesh(mesh, expected);
    }
    for (int cycle = 0; cycle < c.cycles; ++cycle) {
        history.undo();
        EXPECT_EQ(history.last_label(), label);
        {
            SCOPED_TRACE("after undo " + std::to_string(cycle + 1));
            expect_restored(mesh, before, c.undo);
        }
        history.redo();
        {
            SCOPED_TRACE("after redo " + std::to_string(cycle + 1));
            expect_restored(mesh, expected, c.redo);
        }
    }
}

// ---------------------------------------------------------------- document commands

// Everything a node command may change, node by node in pre-order from the root, with
// the node objects' addresses: a node taken out and put back must be the same object.
struct NodeState {
    const SceneNode* node = nullptr;
    const SceneNode* parent = nullptr;
    std::string name;
    std::uint32_t kind = 0;
    Mat4 transform;
    std::string definition_id;
    std::int32_t tag = -1;
    bool visible = true;
    bool locked = false;
    std::int32_t material = -1;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool cast_shadows = true;
    bool receive_shadows = true;
    Mesh mesh;
};

struct DocumentState {
    std::vector<NodeState> nodes;
    std::vector<ComponentDefinition> definitions;
    std::size_t materials = 0;
};

inline DocumentState capture_document(const Document& document,
                                      const MaterialLibrary* library = nullptr) {
    DocumentState state;
    struct Frame {
        const SceneNode* node;
        const SceneNode* parent;
    };
    std::vector<Frame> stack{{document.root(), nullptr}};
    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        const SceneNode& n = *f.node;
        state.nodes.push_back({&n, f.parent, n.name, n.kind, n.transform, n.definition_id, n.tag,
                               n.visible, n.locked, n.material, n.attributes, n.cast_shadows,
                               n.receive_shadows, n.mesh});
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it)
            stack.push_back({it->get(), &n});
    }
    state.definitions.assign(document.definitions.begin(), document.definitions.end());
    if (library) state.materials = library->size();
    return state;
}

inline void expect_same_document(const DocumentState& actual, const DocumentState& expected,
                                 UndoCompare mode) {
    ASSERT_EQ(actual.nodes.size(), expected.nodes.size()) << "node count";
    for (std::size_t i = 0; i < actual.nodes.size(); ++i) {
        SCOPED_TRACE("node " + std::to_string(i) + " " + expected.nodes[i].name);
        const NodeState& a = actual.nodes[i];
        const NodeState& e = expected.nodes[i];
        EXPECT_EQ(a.node, e.node) << "not the same node object";
        EXPECT_EQ(a.parent, e.parent);
        EXPECT_EQ(a.name, e.name);
        EXPECT_EQ(a.kind, e.kind);
        EXPECT_EQ(std::memcmp(a.transform.m, e.transform.m, sizeof a.transform.m), 0)
            << "transform differs";
        EXPECT_EQ(a.definition_id, e.definition_id);
        EXPECT_EQ(a.tag, e.tag);
        EXPECT_EQ(a.visible, e.visible);
        EXPECT_EQ(a.locked, e.locked);
        EXPECT_EQ(a.material, e.material);
        EXPECT_EQ(a.attributes, e.attributes);
        EXPECT_EQ(a.cast_shadows, e.cast_shadows);
        EXPECT_EQ(a.receive_shadows, e.receive_shadows);
        expect_restored(a.mesh, e.mesh, mode);
    }
    ASSERT_EQ(actual.definitions.size(), expected.definitions.size()) << "definition count";
    for (std::size_t i = 0; i < actual.definitions.size(); ++i) {
        SCOPED_TRACE("definition " + expected.definitions[i].id);
        EXPECT_EQ(actual.definitions[i].id, expected.definitions[i].id);
        EXPECT_EQ(actual.definitions[i].name, expected.definitions[i].name);
        EXPECT_EQ(actual.definitions[i].category, expected.definitions[i].category);
        expect_restored(actual.definitions[i].mesh, expected.definitions[i].mesh, mode);
    }
    EXPECT_EQ(actual.materials, expected.materials) << "material count";
}

struct DocumentCommandCase {
    std::string name;
    std::function<void(Document&)> build;
    std::function<std::unique_ptr<Command>(Document&)> make;
    // Checks the document after the first run; empty for a command that must be a no-op
    // (held aside, document untouched).
    std::function<void(Document&)> check;
    UndoCompare undo = UndoCompare::Exact;
    int cycles = 2;
    MaterialLibrary* library = nullptr;
    // Runs after the last redo while the history still owns the command, for checks of the
    // command's own record (the command is destroyed with the history when the case ends).
    std::function<void(Document&)> after_cycles = nullptr;
};

// Executes, checks, then undoes and redoes `cycles` times: each undo must give back the
// state before (the same node objects), each redo the state after the first run.
inline void run_document_case(const DocumentCommandCase& c, Document& document) {
    SCOPED_TRACE(c.name);
    if (c.build) c.build(document);
    const DocumentState before = capture_document(document, c.library);
    CommandHistory history;
    std::unique_ptr<Command> command = c.make(document);
    const std::string label = command->label();
    history.execute(std::move(command));
    if (!c.check) {
        EXPECT_EQ(history.size(), 0u) << "a no-op was recorded";
        EXPECT_NE(history.last_noop(), nullptr);
        expect_same_document(capture_document(document, c.library), before, UndoCompare::Exact);
        return;
    }
    ASSERT_EQ(history.size(), 1u) << "the command was not recorded";
    c.check(document);
    const DocumentState after = capture_document(document, c.library);
    for (int cycle = 0; cycle < c.cycles; ++cycle) {
        history.undo();
        EXPECT_EQ(history.last_label(), label);
        {
            SCOPED_TRACE("after undo " + std::to_string(cycle + 1));
            expect_same_document(capture_document(document, c.library), before, c.undo);
        }
        history.redo();
        {
            SCOPED_TRACE("after redo " + std::to_string(cycle + 1));
            expect_same_document(capture_document(document, c.library), after,
                                 UndoCompare::Exact);
        }
    }
    if (c.after_cycles) c.after_cycles(document);
}

inline void run_document_case(const DocumentCommandCase& c) {
    Document document;
    run_document_case(c, document);
}

}  // namespace zelkor::testing
