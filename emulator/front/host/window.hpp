// The kiosk on a desk: an SDL2 window showing the board (front/host/panel_drawing), its keypad
// clickable and on the keyboard in the same shape, and the codec's output on the host's audio
// device.
#pragma once

#include "board/board.hpp"
#include "front/host/panel_drawing.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace emu {

// An RGB picture of the whole window, row by row.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};
// Writes `shot` as a PNG file; throws std::runtime_error saying what went wrong.
void write_png(const std::filesystem::path& file, const Screenshot& shot);

class Window {
public:
    // Opens the window, or returns nullptr and says why in `why_not` (no display, SDL failed).
    static std::unique_ptr<Window> open(std::string& why_not);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    enum class Action { Quit, TogglePause, Reset, Screenshot };
    // Handles the input that arrived: keys and clicks on the keypad go to the board's keypad;
    // the rest comes back as actions for the run loop.
    std::vector<Action> handle_events(Board& board);
    // Connects to a (new) board's codec output.
    void attach(Board& board);
    // Lets the board go before a reset destroys it.
    void detach();
    // Draws the board as it is now; at most ~60 times per second of wall time unless `force`.
    void present(Board& board, const std::string& status, bool force = false);
    // The window as last presented.
    Screenshot screenshot() const;
    // Hands the sound produced since the last call to the host's audio output.
    void play_audio(Board& board);

private:
    Window(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* panel);
    void press(Board& board, unsigned scancode);
    void release(Board& board, unsigned scancode);
    void release_all(Board& board);
    void release_due_keys(Board& board);
    static constexpr Time kMinimumHold = 120 * kTicksPerMs;

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* panel_;
    std::array<bool, 16> held_{};
    std::array<Time, 16> pressed_at_{};
    std::array<std::optional<Time>, 16> release_due_{};
    std::optional<unsigned> clicked_;
    long long next_present_ns_ = 0;
    Screenshot last_;

    std::vector<std::int16_t> pending_audio_;
    std::uint32_t audio_device_ = 0;
    int audio_rate_ = 0;
    bool audio_failed_ = false;
    Connection listener_;
};

}  // namespace emu
