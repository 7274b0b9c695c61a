// The shade table's rule for one channel, written as a single multiply-add so that the wide pixel
// loops can compute a table entry instead of reading it.
#pragma once

// A 5-bit channel x at shade level k (0..31): levels 0..15 scale it by (16 + k) / 32, levels
// 16..31 move it (k - 16) / 128 of the remaining way towards 32, both floors of exact fractions.
// Over 128ths both are (x * shadeScale(k) + shadeBias(k)) >> shadeRuleShift; the largest sum,
// 31 * 128 + 480, fits 16 bits.
constexpr int shadeRuleShift = 7;
constexpr int shadeScale(int level) { return level < 16 ? 4 * (16 + level) : 128 - (level - 16); }
constexpr int shadeBias(int level) { return level < 16 ? 0 : 32 * (level - 16); }
constexpr int shadeChannel(int x, int level) { return (x * shadeScale(level) + shadeBias(level)) >> shadeRuleShift; }

static_assert(shadeChannel(31, 15) == 30 && shadeChannel(31, 16) == 31 && shadeChannel(0, 31) == 3);
static_assert(31 * shadeScale(16) + shadeBias(31) < 1 << 15);
