// The command registry and the usage text: entry order, free comment lines,
// verbatim entries, the positional list, and flags named in synopses.
#include "cli/command_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "cli/flag_scan.h"

namespace zelkor {
namespace {

// Splits on runs of whitespace, so extra spaces never give empty words. The long expected lists
// below are adjacent string literals that the compiler joins with nothing between them, so a piece
// needs its trailing space: without it, the last word of one piece and the first of the next merge
// into one.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// std::getline drops the newline and yields no extra empty line for the one that ends the text, so
// back() of the result is the last line of real text. An empty line in the middle would be kept as
// an empty string.
std::vector<std::string> usage_lines() {
    std::vector<std::string> lines;
    std::istringstream in(usage_text());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The entry words of the usage text, in order; "#" marks a free comment line.
std::vector<std::string> entry_words_in_text() {
    // Built from the printed text alone, without the registry, so the tests can compare the two.
    // The banner and the continuation lines match neither prefix and drop out: a continuation has
    // six leading spaces, so its third character is a space where the prefixes want "z" or "#".
    std::vector<std::string> out;
    for (const std::string& line : usage_lines()) {
        static const std::string kEntry = "  zelkor_cli ";
        if (line.rfind(kEntry, 0) == 0) {
            // "  zelkor_cli townhouse [--out dir]" gives "townhouse". Aliases are joined by a bar
            // with no spaces, so "lights|list-lights" stays one word. An entry with nothing after
            // its word is taken whole, since find then returns npos.
            const std::string rest = line.substr(kEntry.size());
            out.push_back(rest.substr(0, rest.find(' ')));
        } else if (line.rfind("  # ", 0) == 0) {
            // The placeholder keeps the comment line's place in the sequence, so moving a comment
            // between two commands changes the result just as moving a command does.
            out.push_back("#");
        }
    }
    return out;
}

// Pins the full sequence, so adding, removing, renaming or moving a command means editing this
// list and, when the number of entries changes, the count at the end.
TEST(UsageText, EntriesStandInTheirOrder) {
    const char* expected =
        "update-keygen update-sign update-verify mcp new townhouse shell-townhouse shell-villa "
        "villa gen-townhouse gen-villa reset-axis jpp kelvoscale didovovazov divodavu "
        "clear-textures wex-rename wex-purge wex-delete-tagged quick-tags mirror-selection "
        "roridara "
        "replace-component fixit rodorad3 replace-material find-name wex-isolate toggle-tags "
        "deep-unhide explode-all wex-explode remove-lines find-centre circle-centre "
        "loose-to-groups face-maker quick-rotate push-face thicken deform gen-stair list-profiles "
        "sweep-profile loft gen-wall flat-roof pitched-roof skeleton-roof railing facade-screen "
        "window-joinery tile-face lights|list-lights plan plan-draft labels|list-labels "
        "openings-demo thinwall-demo render batch-villa present|presentation still|export-bmp "
        "pathtrace import-dxf import-dwg import-obj import-dae import-skp import-stl import-ply "
        "import-gltf export-gltf export-obj export-stl export-ply export-dxf stats mesh-volume "
        "mesh-naked-edges mesh-check mesh-fill-holes soften harden reverse-faces unhide-all "
        "faces-reverse faces-erase faces-hide faces-show faces-paint faces-set-layer join-faces "
        "face-split-plane mesh-split-plane mesh-slice mesh-slice-cap mesh-knife face-split-edge "
        "face-extrude face-inset face-pushpull face-sweep curves|list-curves add-curve "
        "face-offset cut-door cut-window edge-split erase-edge faces-extrude faces-flatten "
        "faces-mirror faces-scale faces-scale-frame mirror-node faces-translate faces-rotate "
        "faces-array faces-duplicate make-group import-image weld-vertices mesh-stitch-edges "
        "mesh-union-pairs mesh-boolean mesh-repair add-ngon create-rect create-circle create-arc "
        "create-line mesh-triangulate mesh-merge reassign-mat reassign-layer paint-layer "
        "assign-mat-layer hide-mat faces-mat faces-layer faces-alive faces-visible "
        "faces-hidden|faces-soft-hidden faces-aabb faces-coplanar faces-connected faces-adjacent "
        "faces-shrink faces-grow faces-invert faces-boundary-edges edge-loop edge-ring face-loop "
        "vertex-adjacency turn-edge edge-collapse edge-dissolve edge-split-welded make-planar "
        "weld-verts split-vertex quad-info quad-loop # faces-facing faces-area faces-centroid "
        "faces-perimeter faces-by-area faces-in-aabb faces-export-obj show-mat hide-layer-faces "
        "show-layer-faces mat-uv uv-bake materials|list-mats dims|list-dims guides|list-guides "
        "add-guide add-dim dim-chain dim-auto dim-reanchor clear-guides "
        "clear-dims|clear-dimensions clear-mesh explode clear-doc|clear-document "
        "layers|list-layers tags|list-tags instances|list-instances groups|list-groups "
        "defs|list-defs place-door place-window create-instance instance-array scenes|list-scenes "
        "sections|list-sections # # contour-check contour-join terrain-extrude drape|magnet "
        "move-to-z move-to-plane flatten-to-z crop-to-boundary massing-chain generate-buildings "
        "merge-buildings road-profile edge-grid-divide panel-emit panel-groove panel-rabbet "
        "panel-rabbet-pair panel-tenon|panel-mortise panel-dowels nest-boards nest-sheet "
        "find-nodes soft-move align-nodes batch-rename isolate ortho-set purge-report "
        "chamfer-edges round-edges chamfer-check|round-check shape-bend shape-bend-plan load "
        "import-zelkor";
    // Compared as vectors, so order and repeats both matter. The "#" words in the list stand for
    // the free comment lines, two of them side by side after the sections entry.
    const std::vector<std::string> want = words_of(expected);
    EXPECT_EQ(entry_words_in_text(), want);
    // These two checks look at the expected list itself and so catch a slip in editing it, such as
    // a lost space that merges two words. The list has 240 words; less the 3 comment marks, that
    // is 237 entries, an alias group counting as one.
    EXPECT_EQ(std::count(want.begin(), want.end(), std::string("#")), 3);
    EXPECT_EQ(want.size() - 3, 237u);
}

// Ties the text to the registry, where the test above ties it to a written list. Together they
// hold the registry to the written order too.
TEST(UsageText, NamesTheRegistryCommandsInRegistryOrder) {
    std::vector<std::string> from_registry;
    for (const CommandSpec& spec : command_registry()) {
        // A row with empty words is a free comment line, so it is given the same "#" mark that
        // entry_words_in_text uses; the two vectors can then be compared item by item.
        from_registry.push_back(spec.words.empty() ? "#" : std::string(spec.words));
    }
    EXPECT_EQ(entry_words_in_text(), from_registry);
    // Every registered handler's word is in the text (a built command cannot
    // be missing from the usage).
    for (const CommandSpec& spec : command_registry()) {
        // A command may be run by either of two members, handler or early, and having one of them
        // is enough to require an entry. Rows with neither are skipped here, though the comparison
        // above still covers their place.
        if (spec.handler != nullptr || spec.early != nullptr) {
            EXPECT_NE(usage_text().find("  zelkor_cli " + std::string(spec.words)),
                      std::string::npos);
        }
    }
}

TEST(UsageText, VerbatimEntriesAndBanner) {
    const std::vector<std::string> lines = usage_lines();
    // A fatal check, because front() and back() below are undefined on an empty vector. It also
    // proves the text itself is not empty before its last character is read.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Zelkor CLI");
    const std::string text = usage_text();
    // Checked on the raw text, since usage_lines gives the same lines with or without a final
    // newline.
    EXPECT_EQ(text.back(), '\n');
    // Each item is one whole line without its newline, wrapped in the source only for width, so
    // spaces at the breaks are part of the expected text. The two-line shell-townhouse entry takes
    // two items. Items are looked up one by one, so their order here does not matter.
    const char* verbatim[] = {
        "  zelkor_cli mcp  # run as an MCP server (stdio JSON-RPC) for Claude Code, Codex, Claude "
        "Desktop and other AI apps: tools zelkor_help and zelkor_run; Help > Connect AI apps in "
        "Zelkor registers it",
        "  zelkor_cli new --out file.zelk  # an EMPTY model to build on; start here, then pass "
        "--in/--out the same file to every command (commands given no --in start from the demo "
        "townhouse)",
        "  zelkor_cli townhouse [--out dir]",
        "  zelkor_cli shell-townhouse [--out dir|file.zelk|file.obj] [--zelkor]",
        "      # hollow shell; dir\u2192.zelk+beauty; .zelk\u2192Session; .obj\u2192OBJ; --zelkor "
        "forces Session",
        "  zelkor_cli render --input file.zelk --preset exterior_sun|overcast|interior_warm|dusk|"
        "night",
        "  zelkor_cli soften [--in file.zelk] [--out file.zelk] [--angle N]  # soften edges by "
        "dihedral angle (default 30); omit --in = shell-townhouse",
        "  zelkor_cli load [--in] file.zelk  # Session load + face/edge/vert counts (alias of "
        "stats --in)",
        "  zelkor_cli import-zelkor --in file.zelk [--out dir]  # Session load + stats; optional "
        "OBJ write",
        "  zelkor_cli faces-area --faces N0,N1,... [--in file.zelk]  # Mesh::area_of_faces(ids); "
        "sums face_area() over alive faces in ids (skips invalid/dead ids; duplicates counted "
        "once; empty/no-alive-match sum is 0); print count=N area=F then faces=id0,id1,... "
        "(echoes input ids as passed); omit --in = shell-townhouse",
        "  zelkor_cli stats [--in file.zelk]  # faces/edges/verts/soft_edges/guides/dims/"
        "world_faces (whole scene graph: root + every visible group/instance -- what the viewport "
        "now rasterises; faces= is the root mesh alone)/instances/tags/groups/scenes/sections/"
        "materials/mats_used/mats_unused/defs/defs_unused + optional bbox= + area= + "
        "avg_face_area=; omit --in = shell-townhouse",
        "  zelkor_cli update-verify --manifest latest.json --sig latest.json.sig [--public-key HEX "
        "| --public-key-file FILE] [--running V] [--allow-insecure-url]  # RELEASE TOOLING: the "
        "decision the app makes on these two files -- signature over the exact manifest bytes, "
        "then parse, then compare with --running (default 0.0.0). Key defaults to this build's "
        "kReleasePublicKeyHex. Prints the verdict (Newer / UpToDate / Invalid), the reason and the "
        "manifest fields; exit 0 only for Newer or UpToDate",
    };
    for (const char* line : verbatim) {
        // The comparison is of whole lines, so a change of one character, or text added at the end
        // of the line, fails. The check is not fatal, and one run reports each item that is
        // missing.
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
    // Fixes what ends the text: nothing, not even a comment or a continuation line, may follow the
    // import-zelkor entry.
    EXPECT_EQ(lines.back(),
              "  zelkor_cli import-zelkor --in file.zelk [--out dir]  # Session load + stats; "
              "optional OBJ write");
    // Every line of the text is a banner, an entry, a continuation or a comment.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        EXPECT_TRUE(l.rfind("  zelkor_cli ", 0) == 0 || l.rfind("      ", 0) == 0 ||
                    l.rfind("  # ", 0) == 0)
            << l;
    }
}

// Each entry given in full stands as written and is followed by the lines the
// text gives it and no more: only shell-townhouse has a continuation line; the
// next line of every other one is the next entry or a free comment line.
TEST(UsageText, EntriesGivenInFullStandWithTheirExactLines) {
    const std::vector<std::string> lines = usage_lines();
    // The continuation has a field of its own because null makes a demand too: the line after that
    // entry must not be a continuation. A new line under one of these entries therefore fails
    // until its case is changed.
    const struct {
        const char* entry;
        const char* continuation;  // null: none
    } cases[] = {
        {"  zelkor_cli update-sign --installer SETUP.exe --version V --url URL --key PRIVATE_FILE "
         "--out DIR [--notes TEXT | --notes-file FILE] [--allow-insecure-url]  # RELEASE TOOLING: "
         "write DIR/latest.json (version, url, sha256 + size of the installer, notes, published = "
         "today YYYY-MM-DD) and DIR/latest.json.sig (ECDSA P-256 signature of latest.json's EXACT "
         "bytes, 128 hex, no newline). Refuses a version parse_version rejects and a url that is "
         "not https:// (unless --allow-insecure-url, for local tests). --notes-file reads UTF-8 "
         "notes, which a Windows command line cannot carry intact. Afterwards re-reads both files "
         "and runs the app's own evaluate() against the key's public half with running version "
         "0.0.0; anything but Newer is a loud failure (exit 1). Warns when the key is not the one "
         "baked into this build. Upload the installer, latest.json and latest.json.sig "
         "byte-for-byte (binary mode)",
         nullptr},
        {"  zelkor_cli update-verify --manifest latest.json --sig latest.json.sig [--public-key "
         "HEX | --public-key-file FILE] [--running V] [--allow-insecure-url]  # RELEASE TOOLING: "
         "the decision the app makes on these two files -- signature over the exact manifest "
         "bytes, then parse, then compare with --running (default 0.0.0). Key defaults to this "
         "build's kReleasePublicKeyHex. Prints the verdict (Newer / UpToDate / Invalid), the "
         "reason and the manifest fields; exit 0 only for Newer or UpToDate",
         nullptr},
        {"  zelkor_cli mcp  # run as an MCP server (stdio JSON-RPC) for Claude Code, Codex, Claude "
         "Desktop and other AI apps: tools zelkor_help and zelkor_run; Help > Connect AI apps in "
         "Zelkor registers it",
         nullptr},
        {"  zelkor_cli new --out file.zelk  # an EMPTY model to build on; start here, then pass "
         "--in/--out the same file to every command (commands given no --in start from the demo "
         "townhouse)",
         nullptr},
        {"  zelkor_cli townhouse [--out dir]", nullptr},
        {"  zelkor_cli shell-townhouse [--out dir|file.zelk|file.obj] [--zelkor]",
         "      # hollow shell; dir\u2192.zelk+beauty; .zelk\u2192Session; .obj\u2192OBJ; --zelkor "
         "forces Session"},
        {"  zelkor_cli render --input file.zelk --preset exterior_sun|overcast|interior_warm|dusk|"
         "night",
         nullptr},
        {"  zelkor_cli stats [--in file.zelk]  # faces/edges/verts/soft_edges/guides/dims/"
         "world_faces (whole scene graph: root + every visible group/instance -- what the viewport "
         "now rasterises; faces= is the root mesh alone)/instances/tags/groups/scenes/sections/"
         "materials/mats_used/mats_unused/defs/defs_unused + optional bbox= + area= + "
         "avg_face_area=; omit --in = shell-townhouse",
         nullptr},
        {"  zelkor_cli soften [--in file.zelk] [--out file.zelk] [--angle N]  # soften edges by "
         "dihedral angle (default 30); omit --in = shell-townhouse",
         nullptr},
        {"  zelkor_cli load [--in] file.zelk  # Session load + face/edge/vert counts (alias of "
         "stats --in)",
         nullptr},
        {"  zelkor_cli faces-area --faces N0,N1,... [--in file.zelk]  # Mesh::area_of_faces(ids); "
         "sums face_area() over alive faces in ids (skips invalid/dead ids; duplicates counted "
         "once; empty/no-alive-match sum is 0); print count=N area=F then faces=id0,id1,... "
         "(echoes input ids as passed); omit --in = shell-townhouse",
         nullptr},
        {"  zelkor_cli import-zelkor --in file.zelk [--out dir]  # Session load + stats; optional "
         "OBJ write",
         nullptr},
    };
    // Six spaces tell a continuation from the other shapes: entries and free comment lines have
    // two spaces and then a visible character, so neither can be taken for one.
    auto is_continuation = [](const std::string& l) { return l.rfind("      ", 0) == 0; };
    for (const auto& c : cases) {
        const auto at = std::find(lines.begin(), lines.end(), c.entry);
        // Fatal, because stepping past end() on the next line would be undefined.
        ASSERT_NE(at, lines.end()) << c.entry;
        auto next = at + 1;
        // With a continuation expected, next is compared and then moved past it, so the check
        // below looks at the second line after the entry. For shell-townhouse that refuses a
        // second continuation; for the others it refuses a first.
        if (c.continuation != nullptr) {
            ASSERT_NE(next, lines.end()) << c.entry;
            EXPECT_EQ(*next, c.continuation);
            ++next;
        }
        // Reaching the end is allowed and needed: import-zelkor is the last line of the text, so
        // nothing follows it.
        if (next != lines.end()) {
            EXPECT_FALSE(is_continuation(*next)) << c.entry << "\n" << *next;
        }
    }
}

// The face queries and walks fall back to the built-in model, so their
// comments close as every such entry does.
TEST(UsageText, FaceQueriesAndWalksCloseWithTheBuiltInModel) {
    // The words are written as they stand in the text, so faces-hidden keeps its alias and bar:
    // they are matched against the start of a printed line, not looked up in the registry.
    const std::vector<std::string> lines = usage_lines();
    const std::vector<std::string> words = words_of(
        "faces-mat faces-layer faces-alive faces-visible faces-hidden|faces-soft-hidden "
        "faces-aabb faces-coplanar faces-connected faces-adjacent faces-shrink faces-grow "
        "faces-invert faces-boundary-edges edge-loop edge-ring face-loop vertex-adjacency "
        "quad-info quad-loop faces-facing faces-area faces-centroid faces-perimeter faces-by-area "
        "faces-in-aabb");
    for (const std::string& word : words) {
        // The trailing space ends the word, so a longer command that merely begins with the same
        // letters cannot match.
        const std::string start = "  zelkor_cli " + word + " ";
        auto at = std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.rfind(start, 0) == 0; });
        ASSERT_NE(at, lines.end()) << word;
        // Walks to the last line that belongs to the entry, since the closing words must end the
        // whole entry and not just its first line. With no continuation lines, last stays on the
        // entry line.
        auto last = at;
        while (last + 1 != lines.end() && (last + 1)->rfind("      ", 0) == 0) ++last;
        const std::string tail = "omit --in = shell-townhouse";
        // Must come before the subtraction below: sizes are unsigned, so a line shorter than the
        // tail would wrap to a huge offset and substr would throw instead of failing the test with
        // the command's name.
        ASSERT_GE(last->size(), tail.size()) << word;
        EXPECT_EQ(last->substr(last->size() - tail.size()), tail) << word;
    }
}

// Aliases count separately here, unlike in the entry list: lights and list-lights are two of the
// names. Setting or clearing positional on a registry row changes the result by as many names as
// the row has.
TEST(CommandRegistry, PositionalWordsAreExactlyTheDocumentedList) {
    const char* expected =
        "load stats soften harden reverse-faces unhide-all reassign-mat reassign-layer paint-layer "
        "assign-mat-layer hide-mat faces-mat faces-layer faces-alive faces-visible faces-hidden "
        "faces-soft-hidden faces-aabb faces-coplanar faces-connected faces-adjacent faces-shrink "
        "faces-grow faces-invert faces-boundary-edges edge-loop edge-ring face-loop "
        "vertex-adjacency turn-edge edge-collapse edge-dissolve edge-split-welded make-planar "
        "weld-verts split-vertex quad-info quad-loop faces-facing faces-area faces-centroid "
        "faces-perimeter faces-by-area faces-in-aabb faces-export-obj face-split-plane "
        "face-split-edge mesh-split-plane mesh-slice mesh-slice-cap mesh-knife face-extrude "
        "face-inset face-pushpull face-offset face-sweep curves list-curves add-curve edge-split "
        "erase-edge cut-door cut-window faces-erase faces-hide faces-show faces-paint "
        "faces-set-layer join-faces faces-extrude faces-reverse mesh-volume mesh-naked-edges "
        "mesh-check mesh-fill-holes faces-flatten faces-mirror faces-scale faces-scale-frame "
        "mirror-node mirror-selection faces-translate faces-rotate faces-array faces-duplicate "
        "make-group place-door place-window create-instance instance-array import-image "
        "weld-vertices mesh-stitch-edges mesh-repair mesh-union-pairs mesh-boolean add-ngon "
        "create-rect create-circle create-line create-arc mesh-triangulate mesh-merge show-mat "
        "hide-layer-faces show-layer-faces materials mat-uv uv-bake list-mats dims list-dims "
        "guides list-guides clear-guides clear-dims add-guide add-dim dim-chain dim-auto "
        "dim-reanchor clear-dimensions clear-mesh explode clear-doc clear-document layers "
        "list-layers tags list-tags instances list-instances groups list-groups defs list-defs "
        "scenes list-scenes sections list-sections lights list-lights plan plan-draft "
        "contour-check massing-chain labels list-labels tile-face facade-screen window-joinery "
        "import-zelkor find-nodes ortho-set purge-report panel-emit panel-groove panel-rabbet "
        "panel-rabbet-pair panel-tenon panel-mortise panel-dowels soft-move align-nodes "
        "batch-rename isolate chamfer-edges round-edges chamfer-check round-check shape-bend "
        "shape-bend-plan";
    const std::vector<std::string> list = words_of(expected);
    // Sets, because the order of this list carries no meaning; it need not follow the registry.
    const std::set<std::string> want(list.begin(), list.end());
    // Guards the written list: a name given twice collapses in the set and a lost space merges two
    // names, and either brings the size below 172.
    ASSERT_EQ(want.size(), 172u);
    std::set<std::string> got;
    for (const CommandSpec& spec : command_registry()) {
        if (!spec.positional) continue;
        std::string_view rest = spec.words;
        // Takes one alias per turn. For "panel-tenon|panel-mortise" the bar is at 11: the first
        // turn stores panel-tenon and drops 12 characters, the second finds no bar, stores
        // panel-mortise and leaves.
        while (!rest.empty()) {
            const std::size_t bar = rest.find('|');
            // emplace rather than insert, since a string_view does not convert to std::string
            // implicitly.
            got.emplace(rest.substr(0, bar));
            // The break is what ends the loop on the last alias. npos + 1 wraps to 0, so
            // remove_prefix would drop nothing and the same name would be read forever.
            if (bar == std::string_view::npos) break;
            rest.remove_prefix(bar + 1);
        }
    }
    // Equality works both ways: a positional command absent from the list fails, and so does a
    // listed name whose row is not positional.
    EXPECT_EQ(got, want);
}

TEST(CommandRegistry, SynopsesNameOnlyFlagsTheScanKnows) {
    // Flags are stored with their leading dashes, the form in which they are cut out of the
    // synopsis below.
    std::set<std::string> known;
    for (const FlagSpec& spec : flag_table()) known.emplace(spec.word);
    for (const CommandSpec& spec : command_registry()) {
        // Commands that parse their own arguments have flags of their own.
        static const std::set<std::string_view> kOwnParsers = {
            "update-keygen", "update-sign", "update-verify", "mcp",     "jpp",
            "kelvoscale",    "didovovazov", "divodavu",      "roridara"};
        // The lookup uses the row's full words, so a command with aliases would have to stand in
        // kOwnParsers with its bar. Rows with empty words are comment lines and have no synopsis
        // to check.
        if (spec.words.empty() || kOwnParsers.count(spec.words)) continue;
        // Only the part before the two spaces and "#" is scanned, because the description after it
        // is prose that can mention flags too, as in "omit --in = shell-townhouse". A usage
        // without that mark is scanned whole.
        const std::string synopsis(spec.usage.substr(0, spec.usage.find("  #")));
        std::size_t at = 0;
        while ((at = synopsis.find("--", at)) != std::string::npos) {
            // Starts past the two dashes and runs over letters, digits and single dashes, so
            // "[--notes-file FILE]" gives "--notes-file" and stops at the space. A bracket, bar or
            // equals sign ends a flag as well.
            std::size_t end = at + 2;
            while (
                end < synopsis.size() &&
                (std::isalnum(static_cast<unsigned char>(synopsis[end])) || synopsis[end] == '-')) {
                ++end;
            }
            const std::string flag = synopsis.substr(at, end - at);
            EXPECT_TRUE(known.count(flag)) << spec.words << " names " << flag;
            // Resumes after the whole flag. Since end is at least two past at, each turn moves
            // forward and the loop ends.
            at = end;
        }
    }
}

// Checks the registry rows as data and runs no command: each word listed must have a deferred
// check of the right group as its first check.
TEST(CommandRegistry, DeferredGroupsGuardTheirCommands) {
    struct Case {
        const char* word;
        DeferredGroup group;
    };
    for (const Case& c :
         {Case{"sweep-profile", DeferredGroup::kProfile}, Case{"loft", DeferredGroup::kProfile},
          Case{"gen-wall", DeferredGroup::kWall}, Case{"gen-stair", DeferredGroup::kStair},
          Case{"facade-screen", DeferredGroup::kScreenJoinery},
          Case{"window-joinery", DeferredGroup::kScreenJoinery},
          Case{"tile-face", DeferredGroup::kTile}, Case{"flat-roof", DeferredGroup::kRoofRailing},
          Case{"pitched-roof", DeferredGroup::kRoofRailing},
          Case{"skeleton-roof", DeferredGroup::kRoofRailing},
          Case{"railing", DeferredGroup::kRoofRailing}}) {
        const CommandSpec* found = nullptr;
        for (const CommandSpec& spec : command_registry()) {
            // names_command matches any alias of a row, so a case may use either name. There is no
            // break, so if two rows had the word, the later one would be examined.
            if (names_command(spec, c.word)) found = &spec;
        }
        // This check and the next are fatal because the lines after them dereference found and
        // call front(), which is undefined on an empty sequence.
        ASSERT_NE(found, nullptr) << c.word;
        ASSERT_FALSE(found->checks.empty()) << c.word;
        // Only the first check is examined, so the position matters: putting another check ahead
        // of the deferred one in a row fails here, while adding checks after it does not.
        EXPECT_EQ(found->checks.front().kind, CommandCheck::Kind::kDeferred) << c.word;
        EXPECT_EQ(found->checks.front().group, c.group) << c.word;
    }
}

TEST(CommandRegistry, NamesCommandSplitsAliases) {
    // A row built by hand, so the result depends on names_command alone and not on what the
    // registry holds.
    const CommandSpec spec{"lights|list-lights", ""};
    EXPECT_TRUE(names_command(spec, "lights"));
    EXPECT_TRUE(names_command(spec, "list-lights"));
    // "light" is the beginning of "lights", so this rules out prefix matching; a name has to equal
    // a whole alias.
    EXPECT_FALSE(names_command(spec, "light"));
    // The bar only separates names, so the joined form is not itself a command, even though it
    // equals the row's words exactly.
    EXPECT_FALSE(names_command(spec, "lights|list-lights"));
}

}  // namespace
}  // namespace zelkor
