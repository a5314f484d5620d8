// The scene actions of the main window: going to a scene (at once or through a transition
// driven tick by tick), the scene line and the scene names, duplicating, renaming and
// updating the current scene from the Scenes menu and their Ctrl+Alt keys, and the scene
// list a demo building brings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/services/status_texts.h"
#include "app/actions/scene_playback.h"
#include "app/actions/scene_view.h"
#include "app/view/view_camera.h"
#include "app/chrome/model_panels.h"
#include "app/chrome/chrome_mouse.h"
#include "app/dialogs/dialogs.h"
#include "app/document/document_files.h"
#include "core/foundation/utf16_text.h"
#include "core/foundation/utf8.h"
#include "platform/gui/headless_dialogs.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

constexpr const char* kDash = "\xe2\x80\x94";

// Fixture for driving the scene actions without a real dialog on screen. The playback state and
// the dialog host are reached through free functions and so outlive a test; the constructor puts
// both into a known state and the destructor clears them, so no test starts with another's running
// transition or prompt script.
class SceneActions : public WindowInput {
  protected:
    // A zero transition time makes go_to_scene jump at once, so a test that wants an eased move
    // sets scene_transition_s itself. The raw pointer is taken before the host is moved away,
    // because the local unique_ptr is null afterwards; dialogs_ only borrows the host and serves
    // for scripting it.
    SceneActions() {
        state_.main_window = window_;
        scene_playback() = ScenePlayback{};
        state_.scene_transition_s = 0.0f;
        state_.scene_delay_s = 0.0f;
        state_.scene_loop = false;
        auto host = std::make_unique<HeadlessDialogHost>();
        dialogs_ = host.get();
        set_dialog_host(std::move(host));
    }
    ~SceneActions() override {
        set_dialog_host(nullptr);
        scene_playback() = ScenePlayback{};
    }

    // The eye stands at a fixed offset from the target, so scenes built here share viewing
    // direction and distance and differ only in where they look. That is why the tests can tell
    // from orbit_target.x alone which scene the camera has reached.
    static Scene scene_at(Vec3 target, const char* name = "") {
        Scene s;
        s.name = name;
        s.target = target;
        s.eye = target + Vec3{6.0f, -6.0f, 4.0f};
        return s;
    }
    // Scenes named by NAMES ("" for none), scene i looking at (10 i, 0, 0).
    void add_scenes(std::initializer_list<const char*> names) {
        // Positions count from zero on each call while the scenes are appended to whatever the
        // list holds. With three names the targets are x = 0, 10 and 20, so scene index 2 is
        // recognised by 20.
        int i = 0;
        for (const char* n : names) state_.document.scenes.push_back(scene_at({10.0f * static_cast<float>(i++), 0, 0}, n));
    }
    // Ctrl+Alt+VK as the window receives it.
    // The prompt answers with TEXT (OK) and records the text it offered.
    void answer(std::string text) {
        // Must be called before the command that opens the prompt, since the script runs only when
        // the dialog is up. TEXT is captured by copy for that reason, and the offered text is read
        // before typing replaces it.
        dialogs_->script([this, text](HeadlessDialog& d) {
            offered_ = d.item_text(101, 1000);
            caption_ = d.layout().title;
            d.type(101, text);
            d.press_enter();
        });
    }
    void cancel() {
        // Leaves caption_ as it was; only the offered text is recorded before Escape closes the
        // prompt.
        dialogs_->script([this](HeadlessDialog& d) {
            offered_ = d.item_text(101, 1000);
            d.press_escape();
        });
    }
    std::string newest_label() {
        // The history index is the position after the last command done, so the entry before it is
        // the newest one still applied. With no such command the label is empty, and a comparison
        // fails instead of reading through null.
        const Command* c = state_.history.command_at(state_.history.index() - 1);
        return c ? c->label() : "";
    }
    // Asks the backend which timers the window really holds, so it can disagree with the
    // scene_playing flag; the tests check both.
    bool timer_set() { return backend_.timers(window_).count(kScenePlaybackTimer) == 1; }

    HeadlessDialogHost* dialogs_ = nullptr;
    std::string offered_;
    std::string caption_;
};

// --- go_to_scene ---------------------------------------------------------------------------

TEST_F(SceneActions, AnIndexAtOrPastTheCountDoesNothingNotEvenAStatus) {
    // Zero is tried on an empty list, where even the first index is already at the count. The
    // others run against three scenes: 3 is the count itself, 4 is past it, and the all-ones value
    // would turn into -1 if it were narrowed to a signed int before the range check.
    for (std::uint64_t n : {std::uint64_t{0}, std::uint64_t{3}, std::uint64_t{4}, ~std::uint64_t{0}}) {
        state_.document.scenes.clear();
        if (n != 0) add_scenes({"A", "B", "C"});
        // No scene looks at x = -50, so a camera that moved to any of them would show in
        // orbit_target.x.
        scene_at({-50, 0, 0}).apply_camera();
        chrome_input().current_scene_index = 1;
        state_.status_text = "before";
        // Cleared after the setup, so that a flag found set below can come only from go_to_scene.
        state_.scene_dirty = false;
        go_to_scene(window_, n);
        EXPECT_EQ(state_.status_text, "before") << n;
        EXPECT_EQ(chrome_input().current_scene_index, 1) << n;
        EXPECT_NEAR(state_.orbit_target.x, -50.0f, 1e-5f) << n;
        EXPECT_FALSE(state_.scene_dirty) << n;
        EXPECT_FALSE(timer_set()) << n;
    }
}

TEST_F(SceneActions, WithoutATransitionTheCameraAndProjectionApplyAtOnceAndTheOldViewIsKept) {
    add_scenes({"Front", "", "Side"});
    scene_at({-50, 0, 0}).apply_camera();
    go_to_scene(window_, 1);
    EXPECT_EQ(chrome_input().current_scene_index, 1);
    EXPECT_NEAR(state_.orbit_target.x, 10.0f, 1e-5f);
    EXPECT_EQ(state_.status_text, "Scene 2 (2/3)");
    EXPECT_FALSE(timer_set());
    EXPECT_FALSE(scene_playback().scene_playing);
    EXPECT_TRUE(state_.scene_dirty);
    // The view before the jump went on the previous-view stack.
    go_to_previous_view();
    EXPECT_NEAR(state_.orbit_target.x, -50.0f, 1e-4f);

    // The stored orthographic height is taken only above 0.001; a block without its present
    // flag leaves the projection alone.
    struct Case {
        bool present;
        bool ortho;
        float height;
        bool want_ortho;
        float want_height;
    };
    // The rows run in order on the same scene, each jump starting from what the last one left. The
    // fifth row therefore also shows that the camera resets the height: the row before leaves 35,
    // yet 20 is expected. The second row pins the limit as exclusive, since 0.001 itself is not
    // taken.
    const Case cases[] = {
        {true, true, 0.0005f, true, 20.0f},  // orthographic, the height the camera set
        {true, true, 0.001f, true, 20.0f},
        {true, true, 0.0015f, true, 0.0015f},
        {true, true, 35.0f, true, 35.0f},
        {true, false, 35.0f, false, 20.0f},
        {false, true, 35.0f, false, 20.0f},
    };
    for (const Case& c : cases) {
        Scene& side = state_.document.scenes[2];
        // Fresh props for each row, so nothing but the three fields set below differs between the
        // cases.
        side.props = SceneProps{};
        side.props.saved = c.present;
        side.props.ortho = c.ortho;
        side.props.ortho_height = c.height;
        go_to_scene(window_, 2);
        EXPECT_EQ(state_.view_camera.ortho, c.want_ortho) << c.height;
        // Compared exactly, because the stored height is expected to be taken over without any
        // arithmetic.
        EXPECT_EQ(state_.view_camera.ortho_height, c.want_height) << c.height;
        EXPECT_EQ(state_.status_text, "Side (3/3)");
    }
}

TEST_F(SceneActions, ATransitionStartsFromTheLiveCameraAndTheTicksMoveItToTheScene) {
    add_scenes({"Front", "Back"});
    // With a one second transition, the seconds given to the ticks add up directly to the fraction
    // of the way in time.
    state_.scene_transition_s = 1.0f;
    Scene& back = state_.document.scenes[1];
    back.props.saved = true;
    back.props.fog = 0.4f;
    back.props.ortho = true;
    back.props.ortho_height = 12.0f;
    scene_at({-40, 0, 0}).apply_camera();
    // Brings view_camera in line with the orbit values just applied; without it the eye read on
    // the next line could be an older one than the transition starts from.
    update_camera_from_orbit();
    const Vec3 start_eye = state_.view_camera.eye;
    go_to_scene(window_, 1);
    // Props at once (without the projection), the live camera copied, timer 3 at 33 ms.
    EXPECT_EQ(state_.fog, 0.4f);
    EXPECT_FALSE(state_.view_camera.ortho);
    EXPECT_TRUE(scene_playback().scene_playing);
    EXPECT_TRUE(scene_playback().scene_transition_only);
    EXPECT_EQ(scene_playback().from.eye, start_eye);
    EXPECT_EQ(scene_playback().transition_clock, 0.0f);
    ASSERT_TRUE(timer_set());
    EXPECT_EQ(backend_.timers(window_).at(kScenePlaybackTimer), 33u);
    EXPECT_EQ(state_.status_text, "Back (2/2)");
    EXPECT_NEAR(state_.orbit_target.x, -40.0f, 1e-5f);  // nothing moved yet

    // Half the time: eased half way (smoothstep of 0.5); a quarter: 0.15625.
    scene_playback_tick(0.25f);
    // Smoothstep is 3t² - 2t³. At t = 0.25 that is 0.1875 - 0.03125 = 0.15625, and of the 50 units
    // from -40 to 10 it covers 7.8125, giving x = -32.1875. The next tick brings t to 0.5, which
    // eases to exactly one half: -40 + 25 = -15.
    EXPECT_NEAR(state_.orbit_target.x, -40.0f + 50.0f * 0.15625f, 1e-3f);
    scene_playback_tick(0.25f);
    EXPECT_NEAR(state_.orbit_target.x, -15.0f, 1e-3f);
    EXPECT_TRUE(timer_set());
    EXPECT_FALSE(state_.view_camera.ortho);

    // Going to a scene during a transition restarts it from where the camera is now.
    const Vec3 midway = state_.view_camera.eye;
    go_to_scene(window_, 0);
    EXPECT_TRUE(scene_playback().scene_transition_only);
    EXPECT_EQ(scene_playback().position, 0u);
    update_camera_from_orbit();
    EXPECT_NEAR(length(scene_playback().from.eye - midway), 0.0f, 1e-4f);
    EXPECT_EQ(scene_playback().from.eye, state_.view_camera.eye);
    EXPECT_EQ(scene_playback().transition_clock, 0.0f);
    // Another restart, so the clock is back at zero and the earlier ticks count for nothing: it
    // takes two ticks of half a second to fill the whole second.
    go_to_scene(window_, 1);
    scene_playback_tick(0.5f);
    scene_playback_tick(0.5f);
    // Arrived: the projection follows, the timer stops, the scene line stays.
    EXPECT_NEAR(state_.orbit_target.x, 10.0f, 1e-5f);
    EXPECT_TRUE(state_.view_camera.ortho);
    EXPECT_EQ(state_.view_camera.ortho_height, 12.0f);
    EXPECT_FALSE(scene_playback().scene_playing);
    EXPECT_FALSE(timer_set());
    EXPECT_EQ(state_.status_text, "Back (2/2)");
}

TEST_F(SceneActions, ARunningAnimationStopsFirstWithoutAWord) {
    add_scenes({"", "", ""});
    // Starts the full animation through its menu command. scene_transition_only tells the two
    // kinds of playback apart: false here, true while go_to_scene is easing to a single scene.
    command(1507);
    ASSERT_TRUE(scene_playback().scene_playing);
    ASSERT_FALSE(scene_playback().scene_transition_only);
    go_to_scene(window_, 2);
    EXPECT_FALSE(scene_playback().scene_playing);
    EXPECT_FALSE(scene_playback().scene_transition_only);
    EXPECT_FALSE(timer_set());
    EXPECT_EQ(state_.status_text, "Scene 3 (3/3)");
    EXPECT_NEAR(state_.orbit_target.x, 20.0f, 1e-5f);
    // A later tick of a timer message already queued moves nothing.
    scene_playback_tick(0.033f);
    EXPECT_NEAR(state_.orbit_target.x, 20.0f, 1e-5f);
    EXPECT_EQ(state_.status_text, "Scene 3 (3/3)");
}

// --- the scene line and names --------------------------------------------------------------

TEST_F(SceneActions, TheSceneLineNamesTheSceneOrNoScenes) {
    // The index is used only when the scene has no name, and is shown counting from one: index 2
    // becomes "Scene 3".
    EXPECT_EQ(scene_display_name(scene_at({}, "Hall"), 4), "Hall");
    EXPECT_EQ(scene_display_name(scene_at({}), 2), "Scene 3");
    EXPECT_EQ(scene_display_name(scene_at({}, "Sân \xf0\x9f\x8c\xb3"), 0), "Sân \xf0\x9f\x8c\xb3");
    show_scene_status(0);
    EXPECT_EQ(state_.status_text, "No scenes");
    add_scenes({"Front", "", "Side"});
    struct Case {
        std::size_t index;
        const char* line;
    };
    // Index 3 equals the count and is the first one refused. The largest size_t wraps to 0 when
    // one is added, so a range check made on the shown number instead of the index would let it
    // through.
    for (const Case& c : {Case{0, "Front (1/3)"}, Case{1, "Scene 2 (2/3)"}, Case{2, "Side (3/3)"},
                          Case{3, "No scenes"}, Case{~std::size_t{0}, "No scenes"}}) {
        show_scene_status(c.index);
        EXPECT_EQ(state_.status_text, c.line) << c.index;
    }
}

TEST_F(SceneActions, TheDelaySettingKeepsTheTransitionAndTheLoop) {
    // A negative time means "leave this setting as it is". This call sets the transition to 1 s
    // and the loop off; the menu command then sets only the delay to 2 s. The second call passes
    // -1 for both times, so 1 s and 2 s remain and just the loop changes.
    set_scene_transitions(1.0f, -1.0f, 0);
    command(1516);
    EXPECT_EQ(state_.status_text, "Scene transitions 1 s, delay 2 s, loop off.");
    set_scene_transitions(-1.0f, -1.0f, 5);  // any other loop value is on
    EXPECT_EQ(state_.status_text, "Scene transitions 1 s, delay 2 s, loop on.");
    EXPECT_EQ(state_.scene_transition_s, 1.0f);
    EXPECT_EQ(state_.scene_delay_s, 2.0f);
}

// --- duplicate, rename, update ------------------------------------------------------------

TEST_F(SceneActions, RefusalsOnAnEmptyListChangeNothing) {
    struct Case {
        std::uint32_t key;
        CommandId id;
        const char* verb;
    };
    // Each action is tried twice, by its key and by its menu command, and must refuse in the same
    // words.
    for (const Case& c : {Case{'Q', 1505, "duplicate"}, Case{VK_OEM_COMMA, 1503, "rename"},
                          Case{VK_OEM_PERIOD, 1502, "update"}}) {
        // An index that fits no scene. With an empty list there is nothing to clamp it to, so it
        // has to come back as 4.
        chrome_input().current_scene_index = 4;
        ctrl_alt(c.key);
        EXPECT_EQ(state_.status_text, std::string("Scenes empty ") + kDash + " nothing to " + c.verb) << c.verb;
        // Emptied between the two ways in, or the text left by the key would satisfy the check on
        // the menu command.
        state_.status_text.clear();
        command(c.id);
        EXPECT_EQ(state_.status_text, std::string("Scenes empty ") + kDash + " nothing to " + c.verb) << c.verb;
        EXPECT_TRUE(state_.document.scenes.empty());
        EXPECT_EQ(state_.history.size(), 0u);
        EXPECT_EQ(chrome_input().current_scene_index, 4);
    }
}

TEST_F(SceneActions, DuplicateCopiesTheClampedCurrentSceneAndMovesToItsCamera) {
    add_scenes({"Front", "", "Side"});
    state_.document.scenes[2].props.saved = true;
    state_.document.scenes[2].props.fog = 0.9f;
    // Differs from the 0.9 stored in the scene, so the fog shows whether the copy's props were
    // applied along with its camera.
    state_.fog = 0.1f;
    // Index 9 clamps to 2, the scene "Side". Its copy goes to the end of the list at index 3,
    // hence "4/4", and looks at the same x = 20 as the original.
    chrome_input().current_scene_index = 9;  // past the list: the last one
    ctrl_alt('Q');
    ASSERT_EQ(state_.document.scenes.size(), 4u);
    EXPECT_EQ(state_.document.scenes[3].name, "Side copy");
    EXPECT_EQ(chrome_input().current_scene_index, 3);
    EXPECT_NEAR(state_.orbit_target.x, 20.0f, 1e-5f);
    EXPECT_EQ(state_.fog, 0.1f);  // only the camera applies
    EXPECT_EQ(state_.status_text, "Scene duplicated: Side copy (4/4).");
    EXPECT_EQ(newest_label(), "Duplicate Scene");
    // The menu entry does the same; an unnamed scene's copy.
    chrome_input().current_scene_index = 1;
    // The copy is appended even when the original stands in the middle: scene 1 is duplicated to
    // index 4, not to index 2.
    command(1505);
    ASSERT_EQ(state_.document.scenes.size(), 5u);
    EXPECT_EQ(state_.status_text, "Scene duplicated: " + state_.document.scenes[4].name + " (5/5).");
    EXPECT_EQ(chrome_input().current_scene_index, 4);
    // One undo takes the copy away.
    state_.history.undo();
    EXPECT_EQ(state_.document.scenes.size(), 4u);
}

TEST_F(SceneActions, RenameOffersTheShownNameAndStoresAUniqueTrimmedOne) {
    add_scenes({"Front", "Back", ""});
    chrome_input().current_scene_index = 2;
    struct Case {
        std::string typed;
        std::string stored;  // "" when nothing is renamed
        std::string status;
    };
    const std::string long_name(10000, 'x');
    // The rows build on each other, as all rename the same scene. "Front" is taken by scene 0 and
    // becomes "Front (2)"; typing "Front (2)" next keeps it, because a scene's own name does not
    // count as a clash. Blank input, also after trimming, renames nothing, and 10000 characters
    // are cut to 255.
    const Case cases[] = {
        {"  Garden  ", "Garden", "Scene renamed: Garden (3/3)."},
        {"Front", "Front (2)", "Scene renamed: Front (2) (3/3)."},
        {"Front (2)", "Front (2)", "Scene renamed: Front (2) (3/3)."},  // unchanged: renamed all the same
        {"   ", "", "kept"},
        {"", "", "kept"},
        {long_name, std::string(255, 'x'), "Scene renamed: " + std::string(255, 'x') + " (3/3)."},
    };
    // The name the scene should carry at this point. It changes only in rows that store something,
    // so after a blank row the next prompt must still offer the older name.
    std::string name = "";
    for (const Case& c : cases) {
        state_.status_text = "kept";
        const std::size_t steps = state_.history.size();
        answer(c.typed);
        ctrl_alt(VK_OEM_COMMA);
        EXPECT_EQ(caption_, "Rename Scene");
        EXPECT_EQ(offered_, name.empty() ? "Scene 3" : name) << c.typed.substr(0, 20);
        EXPECT_EQ(state_.status_text, c.status) << c.typed.substr(0, 20);
        if (!c.stored.empty()) name = c.stored;
        EXPECT_EQ(state_.document.scenes[2].name, name) << c.typed.substr(0, 20);
        // A refused name must leave no undo step, while storing an unchanged name still adds one.
        EXPECT_EQ(state_.history.size(), steps + (c.stored.empty() ? 0u : 1u)) << c.typed.substr(0, 20);
    }
    EXPECT_EQ(newest_label(), "Rename Scene");
    EXPECT_EQ(state_.document.scenes[0].name, "Front");
}

TEST_F(SceneActions, ACancelledOrBrokenRenameLeavesTheSceneWhole) {
    add_scenes({"Front", "Back"});
    // The clamped index is written back before the prompt is answered, so it reads 0 afterwards
    // even though the rename was cancelled.
    chrome_input().current_scene_index = -3;  // clamped to the first
    cancel();
    command(1503);
    EXPECT_EQ(offered_, "Front");
    EXPECT_EQ(state_.status_text, "Rename scene cancelled");
    EXPECT_EQ(state_.document.scenes[0].name, "Front");
    EXPECT_EQ(state_.history.size(), 0u);
    EXPECT_EQ(chrome_input().current_scene_index, 0);
    // Bytes that are no UTF-8 are stored as valid text.
    answer("Hall \xff\xc3(");
    command(1503);
    const std::string stored = state_.document.scenes[0].name;
    EXPECT_EQ(stored.rfind("Hall ", 0), 0u);
    // A trip through UTF-16 and back returns the same bytes only for valid UTF-8. The test thus
    // demands validity without fixing how the bad bytes are replaced: 0xff occurs nowhere in
    // UTF-8, and 0xc3 needs a continuation byte, which "(" is not.
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(stored)), stored);
    EXPECT_EQ(state_.status_text, "Scene renamed: " + stored + " (1/2).");
}

TEST_F(SceneActions, UpdateTakesTheLiveCameraAndPropsAndKeepsTheName) {
    add_scenes({"Front", "Back"});
    Scene& back = state_.document.scenes[1];
    // The photo and its match belong to the scene but not to the live view, so an update must
    // carry them over just like the name.
    back.photo = "photo.jpg";
    back.photo_match = {1, 2, 3};
    chrome_input().current_scene_index = 1;
    scene_at({-30, 5, 0}).apply_camera();
    state_.fog = 0.65f;
    state_.view_camera.ortho = true;
    state_.view_camera.ortho_height = 7.5f;
    update_camera_from_orbit();
    // A copy by value, taken before the key, so that later changes to the view cannot move the
    // expectation along with the result.
    const Camera live = state_.view_camera;
    ctrl_alt(VK_OEM_PERIOD);
    const Scene& updated = state_.document.scenes[1];
    EXPECT_EQ(updated.name, "Back");
    EXPECT_EQ(updated.photo, "photo.jpg");
    EXPECT_EQ(updated.photo_match.size(), 3u);
    EXPECT_EQ(updated.eye, live.eye);
    EXPECT_EQ(updated.target, live.target);
    EXPECT_EQ(updated.up, live.up);
    EXPECT_EQ(updated.fov, live.fov);
    EXPECT_TRUE(updated.props.saved);
    EXPECT_EQ(updated.props.fog, 0.65f);
    EXPECT_TRUE(updated.props.ortho);
    EXPECT_EQ(updated.props.ortho_height, 7.5f);
    EXPECT_EQ(state_.status_text, "Scene updated: Back (2/2).");
    EXPECT_EQ(newest_label(), "Update Scene");
    EXPECT_EQ(state_.document.scenes[0].target, (Vec3{0, 0, 0}));
    // Undo puts the old scene back; the menu entry updates the clamped current scene.
    state_.history.undo();
    // Undo restores the stored scene but does not move the view. That is why the second update
    // below, with index 8 clamped to 1, stores the same live target again.
    EXPECT_EQ(state_.document.scenes[1].target, (Vec3{10, 0, 0}));
    EXPECT_FALSE(state_.document.scenes[1].props.saved);
    chrome_input().current_scene_index = 8;
    command(1502);
    EXPECT_EQ(state_.document.scenes[1].target, live.target);
    EXPECT_EQ(chrome_input().current_scene_index, 1);
    EXPECT_EQ(state_.status_text, "Scene updated: Back (2/2).");
}

// --- the demo's scenes ---------------------------------------------------------------------

TEST_F(SceneActions, ADemoBringsItsScenesAndTheFirstBecomesCurrent) {
    struct Case {
        int built_scenes;
        std::int32_t current;
        std::int32_t want;
    };
    // An index outside the new list goes to the first scene here, not to the last as in duplicate:
    // 5 and 3 with three scenes give 0, and so does -1. Index 2 is still valid and stays. A demo
    // without scenes empties the list and leaves the index at 0.
    for (const Case& c : {Case{3, 5, 0}, Case{3, 3, 0}, Case{3, 2, 2}, Case{3, -1, 0}, Case{0, 0, 0}}) {
        Document built;
        for (int i = 0; i < c.built_scenes; ++i) built.scenes.push_back(scene_at({}, "Demo"));
        state_.document.scenes = {scene_at({}, "Old")};
        chrome_input().current_scene_index = c.current;
        adopt_demo_scenes(built);
        EXPECT_EQ(state_.document.scenes.size(), static_cast<std::size_t>(c.built_scenes));
        // The scenes are taken out of the built document, not copied, so a caller must not expect
        // to find them there afterwards.
        EXPECT_TRUE(built.scenes.empty());
        EXPECT_EQ(chrome_input().current_scene_index, c.want) << c.current;
    }
    add_scenes({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"});
    // Index 1 is valid in the list being replaced. Loading still has to end at 0 with the camera
    // on the first scene, so neither the old index nor the old view may survive.
    chrome_input().current_scene_index = 1;
    do_load_demo_model(false);
    ASSERT_FALSE(state_.document.scenes.empty());
    EXPECT_EQ(chrome_input().current_scene_index, 0);
    EXPECT_NEAR(state_.orbit_target.x, state_.document.scenes[0].target.x, 1e-4f);
    EXPECT_EQ(state_.status_text, "Demo townhouse loaded");
}

}  // namespace
}  // namespace zelkor::testing
