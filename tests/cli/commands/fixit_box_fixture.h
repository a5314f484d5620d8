// The open box of the console program repaired by the one-click repair command: zelkor_cli
// builds a 2 x 3 x 1.5 m box and erases its cap, the command closes it in this process, and
// the repaired, undone and redone models are saved for the console program (and outside
// readers) to check.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "command_fixture.h"
#include "generators/fixit_command.h"

namespace zelkor::test {

struct RepairedBox {
    FixItCounts counts;
    std::string text;
    std::array<std::uint64_t, 5> open_sizes{};     // vertices, half-edges, edges, faces, curves
    std::array<std::uint64_t, 5> undone_sizes{};
    std::filesystem::path repaired, undone, redone;  // saved models
};

inline std::array<std::uint64_t, 5> array_sizes(const Mesh& m) {
    return {m.vertices().size(), m.half_edges().size(), m.edges().size(), m.faces().size(),
            m.curves().size()};
}

inline bool run_ok(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    const Run r = run_cli_in(dir, args);
    EXPECT_EQ(r.code, 0) << joined(args) << r.err;
    return r.code == 0;
}

// Builds the box in DIR with zelkor_cli, repairs it with a whole-model run and saves the
// three states there.
inline RepairedBox repair_open_box(const std::filesystem::path& dir) {
    RepairedBox box;
    const bool built =
        run_ok(dir, {"new", "--out", "box.zelk"}) &&
        run_ok(dir, {"create-rect", "--in", "box.zelk", "--at", "0,0,0", "--width", "2",
                     "--depth", "3", "--out", "box.zelk"}) &&
        run_ok(dir, {"face-pushpull", "--in", "box.zelk", "--face", "0", "--distance", "1.5",
                     "--out", "box.zelk"}) &&
        run_ok(dir, {"faces-erase", "--in", "box.zelk", "--faces", "5", "--out", "open.zelk"});
    if (!built) return box;
    Document doc;
    MaterialLibrary materials;
    Mesh model;
    std::string message;
    EXPECT_TRUE(read_native_model_file((dir / "open.zelk").string(), doc, materials, model,
                                       &message, true))
        << message;
    Mesh& root = doc.model_mesh();
    box.open_sizes = array_sizes(root);
    FixItRequest request;
    request.whole_model = true;
    FixIt101Command command(&doc, &root, request);
    command.redo();
    box.counts = command.counts;
    box.text = fixit101_results_text(command.counts);
    auto save = [&](const char* name) {
        const std::filesystem::path path = dir / name;
        std::string error;
        EXPECT_TRUE(save_native_model(path.string(), doc, materials, nullptr, &error)) << error;
        return path;
    };
    box.repaired = save("repaired.zelk");
    command.undo();
    box.undone_sizes = array_sizes(root);
    box.undone = save("undone.zelk");
    command.redo();
    box.redone = save("redone.zelk");
    return box;
}

}  // namespace zelkor::test
