// The model's bound as the console's commands meet it: an edit that moves a value past it is
// refused and writes nothing, and a file holding one is neither listed, measured nor exported.
#include <gtest/gtest.h>

#include <fstream>

#include "command_fixture.h"
#include "document_fixture.h"
#include "handler_capture.h"

namespace zelkor {
namespace {

class ModelBoundsCommands : public test::HandlerFolder {
  protected:
    test::Run run(const std::vector<std::string>& args) { return test::run_cli_in(dir_, args); }
};

// The first move leaves the instance at 1e12 m, within the bound; the second would put it at
// 2e12 m and is refused, naming the value, with the file as the first move left it.
TEST_F(ModelBoundsCommands, AnInstanceMovedPastTheBoundIsRefused) {
    Document doc = test::nodes_document();
    test::save_document(dir_ / "m.zelk", doc);
    const std::vector<std::string> move = {"instances",   "m.zelk",           "--name", "Door 1",
                                           "--translate", "999999999999,0,0", "--out",  "m.zelk"};
    const test::Run first = run(move);
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out, "translated=1 tx=1e+12 ty=0 tz=0\n");
    const std::string kept = test::slurp(dir_ / "m.zelk");
    const test::Run second = run(move);
    EXPECT_EQ(second.code, 1);
    EXPECT_EQ(second.out, "");
    EXPECT_NE(second.err.find(": the instance \"Door 1\"'s translation x = 2e+12 m lies past the "
                              "model's bound of 1e12 m, which no reader takes back; nothing was "
                              "written\n"),
              std::string::npos)
        << second.err;
    EXPECT_EQ(test::slurp(dir_ / "m.zelk"), kept);
}

// Each kind of edit the console makes: a value past the bound is refused naming it, and the
// file the edit would replace keeps its bytes; so is a value past its own field's range (a
// label's height), which a load would read as another.
TEST_F(ModelBoundsCommands, EditsPastTheBoundAreRefusedAndTheFileStays) {
    Document doc = test::nodes_document();
    test::save_document(dir_ / "m.zelk", doc);
    const std::string kept = test::slurp(dir_ / "m.zelk");
    const struct {
        std::vector<std::string> args;
        const char* fault;
    } cases[] = {
        {{"add-guide", "--a", "0,0,0", "--b", "2e12,0,0"},
         "guide 2's end x = 2e+12 m lies past the model's bound of 1e12 m"},
        {{"add-dim", "--a", "0,0,0", "--b", "0,-3e12,0"},
         "dimension 0's end y = -3e+12 m lies past the model's bound of 1e12 m"},
        {{"groups", "--name", "Wall A", "--translate", "2e12,0,0"},
         "the group \"Wall A\"'s translation x = 2e+12 m lies past the model's bound of 1e12 m"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--in", "m.zelk", "--out", "m.zelk"});
        const test::Run r = run(args);
        EXPECT_EQ(r.code, 1) << test::joined(args);
        EXPECT_NE(r.err.find(": " + std::string(c.fault)), std::string::npos)
            << test::joined(args) << "\n"
            << r.err;
        const bool range = std::string(c.fault).find("outside its range") != std::string::npos;
        EXPECT_NE(r.err.find(std::string(c.fault) +
                             (range ? "; nothing was written\n"
                                    : ", which no reader takes back; nothing was written\n")),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(test::slurp(dir_ / "m.zelk"), kept) << test::joined(args);
    }
    // The values a light or a label is added with are refused where their flags are read,
    // before the model is read, naming the flag.
    const struct {
        std::vector<std::string> args;
        const char* refusal;
    } flags[] = {
        {{"lights", "--add", "--light-intensity", "1e30"},
         "--light-intensity = 1e+30 lies outside its range of 0 to 1e+06\n"},
        {{"lights", "--add", "--light-kind", "point", "--light-pos", "0,0,5e12"},
         "--light-pos = 5e+12 m lies past the model's bound of 1e12 m\n"},
        {{"labels", "--add", "--label-text", "far", "--label-at", "0,0,1e30"},
         "--label-at = 1e+30 m lies past the model's bound of 1e12 m\n"},
        {{"labels", "--add", "--label-text", "far", "--label-height", "1e30"},
         "--label-height = 1e+30 m lies outside its range, above 0 and up to 1e12 m\n"},
    };
    for (const auto& f : flags) {
        std::vector<std::string> args = f.args;
        args.insert(args.end(), {"--in", "m.zelk", "--out", "m.zelk"});
        const test::Run r = run(args);
        EXPECT_EQ(r.code, 1) << test::joined(args);
        EXPECT_EQ(r.err, f.refusal) << test::joined(args);
        EXPECT_EQ(test::slurp(dir_ / "m.zelk"), kept) << test::joined(args);
    }
}

// The save checks what the load checks: a group's own placement, not only its place in the
// world. A group inside a group scaled down to a thousandth, moved by 2e12 (2e9 m in the
// world), holds a translation no load takes, and the move is refused.
TEST_F(ModelBoundsCommands, AGroupsOwnPlacementPastTheBoundIsRefused) {
    Document doc = test::nodes_document();
    doc.root()->children[0]->transform = Mat4::scale({0.001f, 0.001f, 0.001f});
    test::save_document(dir_ / "m.zelk", doc);
    const std::string kept = test::slurp(dir_ / "m.zelk");
    const test::Run r = run({"groups", "--in", "m.zelk", "--name", "Inner", "--translate",
                             "2e12,0,0", "--out", "m.zelk"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.err.find(": the group \"Inner\"'s translation x = 2e+12 m lies past the model's "
                         "bound of 1e12 m, which no reader takes back; nothing was written\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(test::slurp(dir_ / "m.zelk"), kept);
    const test::Run within = run({"groups", "--in", "m.zelk", "--name", "Inner", "--translate",
                                  "9e11,0,0", "--out", "m.zelk"});
    EXPECT_EQ(within.code, 0) << within.err;
    EXPECT_EQ(run({"stats", "--in", "m.zelk"}).code, 0);
}

// Texture coordinates keep the model's bound: a tile far smaller than the faces makes
// coordinates no load takes, so uv-bake refuses and writes nothing (also over its own input);
// mat-uv refuses a tile, offset or rotation past its field's range.
TEST_F(ModelBoundsCommands, TextureCoordinatesPastTheBoundAreNotBaked) {
    ASSERT_EQ(run({"new", "--out", "box.zelk"}).code, 0);
    ASSERT_EQ(run({"create-rect", "--in", "box.zelk", "--at", "0,0,0", "--width", "10", "--depth",
                   "8", "--out", "box.zelk"})
                  .code,
              0);
    ASSERT_EQ(run({"face-pushpull", "--in", "box.zelk", "--face", "0", "--distance", "3", "--out",
                   "box.zelk"})
                  .code,
              0);
    const test::Run tiny = run({"mat-uv", "--in", "box.zelk", "--index", "0", "--uv-scale",
                                "0.000000000001,0.000000000001", "--out", "box.zelk"});
    ASSERT_EQ(tiny.code, 0) << tiny.err;
    const std::string kept = test::slurp(dir_ / "box.zelk");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"uv-bake", "--in", "box.zelk", "--out", "box.zelk"},
          std::vector<std::string>{"uv-bake", "--in", "box.zelk", "--out", "baked.zelk"},
          std::vector<std::string>{"uv-bake", "--in", "box.zelk"}}) {
        const test::Run r = run(args);
        EXPECT_EQ(r.code, 1) << test::joined(args);
        EXPECT_EQ(r.out, "") << test::joined(args);
        EXPECT_EQ(r.err.rfind("uv-bake: the texture coordinate ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(" lies past the model's bound of 1e12; nothing was baked\n"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_EQ(test::slurp(dir_ / "box.zelk"), kept);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "baked.zelk"));
    // With a tile of a metre the same faces bake, and the file loads back.
    ASSERT_EQ(run({"mat-uv", "--in", "box.zelk", "--index", "0", "--uv-scale", "1,1", "--out",
                   "box.zelk"})
                  .code,
              0);
    const test::Run baked = run({"uv-bake", "--in", "box.zelk", "--out", "baked.zelk"});
    EXPECT_EQ(baked.code, 0) << baked.err;
    EXPECT_EQ(run({"stats", "--in", "baked.zelk"}).code, 0);

    const struct {
        std::vector<std::string> flags;
        const char* refusal;
    } refused[] = {
        {{"--uv-scale", "2e12,1"},
         "mat-uv: --uv-scale width = 2e+12 m lies outside its range, above 0 and up to 1e12 m\n"},
        {{"--uv-offset", "0,-3e12"},
         "mat-uv: --uv-offset v = -3e+12 lies outside its range of -1e12 to 1e12\n"},
        {{"--uv-rotation", "720"},
         "mat-uv: --uv-rotation = 720 degrees lies outside its range of -360 to 360 degrees\n"},
    };
    const std::string before = test::slurp(dir_ / "box.zelk");
    for (const auto& c : refused) {
        std::vector<std::string> args = {"mat-uv", "--in", "box.zelk", "--index", "0"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        args.insert(args.end(), {"--out", "box.zelk"});
        const test::Run r = run(args);
        EXPECT_EQ(r.code, 1) << test::joined(args);
        EXPECT_EQ(r.err, c.refusal) << test::joined(args);
        EXPECT_EQ(r.out, "") << test::joined(args);
    }
    EXPECT_EQ(test::slurp(dir_ / "box.zelk"), before);
}

// A vertex at 3.4e38 and a guide at 1e39 in a file: the load refuses them with their lines, so
// the exports and the queries give nothing and write nothing.
TEST_F(ModelBoundsCommands, AFileWithAValuePastTheBoundIsNotExportedOrListed) {
    std::ofstream(dir_ / "far.zelk", std::ios::binary)
        << "ZELKOR 0.1\nMATERIALS 1\nm\tM\nMESH\nVERTICES 3\n1 0 0 0\n1 1 0 0\n1 0 3.4e38 0\n"
           "FACES 1\n3 0 1 2\nENDMESH\nENDZELKOR\n";
    std::ofstream(dir_ / "guide.zelk", std::ios::binary)
        << "ZELKOR 0.1\nMATERIALS 1\nm\tM\nMESH\nVERTICES 0\nFACES 0\nGUIDES 1\n"
           "1 0 0 0 1e39 0 0 1\nENDMESH\nENDZELKOR\n";
    const std::string vertex_fault =
        "The file is damaged: line 8, entry 3 of its VERTICES block, holds \"3.4e38\", which "
        "lies past the model's bound of 1e12 m.";
    const std::string guide_fault =
        "The file is damaged: line 8, entry 1 of its GUIDES block, holds a number the model "
        "cannot keep: the guide's end x = 3.4028235e+38 m lies past the model's bound of 1e12 m.";
    const struct {
        std::vector<std::string> args;
        const char* fault_of;
        const char* no_file;
    } cases[] = {
        {{"export-obj", "--in", "far.zelk", "--out", "far.obj"}, "far", "far.obj"},
        {{"export-stl", "--in", "far.zelk", "--out", "far.stl"}, "far", "far.stl"},
        {{"export-gltf", "--in", "far.zelk", "--out", "far.glb"}, "far", "far.glb"},
        {{"stats", "far.zelk"}, "far", nullptr},
        {{"guides", "guide.zelk"}, "guide", nullptr},
        {{"export-obj", "--in", "guide.zelk", "--out", "guide.obj"}, "guide", "guide.obj"},
    };
    for (const auto& c : cases) {
        const test::Run r = run(c.args);
        EXPECT_EQ(r.code, 1) << test::joined(c.args) << r.out;
        const std::string& fault = std::string(c.fault_of) == "far" ? vertex_fault : guide_fault;
        EXPECT_NE(r.err.find(fault), std::string::npos) << test::joined(c.args) << "\n" << r.err;
        EXPECT_EQ(r.out.find("inf"), std::string::npos) << r.out;
        if (c.no_file != nullptr) {
            EXPECT_FALSE(std::filesystem::exists(dir_ / c.no_file)) << test::joined(c.args);
        }
    }
}

}  // namespace
}  // namespace zelkor
