/*
 * Draws a finished canvas with one shader program, one streamed vertex buffer, a glyph atlas and a
 * cache of image textures. build() must succeed on the current context before draw() does
 * anything. Each draw copies the canvas vertices, appends glyph quads for the text batches,
 * uploads the lot and walks the batches in order. Adjacent ranges with equal state are held back
 * and joined into one call, so pending vertices have to be flushed before any state they depend on
 * changes. reset() forgets the GL objects so that build() can make new ones.
 */
#include "render/gl/overlay_renderer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "render/gl/gl_entry_points.h"
#include "render/gl/gl_programs.h"
#include "render/gl/glyph_atlas.h"

namespace zelkor {

// Positions arrive in clip space and pass straight through. The noperspective output matches
// strokes, whose along and across distances are linear in screen pixels even when the two ends
// differ in w. The flat values are equal at all vertices of a primitive. Attribute locations must
// agree with the indices set up in build().
std::string overlay_vertex_source() {
    return "#version 330 core\n"
           "layout(location = 0) in vec4 a_pos;\n"
           "layout(location = 1) in vec2 a_uv;\n"
           "layout(location = 2) in vec4 a_p;\n"
           "layout(location = 3) in vec2 a_pm;\n"
           "layout(location = 4) in vec4 a_color;\n"
           "noperspective out vec2 v_uv;\n"
           "flat out vec4 v_p;\n"
           "flat out float v_phase;\n"
           "flat out int v_mode;\n"
           "flat out vec4 v_color;\n"
           "void main() {\n"
           "    gl_Position = a_pos;\n"
           "    v_uv = a_uv;\n"
           "    v_p = a_p;\n"
           "    v_phase = a_pm.x;\n"
           "    v_mode = int(a_pm.y + 0.5);\n"
           "    v_color = a_color;\n"
           "}\n";
}

std::string overlay_fragment_source() {
    return "#version 330 core\n"
           "noperspective in vec2 v_uv;\n"
           "flat in vec4 v_p;\n"
           "flat in float v_phase;\n"
           "flat in int v_mode;\n"
           "flat in vec4 v_color;\n"
           "uniform sampler2D u_atlas;\n"
           "uniform sampler2D u_image;\n"
           "uniform float u_alpha_mul;\n"
           "out vec4 o_color;\n"
           "void main() {\n"
           "    vec4 c = v_color;\n"
           "    if (v_mode == 1 || v_mode == 2) {\n"
           "        float along = v_uv.x;\n"
           "        float across = v_uv.y;\n"
           "        float hw = v_p.x;\n"
           "        float len = v_p.y;\n"
           "        float d = abs(across);\n"
           "        if (v_mode == 2) d = length(vec2(along - clamp(along, 0.0, len), across));\n"
           "        float coverage = clamp(hw + 0.5 - d, 0.0, 1.0);\n"
           "        if (v_mode == 1)\n"
           "            coverage *= clamp(along + 0.5, 0.0, 1.0) * clamp(len - along + 0.5, 0.0, 1.0);\n"
           // A dash boundary exactly on a pixel centre belongs to the later dash: the
           // small shift keeps interpolation error from deciding it either way.
           "        if (v_p.z > 0.0 && mod(v_phase + along + 1.0 / 64.0, v_p.z + v_p.w) >= v_p.z) discard;\n"
           "        c.a *= coverage;\n"
           "    } else if (v_mode == 3) {\n"
           "        float lum = dot(c.rgb, vec3(0.299, 0.587, 0.114));\n"
           "        c.a *= pow(texture(u_atlas, v_uv).r, mix(2.3, 1.0, lum));\n"
           "    } else if (v_mode == 4) {\n"
           "        vec4 image = texture(u_image, v_uv);\n"
           "        c = vec4(image.rgb, image.a * c.a);\n"
           "    } else if (v_mode == 5) {\n"
           "        ivec2 p = ivec2(gl_FragCoord.xy);\n"
           "        if (((p.x + p.y) & 1) == 1) discard;\n"
           "    }\n"
           "    c.a *= u_alpha_mul;\n"
           "    if (c.a <= 0.0) discard;\n"
           "    o_color = c;\n"
           "}\n";
}

namespace {

// A steady clock, so changes to the system time cannot distort a measured interval.
double clock_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The atlas texture on the current context (GL_R8, nearest, clamped).
class AtlasTexture final : public GlyphAtlasTexture {
  public:
    std::uint32_t texture = 0;

    // Replaces the texture, or just deletes it when size is 0 or less. The new one is zero-filled,
    // so texels not yet uploaded have no coverage.
    void reset(std::int32_t size) override {
        if (texture) glDeleteTextures(1, &texture);
        texture = 0;
        if (size <= 0) return;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        const std::vector<std::uint8_t> zeros(std::size_t(size) * std::size_t(size), 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    void upload(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                const std::uint8_t* coverage) override {
        if (!texture) return;
        glBindTexture(GL_TEXTURE_2D, texture);
        // Coverage rows are tightly packed bytes. Under the default alignment of 4, a glyph 5
        // pixels wide would be read as 8 bytes per row and come out skewed. The default is put
        // back afterwards.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RED, GL_UNSIGNED_BYTE, coverage);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
};

// Remembers what was last uploaded for an image id. The pixel pointer is kept for comparison only
// and is not read through later.
struct ImageTexture {
    std::uint32_t texture = 0;
    std::uintptr_t version = 0;
    std::int32_t width = 0, height = 0;
    const std::uint8_t* pixels = nullptr;
};

// Compiles one stage; a failure writes the compiler log to the diagnostic output.
std::uint32_t compile_overlay_shader(std::uint32_t stage, const std::string& source) {
    auto& g = gl::gl_entry_points();
    const std::uint32_t shader = g.glCreateShader(stage);
    if (!shader) return 0;
    const char* text = source.c_str();
    g.glShaderSource(shader, 1, &text, nullptr);
    g.glCompileShader(shader);
    GLint status = 0;
    g.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    // The log is fetched on success too, so that the hook sees warnings and can turn a compiled
    // shader into a failure.
    char log[1024] = {0};
    g.glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    std::string message = log;
    if (status && gl::compile_hook() && !gl::compile_hook()("overlay", message)) status = 0;
    if (!status) {
        std::fprintf(stderr, "Zelkor overlay shader: %.1023s\n", message.c_str());
        g.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

struct OverlayRenderer::Impl {
    std::uint32_t program = 0, vao = 0, vbo = 0;
    // Size in bytes of the buffer's storage; 0 makes the next draw choose one.
    std::uint64_t vbo_capacity = 0;
    std::int32_t u_atlas = -1, u_image = -1, u_alpha_mul = -1;
    AtlasTexture atlas_texture;
    GlyphAtlas atlas{&atlas_texture};
    std::int32_t atlas_resets = 0;
    std::unordered_map<std::uintptr_t, ImageTexture> image_textures;
    std::vector<OverlayVertex> vertices;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> glyph_ranges;  // per batch
    std::uint64_t image_uploads = 0;
    std::int32_t draw_calls = 0;

    // The pending run of adjacent vertex ranges, drawn as one call.
    std::uint32_t run_first = 0, run_count = 0;
    // Draws the pending run with whatever state is current, so it has to come before a state
    // change, not after it.
    void flush() {
        if (run_count) {
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run_first), static_cast<GLsizei>(run_count));
            ++draw_calls;
        }
        run_count = 0;
    }
    // Joins a range that starts where the pending run ends: 0 to 6 followed by 6 to 12 becomes one
    // call of 12 vertices. A gap draws the old run first. Empty ranges are ignored and do not
    // break a run.
    void append(std::uint32_t first, std::uint32_t count) {
        if (!count) return;
        if (run_count && run_first + run_count == first) {
            run_count += count;
            return;
        }
        flush();
        run_first = first;
        run_count = count;
    }

    // Depth test state within one draw: 0 not yet set, 1 off, 2 on.
    int depth_state = 0;
    // Returns without flushing when the test is already off, which lets neighbouring batches join.
    void depth_off() {
        if (depth_state == 1) return;
        flush();
        glDisable(GL_DEPTH_TEST);
        depth_state = 1;
    }
    void depth_on() {
        if (depth_state == 2) return;
        flush();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        depth_state = 2;
    }

    // Works on the active texture unit, which the caller selects first. A new id gets an entry
    // with texture 0 and so always uploads. Later calls upload again only if the version, size or
    // pixel address differs, so pixels changed in place need a new version.
    void bind_image(const OverlayImage& image) {
        ImageTexture& t = image_textures[image.id];
        glBindTexture(GL_TEXTURE_2D, t.texture);
        if (t.texture && t.version == image.version && t.width == image.width && t.height == image.height &&
            t.pixels == image.pixels)
            return;
        if (!t.texture) {
            glGenTextures(1, &t.texture);
            glBindTexture(GL_TEXTURE_2D, t.texture);
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     image.pixels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        t.version = image.version;
        t.width = image.width;
        t.height = image.height;
        t.pixels = image.pixels;
        ++image_uploads;
    }

    // Lays out every text batch after the canvas vertices; false when one did not fit.
    bool layout(const OverlayCanvas& canvas) {
        // Canvas vertices go first, so each batch's own offset stays valid in the combined list.
        // Assigning afresh also discards glyphs from a failed attempt.
        vertices.assign(canvas.vertices.begin(), canvas.vertices.end());
        // Indexed like the batches. Entries start empty, so text not reached after a failure draws
        // nothing.
        glyph_ranges.assign(canvas.batches.size(), {0, 0});
        for (std::size_t i = 0; i < canvas.batches.size(); ++i) {
            const OverlayBatch& b = canvas.batches[i];
            if (b.kind != kBatchText) continue;
            const std::size_t first = vertices.size();
            const bool ok = atlas.layout_text_run(canvas, b, vertices);
            glyph_ranges[i] = {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(vertices.size() - first)};
            if (!ok) return false;
        }
        return true;
    }
};

OverlayRenderer::OverlayRenderer() : impl_(std::make_unique<Impl>()) {}
OverlayRenderer::~OverlayRenderer() = default;

OverlayRenderer& overlay_renderer() {
    static OverlayRenderer renderer;
    return renderer;
}

// Does nothing when already built. The program name is stored only after linking, so a failed
// attempt leaves the renderer unbuilt and can be repeated.
bool OverlayRenderer::build() {
    Impl& r = *impl_;
    if (r.program) return true;
    if (!gl::gl_entry_points_loaded()) return false;
    auto& g = gl::gl_entry_points();
    const std::uint32_t vs = compile_overlay_shader(GL_VERTEX_SHADER, overlay_vertex_source());
    if (!vs) return false;
    const std::uint32_t fs = compile_overlay_shader(GL_FRAGMENT_SHADER, overlay_fragment_source());
    if (!fs) {
        g.glDeleteShader(vs);
        return false;
    }
    const std::uint32_t program = g.glCreateProgram();
    g.glAttachShader(program, vs);
    g.glAttachShader(program, fs);
    g.glLinkProgram(program);
    // The linked program no longer needs the shader objects, so they are released whether or not
    // linking worked.
    g.glDeleteShader(vs);
    g.glDeleteShader(fs);
    GLint linked = 0;
    g.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        g.glDeleteProgram(program);
        return false;
    }
    r.program = program;
    r.u_atlas = g.glGetUniformLocation(program, "u_atlas");
    r.u_image = g.glGetUniformLocation(program, "u_image");
    r.u_alpha_mul = g.glGetUniformLocation(program, "u_alpha_mul");
    g.glGenVertexArrays(1, &r.vao);
    g.glGenBuffers(1, &r.vbo);
    g.glBindVertexArray(r.vao);
    g.glBindBuffer(GL_ARRAY_BUFFER, r.vbo);
    constexpr GLsizei stride = sizeof(OverlayVertex);
    struct Attribute {
        GLuint index;
        GLint components;
        std::size_t offset;
    };
    for (const Attribute& a : {Attribute{0, 4, offsetof(OverlayVertex, a_pos)},
                               Attribute{1, 2, offsetof(OverlayVertex, a_uv)},
                               Attribute{2, 4, offsetof(OverlayVertex, a_p)},
                               Attribute{3, 2, offsetof(OverlayVertex, a_pm)}}) {
        g.glEnableVertexAttribArray(a.index);
        g.glVertexAttribPointer(a.index, a.components, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const void*>(a.offset));
    }
    g.glEnableVertexAttribArray(4);
    // Normalised bytes reach the shader as 0 to 1, so alpha 128 arrives as about 0.502.
    g.glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<const void*>(offsetof(OverlayVertex, a_color)));
    g.glBindVertexArray(0);
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    r.vbo_capacity = 0;
    r.atlas.reset_atlas(GlyphAtlas::kFirstSize);
    return true;
}

bool OverlayRenderer::is_built() const { return impl_->program != 0; }

// Sets the names to zero without deleting the objects, so it needs no current context. It fits the
// case where the owning context is already gone.
void OverlayRenderer::reset() {
    Impl& r = *impl_;
    r.program = r.vao = r.vbo = 0;
    r.vbo_capacity = 0;
    r.u_atlas = r.u_image = r.u_alpha_mul = -1;
    // Cleared directly because a stale name would be passed to glDeleteTextures at the next atlas
    // reset, where it could belong to a different texture.
    r.atlas_texture.texture = 0;
    r.atlas.forget_texture();
    r.image_textures.clear();
}

double OverlayRenderer::draw(const OverlayCanvas& canvas) {
    Impl& r = *impl_;
    // Cleared before the early return, so a draw with nothing to do reports zero calls.
    r.draw_calls = 0;
    if (!r.program || canvas.batches.empty()) return 0.0;
    const double start = clock_ms();
    auto& g = gl::gl_entry_points();
    // When text does not fit, the atlas is emptied and enlarged to at least kGrownSize, then all
    // text is laid out again, since quads made earlier refer to old atlas positions.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (r.layout(canvas)) break;
        ++r.atlas_resets;
        r.atlas.reset_atlas(std::max(r.atlas.atlas_size(), GlyphAtlas::kGrownSize));
    }
    const std::uint64_t bytes = r.vertices.size() * sizeof(OverlayVertex);
    g.glBindBuffer(GL_ARRAY_BUFFER, r.vbo);
    // 1260 vertices of 52 bytes take 65520 bytes, the most that fit in 65536. Larger frames get
    // exactly their size, and the capacity never shrinks between draws.
    if (r.vbo_capacity < bytes) r.vbo_capacity = r.vertices.size() <= 1260 ? 65536 : bytes;
    // Passing null asks for new storage, so the driver need not wait for earlier draws that still
    // read the old contents.
    g.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.vbo_capacity), nullptr, GL_STREAM_DRAW);
    if (bytes) g.glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), r.vertices.data());

    // These two switches are put back at the end. Depth writes, the depth function and the texture
    // bindings end at fixed values instead.
    const bool blend_was = glIsEnabled(GL_BLEND);
    const bool depth_was = glIsEnabled(GL_DEPTH_TEST);
    glViewport(0, 0, canvas.width, canvas.height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The overlay tests against the scene's depth but never writes its own, so overlay batches
    // cannot hide one another through the depth buffer.
    glDepthMask(GL_FALSE);
    // Triangles arrive in either winding, because polygons keep the order of the caller's points.
    glDisable(GL_CULL_FACE);
    g.glUseProgram(r.program);
    g.glUniform1i(r.u_atlas, 0);
    g.glUniform1i(r.u_image, 1);
    g.glUniform1f(r.u_alpha_mul, 1.0f);
    g.glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r.atlas_texture.texture);
    g.glBindVertexArray(r.vao);
    // Marks the depth state as unknown, so the first batch sets it whatever the caller left
    // enabled.
    r.depth_state = 0;
    r.run_count = 0;
    for (std::size_t i = 0; i < canvas.batches.size(); ++i) {
        const OverlayBatch& b = canvas.batches[i];
        if (b.kind == kBatchGeometry) {
            if (b.depth_mode == 0) {
                r.depth_off();
                r.append(b.first, b.count);
            } else if (b.depth_mode == 1) {
                r.depth_on();
                r.append(b.first, b.count);
            } else {
                // The part behind the scene dimmed, then the part in front at full strength.
                r.flush();
                glEnable(GL_DEPTH_TEST);
                r.depth_state = 2;
                // GL_GREATER and GL_LEQUAL are complements, so each fragment passes in exactly one
                // of the two passes. The flushes between them keep the dimming factor from
                // reaching the second pass.
                glDepthFunc(GL_GREATER);
                g.glUniform1f(r.u_alpha_mul, b.hidden_alpha);
                r.append(b.first, b.count);
                r.flush();
                glDepthFunc(GL_LEQUAL);
                g.glUniform1f(r.u_alpha_mul, 1.0f);
                r.append(b.first, b.count);
                r.flush();
            }
        } else if (b.kind == kBatchText) {
            r.depth_off();
            // Glyph quads of successive text batches lie next to each other, so they usually share
            // one call.
            r.append(r.glyph_ranges[i].first, r.glyph_ranges[i].second);
        } else {
            // Earlier geometry must be drawn before the image texture and blend function change.
            r.flush();
            r.depth_off();
            const auto image = std::find_if(canvas.images.begin(), canvas.images.end(),
                                            [&](const OverlayImage& im) { return im.id == b.image; });
            if (image == canvas.images.end() || b.count < 6) continue;
            // Images use unit 1, so the atlas stays bound on unit 0 for the text that follows.
            g.glActiveTexture(GL_TEXTURE1);
            r.bind_image(*image);
            g.glActiveTexture(GL_TEXTURE0);
            // An image behind the model shows only where the frame is transparent.
            if (b.behind) glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
            r.append(b.first, 6);
            r.flush();
            if (b.behind) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
    }
    // The last run is still pending after the loop and would otherwise be lost.
    r.flush();
    g.glBindVertexArray(0);
    g.glUseProgram(0);
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    g.glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    g.glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    if (depth_was) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    if (blend_was) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    // Covers the CPU time for layout, upload and issuing calls; the GPU may still be working.
    return clock_ms() - start;
}

// Needs a built program and an atlas texture, and otherwise returns false without touching the
// atlas.
bool OverlayRenderer::warm_glyphs(const FontSpec& font, std::u16string_view text, int limit) {
    Impl& r = *impl_;
    if (!r.program || !r.atlas_texture.texture) return false;
    return r.atlas.warm_glyphs(font, text, limit);
}

std::int32_t OverlayRenderer::atlas_size() const { return impl_->atlas.atlas_size(); }
// Counts the resets forced by text that did not fit, not the one made by build().
std::int32_t OverlayRenderer::atlas_resets() const { return impl_->atlas_resets; }
std::uint64_t OverlayRenderer::glyphs_made() const { return impl_->atlas.glyphs_made(); }
// A running total that reset() leaves alone.
std::uint64_t OverlayRenderer::image_uploads() const { return impl_->image_uploads; }
std::int32_t OverlayRenderer::last_draw_calls() const { return impl_->draw_calls; }
const GlyphAtlas& OverlayRenderer::atlas() const { return impl_->atlas; }

}  // namespace zelkor
