// Single-precision sine and cosine that give the same bits on every platform and C library.
#pragma once

// The C libraries' sinf and cosf are accurate to about half an ulp but differ in the last bit for
// a few arguments in a hundred, which would change frames from one platform to the next. These
// evaluate one fixed algorithm in double precision, without fused multiply-add, and round once:
// the results are those of glibc's (x86-64) sinf and cosf, whose frames are the reference.
float sineOf(float angle);
float cosineOf(float angle);
