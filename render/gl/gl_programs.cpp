/*
 * Generates the GLSL text for the viewport's shaders, then compiles and links it into GL programs
 * and looks up their uniform locations. Sources are assembled from shared pieces: a block of
 * colour constants and lighting helpers for most fragment shaders, and a block of placement
 * attributes for the vertex shaders that draw instances. On the GL side build_programs sets a
 * label, link_program compiles the stages and joins them, and each result goes into the build log
 * under that label. The GL calls go through the entry point table, so the table must be loaded and
 * the context current before a build starts.
 */
#include "render/gl/gl_programs.h"

#include <cmath>
#include <cstdio>

#include "render/gl/gl_entry_points.h"
#include "render/gl/gpu_viewport.h"

namespace zelkor::gl {
namespace {

// Null means no hook. compile_shader consults it after a successful compile, so it has to be set
// before build_programs runs to have an effect on that build. It is a plain global with no
// locking.
CompileHook g_hook = nullptr;

// The search resumes after the inserted text, so a replacement that contains the searched word is
// not replaced again. The searched string must not be empty: an empty one matches at every
// position and the loop would not end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
    return s;
}

// Needs the constants of colour_defines in front of it. zelkor_bg works in 0 to 255 units and
// divides at the end, so the dither, from -0.46875 to +0.46875, moves a channel by less than half
// an 8-bit step. The vignette term t is 0 at the centre pixel and 1 at a corner, where a strength
// of 1 leaves a factor of 0.6. Points outside the shadow map count as lit; inside, nine
// comparisons are averaged, with a shift along the normal and a small depth bias against
// self-shadowing.
const char* kPrelude = R"(uniform float u_exposure;
uniform float u_vignette;
uniform vec2 u_resolution;
uniform vec2 u_sky;
uniform float u_shadow_on;
uniform mat4 u_light_mvp;
uniform sampler2DShadow u_shadow_map;
uniform float u_shadow_texel;

vec3 zelkor_post(vec3 colour) {
    vec3 c = colour * u_exposure;
    if (u_vignette > 0.0) {
        vec2 centre = (u_resolution - 1.0) * 0.5;
        vec2 d = (gl_FragCoord.xy - 0.5) - centre;
        float cc = dot(centre, centre);
        float t = cc > 1e-6 ? dot(d, d) / cc : 0.0;
        c *= 1.0 - u_vignette * 0.4 * t * t;
    }
    return clamp(c, 0.0, 1.0);
}

float zelkor_dither() {
    const float m[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                  3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
    int x = int(gl_FragCoord.x) & 3;
    int y = (int(u_sky.y) - 1 - int(gl_FragCoord.y)) & 3;
    return (m[y * 4 + x] + 0.5) / 16.0 - 0.5;
}

vec3 zelkor_bg(float z) {
    vec3 c;
    if (z >= 0.0) {
        float top = u_sky.y * (1.0 + SKY_OVERSHOOT);
        float span = top - u_sky.x;
        float t = span > 1e-3 ? clamp((top - gl_FragCoord.y) / span, 0.0, 1.0) : 1.0;
        c = mix(SKY_TOP, SKY_HORIZON, t) + vec3(zelkor_dither());
    } else {
        c = GROUND;
    }
    return clamp(c, 0.0, 255.0) / 255.0;
}

float zelkor_sun_visibility(vec3 p, vec3 n) {
    if (u_shadow_on < 0.5) return 1.0;
    vec4 l = u_light_mvp * vec4(p + n * (u_shadow_texel * 1.5), 1.0);
    vec3 q = l.xyz / l.w * 0.5 + 0.5;
    if (q.x <= 0.0 || q.x >= 1.0 || q.y <= 0.0 || q.y >= 1.0 || q.z >= 1.0) return 1.0;
    vec2 texel = 1.0 / vec2(textureSize(u_shadow_map, 0));
    float s = 0.0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            s += texture(u_shadow_map, vec3(q.xy + vec2(float(i), float(j)) * texel, q.z - 0.0015));
    return s / 9.0;
}
)";

// The four columns of the placement matrix, then a_inst, whose x can override the highlight of the
// vertices. A shader that takes this block must keep its own attributes off locations 6 to 10.
const char* kPlacement = R"(layout(location = 6) in vec4 a_m0;
layout(location = 7) in vec4 a_m1;
layout(location = 8) in vec4 a_m2;
layout(location = 9) in vec4 a_m3;
layout(location = 10) in vec4 a_inst;
)";

// GLSL wants #version before any declaration, so the block cannot simply be put in front: head
// carries the version line and the shader's own attributes, rest carries the uniforms, outputs and
// main.
std::string with_placement(const std::string& head, const std::string& rest) {
    return head + kPlacement + rest;
}

}  // namespace

// Builds the number from integers, so the decimal separator is a point whatever the locale; a
// comma would break the GLSL. For example 0.05 with n = 4 scales to 500, giving "0" and "500",
// which is padded to "0.0500". The scaled value must fit a long long, and n must not be negative.
std::string fixed_decimal(double value, int n) {
    const double scaled = value * std::pow(10.0, n);
    const long long r = std::llround(scaled);  // half away from zero
    const unsigned long long a = static_cast<unsigned long long>(r < 0 ? -r : r);
    unsigned long long p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    // The sign is written separately because the whole part may be 0: -0.5 with n = 1 gives r = -5
    // and a / p = 0, which alone would lose the minus. A value that rounds to zero gets no sign.
    std::string out = r < 0 ? "-" : "";
    out += std::to_string(a / p);
    if (n > 0) {
        std::string frac = std::to_string(a % p);
        // Without the leading zeros 0.05 would come out as 0.500. The remainder is below p, so it
        // has at most n digits and the padding count cannot go negative.
        out += "." + std::string(static_cast<std::size_t>(n) - frac.size(), '0') + frac;
    }
    return out;
}

std::string glsl_vec3(double x, double y, double z, int n) {
    return "vec3(" + fixed_decimal(x, n) + ", " + fixed_decimal(y, n) + ", " + fixed_decimal(z, n) +
           ")";
}

// Two scales are mixed here. The sky and ground colours are in 0 to 255 units because zelkor_bg
// divides by 255; the face colours are in 0 to 1. BACK_FACE is used as an albedo before the face
// shader's square root, so 0.4035986 shows as about 0.6353, or 162 of 255, when the lighting
// factor is 1. SELECT_BLUE is written out directly, without that root. GROUND_SHADOW is the factor
// left on the ground in full shadow.
std::string colour_defines() {
    std::string s;
    s += "#define SKY_TOP " + glsl_vec3(0, 154, 217, 4) + "\n";
    s += "#define SKY_HORIZON " + glsl_vec3(191.25, 229.25, 245.25, 4) + "\n";
    s += "#define SKY_OVERSHOOT " + fixed_decimal(0.05, 4) + "\n";
    s += "#define GROUND " + glsl_vec3(191, 191, 198, 4) + "\n";
    s += "#define GROUND_SHADOW " + fixed_decimal(0.7, 4) + "\n";
    s += "#define BACK_FACE " + glsl_vec3(0.4035986, 0.5150173, 0.6029066, 5) + "\n";
    s += "#define FRONT_FACE " + glsl_vec3(1, 1, 1, 5) + "\n";
    s += "#define SELECT_BLUE " + glsl_vec3(0, 0, 1, 4) + "\n";
    return s;
}

// The order matters: the version line first, then the constants, then the prelude that uses them.
// The body must not bring its own #version or declare the prelude's uniforms again.
std::string fragment_source(const std::string& body) {
    return "#version 330 core\n" + colour_defines() + kPrelude + body;
}

// Normals go through the cofactor matrix, which stays correct under uneven scaling and needs no
// inverse. A mirrored placement has a negative determinant and turns the cofactor normals round,
// so they are negated: with x scaled by -1, normal (1,0,0) first stays (1,0,0) and then becomes
// (-1,0,0). v_flip passes the mirroring on, because it also reverses the winding that
// gl_FrontFacing reports.
std::string face_vertex_source() {
    // a_inst.x at or above 0 sets the highlight for the whole instance; a negative value leaves
    // the per-vertex a_hl in charge.
    return with_placement(R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_surface;
layout(location = 4) in vec2 a_uv;
layout(location = 5) in float a_hl;
)",
                          R"(uniform mat4 u_mvp;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec4 v_surface;
out vec2 v_uv;
out float v_hl;
out float v_flip;
void main() {
    mat4 m = mat4(a_m0, a_m1, a_m2, a_m3);
    vec3 c0 = m[0].xyz, c1 = m[1].xyz, c2 = m[2].xyz;
    float det = dot(c0, cross(c1, c2));
    vec3 n = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1)) * a_normal;
    v_normal = det < 0.0 ? -n : n;
    v_color = a_color;
    v_surface = a_surface;
    v_uv = a_uv;
    vec4 w = m * vec4(a_pos, 1.0);
    v_world = w.xyz;
    v_hl = a_inst.x >= 0.0 ? a_inst.x : a_hl;
    v_flip = det < 0.0 ? 1.0 : 0.0;
    gl_Position = u_mvp * w;
}
)");
}

// The colour's alpha byte carries flags, not opacity. Below 128 the face is a ghost and the byte
// holds the bits; otherwise the bits are 255 minus the byte, so 254 is a normal face with bit 1.
// Bit 1 drops back faces and bit 2 skips the shadow lookup; the shadow shader reads bit 4 from the
// same byte. The vertices of a triangle should share one alpha, since interpolation would mix the
// bits. Opacity comes from v_surface.z, and a fragment survives in just one of the opaque and
// translucent passes.
std::string face_fragment_source() {
    // Highlights above 0.375 draw blue dots on every fourth row, shifted by two pixels on
    // alternate dotted rows; lower ones wash the albedo out. v_surface.w above 0.5 selects the
    // texture, smaller values an 8 by 8 atlas cell: byte 10 gives slot 9, column 1, row 1. The
    // inset keeps filtering away from the neighbouring cells. Atlas colours are squared because
    // lighting runs before the final square root, while fog is mixed after it, as zelkor_bg
    // returns display values.
    return fragment_source(R"(in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec4 v_surface;
in vec2 v_uv;
in float v_hl;
in float v_flip;
uniform vec3 u_light;
uniform float u_ambient;
uniform float u_kd;
uniform float u_shade_sq;
uniform float u_pass;
uniform vec3 u_clip_point;
uniform vec3 u_clip_normal;
uniform float u_has_texture;
uniform float u_has_atlas;
uniform float u_beauty;
uniform vec4 u_face_style;
uniform vec2 u_fog;
uniform vec3 u_eye;
uniform vec3 u_view_fwd;
uniform sampler2D u_albedo_tex;
uniform sampler2D u_atlas;
out vec4 o_color;
void main() {
    if (dot(v_world - u_clip_point, u_clip_normal) > 1e-4) discard;
    int a_byte = int(v_color.a * 255.0 + 0.5);
    int bits = a_byte < 128 ? a_byte : 255 - a_byte;
    bool ghost = v_color.a < 0.5;
    bool front = gl_FrontFacing != (v_flip > 0.5);
    if ((bits & 1) != 0 && !front) discard;
    vec3 n = normalize(v_normal);
    if (!front) n = -n;
    float opacity = v_surface.z;
    if (u_face_style.y > 0.5 || u_face_style.z > 0.5) opacity = 1.0;
    if (u_face_style.x > 0.5) opacity = min(opacity, 0.5);
    if (ghost) opacity = min(opacity, 0.3);
    bool translucent = opacity < 0.99;
    if ((u_pass < 0.5) == translucent) discard;
    if (v_hl > 0.375) {
        int sx = int(gl_FragCoord.x);
        int sy = int(u_sky.y) - 1 - int(gl_FragCoord.y);
        if ((sy & 3) == 0 && ((sx + ((sy >> 2) & 1) * 2) & 3) == 0) {
            o_color = vec4(SELECT_BLUE, 1.0);
            return;
        }
    }
    float vis = (u_face_style.z > 0.5 || (bits & 2) != 0) ? 1.0 : zelkor_sun_visibility(v_world, n);
    float ndl = max(0.0, dot(n, u_light)) * vis;
    float diff = u_face_style.z > 0.5 ? 1.0 : u_ambient + u_kd * ndl;
    if (u_shade_sq > 0.5) diff = diff * diff;
    vec3 albedo = v_color.rgb;
    if (v_surface.w > 0.5) {
        if (u_has_texture > 0.5) albedo = texture(u_albedo_tex, v_uv).rgb;
    } else if (v_surface.w > 0.002 && u_has_atlas > 0.5) {
        float slot = floor(v_surface.w * 255.0 + 0.5) - 1.0;
        vec2 cell = vec2(mod(slot, 8.0), floor(slot / 8.0)) * 0.125;
        float inset = 1.5 / 2048.0;
        vec2 uv = cell + inset + fract(v_uv) * (0.125 - 2.0 * inset);
        vec3 s = texture(u_atlas, uv).rgb;
        albedo = s * s;
    }
    if (u_face_style.y > 0.5) albedo = FRONT_FACE;
    if (u_face_style.z > 0.5) albedo = vec3(1.0);
    if (u_face_style.w > 0.5 && !front) albedo = BACK_FACE;
    if (ghost) albedo = albedo * 0.3 + vec3(0.62, 0.65, 0.7) * 0.7;
    if (v_hl > 0.002 && v_hl <= 0.375) albedo = albedo * 0.32 + vec3(0.93, 0.93, 0.92) * 0.68;
    vec3 c = albedo * diff;
    c = c * (1.0 - v_surface.y * 0.4) + ndl * v_surface.y * 0.5;
    if (u_beauty > 0.5) c *= 1.0 - v_surface.x * 0.15;
    c = sqrt(clamp(c, 0.0, 1.0));
    if (u_fog.x > 0.0) {
        float z = dot(v_world - u_eye, u_view_fwd);
        float t = clamp(z / max(u_fog.y, 1e-4), 0.0, 1.0);
        c = mix(c, zelkor_bg(normalize(v_world - u_eye).z), u_fog.x * t * t);
    }
    o_color = vec4(zelkor_post(c), translucent ? opacity : 1.0);
}
)");
}

// a_mid is the middle of the segment, so the other end is 2 * mid - w and each vertex can work out
// the screen direction alone. Both ends choose the same direction by comparing x, then y: ends at
// x = 10 and x = 2 both use (-1, 0) and get v_along -10 and -2. Dashes therefore keep their phase
// when the ends are swapped. v_along stays 0 without adjacency data, for very short segments, or
// when an end is not in front of the eye.
std::string line_vertex_source() {
    // Rejected lines are moved to (2, 2, 2, 1), outside the clip volume. Both ends must carry the
    // same a_mid, a_na and a_nb, or one end would stay and a stray line would be drawn. The depth
    // band includes its near limit and excludes its far one, so adjoining bands do not draw a line
    // twice. A negative u_profile_pass turns the profile test off; above 0.5 keeps lines whose two
    // faces look opposite ways from the eye, 0 keeps the others. Lines without a second normal
    // count as profile.
    return with_placement(R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_mid;
layout(location = 2) in vec4 a_na;
layout(location = 3) in vec4 a_nb;
)",
                          R"(uniform mat4 u_mvp;
uniform vec3 u_eye;
uniform float u_profile_pass;
uniform float u_has_adj;
uniform vec2 u_viewport;
uniform vec3 u_fwd;
uniform vec2 u_depth_band;
uniform vec2 u_offset_px;
#ifdef THIN_LINES
uniform float u_extend_px;
#endif
out vec3 v_world;
out float v_along;
void main() {
    mat4 m = mat4(a_m0, a_m1, a_m2, a_m3);
    vec3 w = (m * vec4(a_pos, 1.0)).xyz;
    vec3 mid = (m * vec4(a_mid, 1.0)).xyz;
    v_world = w;
    vec4 cp = u_mvp * vec4(w, 1.0);
    v_along = 0.0;
    if (u_has_adj > 0.5) {
        vec4 co = u_mvp * vec4(2.0 * mid - w, 1.0);
        if (cp.w > 1e-5 && co.w > 1e-5) {
            vec2 a = cp.xy / cp.w * 0.5 * u_viewport;
            vec2 b = co.xy / co.w * 0.5 * u_viewport;
            float len = distance(a, b);
            if (len > 1e-3) {
                bool a_first = a.x > b.x || (a.x == b.x && a.y > b.y);
                vec2 dir = a_first ? (b - a) / len : (a - b) / len;
                v_along = dot(a, dir);
#ifdef THIN_LINES
                cp += (0.5 + u_extend_px) / len * (cp - co);
#endif
            }
        }
    }
    cp.xy += u_offset_px * 2.0 / max(u_viewport, vec2(1.0)) * cp.w;
    if (u_depth_band.y > u_depth_band.x) {
        float d = dot(mid - u_eye, u_fwd);
        if (d < u_depth_band.x || d >= u_depth_band.y) cp = vec4(2.0, 2.0, 2.0, 1.0);
    }
    if (u_profile_pass >= 0.0) {
        bool profile = true;
        if (a_na.w > 0.5) {
            vec3 c0 = m[0].xyz, c1 = m[1].xyz, c2 = m[2].xyz;
            mat3 cof = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1));
            vec3 v = normalize(u_eye - mid);
            profile = (dot(cof * a_na.xyz, v) > 0.0) != (dot(cof * a_nb.xyz, v) > 0.0);
        }
        if (profile != (u_profile_pass > 0.5)) cp = vec4(2.0, 2.0, 2.0, 1.0);
    }
    gl_Position = cp;
}
)");
}

// The geometry stage emits v_world and v_along itself for the fragment shader, so the vertex
// outputs need the g_ names it reads as its inputs. THIN_LINES stays undefined here because the
// geometry stage does the lengthening.
std::string wide_line_vertex_source() {
    return replace_all(replace_all(line_vertex_source(), "v_world", "g_world"), "v_along", "g_along");
}

// The define has to follow the #version line, so it goes in after the first newline; this relies
// on line_vertex_source starting with that line. It switches on the lengthening by half a pixel
// plus u_extend_px at each end.
std::string thin_line_vertex_source() {
    std::string s = line_vertex_source();
    const std::size_t eol = s.find('\n');
    s.insert(eol + 1, "#define THIN_LINES 1\n");
    return s;
}

// Turns a segment into a screen-aligned quad. Segments wholly beyond one side are dropped, then
// the near plane is clipped by hand, because dividing by w is meaningless behind the eye:
// distances -1 and 3 give t = 0.25. The clipping must come before the pixel positions are
// computed.
std::string wide_line_geometry_source() {
    // The half width has one extra pixel for the soft edge, and the ends are extended by half the
    // width plus u_extend_px. Multiplying the sideways shift by q.w cancels the later perspective
    // divide, so the width stays constant in pixels. A segment shorter than 1e-4 pixels gets a
    // default direction and no extension, which avoids dividing by zero.
    return R"(#version 330 core
layout(lines) in;
layout(triangle_strip, max_vertices = 4) out;
in vec3 g_world[];
in float g_along[];
uniform vec2 u_viewport;
uniform float u_width_px;
uniform float u_extend_px;
out vec3 v_world;
out float v_along;
out float v_across;
void main() {
    vec4 p0 = gl_in[0].gl_Position;
    vec4 p1 = gl_in[1].gl_Position;
    vec3 w0 = g_world[0];
    vec3 w1 = g_world[1];
    if ((p0.x > p0.w && p1.x > p1.w) || (p0.x < -p0.w && p1.x < -p1.w) ||
        (p0.y > p0.w && p1.y > p1.w) || (p0.y < -p0.w && p1.y < -p1.w) ||
        (p0.z > p0.w && p1.z > p1.w)) return;
    float d0 = p0.z + p0.w;
    float d1 = p1.z + p1.w;
    if (d0 < 0.0 && d1 < 0.0) return;
    if (d0 < 0.0) {
        float t = d0 / (d0 - d1);
        p0 = mix(p0, p1, t);
        w0 = mix(w0, w1, t);
    } else if (d1 < 0.0) {
        float t = d1 / (d1 - d0);
        p1 = mix(p1, p0, t);
        w1 = mix(w1, w0, t);
    }
    vec2 half_vp = 0.5 * max(u_viewport, vec2(1.0));
    vec2 s0 = p0.xy / p0.w * half_vp;
    vec2 s1 = p1.xy / p1.w * half_vp;
    float len = length(s1 - s0);
    vec2 dir = len < 1e-4 ? vec2(1.0, 0.0) : (s1 - s0) / len;
    vec2 nrm = vec2(-dir.y, dir.x);
    float hw = 0.5 * u_width_px + 1.0;
    float ext = 0.5 * u_width_px + u_extend_px;
    float k = len < 1e-4 ? 0.0 : ext / len;
    vec4 q0 = p0 + (p0 - p1) * k;
    vec4 q1 = p1 + (p1 - p0) * k;
    vec3 x0 = w0 + (w0 - w1) * k;
    vec3 x1 = w1 + (w1 - w0) * k;
    bool first0 = s0.x > s1.x || (s0.x == s1.x && s0.y > s1.y);
    vec2 sorted_dir = first0 ? dir : -dir;
    vec2 c0 = s0 - dir * ext;
    vec2 c1 = s1 + dir * ext;
    for (int i = 0; i < 4; ++i) {
        bool second = i >= 2;
        float side = (i & 1) == 0 ? -1.0 : 1.0;
        vec4 q = second ? q1 : q0;
        q.xy += nrm * side * hw / half_vp * q.w;
        gl_Position = q;
        v_world = second ? x1 : x0;
        v_along = dot(second ? c1 : c0, sorted_dir);
        v_across = side * hw;
        EmitVertex();
    }
    EndPrimitive();
}
)";
}

// Coverage fades over one pixel around the nominal edge: at width 2 it is 1 up to 0.5 pixels from
// the axis, 0.5 at 1 and 0 at 1.5. It is multiplied into alpha, so blending must be on for the
// soft edge to show. u_dash holds the period and the drawn length in pixels: (8, 5) draws 5 and
// skips 3, and a period of 0 means a solid line.
std::string wide_line_fragment_source() {
    return fragment_source(R"(in vec3 v_world;
in float v_along;
in float v_across;
uniform vec4 u_color;
uniform vec3 u_clip_point;
uniform vec3 u_clip_normal;
uniform vec2 u_dash;
uniform float u_width_px;
out vec4 o_color;
void main() {
    if (dot(v_world - u_clip_point, u_clip_normal) > 1e-4) discard;
    if (u_dash.x > 0.0 && mod(v_along, u_dash.x) >= u_dash.y) discard;
    float coverage = clamp(0.5 * u_width_px + 0.5 - abs(v_across), 0.0, 1.0);
    if (coverage <= 0.0) discard;
    o_color = vec4(zelkor_post(u_color.rgb), u_color.a * coverage);
}
)");
}

// Used with GL_LINES, where no v_across exists, so there is no coverage and alpha is the colour's
// own. Clipping and dash rules match the wide lines.
std::string plain_line_fragment_source() {
    return fragment_source(R"(in vec3 v_world;
in float v_along;
uniform vec4 u_color;
uniform vec3 u_clip_point;
uniform vec3 u_clip_normal;
uniform vec2 u_dash;
out vec4 o_color;
void main() {
    if (dot(v_world - u_clip_point, u_clip_normal) > 1e-4) discard;
    if (u_dash.x > 0.0 && v_along != 0.0 && mod(v_along, u_dash.x) >= u_dash.y) discard;
    o_color = vec4(zelkor_post(u_color.rgb), u_color.a);
}
)");
}

// One triangle with corners (-1,-1), (3,-1) and (-1,3) covers the screen. The positions come from
// gl_VertexID, so the draw needs three vertices and no vertex buffer. z is 0, not the far plane,
// so draw order or depth state has to keep the background behind the scene.
std::string sky_vertex_source() {
    return R"(#version 330 core
out vec2 v_ndc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    v_ndc = p;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";
}

// The background colour depends on the sign of the ray's z, and the perspective ray is used for it
// even in an orthographic view. The parallel ray replaces it for the ground shadow, which is
// looked up where the ray meets z = 0: from height 10 with ray.z = -0.5 that is 20 units along.
// Rays that are almost level, or start at or below the ground, get no shadow.
std::string sky_fragment_source() {
    return fragment_source(R"(in vec2 v_ndc;
uniform vec3 u_right;
uniform vec3 u_up;
uniform vec3 u_fwd;
uniform float u_tan_half;
uniform float u_aspect;
uniform float u_ortho;
uniform vec2 u_ortho_half;
uniform vec3 u_eye;
uniform float u_bg_alpha;
out vec4 o_color;
void main() {
    vec3 ray = normalize(u_fwd + u_right * (v_ndc.x * u_tan_half * u_aspect) +
                         u_up * (v_ndc.y * u_tan_half));
    vec3 c = zelkor_bg(ray.z);
    if (u_shadow_on > 0.5 && ray.z < 0.0) {
        vec3 origin = u_eye;
        if (u_ortho > 0.5) {
            origin = u_eye + u_right * v_ndc.x * u_ortho_half.x + u_up * v_ndc.y * u_ortho_half.y;
            ray = u_fwd;
        }
        if (ray.z < -1e-6 && origin.z > 0.0) {
            vec3 g = origin + ray * (-origin.z / ray.z);
            c *= mix(GROUND_SHADOW, 1.0, zelkor_sun_visibility(g, vec3(0.0, 0.0, 1.0)));
        }
    }
    o_color = vec4(zelkor_post(c), u_bg_alpha);
}
)");
}

// Reads the alpha byte with the same rule as the face shader and must change with it. Byte 251
// gives bits 4, which means the face casts no shadow.
std::string shadow_vertex_source() {
    return with_placement(R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 2) in vec4 a_color;
)",
                          R"(uniform mat4 u_mvp;
out vec3 v_world;
out float v_casts;
void main() {
    mat4 m = mat4(a_m0, a_m1, a_m2, a_m3);
    vec4 w = m * vec4(a_pos, 1.0);
    v_world = w.xyz;
    int a_byte = int(a_color.a * 255.0 + 0.5);
    int bits = a_byte < 128 ? a_byte : 255 - a_byte;
    v_casts = (bits & 4) != 0 ? 0.0 : 1.0;
    gl_Position = u_mvp * w;
}
)");
}

// Has no colour output, since the depth value is the result. The clip test is the same as for the
// visible faces, so parts that are cut away cast no shadow.
std::string shadow_fragment_source() {
    return R"(#version 330 core
in vec3 v_world;
in float v_casts;
uniform vec3 u_clip_point;
uniform vec3 u_clip_normal;
void main() {
    if (dot(v_world - u_clip_point, u_clip_normal) > 1e-4) discard;
    if (v_casts < 0.5) discard;
}
)";
}

std::string figure_vertex_source() {
    return R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
uniform mat4 u_mvp;
out vec2 v_uv;
void main() {
    v_uv = a_uv;
    gl_Position = u_mvp * vec4(a_pos, 1.0);
}
)";
}

// The texture holds premultiplied colour. Exposure and vignette need the plain colour, so it is
// divided by alpha and multiplied back afterwards; the discard before it prevents a division by
// zero and drops alpha bytes 0 and 1. The output is premultiplied too, so the blend function has
// to match.
std::string figure_fragment_source() {
    return fragment_source(R"(in vec2 v_uv;
uniform sampler2D u_fig;
out vec4 o_color;
void main() {
    vec4 s = texture(u_fig, v_uv);
    if (s.a < 0.004) discard;
    o_color = vec4(zelkor_post(s.rgb / s.a) * s.a, s.a);
}
)");
}

// u_ghost is applied after the instance placement. The determinant is taken from the product of
// the two, so two mirrorings cancel out and one is still handled as in the face shader.
std::string ghost_vertex_source() {
    return with_placement(R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 5) in float a_hl;
)",
                          R"(uniform mat4 u_mvp;
uniform mat4 u_ghost;
out vec3 v_normal;
out float v_hl;
out float v_flip;
out float v_bits;
void main() {
    mat4 m = u_ghost * mat4(a_m0, a_m1, a_m2, a_m3);
    vec3 c0 = m[0].xyz, c1 = m[1].xyz, c2 = m[2].xyz;
    float det = dot(c0, cross(c1, c2));
    vec3 n = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1)) * a_normal;
    v_normal = det < 0.0 ? -n : n;
    v_hl = a_inst.x >= 0.0 ? a_inst.x : a_hl;
    v_flip = det < 0.0 ? 1.0 : 0.0;
    v_bits = a_color.a;
    gl_Position = u_mvp * (m * vec4(a_pos, 1.0));
}
)");
}

// With the filter on, fragments survive above 0.375, the same limit at which the face shader draws
// its selection dots, so the two numbers belong together. Normals are turned towards the viewer,
// so both sides are shaded alike, from 0.58 to 1. It does not use the prelude, so exposure and
// vignette do not apply.
std::string ghost_fragment_source() {
    return R"(#version 330 core
in vec3 v_normal;
in float v_hl;
in float v_flip;
in float v_bits;
uniform float u_filter;
uniform vec3 u_light;
uniform vec3 u_fwd;
uniform float u_alpha;
out vec4 o_color;
void main() {
    if (u_filter > 0.5 && v_hl <= 0.375) discard;
    int a_byte = int(v_bits * 255.0 + 0.5);
    int bits = a_byte < 128 ? a_byte : 255 - a_byte;
    bool front = gl_FrontFacing != (v_flip > 0.5);
    if ((bits & 1) != 0 && !front) discard;
    vec3 n = normalize(v_normal);
    if (dot(n, u_fwd) > 0.0) n = -n;
    float shade = 0.58 + 0.42 * max(0.0, dot(n, u_light));
    o_color = vec4(min(vec3(244.0, 244.0, 238.0) * shade, vec3(255.0)) / 255.0, u_alpha);
}
)";
}

std::string present_vertex_source() {
    return R"(#version 330 core
void main() {
    gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0);
}
)";
}

// Copies texel for pixel without filtering. With u_origin.x = 100 the pixel centre 100.5 becomes
// 0.5 and truncates to texel 0. The texture must cover the area drawn, because texelFetch does not
// clamp. Alpha is forced to 1 whatever the texture holds.
std::string present_fragment_source() {
    return R"(#version 330 core
uniform sampler2D u_tex;
uniform vec2 u_origin;
out vec4 o_color;
void main() {
    o_color = vec4(texelFetch(u_tex, ivec2(gl_FragCoord.xy - u_origin), 0).rgb, 1.0);
}
)";
}

// The labels and stage pairs repeat those in build_programs by hand, so a program added or renamed
// there needs the same change here. The texts come from the same functions the build uses.
std::vector<ShaderSource> all_shader_sources() {
    using S = ShaderStage;
    return {
        {"faces", S::Vertex, face_vertex_source()},
        {"faces", S::Fragment, face_fragment_source()},
        {"wide lines (geometry stage)", S::Vertex, wide_line_vertex_source()},
        {"wide lines (geometry stage)", S::Geometry, wide_line_geometry_source()},
        {"wide lines (geometry stage)", S::Fragment, wide_line_fragment_source()},
        {"lines (GL_LINES fallback)", S::Vertex, line_vertex_source()},
        {"lines (GL_LINES fallback)", S::Fragment, plain_line_fragment_source()},
        {"thin lines", S::Vertex, thin_line_vertex_source()},
        {"thin lines", S::Fragment, plain_line_fragment_source()},
        {"sky / background", S::Vertex, sky_vertex_source()},
        {"sky / background", S::Fragment, sky_fragment_source()},
        {"shadow map", S::Vertex, shadow_vertex_source()},
        {"shadow map", S::Fragment, shadow_fragment_source()},
        {"scale figure", S::Vertex, figure_vertex_source()},
        {"scale figure", S::Fragment, figure_fragment_source()},
        {"transform ghost", S::Vertex, ghost_vertex_source()},
        {"transform ghost", S::Fragment, ghost_fragment_source()},
        {"present", S::Vertex, present_vertex_source()},
        {"present", S::Fragment, present_fragment_source()},
    };
}

void set_compile_hook(CompileHook hook) {
    g_hook = hook;
}

CompileHook compile_hook() {
    return g_hook;
}

}  // namespace zelkor::gl

// ---------------------------------------------------------------------------------------------
// Building the programs on the viewport's context.

namespace zelkor {

using gl::gl_entry_points;

// Does nothing outside build_programs, so a compile at another time leaves the log of the last
// build alone. Trailing line ends and blanks are cut first, so "a\nb\n" gives two indented lines
// and no empty third one.
void GpuViewport::write_build_log(const char* stage, bool ok, const std::string& info) {
    if (!building_programs) return;
    std::string log = info;
    while (!log.empty() && (log.back() == '\n' || log.back() == '\r' || log.back() == ' '))
        log.pop_back();
    build_log += "  [" + current_program_label + "] " + stage + (ok ? " ok" : " FAILED");
    if (log.empty()) {
        build_log += " (empty log)\n";
        return;
    }
    build_log += ":\n";
    std::size_t start = 0;
    while (start <= log.size()) {
        const std::size_t end = log.find('\n', start);
        const std::string line = log.substr(start, end == std::string::npos ? std::string::npos
                                                                                : end - start);
        build_log += "      " + line + "\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// Returns a shader the caller must delete, or 0 with error filled in. On failure the shader object
// is already deleted here.
std::uint32_t GpuViewport::compile_shader(std::uint32_t stage, const std::string& source,
                                          std::string& error) {
    auto& g = gl_entry_points();
    const std::uint32_t shader = g.glCreateShader(stage);
    if (shader == 0) {
        error = "glCreateShader failed";
        if (building_programs) build_log += "  [" + current_program_label + "] glCreateShader failed\n";
        return 0;
    }
    const char* text = source.c_str();
    g.glShaderSource(shader, 1, &text, nullptr);
    g.glCompileShader(shader);
    GLint status = 0, length = 0;
    g.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    g.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating null and is 0 when there is no log. At least one
    // byte keeps the buffer usable, and the resize after the call drops the null and anything
    // behind it.
    std::string info(static_cast<std::size_t>(std::max(1, length)), '\0');
    g.glGetShaderInfoLog(shader, static_cast<GLsizei>(info.size()), nullptr, info.data());
    info.resize(std::strlen(info.c_str()));
    // The hook is asked after a real success and can turn it into a failure. Its text then
    // replaces the driver's log, and the rest runs exactly as for a compile error, including the
    // fallback from wide lines.
    if (status && gl::compile_hook()) {
        std::string hook_log;
        if (!gl::compile_hook()(current_program_label, hook_log)) {
            status = 0;
            info = hook_log;
        }
    }
    const char* name = stage == GL_VERTEX_SHADER     ? "vertex shader"
                       : stage == GL_FRAGMENT_SHADER ? "fragment shader"
                                                     : "geometry shader";
    write_build_log(name, status != 0, info);
    if (!status) {
        error = "shader compile failed: " + info;
        g.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Geometry may be null for a two-stage program. The first stage that fails ends the attempt with
// 0, its message is left in error, and the shaders compiled before it are deleted.
std::uint32_t GpuViewport::link_program(const std::string& vertex, const std::string& fragment,
                                        std::string& error, const std::string* geometry) {
    auto& g = gl_entry_points();
    const std::uint32_t vs = compile_shader(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    const std::uint32_t fs = compile_shader(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        g.glDeleteShader(vs);
        return 0;
    }
    std::uint32_t gs = 0;
    if (geometry) {
        gs = compile_shader(GL_GEOMETRY_SHADER, *geometry, error);
        if (!gs) {
            g.glDeleteShader(vs);
            g.glDeleteShader(fs);
            return 0;
        }
    }
    const std::uint32_t program = g.glCreateProgram();
    g.glAttachShader(program, vs);
    if (gs) g.glAttachShader(program, gs);
    g.glAttachShader(program, fs);
    g.glLinkProgram(program);
    // GL only marks an attached shader for deletion and frees it along with the program. Deleting
    // here leaves the program as the single handle to look after, whether or not the link
    // succeeded.
    g.glDeleteShader(vs);
    g.glDeleteShader(fs);
    if (gs) g.glDeleteShader(gs);
    GLint status = 0, length = 0;
    g.glGetProgramiv(program, GL_LINK_STATUS, &status);
    g.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string info(static_cast<std::size_t>(std::max(1, length)), '\0');
    g.glGetProgramInfoLog(program, static_cast<GLsizei>(info.size()), nullptr, info.data());
    info.resize(std::strlen(info.c_str()));
    write_build_log("link", status != 0, info);
    if (!status) {
        error = "program link failed: " + info;
        g.glDeleteProgram(program);
        return 0;
    }
    return program;
}

namespace {

// One struct serves the wide, thin and fallback programs. A name a program does not use gives -1,
// for example u_width_px in the thin one, and GL ignores uniform calls with location -1, so
// drawing code can set the values without asking which program it has.
void lookup_line_uniforms(std::uint32_t p, LineUniforms& u) {
    auto loc = [&](const char* n) { return gl_entry_points().glGetUniformLocation(p, n); };
    u.u_mvp = loc("u_mvp");
    u.u_color = loc("u_color");
    u.u_eye = loc("u_eye");
    u.u_profile_pass = loc("u_profile_pass");
    u.u_clip_point = loc("u_clip_point");
    u.u_clip_normal = loc("u_clip_normal");
    u.u_has_adj = loc("u_has_adj");
    u.u_viewport = loc("u_viewport");
    u.u_extend_px = loc("u_extend_px");
    u.u_fwd = loc("u_fwd");
    u.u_depth_band = loc("u_depth_band");
    u.u_dash = loc("u_dash");
    u.u_offset_px = loc("u_offset_px");
    u.u_width_px = loc("u_width_px");
}

// These uniforms come from the prelude. A program that does not call the helper using one of them
// may report -1 for it, which GL accepts silently.
void lookup_post_uniforms(std::uint32_t p, PostUniformSet& u) {
    auto loc = [&](const char* n) { return gl_entry_points().glGetUniformLocation(p, n); };
    u.u_exposure = loc("u_exposure");
    u.u_vignette = loc("u_vignette");
    u.u_resolution = loc("u_resolution");
    u.u_sky = loc("u_sky");
    u.u_shadow_on = loc("u_shadow_on");
    u.u_light_mvp = loc("u_light_mvp");
    u.u_shadow_texel = loc("u_shadow_texel");
}

// A sampler's unit is stored in the program, so setting it once after linking is enough. The
// program is left in use, which is why build_programs unbinds at the end.
void set_sampler(std::uint32_t program, const char* name, int unit) {
    auto& g = gl_entry_points();
    const GLint l = g.glGetUniformLocation(program, name);
    if (l < 0) return;
    g.glUseProgram(program);
    g.glUniform1i(l, unit);
}

}  // namespace

// Faces, some line program and the sky are required, and a failure there returns false with
// error_text set. The shadow, figure and ghost programs and the thin lines may fail: their handle
// is 0, the reason is in build_log and the result is still true, so users of those handles must
// check for 0.
bool GpuViewport::build_programs() {
    auto& g = gl_entry_points();
    build_log.clear();
    building_programs = true;
    // Clears the flag on every return path, including the early failures, so later compiles do not
    // write into this log.
    struct Done {
        GpuViewport* v;
        ~Done() { v->building_programs = false; }
    } done{this};
    std::string error;

    current_program_label = "faces";
    face_program = link_program(gl::face_vertex_source(), gl::face_fragment_source(), error);
    if (!face_program) {
        error_text = error;
        return false;
    }
    current_program_label = "wide lines (geometry stage)";
    const std::string geometry = gl::wide_line_geometry_source();
    // Kept apart from error because a failed wide line program is no failure of the build: the
    // GL_LINES program is tried next, and wide_lines tells the drawing code which of the two it
    // got.
    std::string wide_error;
    line_program = link_program(gl::wide_line_vertex_source(), gl::wide_line_fragment_source(),
                                wide_error, &geometry);
    wide_lines = line_program != 0;
    if (!line_program) {
        current_program_label = "lines (GL_LINES fallback)";
        line_program = link_program(gl::line_vertex_source(), gl::plain_line_fragment_source(), error);
        if (!line_program) {
            error_text = error;
            return false;
        }
    } else {
        // Built when the wide program exists. In the fallback case line_program already draws
        // GL_LINES, so no separate thin program is made.
        current_program_label = "thin lines";
        thin_line_program =
            link_program(gl::thin_line_vertex_source(), gl::plain_line_fragment_source(), error);
    }
    current_program_label = "sky / background";
    sky_program = link_program(gl::sky_vertex_source(), gl::sky_fragment_source(), error);
    if (!sky_program) {
        error_text = error;
        return false;
    }
    current_program_label = "shadow map";
    shadow_program = link_program(gl::shadow_vertex_source(), gl::shadow_fragment_source(), error);
    current_program_label = "scale figure";
    figure_program = link_program(gl::figure_vertex_source(), gl::figure_fragment_source(), error);
    current_program_label = "transform ghost";
    ghost_program = link_program(gl::ghost_vertex_source(), gl::ghost_fragment_source(), error);

    auto loc = [&](std::uint32_t p, const char* n) { return g.glGetUniformLocation(p, n); };
    FaceUniforms& f = face_uniforms;
    const std::uint32_t fp = face_program;
    f.u_mvp = loc(fp, "u_mvp");
    f.u_light = loc(fp, "u_light");
    f.u_ambient = loc(fp, "u_ambient");
    f.u_kd = loc(fp, "u_kd");
    f.u_shade_sq = loc(fp, "u_shade_sq");
    f.u_pass = loc(fp, "u_pass");
    f.u_clip_point = loc(fp, "u_clip_point");
    f.u_clip_normal = loc(fp, "u_clip_normal");
    f.u_has_texture = loc(fp, "u_has_texture");
    f.u_has_atlas = loc(fp, "u_has_atlas");
    f.u_beauty = loc(fp, "u_beauty");
    f.u_face_style = loc(fp, "u_face_style");
    f.u_fog = loc(fp, "u_fog");
    f.u_eye = loc(fp, "u_eye");
    f.u_view_fwd = loc(fp, "u_view_fwd");
    lookup_line_uniforms(line_program, line_uniforms);
    if (thin_line_program) lookup_line_uniforms(thin_line_program, thin_line_uniforms);
    SkyUniforms& s = sky_uniforms;
    const std::uint32_t sp = sky_program;
    s.u_right = loc(sp, "u_right");
    s.u_up = loc(sp, "u_up");
    s.u_fwd = loc(sp, "u_fwd");
    s.u_tan_half = loc(sp, "u_tan_half");
    s.u_aspect = loc(sp, "u_aspect");
    s.u_ortho = loc(sp, "u_ortho");
    s.u_ortho_half = loc(sp, "u_ortho_half");
    s.u_eye = loc(sp, "u_eye");
    s.u_bg_alpha = loc(sp, "u_bg_alpha");
    if (shadow_program) {
        shadow_uniforms = {loc(shadow_program, "u_mvp"), loc(shadow_program, "u_clip_point"),
                           loc(shadow_program, "u_clip_normal")};
    }
    if (figure_program) figure_u_mvp = loc(figure_program, "u_mvp");
    if (ghost_program) {
        // The order fixes the meaning of the indices in ghost_uniforms, so u_mvp is 0 and u_alpha
        // is 5. A new name belongs at the end, with the loop count raised.
        const char* names[6] = {"u_mvp", "u_ghost", "u_filter", "u_light", "u_fwd", "u_alpha"};
        for (int i = 0; i < 6; ++i) ghost_uniforms[static_cast<std::size_t>(i)] = loc(ghost_program, names[i]);
    }
    const std::array<std::uint32_t, 5> post_programs{face_program, line_program, sky_program,
                                                     figure_program, thin_line_program};
    for (std::size_t i = 0; i < 5; ++i) {
        if (post_programs[i]) lookup_post_uniforms(post_programs[i], post_uniforms[i]);
    }
    // Samplers start at unit 0, and GL refuses a draw in which samplers of different types share a
    // unit. The shadow sampler therefore moves to unit 2 in the line and figure programs as well,
    // though their bodies never look at the shadow map. Drawing code must bind its textures to
    // these same units.
    set_sampler(face_program, "u_albedo_tex", 0);
    set_sampler(face_program, "u_atlas", 1);
    set_sampler(face_program, "u_shadow_map", 2);
    set_sampler(sky_program, "u_shadow_map", 2);
    set_sampler(line_program, "u_shadow_map", 2);
    if (thin_line_program) set_sampler(thin_line_program, "u_shadow_map", 2);
    if (figure_program) {
        set_sampler(figure_program, "u_fig", 0);
        set_sampler(figure_program, "u_shadow_map", 2);
    }
    g.glUseProgram(0);
    return true;
}

}  // namespace zelkor
