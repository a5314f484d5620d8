// The GLSL 3.30 sources of the viewport's programs and the text helpers that build them: the
// colour defines shared with the CPU backdrop, the prelude every shading fragment stage
// starts with, and the table of programs in build order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zelkor::gl {

// value x 10^n rounded half away from zero, written with n decimals ("-0.0500" style).
std::string fixed_decimal(double value, int n);
// "vec3(x, y, z)" with n decimals each.
std::string glsl_vec3(double x, double y, double z, int n);
// The eight "#define NAME value\n" lines.
std::string colour_defines();
// "#version 330 core\n" + the colour defines + the prelude + the body.
std::string fragment_source(const std::string& body);

enum class ShaderStage { Vertex, Fragment, Geometry };

struct ShaderSource {
    std::string label;   // the program's label in the build log
    ShaderStage stage;
    std::string text;
};

// The sources as compiled, program by program in build order (the present program last).
std::vector<ShaderSource> all_shader_sources();

// The sources of each program.
std::string face_vertex_source();
std::string face_fragment_source();
std::string line_vertex_source();
std::string wide_line_vertex_source();   // "v_world" -> "g_world", "v_along" -> "g_along"
std::string thin_line_vertex_source();   // the define after the first line
std::string wide_line_geometry_source();
std::string wide_line_fragment_source();
std::string plain_line_fragment_source();
std::string sky_vertex_source();
std::string sky_fragment_source();
std::string shadow_vertex_source();
std::string shadow_fragment_source();
std::string figure_vertex_source();
std::string figure_fragment_source();
std::string ghost_vertex_source();
std::string ghost_fragment_source();
std::string present_vertex_source();
std::string present_fragment_source();

// Compile hook for tests: when set and it returns false for a label, that program's
// compilation is reported as failed with the hook's log text.
using CompileHook = bool (*)(const std::string& label, std::string& log);
void set_compile_hook(CompileHook hook);
CompileHook compile_hook();

}  // namespace zelkor::gl
