// The list-and-edit commands run as the real binary: every value flag of lights edits the
// light named and is saved, a run asking for two edits is refused naming both flags, --out
// without an edit is refused, and a name or a label text that a model file cannot keep on
// one line is refused; none of these refusals writes a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "command_fixture.h"
#include "document_fixture.h"

namespace zelkor {
namespace {

namespace fs = std::filesystem;

// The spot light the edits change: light 1 of the model, after the sun.
Light spot_light() {
    // Serves twice: as the light saved in m.zelk and as the starting point of the light expected
    // after an edit. The direction, up, size and enabled fields keep the defaults of Light, which
    // the expected lines show as dir=(0,0,-1) up=(0,1,0) size=1x1 enabled=1. A changed value here
    // needs the same change in those lines.
    Light l;
    l.name = "L spot";
    // The space in the name is useful: the name has to arrive as one argument of --name, and it
    // stands last on the printed line.
    l.kind = kLightSpot;
    l.position = {1, 2, 3};
    l.colour = {1.0f, 0.9f, 0.8f};
    l.intensity = 5.0f;
    l.cone_inner = 15.0f;
    l.cone_outer = 30.0f;
    return l;
}

// Compares the numbers exactly, without a tolerance, so a value such as 0.9f must come back from
// the model file bit for bit. A field added to Light needs a line here, or an edit that changes it
// by accident goes unnoticed. The text in what tells which run failed, since many runs pass
// through here.
void expect_same_light(const Light& got, const Light& want, const std::string& what) {
    EXPECT_EQ(got.name, want.name) << what;
    EXPECT_EQ(got.kind, want.kind) << what;
    EXPECT_EQ(got.position, want.position) << what;
    EXPECT_EQ(got.direction, want.direction) << what;
    EXPECT_EQ(got.up, want.up) << what;
    EXPECT_EQ(got.size, want.size) << what;
    EXPECT_EQ(got.colour, want.colour) << what;
    EXPECT_EQ(got.intensity, want.intensity) << what;
    EXPECT_EQ(got.enabled, want.enabled) << what;
    EXPECT_EQ(got.cone_inner, want.cone_inner) << what;
    EXPECT_EQ(got.cone_outer, want.cone_outer) << what;
}

// The models are written once and the tests only read them; results go to other names in the same
// folder. That keeps indices and names such as light 1, "Wall A" or "Door 1" valid in whatever
// order the tests run.
class CollectionEdits : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // A writable array and not a pointer to a literal, because mkdtemp replaces the X
        // characters in place with the ones that make the folder unique.
        char folder[] = "/tmp/zelkor_collection_edits_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        Document doc = test::nodes_document();
        // Added after the lights that nodes_document brings, which puts the spot at index 1 behind
        // the sun. The cases with --index 1 and the reads of saved[1] depend on this order.
        doc.add_light(spot_light());
        test::save_document(dir_ / "m.zelk", doc);
        // A second model, used by the dim-reanchor case of OutWithoutAnEditIsRefused, which names
        // it through its own --in.
        Document walls = test::walls_document();
        test::save_document(dir_ / "walls.zelk", walls);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    // Runs the command inside the test folder, which is why the arguments can name models without
    // a path.
    static test::Run run(const std::vector<std::string>& args) {
        return test::run_cli_in(dir_, args);
    }
    // The lights of the model file NAME, read back.
    static std::vector<Light> lights_of(const std::string& name) {
        // An ASSERT cannot be used in a function that returns a value, so a failed read is
        // recorded and the function goes on. Callers therefore check the number of lights before
        // they index the result.
        Document doc;
        MaterialLibrary materials;
        Mesh mesh;
        EXPECT_TRUE(
            read_native_model_file((dir_ / name).string(), doc, materials, mesh, nullptr, true))
            << name;
        return doc.lights;
    }
    // Static because the set-up and tear-down of the suite are static functions and the tests
    // share one folder.
    static fs::path dir_;
};
fs::path CollectionEdits::dir_;

// Each value flag of lights on an existing light changes that value alone, the edit line
// shows the light as saved, and the file holds it; the other light is untouched.
TEST_F(CollectionEdits, EveryLightValueFlagEditsTheLightNamedAndIsSaved) {
    // The end of the edit line for cases that leave the cone, the switch and the name alone. Cases
    // that change the cone or the switch write out their own ending.
    const std::string rest = " cone=15,30 enabled=1 name=L spot\n";
    // One row is the flags to pass, the same change made to the expected light, and the complete
    // stdout. The printed words need not be those typed: --light-kind area is shown as kind=rect.
    // The switch given alone prints just "enabled=0" rather than the whole light.
    const struct {
        std::vector<std::string> flags;
        std::function<void(Light&)> change;
        std::string out;
    } cases[] = {
        {{"--light-intensity", "99"},
         [](Light& l) { l.intensity = 99; },
         "edited=1 light_index=1 kind=spot pos=(1,2,3) dir=(0,0,-1) up=(0,1,0) size=1x1 "
         "colour=(1,0.9,0.8) intensity=99" +
             rest},
        {{"--light-pos", "4,5,6"},
         [](Light& l) {
             l.position = {4, 5, 6};
         },
         "edited=1 light_index=1 kind=spot pos=(4,5,6) dir=(0,0,-1) up=(0,1,0) size=1x1 "
         "colour=(1,0.9,0.8) intensity=5" +
             rest},
        {{"--light-dir", "1,0,0"},
         [](Light& l) {
             l.direction = {1, 0, 0};
         },
         "edited=1 light_index=1 kind=spot pos=(1,2,3) dir=(1,0,0) up=(0,1,0) size=1x1 "
         "colour=(1,0.9,0.8) intensity=5" +
             rest},
        {{"--light-up", "0,0,1"},
         [](Light& l) {
             l.up = {0, 0, 1};
         },
         "edited=1 light_index=1 kind=spot pos=(1,2,3) dir=(0,0,-1) up=(0,0,1) size=1x1 "
         "colour=(1,0.9,0.8) intensity=5" +
             rest},
        {{"--light-colour", "0.5,0.25,1"},
         [](Light& l) {
             l.colour = {0.5f, 0.25f, 1.0f};
         },
         "edited=1 light_index=1 kind=spot pos=(1,2,3) dir=(0,0,-1) up=(0,1,0) size=1x1 "
         "colour=(0.5,0.25,1) intensity=5" +
             rest},
        {{"--light-color", "0,1,0"},
         [](Light& l) {
             // The spelling --light-color sets the same field as --light-colour.
             l.colour = {0, 1, 0};
         },
         "edited=1 light_index=1 kind=spot pos=(1,2,3) dir=(0,0,-1) up=(0,1,0) size=1x1 "
         "colour=(0,1,0) intensity=5" +
             rest},
        {{"--light-size", "2x3"},
         [](Light& l) {
             l.size = {2, 3};
         },
         "edited=1 light_index=1 kind=spot pos=(1,2,3) dir=(0,0,-1) up=(0,1,0) size=2x3 "
         "colour=(1,0.9,0.8) intensity=5" +
             rest},
        {{"--light-cone", "10,50"},
         [](Light& l) {
             // The two numbers of --light-cone are the inner angle and then the outer one, so
             // "10,50" must not end up the other way round.
             l.cone_inner = 10;
             l.cone_outer = 50;
         },
         "edited=1 light_index=1 kind=spot pos=(1,2,3) dir=(0,0,-1) up=(0,1,0) size=1x1 "
         "colour=(1,0.9,0.8) intensity=5 cone=10,50 enabled=1 name=L spot\n"},
        {{"--light-kind", "area"},
         [](Light& l) { l.kind = kLightRect; },
         "edited=1 light_index=1 kind=rect pos=(1,2,3) dir=(0,0,-1) up=(0,1,0) size=1x1 "
         "colour=(1,0.9,0.8) intensity=5" +
             rest},
        // Several values and the switch together are one edit of the light, all made.
        {{"--light-kind", "point", "--enabled", "off", "--light-pos", "0,0,9", "--light-intensity",
          "0.5"},
         [](Light& l) {
             // Turning the spot into a point light leaves its other values alone: the expected
             // line still has cone=15,30 and the old colour, although the kind has changed.
             l.kind = kLightPoint;
             l.enabled = false;
             l.position = {0, 0, 9};
             l.intensity = 0.5f;
         },
         "edited=1 light_index=1 kind=point pos=(0,0,9) dir=(0,0,-1) up=(0,1,0) size=1x1 "
         "colour=(1,0.9,0.8) intensity=0.5 cone=15,30 enabled=0 name=L spot\n"},
        {{"--enabled", "off"}, [](Light& l) { l.enabled = false; }, "enabled=0\n"},
    };
    for (const auto& c : cases) {
        // Each row runs twice, once picking the light by name and once by index, and both must
        // give the same output and the same saved light. The 11 rows make 22 runs.
        for (const std::vector<std::string>& pick : {std::vector<std::string>{"--name", "L spot"},
                                                     std::vector<std::string>{"--index", "1"}}) {
            std::vector<std::string> args = {"lights", "m.zelk"};
            args.insert(args.end(), pick.begin(), pick.end());
            args.insert(args.end(), c.flags.begin(), c.flags.end());
            args.insert(args.end(), {"--out", "le.zelk"});
            // Without this, the file of the previous run would still be there, and a run that
            // wrote nothing could pass on old contents.
            fs::remove(dir_ / "le.zelk");
            const test::Run r = run(args);
            EXPECT_EQ(r.code, 0) << test::joined(args) << r.err;
            EXPECT_EQ(r.out, c.out) << test::joined(args);
            EXPECT_EQ(r.err, "") << test::joined(args);
            const std::vector<Light> saved = lights_of("le.zelk");
            // Stops the test before saved[1] is read from a list that is too short. The count also
            // shows that an edit neither adds nor drops a light.
            ASSERT_EQ(saved.size(), 2u) << test::joined(args);
            // Starts from the unedited spot each time. That fits because every run reads m.zelk
            // and saves to le.zelk, so edits do not pile up from one row to the next.
            Light want = spot_light();
            c.change(want);
            expect_same_light(saved[1], want, test::joined(args));
            EXPECT_EQ(saved[0].name, "Sun");
            EXPECT_EQ(saved[0].intensity, 2.5f);
        }
    }
    // --add takes the same values and the switch for the new light.
    fs::remove(dir_ / "le.zelk");
    // Here the switch is given as 0, while the rows above use "off"; both turn the light off. The
    // new light gets index 2 because the model already has lights 0 and 1.
    const test::Run added = run({"lights", "m.zelk", "--add", "--name", "Lamp", "--enabled", "0",
                                 "--light-up", "1,0,0", "--light-cone", "5,6", "--out", "le.zelk"});
    EXPECT_EQ(added.code, 0) << added.err;
    EXPECT_EQ(added.out, "added=1 light_index=2 name=Lamp\n");
    const std::vector<Light> saved = lights_of("le.zelk");
    ASSERT_EQ(saved.size(), 3u);
    // A default Light plus the values that were passed. The comparison thus also shows that flags
    // left out keep their defaults when a light is added.
    Light want;
    want.name = "Lamp";
    want.enabled = false;
    want.up = {1, 0, 0};
    want.cone_inner = 5;
    want.cone_outer = 6;
    expect_same_light(saved[2], want, "lights --add");
}

// A light value without a light to change, or with a light that is not there, is refused
// naming the flag or the failed edit, and nothing is written.
TEST_F(CollectionEdits, LightValuesWithoutALightAreRefused) {
    // The first two cases pick no light, and the message names the first value flag given:
    // --light-cone, not the --enabled after it. The next two pick a light that does not exist, by
    // a wrong name and by index 2, one past the last of the two lights, and fail in the update
    // itself. In the last case the light exists but the value is no number.
    test::check_runs(
        dir_,
        {
            {{"lights", "m.zelk", "--light-intensity", "99", "--out", "le.zelk"},
             1,
             "",
             "--light-intensity requires --name or --index\n"},
            {{"lights", "m.zelk", "--light-cone", "1,2", "--enabled", "on", "--out", "le.zelk"},
             1,
             "",
             "--light-cone requires --name or --index\n"},
            {{"lights", "m.zelk", "--name", "Nope", "--light-pos", "1,1,1", "--out", "le.zelk"},
             1,
             "",
             "update_light failed\n"},
            {{"lights", "m.zelk", "--index", "2", "--light-size", "2x2", "--out", "le.zelk"},
             1,
             "",
             "update_light failed\n"},
            {{"lights", "m.zelk", "--name", "L spot", "--light-intensity", "x", "--out", "le.zelk"},
             1,
             "",
             "--light-intensity must be a float\n"},
        },
        "le.zelk");
}

// Two edits in one run: refused before the model is read, naming both flags in the order
// given, with nothing written; the pairs and one pair of every other command.
TEST_F(CollectionEdits, TwoEditsInOneRunAreRefusedNamingBoth) {
    // Builds the expected message from the two flags in the order they are typed and the command
    // word as typed, so list-tags is named as list-tags. Flags such as --name and --index pick the
    // item or give it a value; they are not edits and do not appear in the message.
    const auto refused = [](const std::string& a, const std::string& b, const std::string& cmd) {
        return a + " and " + b + " are mutually exclusive: " + cmd + " makes one edit per run\n";
    };
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"tags", "--index", "0", "--rename", "X", "--visible", "off"},
         refused("--rename", "--visible", "tags")},
        {{"list-tags", "--add", "--name", "New", "--delete"},
         refused("--add", "--delete", "list-tags")},
        {{"groups", "--name", "Wall A", "--rename", "B", "--tag", "Layer0"},
         refused("--rename", "--tag", "groups")},
        {{"groups", "--name", "Wall A", "--visible", "0", "--translate", "1,0,0"},
         refused("--visible", "--translate", "groups")},
        {{"groups", "--name", "Wall A", "--translate", "1,0,0", "--rotate", "0,0,90"},
         refused("--translate", "--rotate", "groups")},
        {{"groups", "--name", "Wall A", "--delete", "--reparent", "."},
         refused("--delete", "--reparent", "groups")},
        {{"instances", "--name", "Door 1", "--make-unique", "--bake"},
         refused("--make-unique", "--bake", "instances")},
        {{"instances", "--name", "Door 1", "--scale", "2", "--rename", "D"},
         refused("--scale", "--rename", "instances")},
        {{"scenes", "--index", "0", "--rename", "Z", "--delete"},
         refused("--rename", "--delete", "scenes")},
        {{"scenes", "--add", "--update-from", "1"}, refused("--add", "--update-from", "scenes")},
        {{"sections", "--index", "0", "--active", "off", "--rename", "Q"},
         refused("--active", "--rename", "sections")},
        {{"sections", "--name", "Cut", "--delete", "--update-from", "0"},
         refused("--delete", "--update-from", "sections")},
        {{"lights", "--name", "Sun", "--delete", "--light-intensity", "3"},
         refused("--delete", "--light-intensity", "lights")},
        {{"lights", "--add", "--delete"}, refused("--add", "--delete", "lights")},
        {{"labels", "--delete", "--index", "0", "--label-text", "X"},
         refused("--delete", "--label-text", "labels")},
        {{"defs", "--name", "door", "--category", "x", "--duplicate"},
         refused("--category", "--duplicate", "defs")},
        {{"materials", "--index", "0", "--roughness", "0.5", "--metallic", "1"},
         refused("--roughness", "--metallic", "materials")},
        {{"materials", "--add", "--name", "M", "--albedo", "1,0,0"},
         refused("--add", "--albedo", "materials")},
    };
    std::vector<test::Case> runs;
    // Each row becomes two runs, 36 for the 18 rows. The first has a real model and an --out, the
    // second a model that does not exist and no --out. Both must end with the same message, so the
    // refusal depends on neither the model nor the output.
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--in", "m.zelk", "--out", "two.zelk"});
        runs.push_back({args, 1, "", c.err});
        // Refused before the model is read: a missing model is not what is named.
        args = c.args;
        // If the model were loaded first, this run would complain about missing.zelk instead of
        // the two flags.
        args.insert(args.end(), {"--in", "missing.zelk"});
        runs.push_back({args, 1, "", c.err});
    }
    // two.zelk is the output that none of these refused runs may leave behind.
    test::check_runs(dir_, runs, "two.zelk");
}

// A listing or a look-up writes nothing, so --out there is refused naming the flag and the
// command's edits; the same command given an edit saves it.
TEST_F(CollectionEdits, OutWithoutAnEditIsRefused) {
    // The command word goes in as typed and the edits as one ready-made list. The lists below have
    // to match the command's wording, including the order of the flags and the "or" before the
    // last one.
    const auto refused = [](const std::string& cmd, const std::string& edits) {
        return "--out needs an edit to save: without " + edits + " " + cmd +
               " only reports, and writes nothing\n";
    };
    const std::string tag_edits = "--add, --visible, --rename, --delete or --duplicate";
    const std::string node_edits =
        "--delete, --duplicate, --bake, --reparent, --visible, --translate, --position, "
        "--scale, --set-scale, --rotate, --tag or --rename";
    // The same list as for groups with --make-unique added after --duplicate, so a flag that comes
    // to both commands must be added to both strings.
    const std::string instance_edits =
        "--delete, --duplicate, --make-unique, --bake, --reparent, --visible, --translate, "
        "--position, --scale, --set-scale, --rotate, --tag or --rename";
    const std::string light_edits =
        "--add, --enabled, --light-kind, --light-pos, --light-dir, --light-up, --light-colour, "
        "--light-color, --light-size, --light-cone, --light-intensity or --delete";
    // Pairs a run that only reports with an edit of the same command. The first half proves that
    // --out is refused there, the second that the command does save once it has something to
    // change, so refusing --out everywhere would not pass.
    const struct {
        std::vector<std::string> refused_args;  // a listing or a look-up
        std::string err;
        std::vector<std::string> edit_args;  // an edit of the same command, saved
    } cases[] = {
        {{"materials"},
         refused("materials",
                 "--add, --rename, --albedo, --roughness, --metallic, --opacity or --duplicate"),
         {"materials", "--add", "--name", "M"}},
        {{"list-mats", "--name", "Brick"},
         refused("list-mats",
                 "--add, --rename, --albedo, --roughness, --metallic, --opacity or --duplicate"),
         {"list-mats", "--index", "0", "--opacity", "0.5"}},
        {{"tags"}, refused("tags", tag_edits), {"tags", "--add", "--name", "T"}},
        {{"tags", "--name", "Walls"},
         refused("tags", tag_edits),
         {"tags", "--name", "Walls", "--visible", "off"}},
        // An empty --rename asks for no rename: the run only looks the tag up.
        {{"tags", "--index", "1", "--rename", ""},
         refused("tags", tag_edits),
         {"tags", "--index", "1", "--rename", "W"}},
        {{"layers"},
         refused("layers", "--layer or --visible"),
         {"layers", "--layer", "1", "--visible", "0"}},
        {{"defs"},
         refused("defs", "--rename, --delete, --duplicate or --category"),
         {"defs", "--name", "door", "--category", "c"}},
        {{"defs", "--name", "door"},
         refused("defs", "--rename, --delete, --duplicate or --category"),
         {"defs", "--name", "spare", "--delete"}},
        {{"mat-uv"},
         refused("mat-uv", "--uv-pattern, --uv-scale, --uv-offset or --uv-rotation"),
         {"mat-uv", "--index", "0", "--uv-rotation", "45"}},
        {{"scenes"},
         refused("scenes", "--add, --rename, --delete, --duplicate or --update-from"),
         {"scenes", "--add"}},
        {{"sections", "--name", "Cut"},
         refused("sections", "--add, --active, --rename, --delete or --update-from"),
         {"sections", "--name", "Cut", "--active", "0"}},
        {{"lights"},
         refused("lights", light_edits),
         {"lights", "--index", "0", "--light-intensity", "4"}},
        {{"lights", "--name", "Sun"},
         refused("lights", light_edits),
         {"lights", "--name", "Sun", "--delete"}},
        {{"labels"},
         refused("labels",
                 "--add, --label-text, --label-at, --label-height, --label-tag or --delete"),
         {"labels", "--add", "--label-text", "Bath"}},
        {{"groups"},
         refused("groups", node_edits),
         {"groups", "--name", "Wall A", "--visible", "0"}},
        {{"groups", "--name", "Wall A"},
         refused("groups", node_edits),
         {"groups", "--name", "Wall A", "--rename", "W"}},
        {{"instances"},
         refused("instances", instance_edits),
         {"instances", "--name", "Door 1", "--make-unique"}},
        {{"dim-reanchor", "--in", "walls.zelk"},
         refused("dim-reanchor", "--fix"),
         {"dim-reanchor", "--in", "walls.zelk", "--fix"}},
    };
    // The model of the run: m.zelk unless the case names its own.
    const auto with_model = [](std::vector<std::string> args, const char* out) {
        // Looks for --in so that a case with its own model, as dim-reanchor has with walls.zelk,
        // does not get a second one. The arguments are taken by value, which leaves the table
        // unchanged for the second loop.
        if (std::find(args.begin(), args.end(), "--in") == args.end()) {
            args.insert(args.end(), {"--in", "m.zelk"});
        }
        args.insert(args.end(), {"--out", out});
        return args;
    };
    std::vector<test::Case> runs;
    for (const auto& c : cases)
        runs.push_back({with_model(c.refused_args, "listed.zelk"), 1, "", c.err});
    // The refused runs name listed.zelk and the edits below edited.zelk, so a file saved by an
    // edit cannot be mistaken for one left by a refusal.
    test::check_runs(dir_, runs, "listed.zelk");
    // The refusal comes before anything is made: not even the folder of --out.
    const test::Run listed = run({"tags", "m.zelk", "--out", "new_folder/t.zelk"});
    EXPECT_EQ(listed.code, 1);
    EXPECT_EQ(listed.err, refused("tags", tag_edits));
    EXPECT_FALSE(fs::exists(dir_ / "new_folder"));
    // Every edit starts again from its unedited input model, so deleting the sun or the spare
    // definition in one case does not disturb the others. What is checked is the exit code and
    // that a file appears, not its contents.
    for (const auto& c : cases) {
        const std::vector<std::string> args = with_model(c.edit_args, "edited.zelk");
        // Removes the result of the case before, so that the file found after the run must come
        // from this run.
        fs::remove(dir_ / "edited.zelk");
        const test::Run r = run(args);
        EXPECT_EQ(r.code, 0) << test::joined(args) << r.err;
        EXPECT_TRUE(fs::exists(dir_ / "edited.zelk")) << test::joined(args);
    }
}

// Every flag whose text the model keeps as a name or a label text refuses a tab, a carriage
// return and a line feed (the file keeps each on one line between tabs and has no escape for
// them); any other text, accents and other control characters included, is kept as given.
TEST_F(CollectionEdits, NamesAndLabelTextsThatCannotStayOnOneLineAreRefused) {
    // The arguments of each row end with the flag under test, because the text is appended
    // straight after them. The flag is repeated on its own since it is the one the message must
    // name, and other flags such as --name door may come before it.
    const struct {
        std::vector<std::string> args;  // the text goes after the last flag
        std::string flag;
    } cases[] = {
        {{"tags", "--add", "--name"}, "--name"},
        {{"tags", "--index", "1", "--rename"}, "--rename"},
        {{"scenes", "--add", "--name"}, "--name"},
        {{"sections", "--index", "0", "--rename"}, "--rename"},
        {{"lights", "--add", "--name"}, "--name"},
        {{"materials", "--add", "--name"}, "--name"},
        {{"materials", "--index", "0", "--rename"}, "--rename"},
        {{"defs", "--name", "door", "--rename"}, "--rename"},
        {{"defs", "--name", "door", "--category"}, "--category"},
        {{"groups", "--name", "Wall A", "--rename"}, "--rename"},
        {{"instances", "--name", "Door 1", "--rename"}, "--rename"},
        {{"labels", "--add", "--label-text"}, "--label-text"},
        {{"make-group", "--faces", "0", "--name"}, "--name"},
        {{"create-instance", "--def-id", "door", "--name"}, "--name"},
        {{"batch-rename", "--nodes", "Door", "--rename-find", "Door", "--rename-replace"},
         "--rename-replace"},
        {{"batch-rename", "--nodes", "Door", "--rename-pattern"}, "--rename-pattern"},
    };
    std::vector<test::Case> runs;
    for (const auto& c : cases) {
        // A tab and a line feed in the middle, a carriage return at the very end and a line feed
        // alone. The last two would slip through if the text were trimmed before the check or if
        // only its inside were searched. With 16 rows this makes 64 runs.
        for (const std::string text : {"a\tb", "two\nlines", "cr\r", "\n"}) {
            std::vector<std::string> args = c.args;
            args.push_back(text);
            args.insert(args.end(), {"--in", "m.zelk", "--out", "named.zelk"});
            runs.push_back({args, 1, "",
                            c.flag + " must not hold a tab or a line break: a model file keeps "
                                     "each name and text on one line\n"});
        }
    }
    test::check_runs(dir_, runs, "named.zelk");
    // Kept as given, saved and read back.
    const std::string kept = "Wände \x0b \xc3\xa9t\xc3\xa9 \"q\" \\";
    // The kept text mixes a vertical tab, accented letters, quotes and a final backslash. A hex
    // escape in a literal swallows all hex digits after it, so the space after \x0b and the t
    // after \xa9 matter: a letter from a to f in their place would change the character.
    fs::remove(dir_ / "named.zelk");
    const test::Run r =
        run({"labels", "m.zelk", "--add", "--label-text", kept, "--out", "named.zelk"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Label 2 is the third one, as m.zelk already holds two. The text is printed exactly as given,
    // with no quoting or escaping of the control character.
    EXPECT_EQ(r.out, "added=1 label_index=2 text=" + kept + "\n");
    Document doc;
    MaterialLibrary materials;
    Mesh mesh;
    ASSERT_TRUE(read_native_model_file((dir_ / "named.zelk").string(), doc, materials, mesh,
                                       nullptr, true));
    // Guards the read of labels[2] in the next line.
    ASSERT_EQ(doc.labels.size(), 3u);
    EXPECT_EQ(doc.labels[2].text, kept);
    // Starts from m.zelk again and replaces named.zelk, so the file now holds the new tag and no
    // longer the new label. The look-up that follows then has to find the tag by the same unusual
    // text, which shows that it survived both saving and matching.
    const test::Run tag = run({"tags", "m.zelk", "--add", "--name", kept, "--out", "named.zelk"});
    EXPECT_EQ(tag.code, 0) << tag.err;
    const test::Run found = run({"tags", "named.zelk", "--name", kept});
    // Index 3 because the new tag follows tags 0 to 2 of the model, and nodes=0 because nothing
    // has been given that tag.
    EXPECT_EQ(found.out, "tag_index=3 nodes=0\n");
}

// An edit flag that needs an item is refused without one, rather than listing: groups and
// instances --rename and --tag without --name, labels' values without --add, and groups'
// --scale with three factors (it has one).
TEST_F(CollectionEdits, AnEditWithNothingToEditIsRefused) {
    // Most of these runs have no --out, so the missing item is what stops them and not a rule
    // about saving. For labels, --index 0 next to --label-text does not help, because the value
    // flags belong to --add. In the last case the group is named, and it is "2,2,2" that fails to
    // read as one number.
    test::check_runs(
        dir_,
        {
            {{"groups", "m.zelk", "--rename", "H"}, 1, "", "--rename requires --name\n"},
            {{"instances", "m.zelk", "--tag", "1"}, 1, "", "--tag requires --name\n"},
            {{"labels", "m.zelk", "--label-text", "X", "--index", "0"},
             1,
             "",
             "--label-text is a value of the label --add adds: labels changes no "
             "existing label\n"},
            {{"labels", "m.zelk", "--label-at", "1,1,1", "--out", "no.zelk"},
             1,
             "",
             "--label-at is a value of the label --add adds: labels changes no "
             "existing label\n"},
            {{"groups", "m.zelk", "--name", "Wall A", "--scale", "2,2,2"},
             1,
             "",
             "--scale must be a number\n"},
        },
        "no.zelk");
}

// Each list-and-edit command's usage entry states the rule under its own lines.
TEST_F(CollectionEdits, UsageStatesTheOneEditRule) {
    // The usage is reached in two ways in this test, as "help tags" and as "lights --help". The
    // searched text starts with a line break and six spaces, so the rule must stand on a line of
    // its own at that indent.
    const test::Run tags = run({"help", "tags"});
    EXPECT_EQ(tags.code, 0);
    EXPECT_NE(tags.out.find("\n      # one edit per run, and --out only with it: --add | "
                            "--visible | --rename | --delete | --duplicate; two edits are "
                            "refused\n"),
              std::string::npos)
        << tags.out;
    // In the rule a slash joins flags that may be given together as one edit, and a vertical bar
    // parts edits that exclude each other. For lights all the value flags and --add form one group
    // against --delete, as the tests above have it.
    const test::Run lights = run({"lights", "--help"});
    EXPECT_NE(lights.out.find("\n      # one edit per run, and --out only with it: "
                              "--add/--enabled/--light-kind/--light-pos/--light-dir/--light-up/"
                              "--light-colour/--light-color/--light-size/--light-cone/"
                              "--light-intensity (together) | --delete; two edits are refused\n"),
              std::string::npos)
        << lights.out;
    // layers has a single edit made of two flags, so its line speaks of --out alone and does not
    // mention two edits.
    const test::Run layers = run({"help", "layers"});
    EXPECT_NE(layers.out.find("\n      # --out only with the edit: --layer/--visible (together)\n"),
              std::string::npos)
        << layers.out;
    // The counter-check: stats has no edits, so its usage must not carry the rule. Without it, a
    // rule printed under every command would pass unnoticed.
    const test::Run stats = run({"help", "stats"});
    EXPECT_EQ(stats.out.find("one edit per run"), std::string::npos);
}

}  // namespace
}  // namespace zelkor
