// The start-up allocator over POSIX calls: zero-filled, writable blocks of every size, each given
// back by release, and a size no system can map refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/posix/memory.h"

namespace {

TEST(StartUpAllocator, GivesZeroFilledWritableBlocksOfEverySizeAndTakesThemBack) {
    const Allocator memory = startUpAllocator();
    EXPECT_TRUE(memory.zeroFilled);
    // Below, at and above the size from which blocks are mapped, and a block of the shade table's size.
    for (size_t bytes : {size_t{0}, size_t{1}, size_t{100}, size_t{4079}, size_t{4080}, size_t{4096},
                         size_t{65537}, size_t{2} << 20}) {
        auto* block = static_cast<uint8_t*>(memory.allocate(memory.context, bytes));
        ASSERT_NE(block, nullptr) << bytes << " bytes";
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << bytes << " bytes";
        size_t nonZero = 0;
        for (size_t i = 0; i < bytes; ++i) nonZero += block[i] != 0;
        EXPECT_EQ(nonZero, 0u) << bytes << " bytes";
        std::memset(block, 0xA5, bytes);
        memory.release(memory.context, block);
    }
}

TEST(StartUpAllocator, RefusesASizeNoSystemCanMap) {
    const Allocator memory = startUpAllocator();
    EXPECT_EQ(memory.allocate(memory.context, SIZE_MAX), nullptr);
    EXPECT_EQ(memory.allocate(memory.context, SIZE_MAX - 8), nullptr);
    EXPECT_EQ(memory.allocate(memory.context, size_t{1} << 62), nullptr);
}

}  // namespace
