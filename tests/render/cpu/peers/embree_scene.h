// Embree (Debian's libembree-dev) over a list of render triangles: the reference nearest-hit
// search of the renderer's peer test and benchmark. Test and benchmark code only; the programs
// never link Embree.
#pragma once
#include <embree3/rtcore.h>

#include <limits>
#include <vector>

#include "render/cpu/raycast_scene.h"

namespace zelkor::test {

// One triangle geometry over the triangles, built once.
class EmbreeScene {
  public:
    explicit EmbreeScene(const RenderTriangleList& tris) {
        device_ = rtcNewDevice(nullptr);
        scene_ = rtcNewScene(device_);
        RTCGeometry g = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(
            g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), tris.size() * 3));
        auto* idx = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), tris.size()));
        for (std::size_t i = 0; i < tris.size(); ++i) {
            const Vec3 p[3] = {tris[i].p0, tris[i].p1, tris[i].p2};
            for (int k = 0; k < 3; ++k) {
                v[(i * 3 + k) * 3] = p[k].x;
                v[(i * 3 + k) * 3 + 1] = p[k].y;
                v[(i * 3 + k) * 3 + 2] = p[k].z;
                idx[i * 3 + k] = static_cast<unsigned>(i * 3 + k);
            }
        }
        rtcCommitGeometry(g);
        rtcAttachGeometry(scene_, g);
        rtcReleaseGeometry(g);
        rtcSetSceneBuildQuality(scene_, RTC_BUILD_QUALITY_HIGH);
        rtcCommitScene(scene_);
    }
    ~EmbreeScene() {
        rtcReleaseScene(scene_);
        rtcReleaseDevice(device_);
    }
    EmbreeScene(const EmbreeScene&) = delete;
    EmbreeScene& operator=(const EmbreeScene&) = delete;

    // Nearest hit beyond 1e-5: its distance and triangle, or false.
    bool nearest(Vec3 o, Vec3 d, float& t, unsigned& prim) const {
        RTCIntersectContext ctx;
        rtcInitIntersectContext(&ctx);
        RTCRayHit rh{};
        rh.ray.org_x = o.x;
        rh.ray.org_y = o.y;
        rh.ray.org_z = o.z;
        rh.ray.dir_x = d.x;
        rh.ray.dir_y = d.y;
        rh.ray.dir_z = d.z;
        rh.ray.tnear = 1e-5f;
        rh.ray.tfar = std::numeric_limits<float>::infinity();
        rh.ray.mask = 0xFFFFFFFFu;
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene_, &ctx, &rh);
        if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
        t = rh.ray.tfar;
        prim = rh.hit.primID;
        return true;
    }

  private:
    RTCDevice device_ = nullptr;
    RTCScene scene_ = nullptr;
};

}  // namespace zelkor::test
