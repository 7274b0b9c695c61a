// The display layer over Win32 GDI: a scaled, letterboxed window fed with RGB565 frames.
#include "platform/win32/display.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// The window, the last frame loaded (rows of width pixels), the key state and the frame pacing.
struct Console::State {
    void* window = nullptr;       // HWND
    int width = 0;
    int height = 0;
    std::vector<uint16_t> frame;
    bool keyPressed = false;
    int64_t frequency = 1;        // performance counter ticks per second
    int64_t nextFrameDue = 0;     // performance counter at which the next frame is due
};

// Steps of the console over its state.
static void keyDown(Console::State& s, uintptr_t virtualKey);
static void present(Console::State& s);
static void paint(Console::State& s, void* deviceContext);
static void pace(Console::State& s);
static void pumpMessages(Console::State& s);

namespace {

constexpr int displayErrorStatus = 1;
constexpr int64_t pacedFramesPerSecond = 60;
// The window takes at most this share of the work area, in tenths.
constexpr int desktopShareTenths = 9;
constexpr const char* windowClassName = "TunnelDemoWindow";

// A BITMAPINFO with room for the three channel masks of a BI_BITFIELDS bitmap.
struct BitfieldInfo {
    BITMAPINFOHEADER header;
    DWORD masks[3];
};

[[noreturn]] void raiseWindowsError(const char* what) {
    DWORD code = GetLastError();
    char text[256] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                  text, sizeof text, nullptr);
    // The system's text ends with a line break; the message box and the stderr line add their own.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        text[--length] = '\0';
    std::string message = std::string(what) + ": " + (length > 0 ? text : "error " + std::to_string(code));
    throw Error(message.c_str());
}

bool isModifierOnly(WPARAM key) {
    switch (key) {
        case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT:
        case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL:
        case VK_MENU: case VK_LMENU: case VK_RMENU:
        case VK_LWIN: case VK_RWIN:
            return true;
        default:
            return false;
    }
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<Console::State*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
        case WM_NCCREATE: {
            auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            break;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (state != nullptr) keyDown(*state, wParam);
            // Alt and F10 alone would open the (absent) window menu and stall the frame loop.
            if (message == WM_SYSKEYDOWN && wParam != VK_F4) return 0;
            break;
        case WM_SYSKEYUP:
            return 0;
        case WM_CLOSE:
            // Closing is the same as a key: the frame loop ends the demo in its orderly way.
            if (state != nullptr) state->keyPressed = true;
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_ERASEBKGND:
            // Every pixel of the client area is painted, bars included: no flicker from erasing.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT painting;
            HDC dc = BeginPaint(window, &painting);
            if (state != nullptr) paint(*state, dc);
            EndPaint(window, &painting);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The largest whole multiple of width x height whose window fits comfortably in the work area.
int windowScale(int width, int height) {
    RECT work {};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
        work.right = GetSystemMetrics(SM_CXSCREEN);
        work.bottom = GetSystemMetrics(SM_CYSCREEN);
    }
    int byWidth = (work.right - work.left) * desktopShareTenths / 10 / width;
    int byHeight = (work.bottom - work.top) * desktopShareTenths / 10 / height;
    return std::max(1, std::min(byWidth, byHeight));
}

int64_t performanceCounter() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// The box every failure is shown in: captioned "Error", the error icon, topmost, in front.
void showErrorBox(const char* text) {
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
}

// What the user can do about a start-up failure of this kind.
const char* failureHint(FailureKind kind) {
    switch (kind) {
        case FailureKind::file:
        case FailureKind::module:
            return "Keep data\\ and galaxy.mod beside tunneldemo.exe: extract the whole folder first.";
        case FailureKind::sound:
            return "Connect or enable a sound output device, then start the demo again.";
        case FailureKind::memory:
            return "Close other programs to free memory, then start the demo again.";
    }
    return nullptr;
}

// A GUI program's standard error is seen by nobody: the line and its hint go into the box too.
void showFailureBox(void*, FailureKind kind, const char* line) {
    std::string text = line;
    if (const char* hint = failureHint(kind)) text += std::string("\n\n") + hint;
    showErrorBox(text.c_str());
}

}  // namespace

FailureNotice failureNotice() {
    FailureNotice notice;
    notice.show = showFailureBox;
    return notice;
}

void Error::report() const {
    std::fprintf(stderr, "display error: %s\n", message());
    std::fflush(stderr);
    if (canShowBox()) showErrorBox(message());
    std::exit(displayErrorStatus);
}

Console::Console() : state(std::make_unique<State>()) {}

bool Console::key() const { return state->keyPressed; }

Console::~Console() {
    State& s = *state;
    if (s.window != nullptr) {
        DestroyWindow(static_cast<HWND>(s.window));
        UnregisterClassA(windowClassName, GetModuleHandleA(nullptr));
    }
}

void Console::open(const char* title, int openWidth, int openHeight, const Format& format) {
    State& s = *state;
    if (s.window != nullptr) throw Error("console is already open");
    if (!format.isRgb565()) throw Error("unsupported pixel format: only 16-bit RGB565 can be shown");
    if (openWidth <= 0 || openHeight <= 0) throw Error("invalid console size");
    s.width = openWidth;
    s.height = openHeight;
    s.frame.assign(static_cast<size_t>(s.width) * static_cast<size_t>(s.height), 0);

    // Whole device pixels: without this a high-DPI desktop would blur the scaled picture.
    SetProcessDPIAware();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    // The demo's own icon (resource 1 of the .exe); Windows' generic one should it be missing.
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    if (windowClass.hIcon == nullptr) windowClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    windowClass.lpszClassName = windowClassName;
    if (RegisterClassA(&windowClass) == 0) raiseWindowsError("cannot register the window class");

    const DWORD style = WS_OVERLAPPEDWINDOW;
    const int scale = windowScale(s.width, s.height);
    RECT frameRect {0, 0, s.width * scale, s.height * scale};
    AdjustWindowRect(&frameRect, style, FALSE);
    const int outerWidth = frameRect.right - frameRect.left;
    const int outerHeight = frameRect.bottom - frameRect.top;
    RECT work {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int x = work.left + std::max(0, (static_cast<int>(work.right - work.left) - outerWidth) / 2);
    const int y = work.top + std::max(0, (static_cast<int>(work.bottom - work.top) - outerHeight) / 2);
    HWND created = CreateWindowExA(0, windowClassName, title, style, x, y, outerWidth, outerHeight, nullptr,
                                   nullptr, instance, &s);
    if (created == nullptr) {
        UnregisterClassA(windowClassName, instance);
        raiseWindowsError("cannot create the window");
    }
    s.window = created;

    ShowWindow(created, SW_SHOWNORMAL);
    SetForegroundWindow(created);
    SetFocus(created);
    UpdateWindow(created);

    LARGE_INTEGER ticksPerSecond;
    QueryPerformanceFrequency(&ticksPerSecond);
    s.frequency = ticksPerSecond.QuadPart;
    s.nextFrameDue = performanceCounter() + s.frequency / pacedFramesPerSecond;
    pumpMessages(s);
}

void Console::load(const void* pixels, int pitch) {
    State& s = *state;
    if (s.window == nullptr) throw Error("console is not open");
    const auto* rows = static_cast<const uint8_t*>(pixels);
    for (int y = 0; y < s.height; ++y) {
        std::copy_n(reinterpret_cast<const uint16_t*>(rows + static_cast<size_t>(y) * pitch), s.width,
                    s.frame.begin() + static_cast<ptrdiff_t>(y) * s.width);
    }
}

void Console::update() {
    State& s = *state;
    if (s.window == nullptr) throw Error("console is not open");
    present(s);
    pace(s);
    pumpMessages(s);
}

static void keyDown(Console::State& s, uintptr_t virtualKey) {
    if (!isModifierOnly(virtualKey)) s.keyPressed = true;
}

static void present(Console::State& s) {
    HWND handle = static_cast<HWND>(s.window);
    HDC dc = GetDC(handle);
    if (dc == nullptr) raiseWindowsError("cannot draw into the window");
    paint(s, dc);
    ReleaseDC(handle, dc);
}

// The frame scaled nearest-neighbour to the largest 16:10 rectangle of the client area, centred,
// with black bars beside or above and below it.
static void paint(Console::State& s, void* deviceContext) {
    HDC dc = static_cast<HDC>(deviceContext);
    RECT client {};
    GetClientRect(static_cast<HWND>(s.window), &client);
    const int clientWidth = client.right;
    const int clientHeight = client.bottom;
    if (clientWidth <= 0 || clientHeight <= 0) return;  // minimised
    int shownWidth = clientWidth;
    int shownHeight = static_cast<int>(static_cast<int64_t>(clientWidth) * s.height / s.width);
    if (shownHeight > clientHeight) {
        shownHeight = clientHeight;
        shownWidth = static_cast<int>(static_cast<int64_t>(clientHeight) * s.width / s.height);
    }
    const int left = (clientWidth - shownWidth) / 2;
    const int top = (clientHeight - shownHeight) / 2;

    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const RECT bars[4] = {{0, 0, clientWidth, top},
                          {0, top + shownHeight, clientWidth, clientHeight},
                          {0, top, left, top + shownHeight},
                          {left + shownWidth, top, clientWidth, top + shownHeight}};
    for (const RECT& bar : bars) {
        if (bar.right > bar.left && bar.bottom > bar.top) FillRect(dc, &bar, black);
    }

    BitfieldInfo info {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = s.width;
    info.header.biHeight = -s.height;  // rows from the top, as in the chunky buffer
    info.header.biPlanes = 1;
    info.header.biBitCount = 16;
    info.header.biCompression = BI_BITFIELDS;
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
    SetStretchBltMode(dc, COLORONCOLOR);  // nearest neighbour
    StretchDIBits(dc, left, top, shownWidth, shownHeight, 0, 0, s.width, s.height, s.frame.data(),
                  reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
}

// GDI offers no wait for the display: each frame is due one period after the previous one was
// due, so the rounding of the millisecond sleeps does not add up; a late frame starts afresh.
static void pace(Console::State& s) {
    const int64_t period = s.frequency / pacedFramesPerSecond;
    const int64_t now = performanceCounter();
    if (now < s.nextFrameDue) {
        Sleep(static_cast<DWORD>((s.nextFrameDue - now) * 1000 / s.frequency));
        s.nextFrameDue += period;
    } else {
        s.nextFrameDue = now + period;
    }
}

static void pumpMessages(Console::State& s) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
