#include "front/host/window.hpp"

#include <SDL.h>
#include <png.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace emu {

// libpng's simplified interface, as the panel's own PNG files use: errors come back in the
// image record instead of a jump out of C code.
void write_png(const std::filesystem::path& file, const Screenshot& shot) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(shot.width);
    image.height = static_cast<png_uint_32>(shot.height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, file.c_str(), 0, shot.rgb.data(), shot.width * 3, nullptr)) {
        std::string why = image.message;
        png_image_free(&image);
        throw std::runtime_error(file.string() + ": cannot write the screenshot (" + why +
                                 "); check that the folder exists and is writable");
    }
}

namespace {

// The keypad model's press and release, once it offers them.
template <typename Keypad>
void keypad_press(Keypad& keypad, unsigned scancode) {
    if constexpr (requires { keypad.press(scancode); }) keypad.press(scancode);
}
template <typename Keypad>
void keypad_release(Keypad& keypad, unsigned scancode) {
    if constexpr (requires { keypad.release(scancode); }) keypad.release(scancode);
}

// The libraries under SDL print their own complaints to stderr while SDL probes (ALSA for every
// sound card it tries, Wayland about XDG_RUNTIME_DIR, Xlib about a display it cannot reach);
// SDL reports the outcome, so the probing is kept quiet and the one line that matters is ours.
class QuietStderr {
public:
    QuietStderr() : saved_(::dup(2)) {
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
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
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

long long wall_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::unique_ptr<Window> Window::open(std::string& why_not) {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    // SDL_VIDEODRIVER is the user's own choice of driver (tests ask for the off-screen one);
    // without it only a display a person can see will do. SDL would otherwise fall back on
    // its off-screen driver in silence and the kiosk would run in a window nobody sees.
    const bool chosen = set("SDL_VIDEODRIVER");
    if (!chosen && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        why_not = "no display (DISPLAY and WAYLAND_DISPLAY are not set, or empty)";
        return nullptr;
    }
    auto no_display = [&] {
        std::string named = set("DISPLAY") ? std::string("DISPLAY=") + std::getenv("DISPLAY") : std::string();
        if (set("WAYLAND_DISPLAY"))
            named += (named.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + std::getenv("WAYLAND_DISPLAY");
        return "no display (" + named + " cannot be opened)";
    };
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* panel = nullptr;
    {
        QuietStderr quiet;
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            why_not = chosen ? std::string("the window cannot open (") + SDL_GetError() + ")" : no_display();
            return nullptr;
        }
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (!chosen && driver != "x11" && driver != "wayland") {
            SDL_Quit();
            why_not = no_display();
            return nullptr;
        }
        window = SDL_CreateWindow("S3CEV40 kiosk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WindowLayout::kWidth,
                                  WindowLayout::kHeight, 0);
        renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
        if (!renderer) renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
        panel = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, 320, 240)
                         : nullptr;
    }
    if (!panel) {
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
    detach();
    if (audio_device_) SDL_CloseAudioDevice(audio_device_);
    SDL_DestroyTexture(panel_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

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
    if (!held_[scancode]) return;
    Time due = pressed_at_[scancode] + kMinimumHold;
    if (board.now() < due) {
        release_due_[scancode] = due;
        return;
    }
    held_[scancode] = false;
    release_due_[scancode].reset();
    keypad_release(board.keypad, scancode);
}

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
                if (sym >= 0x20 && sym < 0x7F) {
                    if (auto k = keypad_key_for(static_cast<char>(sym))) {
                        if (down) press(board, *k);
                        else release(board, *k);
                        break;
                    }
                }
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

void Window::detach() { listener_.reset(); }

void Window::attach(Board& board) {
    detach();
    pending_audio_.clear();
    held_.fill(false);
    for (auto& due : release_due_) due.reset();
    clicked_.reset();
    listener_ = board.codec.add_output_listener([this](Time, AudioFrame frame, std::uint64_t count) {
        // At most a second waits for the audio device: a run ahead of the wall clock (a
        // debugger, an unpaced stretch) drops sound rather than lagging behind the panel.
        std::size_t room_frames = static_cast<std::size_t>(std::max(audio_rate_, 16000));
        std::size_t have = pending_audio_.size() / 2;
        std::uint64_t n = std::min<std::uint64_t>(count, have < room_frames ? room_frames - have : 0);
        for (std::uint64_t i = 0; i < n; ++i) {
            pending_audio_.push_back(frame.left);
            pending_audio_.push_back(frame.right);
        }
    });
}

void Window::play_audio(Board& board) {
    if (pending_audio_.empty() || audio_failed_) {
        pending_audio_.clear();
        return;
    }
    int rate = static_cast<int>(std::lround(board.codec.sampling_rate()));
    if (rate <= 0) {
        pending_audio_.clear();
        return;
    }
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
            if ((SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) ||
                !(audio_device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0)))
                failure = SDL_GetError();
        }
        if (!failure.empty()) {
            std::fprintf(stderr, "s3cev40-emu: no sound: the host's audio output cannot open (%s)\n", failure.c_str());
            audio_failed_ = true;
            pending_audio_.clear();
            return;
        }
        audio_rate_ = rate;
        SDL_PauseAudioDevice(audio_device_, 0);
    }
    // Keep the device's queue short so the sound stays with the picture.
    if (SDL_GetQueuedAudioSize(audio_device_) < static_cast<Uint32>(rate) * 4 / 2)
        SDL_QueueAudio(audio_device_, pending_audio_.data(), static_cast<Uint32>(pending_audio_.size() * 2));
    pending_audio_.clear();
}

void Window::present(Board& board, const std::string& status, bool force) {
    long long t = wall_ns();
    if (!force && t < next_present_ns_) return;
    next_present_ns_ = t + 16'000'000;
    draw_board(renderer_, panel_, board, held_, status);
    int w = WindowLayout::kWidth, h = WindowLayout::kHeight;
    last_.width = w;
    last_.height = h;
    last_.rgb.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 0);
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, last_.rgb.data(), w * 3);
    SDL_RenderPresent(renderer_);
}

Screenshot Window::screenshot() const { return last_; }

}  // namespace emu
