// Smooth scaling of an RGBA picture to any size: a separable bicubic filter (Keys, a = -0.5)
// whose reach widens with the reduction, so a shrunk photo is averaged rather than
// sampled. Alpha is premultiplied while filtering. Cost: one pass over the source rows per
// target row's taps plus one over the target pixels per tap; memory one source row.
#pragma once
#include <cstdint>

#include "core/image/image.h"

namespace zelkor {

// OUT becomes SRC scaled to WIDTH x HEIGHT. False (OUT empty) for an empty or malformed
// source or a size the image limit refuses.
bool resample_bicubic(const Image& src, std::int32_t width, std::int32_t height, Image& out);

}  // namespace zelkor
