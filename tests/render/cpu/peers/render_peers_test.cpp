// Outside readers and a reference ray tracer: Pillow opens every PNG the renderer tests write
// (size, RGBA, the same bytes), and Embree's rtcIntersect1 agrees with trace_nearest on the
// primary rays of a townhouse frame and on a million random rays over 100,000 triangles.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/document/material.h"
#include "core/image/png.h"
#include "core/view/camera.h"
#include "generators/demo_buildings.h"
#include "render/cpu/raycast.h"
#include "render/cpu/raycast_shade.h"
#include "tests/render/cpu/peers/embree_scene.h"
#include "tests/render/cpu/render_fixtures.h"

namespace zelkor {
namespace {

// Absolute because execv takes a path as given and does not search PATH.
constexpr const char* kPython = "/usr/bin/python3";

// Creates the folder on the way, so a caller can write into the returned path at once; a folder
// that already exists is no error.
std::filesystem::path output_dir() {
    const std::filesystem::path dir = ZELKOR_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    return dir;
}

// Runs the command with stdout captured in a file of the output folder.
int run_capture(const std::vector<std::string>& argv, const std::string& out_path) {
    // Both failures in the child, opening the output and starting the program, end in status 127,
    // so a caller expecting 0 sees them. The child leaves with _exit, which neither runs the exit
    // handlers nor flushes the stdio buffers it inherited from the test process.
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0) _exit(127);
        dup2(out, 1);
        // execv wants writable char pointers and a null pointer as the last one. The pointers lead
        // into the strings of `copy`, which must therefore stay alive and unchanged until the
        // call.
        std::vector<std::string> copy = argv;
        std::vector<char*> args;
        for (std::string& a : copy) args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and gives -1, which no normal exit can produce.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Lowercase hex, high four bits first: the byte 0xA7 becomes "a7", and the whole digest 64
// characters.
std::string sha256_hex(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(bytes.data(), bytes.size(), digest);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : digest) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// Finds `"key": ` with exactly one space after the colon and reads up to the next comma or closing
// brace, then drops the quotes of a string. From `{"width": 640, "mode": "RGBA"}` the key width
// gives 640 and mode gives RGBA. Values must hold no comma or brace, and escapes are not decoded.
// A missing key gives an empty string, which fails the comparisons below.
std::string field(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\": ";
    const std::size_t at = line.find(tag);
    if (at == std::string::npos) return {};
    std::size_t from = at + tag.size();
    std::size_t to = line.find_first_of(",}", from);
    std::string v = line.substr(from, to - from);
    if (!v.empty() && v.front() == '"') v = v.substr(1, v.size() - 2);
    return v;
}

TEST(PngPeers, PillowOpensTheTownhouseFrameAndEveryWrittenPng) {
    const MaterialLibrary lib = default_material_library();
    const Document doc = BuildingGenerator::make_townhouse_document(TownhouseSpec{}, &lib, true);
    RaycastSettings s;
    s.set_materials(lib);
    s.set_camera(doc.view);
    Image frame;
    ASSERT_TRUE(raycast_image(s, frame, doc, nullptr, 640, 360, 1.0f));
    const std::string path = (output_dir() / "townhouse_peer.png").string();
    ASSERT_TRUE(write_png(path, frame.width, frame.height, frame.pixels));

    std::vector<std::string> argv = {
        kPython, std::string(ZELKOR_SOURCE_DIR) + "/tests/render/cpu/peers/png_pil_probe.py"};
    // The scan comes after write_png, so the new frame is in the list. How many other images join
    // it depends on what earlier tests left in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(output_dir()))
        if (entry.path().extension() == ".png") argv.push_back(entry.path().string());
    const std::string captured = (output_dir() / "pil_probe.txt").string();
    ASSERT_EQ(run_capture(argv, captured), 0)
        << "python3-pil is missing; the test command installs it";
    std::ifstream in(captured);
    std::string line;
    int files = 0;
    bool saw_frame = false;
    while (std::getline(in, line)) {
        if (line.rfind("PNG ", 0) != 0) continue;
        ++files;
        EXPECT_EQ(field(line, "mode"), "RGBA") << line;
        if (field(line, "path") == path) {
            saw_frame = true;
            EXPECT_EQ(field(line, "width"), "640");
            EXPECT_EQ(field(line, "height"), "360");
            EXPECT_EQ(field(line, "min_alpha"), "255");
            // Hashes the pixel bytes in memory, not the PNG file, so the comparison does not
            // depend on how the file was compressed.
            EXPECT_EQ(field(line, "sha256"), sha256_hex(frame.pixels));
        }
    }
    EXPECT_TRUE(saw_frame);
    // The first two arguments are the interpreter and the script; the rest are images, and each
    // must have produced one line.
    EXPECT_EQ(files, static_cast<int>(argv.size()) - 2);
}

// Distance from the ray's crossing of the triangle's plane to the nearest of its edges.
float edge_distance(const RenderTriangle& tri, Vec3 o, Vec3 d) {
    // The normal is left unnormalised: its length appears in both dot products below and cancels
    // out.
    const Vec3 n = cross(tri.p1 - tri.p0, tri.p2 - tri.p0);
    const float den = dot(n, d);
    // A ray parallel to the plane, or a triangle without area, has no usable crossing. The 0 makes
    // the caller count it as an edge case.
    if (std::fabs(den) < 1e-20f) return 0.0f;
    // For the triangle (0,0,0), (1,0,0), (0,1,0) and a ray from (0.25,0.25,1) along (0,0,-1), the
    // quotient is -1 / -1 = 1 and q is (0.25,0.25,0). Two edges are 0.25 away and the slanted one
    // about 0.354, so the result is 0.25.
    const Vec3 q = o + d * (dot(n, tri.p0 - o) / den);
    auto seg = [&](Vec3 a, Vec3 b) {
        const Vec3 ab = b - a;
        // Clamping keeps the closest point on the edge itself and not on its extension. The lower
        // bound on the divisor avoids 0/0 when both ends coincide; the distance is then that to
        // `a`.
        const float t = std::clamp(dot(q - a, ab) / std::max(dot(ab, ab), 1e-30f), 0.0f, 1.0f);
        return length(q - (a + ab * t));
    };
    return std::min({seg(tri.p0, tri.p1), seg(tri.p1, tri.p2), seg(tri.p2, tri.p0)});
}

// Each ray adds to `rays` and to at most one of the last three counters. `hits` takes the rays
// both sides hit, including those whose distances then differ.
struct Agreement {
    std::size_t rays = 0;
    std::size_t hits = 0;
    std::size_t edge_cases = 0;
    std::size_t disagreements = 0;
    std::size_t t_mismatches = 0;
};

Agreement compare(const RenderTriangleList& tris, const std::vector<Ray>& rays) {
    const RayBvh bvh = test::render_triangle_bvh(tris);
    // Embree gets the triangles in list order, so the primitive number it reports indexes `tris`
    // directly.
    const test::EmbreeScene embree(tris);
    TraceScratch scratch;
    Agreement a;
    for (const Ray& r : rays) {
        ++a.rays;
        TraceHit ours;
        const bool hit = trace_nearest(tris, bvh, r.origin, r.direction, CutPlane{}, ours, scratch);
        float t = 0.0f;
        unsigned prim = 0;
        const bool ref = embree.nearest(r.origin, r.direction, t, prim);
        // Our hit's triangle: the one whose test gives exactly our distance.
        auto our_triangle = [&]() -> const RenderTriangle* {
            std::vector<std::uint32_t> ids;
            bvh.ray_candidates(r.origin, r.direction, 1e30f, ids);
            for (const std::uint32_t id : ids) {
                float ti = 0.0f;
                Vec3 ni;
                if (intersect_triangle(r.origin, r.direction, tris[id].p0, tris[id].p1, tris[id].p2,
                                       ti, ni) &&
                    ti == ours.t) {
                    return &tris[id];
                }
            }
            return nullptr;
        };
        // Near an edge the two tests may round either way.
        auto near_edge = [&]() {
            // `prim` is set only when Embree hit something, so `ref` has to be checked first.
            if (ref && edge_distance(tris[prim], r.origin, r.direction) <= 1e-5f) return true;
            if (hit) {
                trace_nearest(tris, bvh, r.origin, r.direction, CutPlane{}, ours, scratch);
                const RenderTriangle* mine = our_triangle();
                if (mine != nullptr && edge_distance(*mine, r.origin, r.direction) <= 1e-5f)
                    return true;
            }
            return false;
        };
        if (hit != ref) {
            if (near_edge()) {
                ++a.edge_cases;
            } else {
                ++a.disagreements;
            }
            // With a hit on one side only there are no two distances to compare.
            continue;
        }
        if (!hit) continue;
        // The tolerance below is 0.005 at a distance of 50 and stays at 0.0001 for a distance of
        // 0.2.
        ++a.hits;
        // 1e-4 relative; below a distance of 1 the float coordinates of the scene (up to 100)
        // carry more absolute error than that, so short hits compare to 1e-4 absolute.
        if (std::fabs(ours.t - t) > 1e-4f * std::max(std::fabs(t), 1.0f)) {
            // A nearer triangle taken by one side only, through its edge.
            if (near_edge()) {
                ++a.edge_cases;
            } else {
                ++a.t_mismatches;
                // Nine significant digits are enough to tell any two floats apart.
                std::printf("t mismatch: ours %.9g embree %.9g\n", ours.t, t);
            }
        }
    }
    return a;
}

TEST(EmbreePeer, TownhousePrimaryRaysAgree) {
    const MaterialLibrary lib = default_material_library();
    const Document doc = BuildingGenerator::make_townhouse_document(TownhouseSpec{}, &lib, true);
    std::vector<VisibleMesh> visible;
    doc.collect_visible_meshes(visible);
    RenderTriangleList tris;
    scene_render_triangles(tris, visible, doc.root(), -1, {}, doc, nullptr, false);
    // Over an empty scene both sides would miss every ray and agree without testing anything.
    ASSERT_GT(tris.size(), 50u);
    const ScreenProjection pj = make_screen_projection(doc.view, 320, 180);
    std::vector<Ray> rays;
    for (std::int32_t y = 0; y < 180; ++y)
        for (std::int32_t x = 0; x < 320; ++x)
            rays.push_back(pj.ray(static_cast<float>(x), static_cast<float>(y)));
    const Agreement a = compare(tris, rays);
    // Of the 57,600 rays more than 5,760 must hit, and at most 57 may be excused as edge cases.
    EXPECT_GT(a.hits, a.rays / 10);
    EXPECT_EQ(a.disagreements, 0u);
    EXPECT_LT(a.edge_cases * 1000, a.rays);
    EXPECT_EQ(a.t_mismatches, 0u);
}

TEST(EmbreePeer, MillionRandomRaysOverHundredThousandTrianglesAgree) {
    // The fixed seed repeats the same scene and rays on each run with a given standard library.
    std::mt19937 gen(12345);
    std::uniform_real_distribution<float> pos(0.0f, 100.0f);
    std::uniform_real_distribution<float> off(-1.0f, 1.0f);
    RenderTriangleList tris;
    tris.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        const Vec3 c{pos(gen), pos(gen), pos(gen)};
        // Corners lie within 1 of the centre on each axis, which keeps the triangles small and
        // spread through the volume.
        tris.push_back({c + Vec3{off(gen), off(gen), off(gen)},
                        c + Vec3{off(gen), off(gen), off(gen)},
                        c + Vec3{off(gen), off(gen), off(gen)}, 0, 0, 0});
    }
    std::vector<Ray> rays;
    rays.reserve(1000000);
    for (int i = 0; i < 1000000; ++i) {
        const Vec3 o{pos(gen), pos(gen), pos(gen)};
        Vec3 d{off(gen), off(gen), off(gen)};
        // A direction this short is replaced, so normalize never divides by a length at or near
        // zero.
        if (length(d) < 1e-3f) d = {1, 0, 0};
        rays.push_back(Ray{o, normalize(d)});
    }
    const Agreement a = compare(tris, rays);
    std::printf("random rays: %zu hits of %zu, %zu near edges, %zu disagreements\n", a.hits, a.rays,
                a.edge_cases, a.disagreements);
    // Here that means more than 100,000 hits and at most 999 edge cases.
    EXPECT_GT(a.hits, a.rays / 10);
    EXPECT_EQ(a.disagreements, 0u);
    EXPECT_LT(a.edge_cases * 1000, a.rays);
    EXPECT_EQ(a.t_mismatches, 0u);
}

}  // namespace
}  // namespace zelkor
