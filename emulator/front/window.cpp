/*
 * Shows the emulated board in an SDL window, turns keyboard and mouse events into keypad presses,
 * and plays the codec's sound. Window::open creates the SDL objects and attach ties the window to
 * a board's codec. press and release keep the key state that draw uses to show keys as down, and
 * handle_events finishes releases that had to be put off. Sound gathers in a buffer through the
 * codec's listener until play_audio queues or drops it. present keeps a copy of the pixels it
 * drew, which is what screenshot returns.
 */
#include "front/window.hpp"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace emu {

// Each entry holds the scancode, the character drawn on the key and the host key that presses it.
// The host keys form the same 4x4 block as the keypad, so the host's 1 presses key 0. They must be
// capitals, since keypad_key_for converts to capitals before it compares.
const std::array<KeyCap, 16> kKeyCaps = {{
    {0x0, '0', '1'}, {0x1, '1', '2'}, {0x2, '2', '3'}, {0x3, '3', '4'},
    {0x4, '4', 'Q'}, {0x5, '5', 'W'}, {0x6, '6', 'E'}, {0x7, '7', 'R'},
    {0x8, '8', 'A'}, {0x9, '9', 'S'}, {0xA, 'A', 'D'}, {0xB, 'B', 'F'},
    {0xC, 'C', 'Z'}, {0xD, 'D', 'X'}, {0xE, 'E', 'C'}, {0xF, 'F', 'V'},
}};

// Folds a small letter to its capital and searches the table: 'q' becomes 'Q' and gives scancode
// 4. A character outside the table, such as 'p', gives no value, which leaves it free for the
// window's own commands.
std::optional<unsigned> keypad_key_for(char key) {
    char upper = (key >= 'a' && key <= 'z') ? static_cast<char>(key - 'a' + 'A') : key;
    for (const KeyCap& k : kKeyCaps)
        if (k.keyboard == upper) return k.scancode;
    return std::nullopt;
}

// Scancodes fill the grid row by row, four to a row: 0xB is 11, so row 2 and column 3. Drawing and
// hit testing both use this rectangle, so a click matches the key seen on the screen.
WindowLayout::Rect WindowLayout::key_rect(unsigned scancode) {
    int row = static_cast<int>(scancode / 4), column = static_cast<int>(scancode % 4);
    return {kKeypadX + column * (kKeySize + kKeyGap), kKeypadY + row * (kKeySize + kKeyGap), kKeySize, kKeySize};
}

std::optional<unsigned> WindowLayout::key_at(int x, int y) {
    for (const KeyCap& k : kKeyCaps) {
        Rect r = key_rect(k.scancode);
        // The right and bottom edges are excluded, so a key covers exactly w by h pixels and a
        // click in the gap between keys finds none.
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return k.scancode;
    }
    return std::nullopt;
}

// libpng's simplified interface, as the panel's own PNG files use: errors come back in the
// image record instead of a jump out of C code.
void write_png(const std::filesystem::path& file, const Screenshot& shot) {
    png_image image;
    // libpng requires the record to be zeroed, with the version set, before the call; opaque must
    // be null.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(shot.width);
    image.height = static_cast<png_uint_32>(shot.height);
    image.format = PNG_FORMAT_RGB;
    // The stride is three bytes per pixel with no padding, so shot.rgb must hold width * height *
    // 3 bytes.
    if (!png_image_write_to_file(&image, file.c_str(), 0, shot.rgb.data(), shot.width * 3, nullptr)) {
        // Copied first, because the message lives in the image record that is about to be
        // released.
        std::string why = image.message;
        png_image_free(&image);
        throw std::runtime_error(file.string() + ": cannot write the screenshot (" + why +
                                 "); check that the folder exists and is writable");
    }
}

namespace {

// A 5x7 font for the window's labels: each row of a glyph is 5 bits, the leftmost pixel in
// bit 4. Only what the window writes: digits, capitals and a little punctuation.
struct Glyph {
    char c;
    std::uint8_t rows[7];
};
// The space must stay first: glyph() returns entry 0 for a character that the font lacks.
constexpr Glyph kFont[] = {
    {' ', {0, 0, 0, 0, 0, 0, 0}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}}, {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
};

// Small letters share the capitals' shapes. An unknown character comes back as a space, never as
// null, so text() can use the result without a check.
const Glyph* glyph(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& g : kFont)
        if (g.c == c) return &g;
    return &kFont[0];
}

struct Colour {
    std::uint8_t r, g, b;
};
constexpr Colour kBackground{0x2B, 0x3A, 0x2F};  // the board's green
constexpr Colour kKeyFace{0xE8, 0xE4, 0xD8}, kKeyDown{0x9C, 0x98, 0x8C}, kKeyText{0x20, 0x20, 0x20};
constexpr Colour kLabel{0xF0, 0xF0, 0xF0}, kHint{0x50, 0x50, 0xC0};
// The unlit colours are dim rather than equal to the background, so an LED or segment that is off
// can still be seen.
constexpr Colour kLedOn{0xFF, 0x30, 0x20}, kLedOff{0x40, 0x18, 0x14};
constexpr Colour kSegmentOn{0xFF, 0x40, 0x20}, kSegmentOff{0x3A, 0x22, 0x1E}, kDisplayFace{0x10, 0x10, 0x10};

void fill(SDL_Renderer* r, int x, int y, int w, int h, Colour c) {
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 0xFF);
    SDL_Rect rect{x, y, w, h};
    SDL_RenderFillRect(r, &rect);
}

// Draws each set font pixel as a square of scale by scale. Column 0 tests bit 4 (0x10) and column
// 4 tests bit 0.
void text(SDL_Renderer* r, int x, int y, const std::string& s, int scale, Colour c) {
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 0xFF);
    for (char ch : s) {
        const Glyph* g = glyph(ch);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (g->rows[row] & (0x10 >> col)) {
                    SDL_Rect px{x + col * scale, y + row * scale, scale, scale};
                    SDL_RenderFillRect(r, &px);
                }
        // Five columns of glyph and one blank column, so characters stand 6 * scale apart.
        x += 6 * scale;
    }
}

// Takes off the blank column after the last character: one character at scale 5 is 30 - 5 = 25
// pixels wide. The string must not be empty, or the width comes out negative.
int text_width(const std::string& s, int scale) { return static_cast<int>(s.size()) * 6 * scale - scale; }

// The keypad model's press and release, once it offers them.
template <typename Keypad> void keypad_press(Keypad& keypad, unsigned scancode) {
    // The test is made at compile time, so a keypad type without press() still builds and the call
    // does nothing. This has to be a template: only there does a missing member make the requires
    // expression false instead of being an error.
    if constexpr (requires { keypad.press(scancode); }) keypad.press(scancode);
}
template <typename Keypad> void keypad_release(Keypad& keypad, unsigned scancode) {
    if constexpr (requires { keypad.release(scancode); }) keypad.release(scancode);
}

// Segment a..g and the decimal point as latch bits 0..7; a segment is lit where its bit is 0.
void draw_seven_segment(SDL_Renderer* r, int x, int y, std::uint8_t latch) {
    // Width, height and stroke thickness in pixels. The middle bar spans y 44 to 52, and the
    // upright strokes are 36 high, filling 8 to 44 above it and 52 to 88 below it.
    constexpr int w = 56, h = 96, t = 8;
    fill(r, x - 10, y - 10, w + 36, h + 20, kDisplayFace);
    auto seg = [&](unsigned bit, int sx, int sy, int sw, int sh) {
        // A set bit means dark: latch 0xF9 has only bits 1 and 2 clear, so b and c light up and
        // show a 1.
        fill(r, x + sx, y + sy, sw, sh, (latch >> bit) & 1 ? kSegmentOff : kSegmentOn);
    };
    seg(0, t, 0, w - 2 * t, t);                      // a
    seg(1, w - t, t, t, h / 2 - t - t / 2);          // b
    seg(2, w - t, h / 2 + t / 2, t, h / 2 - t - t / 2);  // c
    seg(3, t, h - t, w - 2 * t, t);                  // d
    seg(4, 0, h / 2 + t / 2, t, h / 2 - t - t / 2);  // e
    seg(5, 0, t, t, h / 2 - t - t / 2);              // f
    seg(6, t, h / 2 - t / 2, w - 2 * t, t);          // g
    seg(7, w + 6, h - t, t, t);                      // dp
}

// ALSA's library prints every failed probe of a sound card to stderr itself; SDL reports the
// outcome, so the probing is kept quiet and the one line that matters is ours.
class QuietStderr {
public:
    // Keeps a duplicate of the real stderr so that the destructor can put it back. Descriptor 2
    // belongs to the whole process, so output from other threads is silenced too while this object
    // lives; keep its scope small.
    QuietStderr() : saved_(::dup(2)) {
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // If /dev/null cannot be opened, stderr simply stays as it was.
        if (null >= 0) {
            ::dup2(null, 2);
            ::close(null);
        }
    }
    ~QuietStderr() {
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
        }
    }
    // A copy would restore and close the same saved descriptor a second time.
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

// The steady clock does not jump when the host's time of day is changed, so the frame limit in
// present() cannot stall or rush.
long long wall_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::unique_ptr<Window> Window::open(std::string& why_not) {
    // Checked before SDL starts, to give a plain reason on a host without a display. Setting
    // SDL_VIDEODRIVER skips the check, so a driver that needs no display can still be chosen.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        why_not = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
        return nullptr;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        why_not = std::string("the window cannot open (") + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindow("S3CEV40 kiosk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          WindowLayout::kWidth, WindowLayout::kHeight, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    // Second try with SDL's software renderer, for hosts where the default choice fails.
    if (!renderer) renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    // The texture has the panel's own 320x240 size; draw() lets the renderer scale it to the size
    // in the layout. Each step is skipped if the one before failed, so a null panel stands for a
    // failure anywhere in the chain.
    SDL_Texture* panel = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, 320, 240)
                                  : nullptr;
    if (!panel) {
        // The error text is read before the cleanup, whose SDL calls could replace it.
        why_not = std::string("the window cannot open (") + SDL_GetError() + ")";
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return nullptr;
    }
    return std::unique_ptr<Window>(new Window(window, renderer, panel));
}

Window::Window(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* panel)
    : window_(window), renderer_(renderer), panel_(panel) {}

Window::~Window() {
    // The listener captures this window, so it has to go before the members it writes to. The
    // attached board must therefore still exist when the window is destroyed.
    if (listening_to_) listening_to_->codec.remove_output_listener(listener_);
    if (audio_device_) SDL_CloseAudioDevice(audio_device_);
    // The texture belongs to the renderer and the renderer to the window, so they are destroyed in
    // that order, with SDL_Quit last.
    SDL_DestroyTexture(panel_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

// Pressing a key again while its release is still waiting cancels that release, and the two
// presses merge into one long one. The host's key repeat also ends at the held_ test, so the
// keypad sees a single press.
void Window::press(Board& board, unsigned scancode) {
    release_due_[scancode].reset();
    if (held_[scancode]) return;
    held_[scancode] = true;
    pressed_at_[scancode] = board.now();
    keypad_press(board.keypad, scancode);
}

// The firmware debounces: it looks at the rows 30 ms after the key-down line falls and then
// waits for the release. A click or a tap shorter than a finger's press is held for kMinimumHold
// of virtual time, so it reads as the press a person meant.
void Window::release(Board& board, unsigned scancode) {
    // A key that is not held is ignored, which lets release_all call this for all 16 keys.
    if (!held_[scancode]) return;
    Time due = pressed_at_[scancode] + kMinimumHold;
    if (board.now() < due) {
        // held_ stays true until release_due_keys finds the time reached and calls here again, so
        // the key is also drawn as down until then.
        release_due_[scancode] = due;
        return;
    }
    held_[scancode] = false;
    release_due_[scancode].reset();
    keypad_release(board.keypad, scancode);
}

// Due times are in the board's time, not the host's, so a short tap does not end while the board's
// clock stands still. handle_events must keep being called for a waiting release to take place.
void Window::release_due_keys(Board& board) {
    for (unsigned k = 0; k < 16; ++k)
        if (release_due_[k] && board.now() >= *release_due_[k]) release(board, k);
}

void Window::release_all(Board& board) {
    for (unsigned k = 0; k < 16; ++k) release(board, k);
    clicked_.reset();
}

std::vector<Window::Action> Window::handle_events(Board& board) {
    std::vector<Action> actions;
    release_due_keys(board);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: actions.push_back(Action::Quit); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                SDL_Keycode sym = e.key.keysym.sym;
                bool down = e.type == SDL_KEYDOWN;
                // Only printable ASCII codes are narrowed to char. Function keys have far larger
                // codes, and cutting those down could turn them into letters.
                if (sym >= 0x20 && sym < 0x7F) {
                    if (auto k = keypad_key_for(static_cast<char>(sym))) {
                        if (down) press(board, *k);
                        else release(board, *k);
                        // Leaves the switch, so a key that belongs to the keypad cannot also
                        // trigger a window command.
                        break;
                    }
                }
                // Commands act once per key press: without the repeat test, holding P would keep
                // toggling the pause.
                if (!down || e.key.repeat) break;
                if (sym == SDLK_p || sym == SDLK_PAUSE) actions.push_back(Action::TogglePause);
                else if (sym == SDLK_F5) actions.push_back(Action::Reset);
                else if (sym == SDLK_F12) actions.push_back(Action::Screenshot);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT)
                    if (auto k = WindowLayout::key_at(e.button.x, e.button.y)) {
                        press(board, *k);
                        // Remembered so that letting go of the button releases this key even if
                        // the pointer has moved off it.
                        clicked_ = *k;
                    }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && clicked_) {
                    release(board, *clicked_);
                    clicked_.reset();
                }
                break;
            case SDL_WINDOWEVENT:
                // A key held when the window loses the keyboard would never see its release.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release_all(board);
                break;
            default: break;
        }
    }
    return actions;
}

void Window::attach(Board& board) {
    // The previous board must still be alive here, so attach the new board before destroying the
    // old one.
    if (listening_to_) listening_to_->codec.remove_output_listener(listener_);
    pending_audio_.clear();
    // Only the window's record is cleared; no release is sent to a keypad. Presses made on the
    // previous board must not show as held on the new one.
    held_.fill(false);
    for (auto& due : release_due_) due.reset();
    clicked_.reset();
    listening_to_ = &board;
    listener_ = board.codec.add_output_listener([this](Time, AudioFrame frame, std::uint64_t count) {
        // At most a second waits for the audio device: a run ahead of the wall clock (a
        // debugger, an unpaced stretch) drops sound rather than lagging behind the panel.
        std::size_t room_frames = static_cast<std::size_t>(std::max(audio_rate_, 16000));
        // The buffer holds left and right samples in turn, so two entries make one frame.
        std::size_t have = pending_audio_.size() / 2;
        // Takes only what fits. With room for 16000 frames and 15900 waiting, a run of 500 frames
        // adds 100 and the other 400 are dropped.
        std::uint64_t n = std::min<std::uint64_t>(count, have < room_frames ? room_frames - have : 0);
        for (std::uint64_t i = 0; i < n; ++i) {
            pending_audio_.push_back(frame.left);
            pending_audio_.push_back(frame.right);
        }
    });
}

// Every path through here empties the buffer, whether the sound was queued or not, so old sound is
// not played late.
void Window::play_audio(Board& board) {
    if (pending_audio_.empty() || audio_failed_) {
        pending_audio_.clear();
        return;
    }
    // Rounded to the nearest whole number, as SDL takes an integer rate: 44099.6 becomes 44100.
    int rate = static_cast<int>(board.codec.sampling_rate() + 0.5);
    if (rate <= 0) {
        pending_audio_.clear();
        return;
    }
    // An open device keeps its rate, so when the firmware changes the sampling rate the device is
    // closed and opened again below.
    if (audio_device_ && rate != audio_rate_) {
        SDL_CloseAudioDevice(audio_device_);
        audio_device_ = 0;
    }
    if (!audio_device_) {
        std::string failure;
        {
            QuietStderr quiet;
            SDL_AudioSpec want{};
            want.freq = rate;
            want.format = AUDIO_S16SYS;
            want.channels = 2;
            want.samples = 1024;
            // The audio subsystem starts only when there is sound to play. No callback is set,
            // which SDL_QueueAudio requires, and 0 for allowed changes makes SDL convert to the
            // host's format itself.
            if ((SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) ||
                !(audio_device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0)))
                failure = SDL_GetError();
        }
        if (!failure.empty()) {
            // Printed after the inner block has ended, when stderr is back in place. The flag set
            // next keeps later calls from trying the device and printing this again.
            std::fprintf(stderr, "s3cev40-emu: no sound: the host's audio output cannot open (%s)\n", failure.c_str());
            audio_failed_ = true;
            pending_audio_.clear();
            return;
        }
        audio_rate_ = rate;
        // SDL opens a device paused, so it has to be started.
        SDL_PauseAudioDevice(audio_device_, 0);
    }
    // Keep the device's queue short so the sound stays with the picture.
    if (SDL_GetQueuedAudioSize(audio_device_) < static_cast<Uint32>(rate) * 4 / 2)
        SDL_QueueAudio(audio_device_, pending_audio_.data(), static_cast<Uint32>(pending_audio_.size() * 2));
    pending_audio_.clear();
}

void Window::present(Board& board, const std::string& status, bool force) {
    long long t = wall_ns();
    // At most one picture every 16 ms, about 62 a second, however often the loop calls. force
    // skips the wait, for a picture that must be current.
    if (!force && t < next_present_ns_) return;
    next_present_ns_ = t + 16'000'000;
    draw(board, status);
    int w = WindowLayout::kWidth, h = WindowLayout::kHeight;
    last_.width = w;
    last_.height = h;
    last_.rgb.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 0);
    // Read before SDL_RenderPresent, because SDL does not promise what the back buffer holds
    // afterwards.
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, last_.rgb.data(), w * 3);
    SDL_RenderPresent(renderer_);
}

// Returns the picture from the latest drawn frame, not a new one, so present() must have drawn at
// least once; call it with force for the board's current state.
Screenshot Window::screenshot() const { return last_; }

void Window::draw(Board& board, const std::string& status) {
    using L = WindowLayout;
    SDL_Renderer* r = renderer_;
    fill(r, 0, 0, L::kWidth, L::kHeight, kBackground);

    // The panel: 16 greys, as the LCD controller drives it.
    Picture picture = board.lcd.picture();
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(panel_, nullptr, &pixels, &pitch) == 0) {
        for (int y = 0; y < 240; ++y) {
            // SDL chooses the pitch, which may be more than 320 * 3 = 960 bytes, so each row's
            // start is computed from it.
            auto* row = static_cast<std::uint8_t*>(pixels) + y * pitch;
            for (int x = 0; x < 320; ++x) {
                std::uint8_t grey = picture.luminance(x, y);
                // Equal red, green and blue give the grey.
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = grey;
            }
        }
        SDL_UnlockTexture(panel_);
    }
    // A dark frame 4 pixels wide on each side; it is drawn first so that the panel covers its
    // middle.
    fill(r, L::kMargin - 4, L::kMargin - 4, L::kPanelWidth + 8, L::kPanelHeight + 8, {0x10, 0x10, 0x10});
    SDL_Rect panel_rect{L::kMargin, L::kMargin, L::kPanelWidth, L::kPanelHeight};
    SDL_RenderCopy(r, panel_, nullptr, &panel_rect);

    // The keypad, with each key's keyboard key in its corner.
    for (const KeyCap& k : kKeyCaps) {
        L::Rect kr = L::key_rect(k.scancode);
        fill(r, kr.x, kr.y, kr.w, kr.h, held_[k.scancode] ? kKeyDown : kKeyFace);
        std::string label(1, k.label);
        // Centres the character using its drawn width, 25 pixels at scale 5.
        text(r, kr.x + (kr.w - text_width(label, 5)) / 2, kr.y + 12, label, 5, kKeyText);
        text(r, kr.x + kr.w - 14, kr.y + kr.h - 17, std::string(1, k.keyboard), 2, kHint);
    }
    int below = L::kKeypadY + L::kKeypadSide + 12;
    text(r, L::kKeypadX, below, "KEYS ON THE KEYBOARD: 1234 QWER ASDF ZXCV", 1, kLabel);

    // LEDs and the seven-segment display.
    int leds_y = below + 28;
    fill(r, L::kKeypadX, leds_y, 28, 28, board.leds.left() ? kLedOn : kLedOff);
    fill(r, L::kKeypadX + 60, leds_y, 28, 28, board.leds.right() ? kLedOn : kLedOff);
    text(r, L::kKeypadX, leds_y + 36, "LED1", 1, kLabel);
    text(r, L::kKeypadX + 60, leds_y + 36, "LED2", 1, kLabel);
    draw_seven_segment(r, L::kKeypadX + L::kKeypadSide - 100, leds_y, board.segments.latch());

    // text() shows small letters as capitals, and leaves a gap for a character the font lacks.
    text(r, L::kMargin, L::kStatusY + 4, status, 2, kLabel);
    text(r, L::kMargin, L::kStatusY + 24, "P PAUSE   F5 RESET   F12 SCREENSHOT   CLOSE THE WINDOW TO QUIT", 1, kLabel);
}

}  // namespace emu
