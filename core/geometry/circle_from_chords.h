// The centre of the circle on which two chords lie: the meeting point of the chords'
// perpendicular bisectors in the plane the two chords share. Constant time.
#pragma once

#include "core/math/vec.h"

namespace zelkor {

// Chord a0-a1 and chord b0-b1, in double precision. False when a chord is shorter than 1e-6,
// the chords are parallel, or the bisectors miss each other by more than TOLERANCE times the
// longer chord (at least 1): the chords do not lie on one circle in one plane. On true CENTRE
// is the midpoint of the bisectors' closest points.
bool circle_center_from_chords(Vec3 a0, Vec3 a1, Vec3 b0, Vec3 b1, float tolerance, Vec3& centre);

}  // namespace zelkor
