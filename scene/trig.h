// Sine and cosine of a float with the same bits on every platform, compiler and C library.
#pragma once

// The C libraries round the last bit of sinf and cosf differently (and glibc picks one of two
// variants by the processor's features), which would change frames from one platform to the next.
// These follow one fixed sequence of double-precision operations: a polynomial on the argument
// reduced to [-pi/4, pi/4] by quadrants, which stays within 0.57 units in the last place of the
// true result for every finite float. NaN and infinities give NaN.
float portableSin(float x);
float portableCos(float x);
