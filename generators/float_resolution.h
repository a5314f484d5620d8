// How finely 32-bit floats resolve lengths at a coordinate: the generators that cut or offset
// refuse pieces spanning fewer than two float steps, because such pieces come out unequal.
#pragma once

namespace zelkor {

// The gap between |v| and the next larger 32-bit float; 0 at the largest float.
float float_gap(float v);
// The smaller of |d| and half the float gap at v, in double precision.
double half_float_step(double v, double d);

}  // namespace zelkor
