// Matching a photo: the camera's focal length, field of view and orientation solved from two
// pairs of image lines along two perpendicular horizontal world directions, the eye placed
// from the origin's image position and the eye height, and the one match state the
// interactive program keeps. Float arithmetic throughout; every call is O(1).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/document/document.h"
#include "core/image/image.h"
#include "core/math/vec.h"

namespace zelkor {

// A line on the photo: its first grip (x0, y0) and second grip (x1, y1), pixels, y down.
struct ImageLine {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

struct PhotoMatchInput {
    float width = 0.0f;
    float height = 0.0f;
    ImageLine line1;  // lines 1 and 2 run along world +X
    ImageLine line2;
    ImageLine line3;  // lines 3 and 4 run along world +Y
    ImageLine line4;
};

struct PhotoMatchSolution {
    bool ok = false;
    const char* message = "";
    float focal_length = 0.0f;  // pixels
    float fov_degrees = 0.0f;   // vertical
    Vec3 view_direction{0.0f, 1.0f, 0.0f};
    Vec3 up_direction{0.0f, 0.0f, 1.0f};
};

struct PhotoEyePlacement {
    bool ok = false;
    const char* message = "";
    Vec3 eye;  // world, the picked ground point at the origin
};

// The crossing of the two infinite lines; false (point (0, 0)) when they are parallel.
bool intersect_image_lines(const ImageLine& a, const ImageLine& b, float& x, float& y);
// +1 when the point lies ahead of the line's midpoint in the line's drawn direction, else -1.
float axis_sign_along_line(const ImageLine& line, float x, float y);
// The camera from the four lines; on refusal the defaults and one of the solver's messages.
PhotoMatchSolution solve_photo_match(const PhotoMatchInput& input);
// The eye that sees the world origin at (x, y) from the eye height above the ground.
PhotoEyePlacement place_photo_eye(const PhotoMatchInput& input,
                                  const PhotoMatchSolution& solution, float x, float y,
                                  float eye_height);

// Match Photo's state, one per process. The photo and its fitted copy are decoded pixel
// buffers; the interactive program draws them.
struct MatchPhotoState {
    bool active = false;
    bool photo_shown = false;
    Image photo;
    std::string photo_path;
    Image fitted_photo;
    std::int32_t fitted_width = 0;
    std::int32_t fitted_height = 0;
    std::vector<std::uint32_t> fitted_pixels;  // unpremultiplied ARGB, row by row
    std::uint64_t fitted_version = 0;          // changes whenever the fitted copy is remade
    PhotoMatchInput input;
    float origin_x = 0.0f;  // grip 8: the world origin on the ground
    float origin_y = 0.0f;
    std::int32_t dragged_grip = -1;
    float eye_height = 1.6f;
    std::u16string typed_eye_height;
    Scene saved_view;
    bool saved_orthographic = false;
    Camera matched_camera{{10.0f, -14.0f, 8.0f}, {0.0f, 0.0f, 2.5f}, {0.0f, 0.0f, 1.0f},
                          45.0f, false, 20.0f};
    PhotoMatchSolution solution;
    std::int32_t scene_index = -1;
};

}  // namespace zelkor
