// The frame sync of the GPU viewport before each full upload: the atlas brought in step
// (span "atlas") and uploaded (span "atlasup") only when a material has a tile, the atlas
// changed or the view holds none, and the model's root mesh draws a tiled material; the
// atlas questions themselves; and the loading progress left alone when nothing is pending.
#include <gtest/gtest.h>

#include "app/view/material_atlas.h"
#include "app/services/perf_trace.h"
#include "app/view/viewport_presentation.h"
#include "core/mesh/mesh.h"
#include "shell_fixture.h"

namespace zelkor {
namespace {

class FrameSync : public testing::ShellTest {
  protected:
    FrameSync() {
        state_.root_mesh = &state_.document.model_mesh();
        state_.root_mesh->clear();
        texture_atlas() = TextureAtlasState{};
        while (state_.materials.materials().size() < 3) state_.materials.add(Material{});
        // The spans are written only while the trace is on.
        log_ = std::tmpfile();
        set_perf_log_for_testing(log_);
    }
    ~FrameSync() override {
        set_perf_log_for_testing(nullptr);
        if (log_) std::fclose(log_);
        state_.gpu_viewport.atlas_texture = 0;  // never a real texture here
        texture_atlas() = TextureAtlasState{};
    }
    // One triangle with front material FRONT and back material BACK; its face id.
    std::uint32_t triangle(std::int32_t front, std::int32_t back) {
        Mesh& m = *state_.root_mesh;
        const std::uint32_t a = m.add_vertex({0, 0, 0});
        const std::uint32_t b = m.add_vertex({1, 0, 0});
        const std::uint32_t c = m.add_vertex({0, 1, 0});
        const std::uint32_t f = *m.add_triangle(a, b, c);
        m.faces().write(f).material = front;
        m.faces().write(f).extras.back_material = back;
        return f;
    }
    // Runs one frame sync; whether it uploaded the atlas (its span in the phase line).
    bool sync_uploads() {
        perf_trace().phase_line.clear();
        GpuFrameStats stats;
        prepare_viewport_frame(nullptr, -1, stats);
        EXPECT_NE(perf_trace().phase_line.find(" atlas "), std::string::npos)
            << perf_trace().phase_line;
        return perf_trace().phase_line.find(" atlasup ") != std::string::npos;
    }
    std::FILE* log_ = nullptr;
    void slots(std::vector<std::int32_t> table, bool changed) {
        TextureAtlasState& a = texture_atlas();
        a.atlas_slot_of_material = std::move(table);
        a.atlas_slot_of_material.resize(state_.materials.materials().size(), -1);
        a.pixels.assign(std::size_t{kMaterialAtlasSize} * kMaterialAtlasSize * 4, 0);
        a.changed = changed;
    }
};

TEST_F(FrameSync, TheAtlasIsUploadedOnlyWhenATiledMaterialIsDrawn) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> table;
        std::int32_t front, back;
        bool changed;
        std::uint32_t texture;  // what the view holds already
        bool kill_face;
        bool uploads;
    };
    const Case cases[] = {
        {"no tile at all, though changed", {-1, -1, -1}, 1, -1, true, 0, false, false},
        {"a tile no face draws", {-1, 0, -1}, 2, -1, true, 0, false, false},
        {"a tile the front draws", {-1, 0, -1}, 1, -1, true, 0, false, true},
        {"a tile the back draws", {-1, 0, -1}, 2, 1, true, 0, false, true},
        {"only a dead face draws it", {-1, 0, -1}, 1, -1, true, 0, true, false},
        {"unchanged, the view has none yet", {-1, 0, -1}, 1, -1, false, 0, false, true},
        {"unchanged and already held", {-1, 0, -1}, 1, -1, false, 7, false, false},
        {"changed and already held", {-1, 0, -1}, 1, -1, true, 7, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state_.root_mesh->clear();
        const std::uint32_t f = triangle(c.front, c.back);
        if (c.kill_face) state_.root_mesh->faces().write(f).alive = 0;
        slots(c.table, c.changed);
        state_.gpu_viewport.atlas_texture = c.texture;
        EXPECT_EQ(sync_uploads(), c.uploads);
        // An upload clears the changed flag; no upload leaves it as it was.
        EXPECT_EQ(texture_atlas().changed, c.uploads ? false : c.changed);
    }
}

TEST_F(FrameSync, AnAtlasWithoutAllItsPixelsIsNeverUploaded) {
    triangle(1, -1);
    slots({-1, 0, -1}, true);
    texture_atlas().pixels.resize(100);
    EXPECT_FALSE(sync_uploads());
    EXPECT_TRUE(texture_atlas().changed);
}

TEST_F(FrameSync, TheSlotTableFollowsTheLibrarySize) {
    sync_texture_atlas();
    EXPECT_EQ(texture_atlas().atlas_slot_of_material, std::vector<std::int32_t>(3, -1));
    EXPECT_TRUE(texture_atlas().changed);
    // The same library again changes nothing.
    texture_atlas().changed = false;
    texture_atlas().atlas_slot_of_material[1] = 4;
    sync_texture_atlas();
    EXPECT_FALSE(texture_atlas().changed);
    EXPECT_EQ(texture_atlas().atlas_slot_of_material[1], 4);
    state_.materials.add(Material{});
    sync_texture_atlas();
    EXPECT_EQ(texture_atlas().atlas_slot_of_material, std::vector<std::int32_t>(4, -1));
    EXPECT_TRUE(texture_atlas().changed);
}

TEST_F(FrameSync, AtlasQuestions) {
    EXPECT_FALSE(atlas_has_slots({}));
    EXPECT_FALSE(atlas_has_slots({-1, -1}));
    EXPECT_TRUE(atlas_has_slots({-1, 0}));
    Mesh mesh;
    const std::uint32_t a = mesh.add_vertex({0, 0, 0});
    const std::uint32_t b = mesh.add_vertex({1, 0, 0});
    const std::uint32_t c = mesh.add_vertex({0, 1, 0});
    const std::uint32_t f = *mesh.add_triangle(a, b, c);
    struct Case {
        std::int32_t front, back;
        bool uses;
    };
    // Materials out of the table, negative ones and untiled ones never count.
    for (const Case k : {Case{0, -1, false}, Case{1, -1, true}, Case{-1, 1, true},
                         Case{5, 7, false}, Case{-3, 2, false}}) {
        mesh.faces().write(f).material = k.front;
        mesh.faces().write(f).extras.back_material = k.back;
        EXPECT_EQ(mesh_uses_atlas(mesh, {-1, 3, -1}), k.uses) << k.front << " " << k.back;
    }
    // A group's tiled face counts as well as the root mesh's.
    texture_atlas().atlas_slot_of_material = {-1, 3, -1};
    EXPECT_FALSE(document_uses_atlas());
    SceneNode* g = state_.document.create_group(state_.document.root(), "G");
    const std::uint32_t ga = g->mesh.add_vertex({0, 0, 0});
    const std::uint32_t gb = g->mesh.add_vertex({1, 0, 0});
    const std::uint32_t gc = g->mesh.add_vertex({0, 1, 0});
    g->mesh.faces().write(*g->mesh.add_triangle(ga, gb, gc)).material = 1;
    EXPECT_TRUE(document_uses_atlas());
}

TEST_F(FrameSync, AFrameWithNothingPendingLeavesTheStatusAlone) {
    triangle(0, -1);
    state_.status_text = "Line drawn.";
    state_.scene_dirty = true;
    GpuFrameStats stats;
    prepare_viewport_frame(nullptr, -1, stats);
    EXPECT_EQ(state_.status_text, "Line drawn.");
    EXPECT_FALSE(state_.chunks_pending);
    EXPECT_FALSE(state_.scene_dirty);
}

}  // namespace
}  // namespace zelkor
