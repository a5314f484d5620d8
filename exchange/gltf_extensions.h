// What a glTF asset asks of the reader beyond plain glTF 2.0: whether it is of a kind the reader
// refuses, the texture transform that moves the coordinates it keeps, and which of its
// extensions it passes over, said in the import's notes.
#pragma once
#include <string>
#include <vector>

#include "core/foundation/json.h"
#include "core/mesh/records.h"

namespace zelkor {

// Why an asset of another kind than this reader's is not read, empty when it is one: glTF 1.0,
// or an asset that requires an extension that changes what the reader builds and that it does
// not read (compressed or quantised geometry, instancing, or one it does not know).
std::string unread_asset_kind(const JsonValue& root);

// One note per extension the asset uses or requires that the reader passes over, each saying
// what of it was not read (for one that touches only what the reader does not read, such as
// materials and lights, what it changes).
std::vector<std::string> passed_over_extensions(const JsonValue& root);

// The affine map KHR_texture_transform gives a texture's coordinates: (u, v) becomes
// (a u + b v + c, d u + e v + f), the offset, rotation and scale worked out in doubles.
struct GltfUvTransform {
    double a = 1.0, b = 0.0, c = 0.0, d = 0.0, e = 1.0, f = 0.0;
    // UV moved, rounded to floats (beyond their range, an infinity of its sign).
    Uv apply(Uv uv) const;
};

// The transform that material MATERIAL's base colour texture gives the coordinates of
// TEXCOORD_0, the set the reader keeps: false when there is no such material or texture, the
// texture carries no KHR_texture_transform or a malformed one, or it moves another set.
bool base_colour_uv_transform(const JsonValue& root, int material, GltfUvTransform& out);

}  // namespace zelkor
