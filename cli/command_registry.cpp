// The command registry of zelkor_cli in usage order: each command word with its
// usage entry and positional rule. A command's checks, output form and handler
// are filled in here when its handler is built; until then its word takes the
// unknown-command path. Cost: static data only.
#include "cli/command_registry.h"

#include <iterator>
#include <vector>

#include "cli/commands/centre_commands.h"
#include "cli/commands/command_rows.h"
#include "cli/commands/skp_commands.h"
#include "cli/commands/still_commands.h"
#include "cli/commands/document_rows.h"
#include "cli/commands/edge_vertex_rows.h"
#include "cli/commands/export_commands.h"
#include "cli/commands/fixit_console_command.h"
#include "cli/commands/generator_handlers.h"
#include "cli/commands/import_commands.h"
#include "cli/commands/joinery_tidy_rows.h"
#include "cli/commands/kelvoscale_command.h"
#include "cli/commands/mirror_selection_command.h"
#include "cli/commands/modelling_rows.h"
#include "cli/commands/nesting_commands.h"
#include "cli/commands/node_bend_commands.h"
#include "cli/commands/push_pull_command.h"
#include "cli/commands/pathtrace_commands.h"
#include "cli/commands/release_tools.h"
#include "cli/commands/shape_bend_commands.h"
#include "cli/commands/render_command.h"
#include "cli/commands/roridara_command.h"
#include "cli/commands/rodorad3_console_command.h"
#include "cli/commands/site_rows.h"
#include "cli/mcp/mcp_server.h"

namespace zelkor {
namespace {

// Goes in the third field of a row. The load entry shows the effect: its usage puts --in in
// brackets, because "load file.zelk" means the same as "load --in file.zelk". In the site group
// the read-only contour-check and massing-chain carry this value, while contour-join,
// terrain-extrude and drape do not, so the choice is made row by row and not by group.
constexpr bool P = true;   // a bare argument becomes --in
// A file typed without --in is dropped, not opened. For export-obj, which carries this value,
// "export-obj house.zelk" is therefore a run without --in, and its usage says such a run starts
// from shell-townhouse. Changing a row from this value to the other changes which model a bare
// path selects, so the usage text of that row has to be read again at the same time.
constexpr bool N = false;  // bare arguments are ignored

// The commands of the six deferred groups refuse before anything else.
#define DEFERRED_CHECK(group)                                            \
    CommandCheck {                                                       \
        CommandCheck::Kind::kDeferred, nullptr, "", DeferredGroup::group \
    }
// Shared by sweep-profile and loft. The list-profiles row belongs to the same subject but has an
// empty check list, so this check does not stop the catalogue listing. The macro fills
// CommandCheck by position: the kind, a null pointer, an empty text, then the group. A change in
// the order of those members has to be carried into the macro, which serves the six arrays here.
constexpr CommandCheck kProfileChecks[] = {DEFERRED_CHECK(kProfile)};
// Used by the gen-wall row alone. Like its neighbours it is a named array at namespace scope, not
// a list written inside the row. It therefore has static storage and outlives the table and the
// copy made by bound_registry, whichever of them refers to it.
constexpr CommandCheck kWallChecks[] = {DEFERRED_CHECK(kWall)};
// Used by gen-stair alone. The railing command can follow a stair through --rail-stair, but its
// row carries the roof and railing check, so a change to this group does not touch it.
constexpr CommandCheck kStairChecks[] = {DEFERRED_CHECK(kStair)};
// Shared by facade-screen and window-joinery, so both commands answer to one group. Giving one of
// them a rule of its own needs a separate array, because an element added here would apply to
// both.
constexpr CommandCheck kScreenChecks[] = {DEFERRED_CHECK(kScreenJoinery)};
// Used by tile-face alone. Its row still names an output form and a handler. The check is a
// separate field, so taking the command out of its deferred group means changing the check list of
// the row and leaves the rest of the entry as it stands.
constexpr CommandCheck kTileChecks[] = {DEFERRED_CHECK(kTile)};
// Shared by flat-roof, pitched-roof, skeleton-roof and railing, the widest use of the six arrays.
// The macro is undefined right after this line, so the table below cannot use it: a row that joins
// a deferred group has to name one of these arrays.
constexpr CommandCheck kRoofChecks[] = {DEFERRED_CHECK(kRoofRailing)};
#undef DEFERRED_CHECK

// Rows are filled by position: words, usage, bare-argument rule, output form, checks, two handler
// slots, extra flags, edits. The sixth slot is for handlers such as cmd_jpp, whose usage says it
// parses its own flags; most rows put nullptr there and their handler seventh. The eighth holds
// flags named apart from the usage, such as --light-color beside the printed --light-colour. A
// skipped field needs a placeholder, so labels writes {} in the eighth to reach its edits. Rows
// that stop after the third field take defaults for the rest, and bound_registry can complete
// them.
const CommandSpec kCommands[] = {
    {"update-keygen",
     " --private-out FILE --public-out FILE  # RELEASE TOOLING: a new ECDSA P-256 release key "
     "pair (update.h). FILE gets the private half as 192 hex (X||Y||d), the other the public half "
     "as 128 hex (X||Y), which is also printed -- paste it into kReleasePublicKeyHex. Refuses to "
     "overwrite an existing private key file: a lost or overwritten release key strands every "
     "installed copy, which will never accept an update signed by any other key. Keep the private "
     "file OUTSIDE the repository and backed up",
     N, OutForm::kNotRead, {}, cmd_update_keygen},
    {"update-sign",
     " --installer SETUP.exe --version V --url URL --key PRIVATE_FILE --out DIR [--notes TEXT | "
     "--notes-file FILE] [--allow-insecure-url]  # RELEASE TOOLING: write DIR/latest.json "
     "(version, url, sha256 + size of the installer, notes, published = today YYYY-MM-DD) and "
     "DIR/latest.json.sig (ECDSA P-256 signature of latest.json's EXACT bytes, 128 hex, no "
     "newline). Refuses a version parse_version rejects and a url that is not https:// (unless "
     "--allow-insecure-url, for local tests). --notes-file reads UTF-8 notes, which a Windows "
     "command line cannot carry intact. Afterwards re-reads both files and runs the app's own "
     "evaluate() against the key's public half with running version 0.0.0; anything but Newer "
     "is a loud failure (exit 1). Warns when the key is not the one baked into this build. "
     "Upload the installer, latest.json and latest.json.sig byte-for-byte (binary mode)",
     N, OutForm::kNotRead, {}, cmd_update_sign},
    {"update-verify",
     " --manifest latest.json --sig latest.json.sig [--public-key HEX | --public-key-file FILE] "
     "[--running V] [--allow-insecure-url]  # RELEASE TOOLING: the decision the app makes on "
     "these two files -- signature over the exact manifest bytes, then parse, then compare with "
     "--running (default 0.0.0). Key defaults to this build's kReleasePublicKeyHex. Prints the "
     "verdict (Newer / UpToDate / Invalid), the reason and the manifest fields; exit 0 only for "
     "Newer or UpToDate",
     N, OutForm::kNotRead, {}, cmd_update_verify},
    {"mcp",
     "  # run as an MCP server (stdio JSON-RPC) for Claude Code, Codex, Claude Desktop and other "
     "AI apps: tools zelkor_help and zelkor_run; Help > Connect AI apps in Zelkor registers it",
     N, OutForm::kNotRead, {}, run_mcp},
    {"new",
     " --out file.zelk  # an EMPTY model to build on; start here, then pass --in/--out the same "
     "file to every command (commands given no --in start from the demo townhouse)",
     N, OutForm::kPathWithGiven, {}, nullptr, run_new},
    {"townhouse",
     " [--out dir]",
     N, OutForm::kPath, {}, nullptr, cmd_townhouse},
    {"shell-townhouse",
     " [--out dir|file.zelk|file.obj] [--zelkor]\n"
     "      # hollow shell; dir\u2192.zelk+beauty; .zelk\u2192Session; .obj\u2192OBJ; --zelkor "
     "forces "
     "Session",
     N, OutForm::kPath, {}, nullptr, cmd_shell_townhouse},
    {"shell-villa",
     " [--out dir|file.zelk|file.obj] [--zelkor]  # the hollow villa shell, written by the same "
     "rule as shell-townhouse",
     N, OutForm::kPath, {}, nullptr, cmd_shell_villa},
    {"villa",
     " [--out dir]  # the villa demo: villa.zelk, villa.gltf and one villa_scene_N.bmp per "
     "scene",
     N, OutForm::kPath, {}, nullptr, cmd_villa},
    {"gen-townhouse",
     " [--out dir|file.zelk|file.obj] [--zelkor] [--bwidth F] [--bdepth F] [--storeys N] "
     "[--storey-height F] [--no-door] [--no-windows] [--hollow]\n"
     "      # parametric townhouse (defaults 5 x 12 m, 2 storeys of 3.3 m, door and windows on); "
     "sizes must be > 0, --storeys 1..200",
     N, OutForm::kPath, {}, nullptr, cmd_gen_townhouse},
    {"gen-villa",
     " [--out dir|file.zelk|file.obj] [--zelkor] [--bwidth F] [--bdepth F] [--storeys N] "
     "[--storey-height F] [--wing-width F] [--pool] [--hollow]\n"
     "      # parametric villa (defaults 12 x 16 m, 2 storeys of 3.5 m, a 6 m wing, no pool); "
     "sizes must be > 0, --storeys 1..200",
     N, OutForm::kPath, {}, nullptr, cmd_gen_villa},
    {"reset-axis",
     " --name A[,B...] --out file.zelk [--in file.zelk]  # square the axes of the named nodes; "
     "exit 2 when every axis was already square; omit --in = shell-townhouse",
     N},
    {"jpp",
     " --tool thicken|joint|round|vector|normal|extrude|follow --value TEXT [--faces a,b,c] "
     "[--vector X,Y,Z] [--demo face|cube] [--in file.zelk] [--out file.zelk]  # Joined Push Pull "
     "on the listed faces (default: the cube's top, else every face); TEXT as typed in the "
     "measurement box, a bare number in mm; parses its own flags; saves with --out",
     N, OutForm::kNotRead, {}, cmd_jpp},
    {"kelvoscale",
     " --tool scale|taper|shear|stretch --name NODE (--grip N | --grip-at X,Y,Z) --value TEXT "
     "[--shift] [--ctrl] [--lead x|y|z] [--in file.zelk] --out file.zelk  # KelvoScale: deform "
     "the named node by one of the 26 grips of its box in its own axes (8 corners, 12 edges, 6 "
     "faces; --grip-at picks the grip nearest a point), TEXT as typed in the measurement box "
     "(one factor, or one per axis with --shift; degrees for shear), --ctrl about the centre; "
     "parses its own flags; exit 2 when nothing moved",
     N, OutForm::kNotRead, {}, cmd_kelvoscale},
    {"didovovazov",
     " --name NODE --line x,y,z;x,y,z --curve x,y,z;x,y,z;... [--toggle-line] [--toggle-curve] "
     "[--in file.zelk] --out file.zelk  # Didov Ovazov: bend the named group or component onto "
     "the curve as a new component, the line on the red axis giving the shape's length; parses "
     "its own flags; exit 2 when there is nothing to bend",
     N, OutForm::kNotRead, {}, cmd_didovovazov},
    {"divodavu",
     " --name NODE --bend AMOUNT [--convex] [--segments N] [--no-segmented] [--no-soften] [--in "
     "file.zelk] --out file.zelk  # DivoDavu: bend the named group or component about a vertical "
     "axis; AMOUNT in degrees (90, 90deg) or a length along the bent edge (159mm); parses its own "
     "flags; exit 2 for an amount of 0",
     N, OutForm::kNotRead, {}, cmd_divodavu},
    {"clear-textures",
     " --out file.zelk [--in file.zelk]  # drop every texture image from the materials, keeping "
     "their colours; omit --in = shell-townhouse\n"
     "      # prints clear-textures: N material(s) now plain colour, then \"  saved to\" the path",
     N, OutForm::kPath, kClearTexturesChecks, nullptr, run_clear_textures},
    {"wex-rename",
     " --name lv0|abf|oc --out file.zelk [--in file.zelk]  # rename groups at every level by the "
     "mode; exit 2 when no name changed; omit --in = shell-townhouse",
     N},
    {"wex-purge",
     " --out file.zelk [--in file.zelk]  # purge unused definitions, tags (not Untagged) and "
     "materials; omit --in = shell-townhouse\n"
     "      # prints the purge report, then \"  saved to\" the path",
     N},
    {"wex-delete-tagged",
     " --out file.zelk [--in file.zelk] [--name TAG[,TAG...]]  # delete everything on those tags "
     "(default: the built-in deletion tags); exit 2 when nothing is on them",
     N},
    {"quick-tags",
     " --out file.zelk [--in file.zelk]  # add the standard tags that are missing; omit --in = "
     "shell-townhouse\n"
     "      # prints quick-tags: N added",
     N},
    {"mirror-selection",
     " --mirror point|line|plane --p1 X,Y,Z [--p2 X,Y,Z] [--p3 X,Y,Z] --name A[,B...] and/or "
     "--faces N0,N1,... --out file.zelk [--erase yes|no] [--in file.zelk]\n"
     "      # mirror through p1, about the line p1-p2 or in the plane p1-p2-p3; --erase yes keeps "
     "only the copy; omit --in = shell-townhouse",
     P, OutForm::kPath, kMirrorSelectionChecks, nullptr, run_mirror_selection},
    {"roridara",
     " --verb VERB [--faces a,b,...] [--edges a,b,...] [--in file.zelk] [--out file.zelk]  # "
     "quad-face tools on the listed faces and edges: grow-selection, shrink-selection, "
     "select-ring, grow-ring, shrink-ring, select-loop, grow-loop, shrink-loop, region-to-loop, "
     "select-quads-from-edges, select-bounding-edges and deselect-triangulation print the new "
     "selection; quad prints the quad of one face (exit 2 when it is in none); count-polygons "
     "the triangle, quad and n-gon counts; make-planar moves the faces' corners onto one plane "
     "and saves to --out (exit 2 when nothing moved); parses its own flags",
     N, OutForm::kNotRead, {}, cmd_roridara},
    {"replace-component",
     " --name OLD,TARGET --out file.zelk [--in file.zelk]  # replace component OLD by an instance "
     "of TARGET; omit --in = shell-townhouse",
     N},
    {"fixit",
     " --out file.zelk [--in file.zelk] [--name GROUP[,GROUP...]|purge]  # ZodOd 101 clean-up of "
     "the whole model or the named groups; omit --in = shell-townhouse",
     N, OutForm::kPath, kFixItChecks, nullptr, run_fixit},
    {"rodorad3",
     " --out file.zelk [--in file.zelk] [--name MODE,key=value,...,GROUP,...]  # RodorAd3 "
     "clean-up of the whole model or the named groups and components: MODE full (the default), "
     "hidden, stray, layer0, faces, materials or edges (the last one wins), key=value any of the "
     "toolset's options (a check box is off only for 0, off, false or no); every run starts from "
     "the built-in defaults; prints the statistics and the validity check, or the single pass's "
     "line; omit --in = shell-townhouse",
     N, OutForm::kPath, kRodorad3Checks, nullptr, run_rodorad3},
    {"replace-material",
     " --name FROM,TO --out file.zelk [--in file.zelk]  # repaint faces and nodes at every level "
     "(material ids, -1 = default); exit 2 when nothing uses FROM",
     N},
    {"find-name",
     " --name \"term[;term...]\" [--in file.zelk]  # report nodes, definitions, tags and "
     "materials whose names hold a term; read-only\n"
     "      # prints find-name: N match(es) and one indented line per match; exit 2 when nothing "
     "matched",
     N, OutForm::kNotRead, kFindNameChecks, nullptr, run_find_name},
    {"wex-isolate",
     " --name A[,B...] --out file.zelk [--in file.zelk]  # hide everything at the root but the "
     "named nodes\n"
     "      # prints wex-isolate: hid N node(s), F face(s), E edge(s); exit 1 for an unknown name",
     N},
    {"toggle-tags",
     " --out file.zelk [--in file.zelk]  # show every tag when any is hidden, else hide every tag "
     "(Untagged untouched); exit 2 without tags",
     N},
    {"deep-unhide",
     " --out file.zelk [--in file.zelk]  # show every hidden face, edge, group and component at "
     "every level\n"
     "      # prints deep-unhide: brought back N",
     N},
    {"explode-all",
     " --name A[,B...] --out file.zelk [--in file.zelk]  # explode everything inside the named "
     "nodes; exit 2 when nothing is inside\n"
     "      # prints explode-all: and the counts; exit 1 for an unknown name",
     N},
    {"wex-explode",
     " --name A[,B...] --out file.zelk [--in file.zelk]  # unwrap nested groups down to the "
     "leaves and re-axe the leaves",
     N},
    {"remove-lines",
     " --name A[,B...] --out file.zelk [--in file.zelk]  # erase redundant lines inside the named "
     "nodes; exit 2 when nothing is redundant",
     N},
    {"find-centre",
     " --out file.zelk [--faces N0,N1,...] [--name A[,B...]] [--in file.zelk]  # add a guide "
     "point at the centre of each face and each named node's box",
     N, OutForm::kPath, kFindCentreChecks, nullptr, run_find_centre},
    {"circle-centre",
     " --out file.zelk [--in file.zelk]  # guide point at the centre of the circle through the "
     "two loose straight segments; exit 2 otherwise",
     N, OutForm::kPath, kCircleCentreChecks, nullptr, run_circle_centre},
    {"loose-to-groups",
     " --out file.zelk [--in file.zelk]  # every loose island of faces and lines becomes a group\n"
     "      # prints loose-to-groups: and the counts, one line per group; exit 2 when nothing is "
     "loose",
     N},
    {"face-maker",
     " --out file.zelk [--in file.zelk]  # every smallest closed flat ring of loose lines becomes "
     "a face; exit 2 when none\n"
     "      # prints face-maker: faces N->M and one line per live face",
     N, OutForm::kPath, kFaceMakerChecks, nullptr, run_face_maker},
    {"quick-rotate",
     " --name A[,B...] --out file.zelk [--align-axis x|y|z] [--angle DEG] [--copy] [--in "
     "file.zelk]  # turn (or copy and turn) the named nodes; default 90 degrees about x",
     N},
    {"push-face",
     " --out file.zelk [--faces N0,N1,...] [--thickness F] [--in file.zelk]  # each face becomes "
     "its own closed board group (default thickness 0.0175 m)\n"
     "      # prints push-face thickness=F boards=N refused=R; exit 2 when no board is made",
     N},
    {"thicken",
     " --distance F --out file.zelk [--faces N0,N1,...] [--both-sides] [--keep-source] "
     "[--no-miter] [--in file.zelk]  # shell the faces into a solid; omit --in = shell-townhouse",
     N, OutForm::kPath, kThickenChecks, nullptr, run_thicken},
    {"deform",
     " --kind bend|taper|twist|shear|radial-twist|radial-bend --amount F --out file.zelk [--faces "
     "N0,N1,...] [--extent F] [--deform-axis X,Y,Z] [--up X,Y,Z] [--origin X,Y,Z] [--no-clamp] "
     "[--in file.zelk]\n"
     "      # fits a frame to the selection's box; each typed frame field replaces the fitted "
     "one; omit --faces = every face\n"
     "      # prints the kind, the moved vertex and face counts and the frame, saved to the path",
     N},
    {"gen-stair",
     " [--out dir|file.zelk|file.obj] [--zelkor] [--rise F] [--run F] [--width F] "
     "[--tread-thickness F] [--nosing F] [--open-risers] [--shape straight|l|u] [--landing-after "
     "N] [--landing-depth F] [--well-gap F] [--stringers sawtooth|housed|mixed|none] "
     "[--stringer-depth F] [--solve-only]\n"
     "      # solves a code-legal stair (risers 0.150-0.180, goings 0.250-0.300, 2R+G 0.60-0.65); "
     "exit 2 when no stair fits",
     N, OutForm::kPath, kStairChecks, nullptr, cmd_gen_stair},
    {"list-profiles",
     " [--profile-category trim|structural|rainwater]  # list the profile catalogue",
     N, OutForm::kNotRead, {}, nullptr, cmd_list_profiles},
    {"sweep-profile",
     " --profile ID [--out dir|file.zelk|file.obj] [--zelkor] [--profile-path \"x,y x,y ...\"] "
     "[--profile-closed] [--profile-mirror] [--profile-centre] [--profile-scale F] [--profile-z "
     "F] [--solve-only]\n"
     "      # sweep a catalogue section along the path (default: a closed 4 x 3 m room)",
     N, OutForm::kPath, kProfileChecks, nullptr, cmd_sweep_profile, "--profile-center"},
    {"loft",
     " --in file.zelk [--out file.zelk] [--loft-samples N] [--loft-closed] [--no-cap] "
     "[--solve-only]  # skin the model's live curves in order; exit 2 with fewer than 2 curves",
     N, OutForm::kPathWithGiven, kProfileChecks, nullptr, cmd_loft},
    {"gen-wall",
     " [--out dir|file.zelk|file.obj] [--zelkor] [--wall-path \"x,y x,y ...\"] [--wall-closed] "
     "[--wall-height F] [--wall-thickness F] [--wall-style ID] [--wall-justify "
     "left|center|right] [--wall-door] [--solve-only]\n"
     "      # chained wall run (default: a closed 6 x 4 m room)",
     N, OutForm::kPath, kWallChecks, nullptr, cmd_gen_wall},
    {"flat-roof",
     " [--in file.zelk] [--out file.zelk] [--roof-plan \"X,Y X,Y ...\"] [--roof-base-z F] "
     "[--roof-slab F] [--roof-overhang F] [--roof-parapet F] [--roof-parapet-thick F] "
     "[--roof-parapet-inset F] [--roof-fascia F] [--roof-fascia-thick F]\n"
     "      # slab, parapet and fascia as closed solids; without --out a dry run; refusal exit 2; "
     "with --in, --roof-plan is required (the stock 5 x 12 m plan is the built-in townhouse's)",
     N, OutForm::kOptionalPath, kRoofChecks, nullptr, cmd_flat_roof},
    {"pitched-roof",
     " [--in file.zelk] [--out file.zelk] [--roof-plan \"X,Y X,Y ...\"] [--roof-base-z F] "
     "[--roof-pitch DEG] [--roof-step F] [--roof-overhang F] [--roof-fascia F]  # stepped hipped "
     "roof; refusal exit 2; with --in, --roof-plan is required",
     N, OutForm::kOptionalPath, kRoofChecks, nullptr, cmd_pitched_roof},
    {"skeleton-roof",
     " [--in file.zelk] [--out file.zelk] [--roof-plan \"X,Y X,Y ...\"] [--roof-base-z F] "
     "[--roof-pitch DEG] [--roof-overhang F] [--roof-fascia F]  # exact hipped roof from the "
     "straight skeleton; refusal exit 2; with --in, --roof-plan is required",
     N, OutForm::kOptionalPath, kRoofChecks, nullptr, cmd_skeleton_roof},
    {"railing",
     " [--in file.zelk] [--out file.zelk] [--rail-path \"X,Y,Z X,Y,Z ...\" | --rail-stair "
     "[--rail-stair-shape straight|l|u] [--rail-stair-left]] [--rail-closed] [--rail-height F] "
     "[--rail-post-spacing F] [--rail-post F] [--rail-uneven] [--rail-infill "
     "none|bars|rails|glass] [--rail-max-gap F] [--rail-bar F] [--rail-glass F] [--rail-profile "
     "ID] [--rail-no-handrail]\n"
     "      # posts, infill and a swept handrail; refusal exit 2",
     N, OutForm::kOptionalPath, kRoofChecks, nullptr, cmd_railing},
    {"facade-screen",
     " [--in file.zelk] [--out file.zelk] [--face N] [--screen-width F] [--screen-height F] "
     "[--screen-dir horizontal|vertical] [--blade-thickness F] [--blade-depth F] [--blade-angle "
     "DEG] [--blade-pitch F | --blade-count N] [--screen-anchor-start] [--no-screen-frame] "
     "[--screen-frame-width F] [--screen-frame-depth F] [--screen-relief F]\n"
     "      # louvre screen in the plane of a wall face; refusal exit 2",
     P, OutForm::kOptionalPath, kScreenChecks, nullptr, cmd_facade_screen},
    {"window-joinery",
     " [--in file.zelk] [--out file.zelk] [--face N] [--door] [--width F] [--height F] [--sill F] "
     "[--thickness F] [--joinery-rows N] [--joinery-cols N] [--joinery-frame-width F] "
     "[--joinery-frame-depth F] [--joinery-mullion F] [--joinery-transom F] [--joinery-glazed | "
     "--joinery-solid] [--joinery-glass F] [--joinery-inset F] [--joinery-leaf F] "
     "[--joinery-sill | --no-joinery-sill] [--joinery-sill-thickness F] [--joinery-sill-nose F] "
     "[--joinery-sill-overhang F]\n"
     "      # cut an opening into a wall face and fit a window or door; refusal exit 2",
     P, OutForm::kOptionalPath, kScreenChecks, nullptr, cmd_window_joinery},
    {"tile-face",
     " [--in file.zelk] [--out file.zelk] [--face N] [--tile-pattern NAME] [--tile-length F] "
     "[--tile-width F] [--tile-joint F] [--tile-row-offset F] [--tile-rotation DEG] "
     "[--tile-chevron DEG] [--tile-tweed F] [--tile-slats N] [--tile-relief F] [--tile-origin "
     "U,V] [--tile-seed N] [--tile-materials ID,ID,...]\n"
     "      # lay a tile pattern over one face; without --out a dry run; refusal exit 2",
     P, OutForm::kOptionalPath, kTileChecks, nullptr, run_tile_face},
    {"lights|list-lights",
     " [--in file.zelk] [--out file.zelk] [--name TEXT | --index N] [--add] [--delete] "
     "[--enabled 0|1|on|off] [--light-kind sun|rect|point|spot] [--light-pos X,Y,Z] [--light-dir "
     "X,Y,Z] [--light-up X,Y,Z] [--light-colour R,G,B] [--light-size WxH] [--light-intensity F] "
     "[--light-cone INNER,OUTER]\n"
     "      # list, show, add, edit or delete lights\n"
     "      # prints lights=N and one line per light; the value flags and --enabled set the "
     "light --add adds, or change only those values of the light --name or --index picks; an "
     "edit saves with --out",
     P, OutForm::kOptionalPath, {}, nullptr, run_lights, "--light-color", kLightEdits},
    {"plan",
     " [--in file.zelk] [--dxf file.dxf] [--plan-height F] [--no-beyond] [--plan-above] "
     "[--no-hatch]  # horizontal section plan; read-only",
     P, OutForm::kGivenOnly, {}, nullptr, run_plan},
    {"plan-draft",
     " [--in file.zelk] [--plan-height F] [--plan-base-z F] [--cursor X,Y] [--snap-radius F]  # "
     "what a plan cursor snaps to on the storey; read-only",
     P, OutForm::kGivenOnly, {}, nullptr, run_plan_draft},
    {"labels|list-labels",
     " [--in file.zelk] [--out file.zelk] [--add --label-text TEXT [--label-at X,Y,Z] "
     "[--label-height F] [--label-tag N]] [--delete --index N]  # list, add or delete text "
     "labels\n"
     "      # prints Labels: N; added=1 label_index=I text=T; deleted=1 labels=N",
     P, OutForm::kOptionalPath, {}, nullptr, run_labels, {}, kLabelEdits},
    {"openings-demo", " [--out dir]  # the townhouse with door and window components", N,
     OutForm::kPath, {}, nullptr, cmd_openings_demo},
    {"thinwall-demo", " [--out dir]  # the thin-walled townhouse shell", N,
     OutForm::kPath, {}, nullptr, cmd_thinwall_demo},
    {"render", " --input file.zelk --preset exterior_sun|overcast|interior_warm|dusk|night", N,
     OutForm::kPath, {}, nullptr, run_render, "--out --ssaa --fast"},
    {"batch-villa", " [--out dir]  # render the villa demo's scenes under every preset", N,
     OutForm::kPath, {}, nullptr, run_batch_villa},
    {"present|presentation",
     " [--in file.zelk] [--out dir] [--type villa|townhouse] [--fast] [--size WxH] [--ssaa N] "
     "[--vignette] [--vignette-strength F] [--exposure F] [--no-dims]\n"
     "      # one image per scene plus a contact sheet; --size at most 16384x16384, --ssaa 1..8",
     N, OutForm::kPath, kPresentationChecks, nullptr, run_presentation, "--edges"},
    {"still|export-bmp",
     " [--in file.zelk] [--out dir|file.bmp] [--size WxH] [--edges] [--ssaa N] [--vignette] "
     "[--vignette-strength F] [--exposure F] [--no-dims]\n"
     "      # PBR beauty still (800x450 by default); --size at most 16384x16384, --ssaa 1..8",
     N, OutForm::kPath, {}, nullptr, run_still},
    {"pathtrace",
     " [--in file.zelk] [--out dir] [--spp N] [--exposure F] [--size WxH] [--fast] [--region "
     "x,y,w,h] [--preset NAME] [--section] [--section-plane PX,PY,PZ;NX,NY,NZ]\n"
     "      # path-traced still; --spp at most 65536, --size at most 16384x16384",
     N, OutForm::kPath, {}, nullptr, run_pathtrace},
    {"import-dxf",
     " --in file.dxf [--out dir]  # import DXF into import.zelk + beauty\n"
     "      # prints Wrote DXF ... with the outputs and counts; --in required",
     N, OutForm::kPath, {}, nullptr, run_import_dxf},
    {"import-dwg",
     " --in file.dwg [--out dir]  # import DWG into import.zelk + beauty\n"
     "      # prints Wrote DWG ... with the outputs and counts; --in required",
     N, OutForm::kPath, {}, nullptr, run_import_dwg},
    {"import-obj",
     " --in file.obj [--out dir]  # import OBJ into import.zelk + beauty\n"
     "      # prints Wrote OBJ import (.zelk + beauty) to dir and the face count; a .dae input "
     "goes to the COLLADA importer",
     N, OutForm::kPath, {}, nullptr, run_import_obj},
    {"import-dae", " --in file.dae [--out dir]  # import COLLADA into import.zelk + beauty", N,
     OutForm::kPath, {}, nullptr, run_import_dae},
    {"import-skp",
     " --in file.skp --out dir  # SKP 2021+ model, read directly (clean-room reader):\n"
     "      # dir/<name>.zelk + dir/<name>_textures/; components stay shared definitions; prints "
     "counts,\n"
     "      # time and peak memory. stats --in file.skp reads a .skp the same way",
     N, OutForm::kPath, {}, nullptr, run_import_skp},
    {"import-stl",
     " --in file.stl [--out dir]  # import STL into import.zelk + beauty\n"
     "      # prints Wrote STL import (.zelk + beauty) to dir and the face count",
     N, OutForm::kPath, {}, nullptr, run_import_stl},
    {"import-ply",
     " --in file.ply [--out dir]  # import PLY into import.zelk + beauty\n"
     "      # prints Wrote PLY import (.zelk + beauty) to dir and the face count",
     N, OutForm::kPath, {}, nullptr, run_import_ply},
    {"import-gltf",
     " --in file.gltf|file.glb [--out dir]  # import glTF into import.zelk + beauty\n"
     "      # prints Wrote glTF import (.zelk + beauty) to dir and the face count",
     N, OutForm::kPath, {}, nullptr, run_import_gltf},
    {"export-gltf",
     " [--in file.zelk] [--out dir|file.gltf|file.glb]  # omit --in = shell-townhouse\n"
     "      # prints Wrote and the path with the face count (.glb chooses the binary container)",
     N, OutForm::kPath, {}, nullptr, run_export_gltf},
    {"export-obj",
     " [--in file.zelk] [--out dir|file.obj]  # OBJ + MTL; omit --in = shell-townhouse\n"
     "      # prints Wrote and the path with the face count (export.obj inside a folder)",
     N, OutForm::kPath, {}, nullptr, run_export_obj},
    {"export-stl", " [--in file.zelk] [--out dir|file.stl]  # omit --in = shell-townhouse", N,
     OutForm::kPath, {}, nullptr, run_export_stl},
    {"export-ply", " [--in file.zelk] [--out dir|file.ply]  # omit --in = shell-townhouse", N,
     OutForm::kPath, {}, nullptr, run_export_ply},
    {"export-dxf", " [--in file.zelk] [--out dir|file.dxf]  # omit --in = shell-townhouse", N,
     OutForm::kPath, {}, nullptr, run_export_dxf},
    {"stats",
     " [--in file.zelk]  # faces/edges/verts/soft_edges/guides/dims/world_faces (whole scene "
     "graph: root + every visible group/instance -- what the viewport now rasterises; faces= is "
     "the root mesh alone)/instances/tags/groups/scenes/sections/materials/mats_used/mats_unused/"
     "defs/defs_unused + optional bbox= + area= + avg_face_area=; omit --in = shell-townhouse",
     P, OutForm::kNotRead, {}, nullptr, run_stats},
    {"mesh-volume",
     " [--in file.zelk]  # signed volume of the root mesh; read-only; omit --in = shell-townhouse\n"
     "      # prints volume=F (signed volume of the model mesh)",
     P, OutForm::kNotRead, {}, nullptr, run_mesh_volume},
    {"mesh-naked-edges",
     " [--in file.zelk]  # count of edges with one face; read-only; omit --in = shell-townhouse\n"
     "      # prints Naked edges: N for the model mesh",
     P, OutForm::kNotRead, {}, nullptr, run_mesh_naked_edges},
    {"mesh-check",
     " [--in file.zelk] [--ids]  # defect report (naked, non-manifold, degenerate ...); read-only, "
     "refuses --out; omit --in = shell-townhouse\n"
     "      # one mesh-check: block per mesh of the document (every id with --ids), then TOTAL: "
     "defects and meshes",
     P, OutForm::kGivenOnly, kMeshCheckChecks, nullptr, run_mesh_check},
    {"mesh-fill-holes",
     " --out file.zelk [--in file.zelk]  # cap every closed naked loop; omit --in = "
     "shell-townhouse",
     P, OutForm::kPath, kMeshFillHolesChecks, nullptr, run_mesh_fill_holes},
    {"soften",
     " [--in file.zelk] [--out file.zelk] [--angle N]  # soften edges by dihedral angle (default "
     "{soften_angle}); omit --in = shell-townhouse",
     P, OutForm::kPathWithGiven, {}, nullptr, run_soften},
    {"harden",
     " [--in file.zelk] [--out file.zelk]  # make every edge hard; without --out only the count; "
     "omit --in = shell-townhouse\n"
     "      # prints hardened=N",
     P, OutForm::kPathWithGiven, {}, nullptr, run_harden},
    {"reverse-faces",
     " [--in file.zelk] [--out file.zelk]  # flip every face; without --out only the count; omit "
     "--in = shell-townhouse\n"
     "      # prints reversed=N",
     P, OutForm::kPathWithGiven, {}, nullptr, run_reverse_faces},
    {"unhide-all",
     " --out file.zelk [--in file.zelk]  # show every face and edge; omit --in = shell-townhouse",
     P, OutForm::kPath, kUnhideAllChecks, nullptr, run_unhide_all},
    {"faces-reverse",
     " --faces N0,N1,... --out file.zelk [--in file.zelk]  # flip the listed faces",
     P, OutForm::kPath, kFacesReverseChecks, nullptr, run_faces_reverse},
    {"faces-erase", " --faces N0,N1,... --out file.zelk [--in file.zelk]  # erase the listed faces",
     P, OutForm::kPath, kFacesEraseChecks, nullptr, run_faces_erase},
    {"faces-hide", " --faces N0,N1,... --out file.zelk [--in file.zelk]  # hide the listed faces",
     P, OutForm::kPath, kFacesHideChecks, nullptr, run_faces_hide},
    {"faces-show", " --faces N0,N1,... --out file.zelk [--in file.zelk]  # show the listed faces",
     P, OutForm::kPath, kFacesShowChecks, nullptr, run_faces_show},
    {"faces-paint",
     " --faces N0,N1,... --mat ID --out file.zelk [--in file.zelk]  # paint the listed faces",
     P, OutForm::kPath, kFacesPaintChecks, nullptr, run_faces_paint},
    {"faces-set-layer",
     " --faces N0,N1,... --layer ID --out file.zelk [--in file.zelk]  # move the listed faces to "
     "a layer",
     P, OutForm::kPath, kFacesSetLayerChecks, nullptr, run_faces_set_layer},
    {"join-faces",
     " --out file.zelk [--faces N0,N1,...] [--eps F] [--in file.zelk]  # join coplanar neighbours "
     "(normal alignment above --eps, default 0.999); omit --faces = all faces",
     P, OutForm::kPath, kJoinFacesChecks, nullptr, run_join_faces},
    {"face-split-plane",
     " --face N --point X,Y,Z --normal X,Y,Z --out file.zelk [--in file.zelk]  # split one face "
     "by a plane\n"
     "      # prints Split face ID into 2 faces, saved to the path",
     P, OutForm::kPath, kFaceSplitPlaneChecks, nullptr, run_face_split_plane},
    {"mesh-split-plane",
     " --point X,Y,Z --normal X,Y,Z --out file.zelk [--in file.zelk]  # split every face the "
     "plane crosses",
     P, OutForm::kPath, kMeshSplitPlaneChecks, nullptr, run_mesh_split_plane},
    {"mesh-slice",
     " --point X,Y,Z --normal X,Y,Z --keep pos|neg --out file.zelk [--no-cap] [--in file.zelk]  # "
     "cut the model by a plane and keep one side (capped unless --no-cap)\n"
     "      # prints a line beginning Sliced ..., saved to the path",
     P, OutForm::kPath, kMeshSliceChecks, nullptr, run_mesh_slice},
    {"mesh-slice-cap",
     " --point X,Y,Z --normal X,Y,Z --out file.zelk [--outward X,Y,Z] [--in file.zelk]  # cap the "
     "cut of a plane; the cap faces --outward (default: the normal)\n"
     "      # prints Capped N loop(s) ..., saved to the path",
     P, OutForm::kPath, kMeshSliceCapChecks, nullptr, run_mesh_slice_cap},
    {"mesh-knife",
     " --path \"X,Y,Z X,Y,Z ...\" --out file.zelk [--in file.zelk]  # knife the path across the "
     "faces\n"
     "      # prints Knifed ... (faces cut, T-vertices made and reused); exit 1 when the path cuts "
     "nothing",
     P, OutForm::kPath, kMeshKnifeChecks, nullptr, run_mesh_knife},
    {"face-split-edge",
     " --face N --a X,Y,Z --b X,Y,Z --out file.zelk [--in file.zelk]  # split one face along the "
     "segment a-b\n"
     "      # prints Split face ID with edge, saved to the path",
     P, OutForm::kPath, kFaceSplitEdgeChecks, nullptr, run_face_split_edge},
    {"face-extrude",
     " --face N --vector X,Y,Z --out file.zelk [--in file.zelk]  # extrude one face by a vector\n"
     "      # prints Extruded face ID into new cap face ID, saved to the path",
     P, OutForm::kPath, kFaceExtrudeChecks, nullptr, run_face_extrude},
    {"face-inset",
     " --face N --distance F --out file.zelk [--in file.zelk]  # inset one face\n"
     "      # prints Inset face ID -> new face ID, saved to the path",
     P, OutForm::kPath, kFaceInsetChecks, nullptr, run_face_inset},
    {"face-pushpull",
     " --face N --distance F --out file.zelk [--in file.zelk]  # push or pull one face\n"
     "      # prints Pushed/pulled face ID -> new cap face ID, saved to the path",
     P, OutForm::kPath, kFacePushpullChecks, nullptr, run_face_pushpull},
    {"face-sweep",
     " --face N --path \"X,Y,Z X,Y,Z ...\" --out file.zelk [--closed] [--in file.zelk]  # sweep "
     "one face along a path\n"
     "      # prints Swept face F along R rings: faces= quads= caps= linked= naked= pinched= "
     "stretch= length=",
     P, OutForm::kPath, kFaceSweepChecks, nullptr, run_face_sweep},
    {"curves|list-curves", " [--in file.zelk]  # list the curves of the root mesh; read-only", P,
     OutForm::kNotRead, {}, nullptr, run_curves},
    {"add-curve",
     " --path \"X,Y,Z X,Y,Z ...\" --out file.zelk [--closed] [--in file.zelk]  # add a polyline "
     "curve (contours are curves)",
     P, OutForm::kPath, kAddCurveChecks, nullptr, run_add_curve},
    {"face-offset",
     " --face N --distance F --out file.zelk [--in file.zelk]  # offset one face's ring in its "
     "plane: a positive distance shrinks it (inward), a negative one grows it (outward)\n"
     "      # prints Offset face ID -> new face ID, saved to the path",
     P, OutForm::kPath, kFaceOffsetChecks, nullptr, run_face_offset},
    {"cut-door",
     " --face N --out file.zelk [--width F] [--height F] [--sill F] [--thickness F] [--in "
     "file.zelk]  # door opening (defaults 0.9 x 2.1, sill 0); the depth defaults to the wall's "
     "(through to its far parallel face); a --thickness short of that cuts a closed recess",
     P, OutForm::kPath, {}, nullptr, cmd_cut_door},
    {"cut-window",
     " --face N --out file.zelk [--width F] [--height F] [--sill F] [--thickness F] [--in "
     "file.zelk]  # window opening (defaults 1.2 x 1.4 on a 0.9 sill); the depth defaults to the "
     "wall's (through to its far parallel face); a --thickness short of that cuts a closed recess",
     P, OutForm::kPath, {}, nullptr, cmd_cut_window},
    {"edge-split",
     " --edge N --out file.zelk [--t F] [--in file.zelk]  # insert a vertex at t (0<t<1, default "
     "0.5)\n"
     "      # prints Split edge ID at t=T, new vertex=ID, saved to the path",
     P, OutForm::kPath, kEdgeSplitChecks, nullptr, run_edge_split},
    {"erase-edge",
     " --edge N --out file.zelk [--in file.zelk]  # erase one edge\n"
     "      # prints Erased edge ID, saved to the path",
     P, OutForm::kPath, kEraseEdgeChecks, nullptr, run_erase_edge},
    {"faces-extrude",
     " --faces N0,N1,... --vector X,Y,Z --out file.zelk [--in file.zelk]  # extrude each face on "
     "its own\n"
     "      # prints Extruded ... (new faces, input faces), saved to the path",
     P, OutForm::kPath, kFacesExtrudeChecks, nullptr, run_faces_extrude},
    {"faces-flatten",
     " --faces N0,N1,... --point X,Y,Z --normal X,Y,Z --out file.zelk [--in file.zelk]  # "
     "project the faces onto a plane\n"
     "      # prints Flattened N vertices, saved to the path",
     P, OutForm::kPath, kFacesFlattenChecks, nullptr, run_faces_flatten},
    {"faces-mirror",
     " --faces N0,N1,... --point X,Y,Z --normal X,Y,Z --out file.zelk [--into-new] [--in "
     "file.zelk]  # mirrored copy of the faces\n"
     "      # prints Mirrored N face(s), saved to the path",
     P, OutForm::kPath, kFacesMirrorChecks, nullptr, run_faces_mirror},
    {"faces-scale",
     " --faces N0,N1,... --pivot X,Y,Z --scale X,Y,Z --out file.zelk [--in file.zelk]  # scale "
     "the faces about the pivot\n"
     "      # prints Scaled ... (vertices moved, input faces), saved to the path",
     P, OutForm::kPath, kFacesScaleChecks, nullptr, run_faces_scale},
    {"faces-scale-frame",
     " --faces N0,N1,... --size X,Y,Z --out file.zelk [--in file.zelk]  # give the selection an "
     "absolute size along its own frame, longest axis first",
     P, OutForm::kPath, kFacesScaleFrameChecks, nullptr, run_faces_scale_frame},
    {"mirror-node",
     " --name NODE --normal X,Y,Z --out file.zelk [--point X,Y,Z] [--in file.zelk]  # mirror a "
     "node in a plane (through its origin without --point)",
     P, OutForm::kPath, kMirrorNodeChecks, nullptr, run_mirror_node},
    {"faces-translate",
     " --faces N0,N1,... --delta X,Y,Z --out file.zelk [--in file.zelk]  # move the faces\n"
     "      # prints Translated ... (vertices moved, input faces), saved to the path",
     P, OutForm::kPath, kFacesTranslateChecks, nullptr, run_faces_translate},
    {"faces-rotate",
     " --faces N0,N1,... --pivot X,Y,Z --axis X,Y,Z --angle DEG --out file.zelk [--in file.zelk]  "
     "# turn the faces\n"
     "      # prints Rotated ... (vertices moved, input faces), saved to the path",
     P, OutForm::kPath, kFacesRotateChecks, nullptr, run_faces_rotate},
    {"faces-array",
     " --face N --count K --step X,Y,Z --out file.zelk [--in file.zelk]  # K copies stepped by "
     "the vector (K 1..100000)",
     P, OutForm::kPath, kFacesArrayChecks, nullptr, run_faces_array},
    {"faces-duplicate",
     " --faces N0,N1,... --out file.zelk [--translate X,Y,Z] [--in file.zelk]  # copy the faces, "
     "optionally moved\n"
     "      # prints Duplicated ...; exit 1 with No faces to duplicate",
     P, OutForm::kPath, kFacesDuplicateChecks, nullptr, run_faces_duplicate},
    {"make-group",
     " --faces N0,N1,... --out file.zelk [--name TEXT] [--in file.zelk]  # make a group from the "
     "faces",
     P, OutForm::kPath, kMakeGroupChecks, nullptr, run_make_group},
    {"import-image",
     " --image file.png --out file.zelk [--image-width F] [--in file.zelk]  # lay the picture on "
     "the ground as one textured rectangle; unreadable image exit 2",
     P, OutForm::kPathWithGiven, kImportImageChecks, nullptr, run_import_image},
    {"weld-vertices",
     " --out file.zelk [--tolerance F] [--in file.zelk]  # weld coincident vertices (default "
     "0.0001)",
     P, OutForm::kPath, kWeldVerticesChecks, nullptr, run_weld_vertices},
    {"mesh-stitch-edges",
     " --out file.zelk [--tolerance F] [--in file.zelk]  # stitch naked edges that meet",
     P, OutForm::kPath, kMeshStitchEdgesChecks, nullptr, run_mesh_stitch_edges},
    {"mesh-union-pairs",
     " --out file.zelk [--tolerance F] [--in file.zelk]  # retire the face pairs left "
     "between solids built face to face",
     P, OutForm::kPath, kMeshUnionPairsChecks, nullptr, run_mesh_union_pairs},
    {"mesh-boolean",
     " --src other.zelk --op union|subtract|intersect --out file.zelk [--in file.zelk]  # BSP "
     "boolean of two closed solids; exit 2 for open solids or an empty result",
     P, OutForm::kPath, kMeshBooleanChecks, nullptr, run_mesh_boolean},
    {"mesh-repair",
     " --out file.zelk [--tolerance F] [--in file.zelk]  # weld, stitch, fill holes and stitch "
     "again (default tolerance 0.0001)",
     P, OutForm::kPath, kMeshRepairChecks, nullptr, run_mesh_repair},
    {"add-ngon",
     " --points X,Y,Z;X,Y,Z;X,Y,Z[;...] --out file.zelk [--in file.zelk]  # add one polygon",
     P, OutForm::kPath, kAddNgonChecks, nullptr, run_add_ngon},
    {"create-rect",
     " --at X,Y,Z --width F --depth F --out file.zelk [--in file.zelk]  # add a rectangle face",
     P, OutForm::kPath, kCreateRectChecks, nullptr, run_create_rect},
    {"create-circle",
     " --at X,Y,Z --radius F --out file.zelk [--segments N] [--in file.zelk]  # add a circle face "
     "(segments 3..4096, default 24)\n"
     "      # prints Created circle face ID (N segments), saved to the path",
     P, OutForm::kPath, kCreateCircleChecks, nullptr, run_create_circle},
    {"create-arc",
     " --at X,Y,Z --a X,Y,Z --angle DEG --out file.zelk [--segments N] [--in file.zelk]  # add an "
     "arc (pie-sector) face about the centre from a (segments 3..4096, per full turn)",
     P, OutForm::kPath, kCreateArcChecks, nullptr, run_create_arc},
    {"create-line",
     " --a X,Y,Z --b X,Y,Z --out file.zelk [--width F] [--in file.zelk]  # add a thin ribbon "
     "(default width 0.01)\n"
     "      # prints Created line ribbon face ID, saved to the path",
     P, OutForm::kPath, kCreateLineChecks, nullptr, run_create_line},
    {"mesh-triangulate",
     " --face N|--all --out file.zelk [--in file.zelk]  # triangulate one face or every face",
     P, OutForm::kPath, kMeshTriangulateChecks, nullptr, run_mesh_triangulate},
    {"mesh-merge",
     " --src other.zelk --out file.zelk [--translate X,Y,Z] [--in file.zelk]  # merge another "
     "model's mesh in",
     P, OutForm::kPath, kMeshMergeChecks, nullptr, run_mesh_merge},
    {"reassign-mat",
     " --from ID --to ID [--out file.zelk] [--in file.zelk]  # repaint faces of one material\n"
     "      # prints reassigned=N from=ID to=ID; with --out also Wrote the path",
     P, OutForm::kPathWithGiven, kReassignMatChecks, nullptr, run_reassign_mat},
    {"reassign-layer",
     " --from ID --to ID [--out file.zelk] [--in file.zelk]  # move faces of one layer\n"
     "      # prints reassigned=N from=ID to=ID; with --out also Wrote the path",
     P, OutForm::kPathWithGiven, kReassignLayerChecks, nullptr, run_reassign_layer},
    {"paint-layer",
     " --layer ID --mat ID [--out file.zelk] [--in file.zelk]  # paint every face of a layer\n"
     "      # prints painted=N layer=ID mat=ID; with --out also Wrote the path",
     P, OutForm::kPathWithGiven, kPaintLayerChecks, nullptr, run_paint_layer},
    {"assign-mat-layer",
     " --mat ID --layer ID [--out file.zelk] [--in file.zelk]  # move every face of a material "
     "to a layer\n"
     "      # prints assigned=N mat=ID layer=ID; with --out also Wrote the path",
     P, OutForm::kPathWithGiven, kAssignMatLayerChecks, nullptr, run_assign_mat_layer},
    {"hide-mat", " --mat ID [--out file.zelk] [--in file.zelk]  # hide the faces of a material",
     P, OutForm::kPathWithGiven, kHideMatChecks, nullptr, run_hide_mat},
    {"faces-mat",
     " --mat ID [--in file.zelk]  # faces of a material; read-only\n"
     "      # prints count=N mat=ID area=F then faces=id0,id1,...; omit --in = shell-townhouse",
     P, OutForm::kNotRead, kFacesMatChecks, nullptr, run_faces_mat},
    {"faces-layer",
     " --layer ID [--in file.zelk]  # faces of a layer; read-only\n"
     "      # prints count=N layer=ID area=F then faces=id0,id1,...; omit --in = shell-townhouse",
     P, OutForm::kNotRead, kFacesLayerChecks, nullptr, run_faces_layer},
    {"faces-alive",
     " [--in file.zelk]  # alive faces; read-only\n"
     "      # prints count=N then faces=id0,id1,...; omit --in = shell-townhouse",
     P, OutForm::kNotRead, {}, nullptr, run_faces_alive},
    {"faces-visible",
     " [--in file.zelk]  # visible faces; read-only\n"
     "      # prints count=N then faces=id0,id1,...; omit --in = shell-townhouse",
     P, OutForm::kNotRead, {}, nullptr, run_faces_visible},
    {"faces-hidden|faces-soft-hidden",
     " [--in file.zelk]  # hidden faces; read-only\n"
     "      # prints count=N then faces=id0,id1,... (the soft-hidden faces); omit --in = "
     "shell-townhouse",
     P, OutForm::kNotRead, {}, nullptr, run_faces_hidden},
    {"faces-aabb",
     " [--in file.zelk] [--mat ID | --layer ID | --hidden | --visible]  # box of the faces "
     "(one filter at most); read-only; omit --in = shell-townhouse",
     P, OutForm::kNotRead, kFacesAabbChecks, nullptr, run_faces_aabb},
    {"faces-coplanar",
     " --face N [--eps F] [--in file.zelk]  # faces coplanar with the seed; read-only\n"
     "      # prints count=N seed=ID then faces=id0,id1,...; omit --in = shell-townhouse",
     P, OutForm::kNotRead, kFacesCoplanarChecks, nullptr, run_faces_coplanar},
    {"faces-connected",
     " --face N [--in file.zelk]  # faces connected to the seed; read-only\n"
     "      # prints count=N seed=ID then faces=id0,id1,... (through shared edges); omit --in = "
     "shell-townhouse",
     P, OutForm::kNotRead, kFacesConnectedChecks, nullptr, run_faces_connected},
    {"faces-adjacent",
     " --face N [--in file.zelk]  # faces sharing an edge with the seed; read-only\n"
     "      # prints count=N seed=ID then faces=id0,id1,...; omit --in = shell-townhouse",
     P, OutForm::kNotRead, kFacesAdjacentChecks, nullptr, run_faces_adjacent},
    {"faces-shrink",
     " --faces N0,N1,... [--in file.zelk]  # the selection less its border; read-only\n"
     "      # prints count=N then faces=id0,id1,... (faces whose every neighbour is listed); omit "
     "--in = shell-townhouse",
     P, OutForm::kNotRead, kFacesShrinkChecks, nullptr, run_faces_shrink},
    {"faces-grow",
     " --faces N0,N1,... [--in file.zelk]  # the selection and its neighbours; read-only\n"
     "      # prints linked=N count=N then faces=id0,id1,... (the list dilated by one ring); omit "
     "--in = shell-townhouse",
     P, OutForm::kNotRead, kFacesGrowChecks, nullptr, run_faces_grow},
    {"faces-invert",
     " [--faces N0,N1,...] [--in file.zelk]  # every alive face not in the selection; read-only\n"
     "      # prints linked=N count=N then faces=id0,id1,... (ascending; an empty list gives every "
     "alive face); omit --in = shell-townhouse",
     P, OutForm::kNotRead, {}, nullptr, run_faces_invert},
    {"faces-boundary-edges",
     " --faces N0,N1,... [--in file.zelk]  # edges on the selection's border; read-only\n"
     "      # prints linked=N count=N then edges=id0,id1,... (edges bordering exactly one listed "
     "face); omit --in = shell-townhouse",
     P, OutForm::kNotRead, kFacesBoundaryEdgesChecks, nullptr, run_faces_boundary_edges},
    {"edge-loop",
     " --edge N [--in file.zelk]  # edge loop through the edge; read-only\n"
     "      # prints linked=N seed=ID count=N then edges=id0,id1,...; omit --in = shell-townhouse",
     P, OutForm::kNotRead, kEdgeLoopChecks, nullptr, run_edge_loop},
    {"edge-ring",
     " --edge N [--in file.zelk]  # edge ring across the edge; read-only\n"
     "      # prints linked=N seed=ID count=N then edges=id0,id1,...; omit --in = shell-townhouse",
     P, OutForm::kNotRead, kEdgeRingChecks, nullptr, run_edge_ring},
    {"face-loop",
     " --edge N [--face N] [--in file.zelk]  # face loop across the edge; read-only\n"
     "      # prints linked=N and the faces of the loop (seed: --face, else the lowest-id face on "
     "the edge); omit --in = shell-townhouse",
     P, OutForm::kNotRead, kFaceLoopChecks, nullptr, run_face_loop},
    {"vertex-adjacency",
     " --vertex N [--in file.zelk]  # edges and faces around a vertex; read-only\n"
     "      # prints linked=N vertex=ID valence=N faces=N half_edges=N and the lists; omit --in = "
     "shell-townhouse",
     P, OutForm::kNotRead, kVertexAdjacencyChecks, nullptr, run_vertex_adjacency},
    {"turn-edge",
     " --edge N --out file.zelk [--tolerance F] [--in file.zelk]  # turn the diagonal of two "
     "triangles\n"
     "      # prints linked=N and the turned edge; a refusal names the edge",
     P, OutForm::kPath, kTurnEdgeChecks, nullptr, run_turn_edge},
    {"edge-collapse",
     " --edge N --out file.zelk [--target midpoint|first|second] [--in file.zelk]  # collapse an "
     "edge to one vertex\n"
     "      # prints linked=N and the kept vertex; a refusal names the edge",
     P, OutForm::kPath, kEdgeCollapseChecks, nullptr, run_edge_collapse},
    {"edge-dissolve",
     " --edge N --out file.zelk [--tolerance F] [--in file.zelk]  # dissolve an edge, joining its "
     "faces\n"
     "      # prints linked=N and the joined face; a refusal names the edge",
     P, OutForm::kPath, kEdgeDissolveChecks, nullptr, run_edge_dissolve},
    {"edge-split-welded",
     " --edge N --out file.zelk [--t F] [--in file.zelk]  # split an edge and both faces beside it",
     P, OutForm::kPath, kEdgeSplitWeldedChecks, nullptr, run_edge_split_welded},
    {"make-planar",
     " --faces N0,N1,... --out file.zelk [--in file.zelk]  # move vertices onto each face's plane",
     P, OutForm::kPath, kMakePlanarChecks, nullptr, run_make_planar},
    {"weld-verts",
     " --verts N0,N1,... --out file.zelk [--tolerance F] [--in file.zelk]  # weld the listed "
     "vertices\n"
     "      # prints the merged count; exit 1 when nothing merged",
     P, OutForm::kPath, kWeldVertsChecks, nullptr, run_weld_verts},
    {"split-vertex",
     " --vertex N --out file.zelk [--faces N0,N1,...] [--in file.zelk]  # give the faces their "
     "own copy of the vertex",
     P, OutForm::kPath, kSplitVertexChecks, nullptr, run_split_vertex},
    {"quad-info",
     " --face N [--in file.zelk]  # quad facts of one face; read-only\n"
     "      # prints linked=N, the face, its sides and its quad reading (native quad, or two "
     "triangles across a soft edge, or quad none); omit --in = shell-townhouse",
     P, OutForm::kNotRead, kQuadInfoChecks, nullptr, run_quad_info},
    {"quad-loop",
     " --edge N [--in file.zelk]  # quad loop through the edge; read-only\n"
     "      # prints linked=N seed=ID count=N then faces=id0,id1,... (the quad faces of the "
     "loop); omit --in = shell-townhouse",
     P, OutForm::kNotRead, kQuadLoopChecks, nullptr, run_quad_loop},
    {"",
     "  # ALL of the six verbs above call Mesh::link_shared_edges() first and print linked=N: "
     "faces are topological islands until welded, so an unwelded mesh makes every "
     "loop/ring/fan report just its seed. linked=0 means it arrived welded (the .zelk reader "
     "already does it), not that nothing happened"},
    {"faces-facing",
     " --dir X,Y,Z [--angle DEG] [--in file.zelk]  # faces whose normal is within the angle "
     "(default 5); read-only\n"
     "      # prints count=N then faces=id0,id1,...; omit --in = shell-townhouse",
     P, OutForm::kNotRead, kFacesFacingChecks, nullptr, run_faces_facing},
    {"faces-area",
     " --faces N0,N1,... [--in file.zelk]  # Mesh::area_of_faces(ids); sums face_area() over "
     "alive faces in ids (skips invalid/dead ids; duplicates counted once; empty/no-alive-match "
     "sum is 0); print count=N area=F then faces=id0,id1,... (echoes input ids as passed); omit "
     "--in = shell-townhouse",
     P, OutForm::kNotRead, kFacesAreaChecks, nullptr, run_faces_area},
    {"faces-centroid",
     " --faces N0,N1,... [--in file.zelk]  # area-weighted centroid; read-only\n"
     "      # prints count=N then centroid=x,y,z (or centroid=none); omit --in = shell-townhouse",
     P, OutForm::kNotRead, kFacesCentroidChecks, nullptr, run_faces_centroid},
    {"faces-perimeter",
     " --faces N0,N1,... [--in file.zelk]  # border length of the selection; read-only\n"
     "      # prints count=N perimeter=F then faces=id0,id1,...; omit --in = shell-townhouse",
     P, OutForm::kNotRead, kFacesPerimeterChecks, nullptr, run_faces_perimeter},
    {"faces-by-area",
     " --min F [--max F] [--in file.zelk]  # faces whose area lies in the range; read-only\n"
     "      # prints count=N then faces=id0,id1,... (area between --min and --max); omit --in = "
     "shell-townhouse",
     P, OutForm::kNotRead, kFacesByAreaChecks, nullptr, run_faces_by_area},
    {"faces-in-aabb",
     " --min X,Y,Z --max X,Y,Z [--in file.zelk]  # faces inside the box; read-only\n"
     "      # prints count=N then faces=id0,id1,... (centroid inside the box, bounds included); "
     "omit --in = shell-townhouse",
     P, OutForm::kNotRead, kFacesInAabbChecks, nullptr, run_faces_in_aabb},
    {"faces-export-obj",
     " --faces N0,N1,... --out file.obj [--in file.zelk]  # write the faces as an OBJ file", P,
     OutForm::kPathWithGiven, kFacesExportObjChecks, nullptr, run_faces_export_obj},
    {"show-mat", " --mat ID [--out file.zelk] [--in file.zelk]  # show the faces of a material",
     P, OutForm::kPathWithGiven, kShowMatChecks, nullptr, run_show_mat},
    {"hide-layer-faces",
     " --layer ID [--out file.zelk] [--in file.zelk]  # hide the faces of a layer",
     P, OutForm::kPathWithGiven, kHideLayerFacesChecks, nullptr, run_hide_layer_faces},
    {"show-layer-faces",
     " --layer ID [--out file.zelk] [--in file.zelk]  # show the faces of a layer",
     P, OutForm::kPathWithGiven, kShowLayerFacesChecks, nullptr, run_show_layer_faces},
    {"mat-uv",
     " [--in file.zelk] [--out file.zelk] [--name TEXT | --index N] [--uv-pattern "
     "none|checker|brick] [--uv-scale W,H] [--uv-offset U,V] [--uv-rotation DEG]  # projected "
     "texture mapping of a material\n"
     "      # without a UV flag lists every material's UV fields; a flag that is not given keeps "
     "the material's value",
     P, OutForm::kPathWithGiven, {}, nullptr, run_mat_uv, {}, kMaterialUvEdits},
    {"uv-bake",
     " [--in file.zelk] [--out file.zelk] [--face N]  # bake projected UVs into the faces\n"
     "      # bakes the projected UVs of one face (or every alive face) into corner UVs",
     P, OutForm::kPathWithGiven, {}, nullptr, run_uv_bake},
    {"materials|list-mats",
     " [--in file.zelk] [--name TEXT | --index N] [--add] [--rename TEXT] [--duplicate] "
     "[--albedo R,G,B] [--roughness F] [--metallic F] [--opacity F] [--out file.zelk]  # list, "
     "show or edit materials\n"
     "      # lists materials=N unused=U and one row per material, or applies one edit, saved "
     "with --out",
     P, OutForm::kOptionalPath, {}, nullptr, run_materials, {}, kMaterialEdits},
    {"dims|list-dims",
     " [--in file.zelk]  # list the dimensions; read-only\n"
     "      # prints dims=N and one line per dimension (index, text, length, ends)",
     P, OutForm::kNotRead, {}, nullptr, run_dims},
    {"guides|list-guides",
     " [--in file.zelk]  # list the guides; read-only\n"
     "      # prints guides=N and one line per guide (infinite or finite, points, len=)",
     P, OutForm::kNotRead, {}, nullptr, run_guides},
    {"add-guide",
     " --a X,Y,Z --b X,Y,Z --out file.zelk [--in file.zelk]  # add a construction guide\n"
     "      # prints Added guide N, saved to the path",
     P, OutForm::kPath, kAddGuideChecks, nullptr, run_add_guide},
    {"add-dim",
     " --a X,Y,Z --b X,Y,Z --out file.zelk [--in file.zelk]  # add a linear dimension\n"
     "      # prints Added dimension N (L m), saved to the path",
     P, OutForm::kPath, kAddDimChecks, nullptr, run_add_dim},
    {"dim-chain",
     " --a X,Y,Z --b X,Y,Z [--out file.zelk] [--offset F] [--no-overall] [--in file.zelk]  # "
     "chain dimensions along the drag\n"
     "      # prints crossings=C dims=D stack_size=S; exit 2 when a = b or the ray crosses nothing",
     P, OutForm::kPathWithGiven, kDimChainChecks, nullptr, run_dim_chain},
    {"dim-auto",
     " [--in file.zelk] [--out file.zelk] [--axis X,Y,Z] [--offset F] [--pitch F] "
     "[--no-overall]  # automatic dimension rows (default axis 1,0,0)\n"
     "      # prints faces=F dims=D rows=R stack_size=S; exit 2 when there is nothing to dimension",
     P, OutForm::kPathWithGiven, {}, nullptr, run_dim_auto},
    {"dim-reanchor",
     " --in file.zelk [--out file.zelk] [--fix]  # check associative dimensions; --fix re-derives "
     "them\n"
     "      # prints dims=N associative=A stale=S dangling=D reanchored=R; saves only with --fix "
     "and --out",
     P, OutForm::kPathWithGiven, {}, nullptr, run_dim_reanchor, {}, kDimReanchorEdits},
    {"clear-guides",
     " [--in file.zelk] [--out file.zelk]  # remove every guide\n"
     "      # prints cleared=N; saves with --out",
     P, OutForm::kPathWithGiven, {}, nullptr, run_clear_guides},
    {"clear-dims|clear-dimensions",
     " [--in file.zelk] [--out file.zelk]  # remove every dimension\n"
     "      # prints cleared=N; saves with --out",
     P, OutForm::kPathWithGiven, {}, nullptr, run_clear_dims},
    {"clear-mesh",
     " [--in file.zelk] [--out file.zelk]  # empty the root mesh (saves over --in without --out)\n"
     "      # prints faces=N empty=E",
     P, OutForm::kPathWithGiven, {}, nullptr, run_clear_mesh},
    {"explode",
     " [--in file.zelk] [--out file.zelk] [--index N]  # bake the explodable element N (default "
     "0)\n"
     "      # prints faces_added=N; saves to --out, else over --in",
     P, OutForm::kPathWithGiven, {}, nullptr, run_explode},
    {"clear-doc|clear-document",
     " [--in file.zelk] [--out file.zelk]  # empty the whole document\n"
     "      # prints doc_empty=D empty=E; saves to --out, else over --in",
     P, OutForm::kPathWithGiven, {}, nullptr, run_clear_doc},
    {"layers|list-layers",
     " [--in file.zelk] [--layer ID --visible 0|1|on|off] [--out file.zelk]  # list layers or "
     "set one's visibility\n"
     "      # prints layers=N and one line per layer (on/off, faces, area); --layer and --visible "
     "go together; the change is saved with --out",
     P, OutForm::kOptionalPath, {}, nullptr, run_layers, {}, kLayerEdits},
    {"tags|list-tags",
     " [--in file.zelk] [--name TEXT | --index N] [--add] [--rename TEXT] [--delete] "
     "[--duplicate] [--visible 0|1|on|off] [--out file.zelk]  # list or edit tags\n"
     "      # prints tags=N unused=U and one line per tag, or the key=value report of one edit, "
     "saved with --out",
     P, OutForm::kOptionalPath, {}, nullptr, run_tags, {}, kTagEdits},
    {"instances|list-instances",
     " [--in file.zelk] [--name TEXT] [--visible 0|1|on|off] [--rename TEXT] [--tag TAG] "
     "[--translate X,Y,Z] [--position X,Y,Z] [--rotate RX,RY,RZ] [--scale F] [--set-scale F] "
     "[--duplicate] [--delete] [--reparent NODE] [--make-unique] [--bake] [--out file.zelk]\n"
     "      # list or edit component instances; an edit is saved with --out; --rename or --tag "
     "that finds no node exits 2",
     P, OutForm::kOptionalPath, kNodeVerbChecks, nullptr, run_instances, {}, kNodeEdits},
    {"groups|list-groups",
     " [--in file.zelk] [--name TEXT] [--visible 0|1|on|off] [--rename TEXT] [--tag TAG] "
     "[--translate X,Y,Z] [--position X,Y,Z] [--rotate RX,RY,RZ] [--scale F] [--set-scale F] "
     "[--duplicate] [--delete] [--reparent NODE] [--bake] [--out file.zelk]\n"
     "      # list or edit groups; an edit is saved with --out; --rename or --tag that finds no "
     "node exits 2",
     P, OutForm::kOptionalPath, kNodeVerbChecks, nullptr, run_groups, {}, kNodeEdits},
    {"defs|list-defs",
     " [--in file.zelk] [--name TEXT] [--rename TEXT] [--delete] [--duplicate] [--category "
     "TEXT] [--out file.zelk]  # list or edit component definitions\n"
     "      # prints defs=N unused=U and one line per definition; an edit is saved with --out",
     P, OutForm::kOptionalPath, {}, nullptr, run_defs, {}, kDefinitionEdits},
    {"place-door",
     " --width F --height F --at X,Y,Z --normal X,Y,Z --out file.zelk [--id ID] [--in "
     "file.zelk]  # place a door component\n"
     "      # without --id the default door definition is used",
     P, OutForm::kPath, {}, nullptr, cmd_place_door},
    {"place-window",
     " --width F --height F --at X,Y,Z --normal X,Y,Z --out file.zelk [--id ID] [--in "
     "file.zelk]  # place a window component",
     P, OutForm::kPath, {}, nullptr, cmd_place_window},
    {"create-instance",
     " --def-id ID --out file.zelk [--name TEXT] [--at X,Y,Z] [--in file.zelk]  # place one "
     "instance of a definition\n"
     "      # exit 1 when the definition is not in the document (list ids with defs)",
     P, OutForm::kPath, kCreateInstanceChecks, nullptr, run_create_instance},
    {"instance-array",
     " --def-id ID --count K --step X,Y,Z --out file.zelk [--in file.zelk]  # K instances "
     "stepped by the vector (K 1..100000)\n"
     "      # exit 1 when the definition is not in the document",
     P, OutForm::kPath, kInstanceArrayChecks, nullptr, run_instance_array},
    {"scenes|list-scenes",
     " [--in file.zelk] [--name TEXT | --index N] [--add] [--rename TEXT] [--delete] "
     "[--duplicate] [--update-from N] [--out file.zelk]  # list or edit scenes\n"
     "      # prints scenes=N and one line per scene (eye, target, up, fov); an edit is saved "
     "with --out",
     P, OutForm::kOptionalPath, {}, nullptr, run_scenes, {}, kSceneEdits},
    {"sections|list-sections",
     " [--in file.zelk] [--name TEXT | --index N] [--add] [--active 0|1|on|off] [--rename TEXT] "
     "[--delete] [--update-from N] [--out file.zelk]  # list or edit section planes\n"
     "      # prints sections=N and one line per plane (point, normal, active); an edit is saved "
     "with --out",
     P, OutForm::kOptionalPath, {}, nullptr, run_sections, {}, kSectionEdits},
    {"", "  # --- SITE PLAN (terrain from contours, drape, massing) ---------------------"},
    {"",
     "  # Contours ARE Mesh Curves (terrain's decision), so add-curve -- or a DXF import -- is "
     "how a survey gets in. The intended order is contour-join -> contour-check -> "
     "terrain-extrude, and terrain-extrude runs the check itself so it cannot be skipped by "
     "accident. --out is OPTIONAL on every mutating verb below: without it the operation "
     "runs, the counts print and nothing is written (a dry run), the same bargain flat-roof "
     "and tile-face strike. A refusal is exit 2 and writes nothing."},
    {"contour-check", " [--in file.zelk]  # check the contours; read-only", P,
     OutForm::kGivenOnly, {}, nullptr, run_contour_check},
    {"contour-join",
     " [--in file.zelk] [--out file.zelk] [--contour-tol F] [--contour-elev-tol F] "
     "[--contour-spread F]  # join contour ends",
     N, OutForm::kOptionalPath, {}, nullptr, run_contour_join},
    {"terrain-extrude",
     " [--in file.zelk] [--out file.zelk] [--faces N0,N1,...]  # raise the flat faces to the "
     "contours above them",
     N, OutForm::kOptionalPath, {}, nullptr, run_terrain_extrude},
    {"drape|magnet",
     " [--in file.zelk] [--out file.zelk] [--src target.zelk] [--verts N0,N1,...] [--faces "
     "N0,N1,...] [--magnet]  # drape the selection onto the target (magnet: Magnet mode)",
     N, OutForm::kOptionalPath, {}, nullptr, run_drape},
    {"move-to-z",
     " --to-z F [--in file.zelk] [--out file.zelk] [--along z|normal] [--verts N0,N1,...] "
     "[--faces N0,N1,...]  # move the selection to a level",
     N, OutForm::kOptionalPath, kMoveToZChecks, nullptr, run_move_to_z},
    {"move-to-plane",
     " --point X,Y,Z --normal X,Y,Z [--in file.zelk] [--out file.zelk] [--along z|normal] "
     "[--verts N0,N1,...] [--faces N0,N1,...]  # move the selection onto a plane",
     N, OutForm::kOptionalPath, kMoveToPlaneChecks, nullptr, run_move_to_plane},
    {"flatten-to-z",
     " --to-z F [--in file.zelk] [--out file.zelk] [--skip-hidden]  # flatten every group and "
     "instance onto the level",
     N, OutForm::kOptionalPath, kFlattenToZChecks, nullptr, run_flatten_to_z},
    {"crop-to-boundary",
     " --boundary \"x,y x,y x,y ...\" [--in file.zelk] [--out file.zelk] [--decompose | --cap]  # "
     "crop the site to a boundary",
     N, OutForm::kOptionalPath, {}, nullptr, run_crop_to_boundary},
    {"massing-chain",
     " [--in file.zelk] [--chain-weld-tol F]  # chain linework into footprints; read-only", P,
     OutForm::kGivenOnly, {}, nullptr, run_massing_chain},
    {"generate-buildings",
     " [--in file.zelk] [--out file.zelk] [--base-z F] [--height F] [--chain-weld-tol F] "
     "[--skip-invalid]  # masses from the footprints (storey height default 3.0)",
     N, OutForm::kOptionalPath, {}, nullptr, run_generate_buildings},
    {"merge-buildings",
     " [--in file.zelk] [--out file.zelk] [--tolerance F]  # merge touching masses", N,
     OutForm::kOptionalPath, {}, nullptr, run_merge_buildings},
    {"road-profile",
     " --path \"X,Y,Z X,Y,Z ...\" [--in file.zelk] [--out file.zelk] [--road-half-width F] "
     "[--road-drop F] [--road-slope F] [--road-sides both|left|right|none] "
     "[--road-no-carriageway]  # road with embankments along the centreline",
     N, OutForm::kOptionalPath, kRoadProfileChecks, nullptr, run_road_profile},
    {"edge-grid-divide",
     " --edge-ids N0,N1,... --grid F [--in file.zelk] [--out file.zelk] [--max-pieces N]  # cut "
     "edges into pieces no longer than the grid (--max-pieces 1..1000000, default 256)\n"
     "      # an edge that would need more than --max-pieces is refused, not truncated (exit 2)",
     N, OutForm::kOptionalPath, kEdgeGridDivideChecks, nullptr, run_edge_grid_divide},
    {"panel-emit",
     " [--in file.zelk] [--out file.zelk] [--panel-origin X,Y,Z] [--panel-length F] "
     "[--panel-width F] [--panel-thickness F] [--panel-weld-eps F] [--panel-cut-mat ID]  # emit "
     "board A",
     P},
    {"panel-groove",
     " [--in file.zelk] [--out file.zelk] [board A flags] [--groove-purpose "
     "led-strip|sliding-door-track|flush-handle] [--groove-side SIDE] [--groove-run AXIS] "
     "[--groove-offset F] [--groove-width F] [--groove-depth F] [--groove-stop-start F] "
     "[--groove-stop-end F]  # cut a groove",
     P},
    {"panel-rabbet",
     " [--in file.zelk] [--out file.zelk] [board A flags] [--rabbet-side SIDE] [--rabbet-edge "
     "SIDE] [--rabbet-width F] [--rabbet-depth F]  # cut a rabbet",
     P},
    {"panel-rabbet-pair",
     " [--in file.zelk] [--out file.zelk] [board A flags] [--panel-b-origin X,Y,Z] "
     "[--panel-b-length F] [--panel-b-width F] [--panel-b-thickness F] [--pair-a-side SIDE] "
     "[--pair-a-edge SIDE] [--pair-b-side SIDE] [--pair-b-edge SIDE] [--pair-lap F] "
     "[--pair-a-depth F] [--pair-b-depth F] [--pair-clearance F] [--pair-a-female]\n"
     "      # the two halves of a lapped joint",
     P},
    {"panel-tenon|panel-mortise",
     " [--in file.zelk] [--out file.zelk] [board A flags] [--tenon-axis AXIS] [--tenon-at-min] "
     "[--tenon-u-size F] [--tenon-v-size F] [--tenon-u-offset F] [--tenon-v-offset F] "
     "[--tenon-length F]  # tenon, or mortise cut into the board",
     P},
    {"panel-dowels",
     " [--in file.zelk] [--out file.zelk] [board A flags] [--dowel-side SIDE] [--dowel-row AXIS] "
     "[--dowel-row-offset F] [--dowel-first F] [--dowel-pitch F] [--dowel-count N] "
     "[--dowel-diameter F] [--dowel-depth F] [--dowel-segments N]  # a row of dowel holes",
     P},
    {"nest-boards",
     " --cut-list \"NAME,W,H,QTY[,GRAIN[,FACES[,THICKNESS[,MATERIAL]]]];...\" "
     "[--sheet-thickness F] [--sheet-material TEXT]  # split a cut list into one pile per board; "
     "read-only (refuses --out)",
     N, OutForm::kGivenOnly, kNestBoardsChecks, nullptr, run_nest_boards, "--out"},
    {"nest-sheet",
     " --cut-list \"NAME,W,H,QTY[,...];...\" [--sheet-width F] [--sheet-height F] "
     "[--sheet-thickness F] [--sheet-material TEXT] [--sheet-trim F] [--sheet-kerf F] "
     "[--sheet-ungrained] [--sheet-faces 0|1|2]  # guillotine nesting on stock sheets; rows it "
     "cannot place are refused by name; read-only (refuses --out)",
     N, OutForm::kGivenOnly, kNestSheetChecks, nullptr, run_nest_sheet, "--out"},
    {"find-nodes",
     " [--in file.zelk] [--nodes TEXT] [--node-match exact|contains|prefix|suffix] [--node-ci]  "
     "# nodes whose names match; read-only\n"
     "      # read-only: refuses --out; prints the query and every matching node",
     P, OutForm::kGivenOnly, {}, nullptr, run_find_nodes},
    {"soft-move",
     " [--in file.zelk] [--out file.zelk] [--verts N0,N1,...] [--faces N0,N1,...] [--soft-delta "
     "X,Y,Z] [--soft-radius F] [--soft-curve linear|smooth|sharp|constant] [--soft-metric "
     "surface|space] [--soft-weld-tol F] [--soft-move-eps F]  # drag the handles with a falloff "
     "(radius > 0)\n"
     "      # no handles, or a refusal: exit 2",
     P, OutForm::kOptionalPath, {}, nullptr, run_soft_move},
    {"align-nodes",
     " --nodes TEXT [--in file.zelk] [--out file.zelk] [--node-match MODE] [--node-ci] "
     "[--align-axis x|y|z] [--align-mode min|centre|max|distribute]  # align the matched nodes' "
     "boxes\n"
     "      # refusal exit 2 (align-nodes refused: reason)",
     P, OutForm::kOptionalPath, kAlignNodesChecks, nullptr, run_align_nodes},
    {"batch-rename",
     " --nodes TEXT [--in file.zelk] [--out file.zelk] [--node-match MODE] [--node-ci] "
     "[--rename-find TEXT] [--rename-replace TEXT] [--rename-pattern TEXT] [--rename-start N] "
     "[--rename-step N] [--rename-pad N] [--rename-strict] [--rename-dry-run]  # rename the "
     "matched nodes\n"
     "      # {name} {n} {i} tokens; --rename-dry-run only reports; refusal exit 2",
     P, OutForm::kOptionalPath, kBatchRenameChecks, nullptr, run_batch_rename},
    {"isolate",
     " --nodes TEXT [--in file.zelk] [--out file.zelk] [--node-match MODE] [--node-ci] "
     "[--isolate-keep-loose]  # hide every node that is not matched\n"
     "      # soft-hides every node that is not matched; refusal exit 2",
     P, OutForm::kOptionalPath, kIsolateChecks, nullptr, run_isolate},
    {"ortho-set",
     " [--in file.zelk] [--name TEXT] [--ortho-no-cull] [--ortho-weld-tol F] [--ortho-no-plan] "
     "[plan flags]  # four elevations plus a plan; read-only",
     P, OutForm::kGivenOnly, {}, nullptr, run_ortho_set},
    {"purge-report",
     " [--in file.zelk]  # what a purge would remove; read-only\n"
     "      # read-only: refuses --out; prints the unused tags, definitions and materials",
     P, OutForm::kGivenOnly, {}, nullptr, run_purge_report},
    {"chamfer-edges",
     " --edge-ids N0,N1,... --out file.zelk [--setback F] [--in file.zelk]  # chamfer the edges",
     P, OutForm::kPath, kChamferEdgesChecks, nullptr, run_bevel_edges},
    {"round-edges",
     " --edge-ids N0,N1,... --out file.zelk [--setback F] [--round-segments N] [--in file.zelk]  "
     "# round the edges",
     P, OutForm::kPath, kRoundEdgesChecks, nullptr, run_bevel_edges},
    {"chamfer-check|round-check",
     " --edge-ids N0,N1,... [--setback F] [--round-segments N] [--in file.zelk]  # what a chamfer "
     "or round would do; read-only\n"
     "      # prints linked=N chamfer-check|round-check: edges=E setback=S [segments=K] status=...",
     P, OutForm::kGivenOnly, {}, nullptr, run_chamfer_check},
    {"shape-bend",
     " --faces N0,N1,... --path \"X,Y,Z X,Y,Z ...\" --out file.zelk [--closed] [--bend-ref-start "
     "X,Y,Z --bend-ref-end X,Y,Z] [--bend-up X,Y,Z] [--bend-fit stretch|preserve] "
     "[--bend-overhang extend|clamp] [--in file.zelk]\n"
     "      # bend the selection along the drawn curve",
     P, OutForm::kPath, kShapeBendChecks, nullptr, run_shape_bend},
    {"shape-bend-plan",
     " --faces N0,N1,... --path \"X,Y,Z X,Y,Z ...\" [--closed] [--bend-ref-start X,Y,Z "
     "--bend-ref-end X,Y,Z] [--bend-up X,Y,Z] [--bend-fit stretch|preserve] [--in file.zelk]  # "
     "plan of a bend; read-only",
     P, OutForm::kGivenOnly, kShapeBendPlanChecks, nullptr, run_shape_bend_plan,
     "--out --bend-overhang"},
    {"load",
     " [--in] file.zelk  # Session load + face/edge/vert counts (alias of stats --in)",
     P, OutForm::kNotRead, {}, nullptr, run_load},
    {"import-zelkor", " --in file.zelk [--out dir]  # Session load + stats; optional OBJ write", P,
     OutForm::kPathWithGiven, {}, nullptr, run_import_zelkor},
};

// The board, tidy, clean-up and quick node rows take their output form, checks and
// handler from their bindings, which keep the refusal texts beside the entries that
// prepare those handlers' arguments.
std::vector<CommandSpec> bound_registry() {
    // The table is const, so the bindings are laid over a copy of it. The copy keeps the order of
    // the rows, which is the order of the usage text, and a binding never adds, removes or moves a
    // row. That matters for the three entries with an empty word: they are notes that speak of
    // their neighbours, such as "the six verbs above", and would be wrong anywhere else.
    std::vector<CommandSpec> rows(std::begin(kCommands), std::end(kCommands));
    // Bindings are applied in the order they come. If two carry the same words, the later one
    // overwrites what the earlier one set. A binding that matches no row changes nothing and
    // raises no error, so when the words of a bound row are edited in the table, its binding has
    // to be edited with them, or the row silently loses its handler.
    for (const RowBinding& binding : joinery_tidy_row_bindings()) {
        // The row is taken by reference because the assignments below have to reach the vector; a
        // copy would be changed and thrown away. There is no break after a match, so if several
        // rows had the same words, all of them would receive the binding. The nested scan costs
        // the number of bindings times the number of rows, which is paid once, since
        // command_registry keeps the result.
        for (CommandSpec& row : rows) {
            // The whole field is compared, aliases and bars included. A binding for the row
            // "panel-tenon|panel-mortise" has to carry exactly those words: one that said
            // "panel-tenon" would not match, although that is a word of the command. Adding an
            // alias to a bound row therefore changes the key by which its binding finds it.
            if (row.words != binding.words) continue;
            // From here the binding wins over the table. These three assignments replace what the
            // row held and do not merge with it, so an output form or a check list written in the
            // table for a bound row has no effect. The usage text, the bare-argument rule, the
            // extra flags and the edits are not touched and still come from the table.
            row.out = binding.out;
            // The check list is replaced as a whole. A binding with an empty list clears the
            // checks of its row, and a check that a bound command needs has to be written in the
            // binding, not added to the entry in the table.
            row.checks = binding.checks;
            // Rows such as wex-purge and quick-tags end after their third field and name no
            // handler in the table, so a binding is the one place in this function where they can
            // get one. A row that no binding names keeps its table value, which for such a short
            // row means no handler.
            row.handler = binding.handler;
        }
    }
    // Nothing is added to or removed from the vector after this point. The caller stores it in a
    // const static, so the rows do not move and references to them hold.
    return rows;
}

}  // namespace

// The rows are built on the first call and later calls return a view of the same ones. This has to
// stay cheap, because words_of in command_edits.cpp calls it again for each flag word it tests.
// The span owns nothing, but the rows live until static objects are destroyed, so a caller may
// keep a reference to a CommandSpec for the length of a run. A walk over the rows also meets the
// note entries with an empty word and the joined aliases such as "tags|list-tags".
std::span<const CommandSpec> command_registry() {
    // A local static is initialised once, even when several threads make the first call together,
    // and not before that call, so the bindings are not asked for during the start-up of this
    // file. Nothing that bound_registry calls may call command_registry in turn: entering this
    // declaration again while it is still being initialised is undefined behaviour. If building
    // the rows throws, the static counts as not initialised and the next call tries again.
    static const std::vector<CommandSpec> rows = bound_registry();
    // The vector converts to a span of const rows, a pointer and a length, so no row is copied.
    // This holds only because the vector is static: a span over an ordinary local would dangle as
    // soon as the function returned.
    return rows;
}

}  // namespace zelkor
