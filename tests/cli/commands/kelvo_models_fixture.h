// Models the console program makes for the grip-box deformation commands: a 1 x 0.5 x 0.3 m
// box (loose, and grouped by make-group) and the openings demonstration with a second
// instance of its door, each loaded into this process, deformed by a command and saved back
// for the console program (and outside readers) to read.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "exchange/exchange_fixtures.h"
#include "generators/kelvo_commands.h"

namespace zelkor::test {

inline bool kelvo_run_ok(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    const Run r = run_cli_in(dir, args);
    EXPECT_EQ(r.code, 0) << joined(args) << r.err;
    return r.code == 0;
}

// The 1 x 0.5 x 0.3 m box as six loose faces of the model in NAME.
inline bool make_console_box(const std::filesystem::path& dir, const std::string& name) {
    return kelvo_run_ok(dir, {"new", "--out", name}) &&
           kelvo_run_ok(dir, {"create-rect", "--in", name, "--at", "0,0,0", "--width", "1",
                              "--depth", "0.5", "--out", name}) &&
           kelvo_run_ok(dir, {"face-pushpull", "--in", name, "--face", "0", "--distance", "0.3",
                              "--out", name});
}

struct LoadedModel {
    Document doc;
    MaterialLibrary materials;
    Mesh model;
    bool ok = false;
};

inline void load_model(const std::filesystem::path& path, LoadedModel& into) {
    std::string message;
    into.ok =
        read_native_model_file(path.string(), into.doc, into.materials, into.model, &message, true);
    EXPECT_TRUE(into.ok) << message;
}

inline void save_model(const std::filesystem::path& path, const LoadedModel& from) {
    std::string error;
    EXPECT_TRUE(save_native_model(path.string(), from.doc, from.materials, nullptr, &error))
        << error;
}

inline KelvoScaleParams kelvo_corner_scaling(const Aabb& box, float factor) {
    KelvoScaleParams p;
    p.mode = kKelvoBoxScaling;
    p.pick = kelvo_pick_grip(kKelvoBoxScaling, 7, -1);
    p.box = box;
    p.factors = {factor, factor, factor};
    return p;
}

// NODE's subtree scaled by FACTOR about its minimum corner (grip 7) in its own frame; the
// command has run once.
inline std::unique_ptr<KelvoNodesCommand> corner_scaled(LoadedModel& m, SceneNode* node,
                                                        float factor) {
    Aabb box;
    Mat4 frame;
    bool own = false;
    EXPECT_TRUE(m.doc.scaling_box({node}, box, frame, own));
    auto cmd = std::make_unique<KelvoNodesCommand>(&m.doc, std::vector<SceneNode*>{node},
                                                   kelvo_corner_scaling(box, factor), frame, own);
    cmd->redo();
    EXPECT_TRUE(cmd->effective);
    return cmd;
}

// The value after "KEY=" in a console report line, up to the next blank or line end.
inline std::string report_value(const std::string& out, const std::string& key) {
    const auto at = out.find(key + "=");
    if (at == std::string::npos) return {};
    const auto from = at + key.size() + 1;
    return out.substr(from, out.find_first_of(" \n", from) - from);
}

}  // namespace zelkor::test
