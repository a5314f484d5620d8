// A 10 x 8 x 3 m box made with the console (new, create-rect, face-pushpull), then tags
// whose faces follow them (delete, counts, visibility) and pushes into the solid (a shorter
// box, or a refusal when the push would go through it).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/document/document.h"
#include "core/document/material.h"
#include "core/mesh/mesh.h"
#include "core/persist/native_file.h"
#include "support/cli_runner.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

class SolidAndTagEdits : public testing::Test {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/zelkor_solid_tags_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        must({"new", "--out", "b.zelk"});
        must({"create-rect", "--in", "b.zelk", "--at", "0,0,0", "--width", "10", "--depth", "8",
              "--out", "b.zelk"});
        must({"face-pushpull", "--in", "b.zelk", "--face", "0", "--distance", "3", "--out",
              "b.zelk"});
    }
    void TearDown() override { fs::remove_all(dir_); }

    test::Run run(const std::vector<std::string>& args) { return test::run_cli_in(dir_, args); }
    test::Run must(const std::vector<std::string>& args) {
        test::Run r = run(args);
        EXPECT_EQ(r.code, 0) << test::joined_args(args) << r.err;
        return r;
    }
    // The value of KEY= in TEXT, up to the next blank or line end.
    static std::string value(const std::string& text, const std::string& key) {
        std::size_t at = text.find(key + "=");
        while (at != std::string::npos && at > 0 && text[at - 1] != ' ' && text[at - 1] != '\n') {
            at = text.find(key + "=", at + 1);
        }
        if (at == std::string::npos) return "<none>";
        const std::size_t begin = at + key.size() + 1;
        return text.substr(begin, text.find_first_of(" \n", begin) - begin);
    }
    Mesh load_mesh(const std::string& name) {
        Document doc;
        MaterialLibrary materials;
        Mesh mesh;
        EXPECT_TRUE(read_native_model_file((dir_ / name).string(), doc, materials, mesh, nullptr, true));
        return mesh;
    }

    fs::path dir_;
};

TEST_F(SolidAndTagEdits, ADeletedTagsFacesMoveToTheFirstAndLaterLayersFollowTheirTags) {
    must({"tags", "--in", "b.zelk", "--add", "--name", "A", "--out", "b.zelk"});
    must({"tags", "--in", "b.zelk", "--add", "--name", "B", "--out", "b.zelk"});
    must({"faces-set-layer", "--in", "b.zelk", "--faces", "0", "--layer", "1", "--out", "b.zelk"});
    must({"faces-set-layer", "--in", "b.zelk", "--faces", "1", "--layer", "2", "--out", "b.zelk"});
    must({"layers", "--in", "b.zelk", "--layer", "2", "--visible", "off", "--out", "b.zelk"});
    const test::Run del = must({"tags", "--in", "b.zelk", "--name", "A", "--delete", "--out", "t.zelk"});
    EXPECT_EQ(del.out, "deleted=1\n");
    EXPECT_EQ(must({"tags", "t.zelk"}).out,
              "tags=2 unused=0\n0  Layer0  on  nodes=0 faces=5\n1  B  off  nodes=0 faces=1\n");
    const Mesh mesh = load_mesh("t.zelk");
    EXPECT_EQ(mesh.faces()[0].layer, 0);
    EXPECT_EQ(mesh.faces()[1].layer, 1);
    // Layer 2's hidden state moved down with its tag; nothing is left past the tags.
    EXPECT_FALSE(mesh.is_layer_visible(1));
    EXPECT_TRUE(mesh.is_layer_visible(2));
    EXPECT_EQ(mesh.max_face_layer(), 1u);
}

TEST_F(SolidAndTagEdits, TagsAndFaceLayersAreOneList) {
    must({"tags", "--in", "b.zelk", "--add", "--name", "Walls", "--out", "b.zelk"});
    must({"tags", "--in", "b.zelk", "--add", "--name", "Spare", "--out", "b.zelk"});
    must({"faces-set-layer", "--in", "b.zelk", "--faces", "1,2,3,4", "--layer", "1", "--out",
          "b.zelk"});
    // A tag holding faces is in use, the first one too.
    EXPECT_EQ(must({"tags", "b.zelk"}).out,
              "tags=3 unused=1\n0  Layer0  on  nodes=0 faces=2\n1  Walls  on  nodes=0 faces=4\n"
              "2  Spare  on  nodes=0 faces=0\n");
    const test::Run purge = must({"purge-report", "b.zelk"});
    EXPECT_EQ(purge.out.find("unused tag 0 "), std::string::npos) << purge.out;
    EXPECT_EQ(purge.out.find("unused tag 1 "), std::string::npos) << purge.out;
    EXPECT_NE(purge.out.find("  unused tag 2 \"Spare\" faces=0 vertices=0\n"), std::string::npos)
        << purge.out;
    // Hiding the tag hides its faces, and hiding the layer hides the tag.
    must({"tags", "--in", "b.zelk", "--name", "Walls", "--visible", "off", "--out", "h.zelk"});
    EXPECT_EQ(value(must({"stats", "h.zelk"}).out, "visible"), "2");
    must({"layers", "--in", "b.zelk", "--layer", "1", "--visible", "off", "--out", "l.zelk"});
    EXPECT_NE(must({"tags", "l.zelk"}).out.find("1  Walls  off  nodes=0 faces=4\n"),
              std::string::npos);
    EXPECT_EQ(value(must({"stats", "l.zelk"}).out, "visible"), "2");
}

TEST_F(SolidAndTagEdits, APushIntoTheSolidShortensItOrIsRefused) {
    struct Case {
        std::vector<std::string> edit;
        std::string volume, area, faces, max;
    };
    const std::vector<Case> cases = {
        // The top pushed down 1 m: a 10 x 8 x 2 box of six faces.
        {{"face-pushpull", "--face", "5", "--distance", "-1"}, "160", "232", "6", "(10,8,2)"},
        {{"face-extrude", "--face", "5", "--vector", "0,0,-1"}, "160", "232", "6", "(10,8,2)"},
        // An 8 x 3 end wall pushed in 1 m: 9 x 8 x 3.
        {{"face-pushpull", "--face", "2", "--distance", "-1"}, "216", "246", "6", "<any>"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.edit;
        args.insert(args.end(), {"--in", "b.zelk", "--out", "p.zelk"});
        must(args);
        const test::Run stats = must({"stats", "p.zelk"});
        EXPECT_EQ(value(stats.out, "faces"), c.faces) << test::joined_args(args) << stats.out;
        EXPECT_EQ(value(stats.out, "area"), c.area) << test::joined_args(args) << stats.out;
        const test::Run volume = must({"mesh-volume", "p.zelk"});
        EXPECT_NE(volume.out.find(c.volume), std::string::npos) << volume.out;
        const test::Run check = must({"mesh-check", "p.zelk"});
        EXPECT_NE(check.out.find("solid"), std::string::npos) << check.out;
        if (c.max != "<any>") {
            EXPECT_NE(stats.out.find("max=" + c.max), std::string::npos) << stats.out;
        }
    }
    // As deep as the box or deeper: refused with the reason, nothing written.
    for (const char* depth : {"-3", "-4"}) {
        const test::Run r = run({"face-pushpull", "--in", "b.zelk", "--face", "5", "--distance",
                                 depth, "--out", "through.zelk"});
        EXPECT_EQ(r.code, 1) << depth;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("face-pushpull: a push of ") + (depth + 1) +
                             " would go through the solid, which is 3 deep behind face 5; "
                             "nothing was written\n");
        EXPECT_FALSE(fs::exists(dir_ / "through.zelk"));
    }
}

}  // namespace
}  // namespace zelkor
