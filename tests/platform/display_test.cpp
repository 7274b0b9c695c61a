// The display layer on SDL's dummy driver: surface locking, the console's key flag, errors.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sdl/display.h"

namespace {

// Drives Surface and Console through their public calls. The surface tests lock and unlock one
// buffer and compare the texts that errorText collects; the DummyConsole tests push made-up events
// onto SDL's queue, call update and read the key flag. SDL takes its driver from SDL_VIDEODRIVER,
// which is shared by the whole process and must be set before open, so each test or fixture that
// opens a console sets it first.
const Format rgb565(16, 0xF800, 0x07E0, 0x001F, 0);

// Gives "no error" when nothing is thrown, so one comparison covers success and failure. The
// action is a plain function pointer: only lambdas without captures fit.
std::string errorText(void (*action)(Surface&), Surface& surface) {
    try {
        action(surface);
    } catch (Error error) {
        return error.message();
    }
    return "no error";
}

TEST(Surface, LockGivesOneBlockWithTheChunkyBufferLayout) {
    Surface surface(320, 200, rgb565);
    auto* pixels = static_cast<uint8_t*>(surface.lock());
    ASSERT_NE(pixels, nullptr);
    // The whole 128000 bytes are ours to write; the same block comes back on the next lock.
    std::memset(pixels, 0xA5, 320 * 200 * 2);
    surface.unlock();
    auto* again = static_cast<uint8_t*>(surface.lock());
    EXPECT_EQ(again, pixels);
    // Index 127999, the last byte written above, shows that unlocking kept the contents.
    EXPECT_EQ(again[320 * 200 * 2 - 1], 0xA5);
    surface.unlock();
}

TEST(Surface, LockingTwiceAndUnlockingWhenNotLockedRaiseErrors) {
    Surface surface(320, 200, rgb565);
    EXPECT_EQ(errorText([](Surface& s) { s.unlock(); }, surface), "surface is not locked");
    EXPECT_EQ(errorText([](Surface& s) { s.lock(); s.lock(); }, surface), "surface is already locked");
    // Still locked from the first lock: one unlock works, the second is an error.
    EXPECT_EQ(errorText([](Surface& s) { s.unlock(); }, surface), "no error");
    EXPECT_EQ(errorText([](Surface& s) { s.unlock(); }, surface), "surface is not locked");
}

class DummyConsole : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        console.open("Tunnel demo", 320, 200, rgb565);
    }
    // Returns void because ASSERT_EQ needs it; a failure leaves only this helper, not the test.
    // SDL copies the event, so a temporary will do.
    static void push(const SDL_Event& event) { ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event*>(&event)), 1); }
    static SDL_Event keyDown(SDL_Keycode key) {
        SDL_Event event {};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        return event;
    }
    Console console;
};

TEST_F(DummyConsole, ModifierKeysAloneDoNotEndTheDemo) {
    for (SDL_Keycode modifier : {SDLK_LSHIFT, SDLK_RSHIFT, SDLK_LCTRL, SDLK_RCTRL, SDLK_LALT,
                                 SDLK_RALT, SDLK_LGUI, SDLK_RGUI}) {
        push(keyDown(modifier));
    }
    EXPECT_FALSE(console.key());  // events are taken in only by update
    console.update();
    EXPECT_FALSE(console.key());
}

TEST_F(DummyConsole, KeyIsReportedAfterTheUpdateThatTakesItIn) {
    Surface surface(320, 200, rgb565);
    push(keyDown(SDLK_a));
    EXPECT_FALSE(console.key());
    surface.copy(console);
    console.update();
    EXPECT_TRUE(console.key());
    console.update();
    EXPECT_TRUE(console.key());  // the flag stays set
}

TEST_F(DummyConsole, ClosingTheWindowCountsAsAKey) {
    const Uint32 closings[] = {SDL_QUIT, SDL_WINDOWEVENT};
    for (Uint32 type : closings) {
        // A new console for each type: the key flag stays set, so a shared one would pass the
        // second case on the first event.
        Console fresh;
        fresh.open("Tunnel demo", 320, 200, rgb565);
        SDL_Event event {};
        event.type = type;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        push(event);
        fresh.update();
        EXPECT_TRUE(fresh.key()) << "event type " << type;
    }
}

TEST(Console, RefusesAnotherPixelFormat) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Console console;
    // Same depth and green mask as rgb565, with red and blue exchanged, so only the channel order
    // can be the reason for refusal.
    const Format bgr565(16, 0x001F, 0x07E0, 0xF800, 0);
    EXPECT_THROW(console.open("Tunnel demo", 320, 200, bgr565), Error);
}

TEST(Console, ADisplayThatCannotOpenRaisesErrorWithSdlText) {
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    Console console;
    // Stays empty if open does not throw, and the search below then fails.
    std::string text;
    try {
        console.open("Tunnel demo", 320, 200, rgb565);
    } catch (Error error) {
        text = error.message();
    }
    // Put back before the check, since the variable would otherwise reach later tests in this
    // process.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_NE(text.find("no-such-driver"), std::string::npos) << text;
}

TEST(ErrorDeathTest, ReportPrintsTheTextAndEndsWithStatusOne) {
    // This style runs the binary afresh for the child instead of carrying on from a bare fork,
    // which matters once a process has threads. The environment changes below stay in the child,
    // and the expected text is matched against its standard error.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            Error("mode cannot be set").report();
        },
        ::testing::ExitedWithCode(1), "mode cannot be set");
}

}  // namespace
