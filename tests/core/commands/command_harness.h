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
            expect_same_mesh(mesh, expected);
        }
    }
}

}  // namespace zelkor::testing
