// The connections between models, made once by the board's wiring. A Hook has exactly one other
// end: connecting a second is a wiring fault and throws, rather than silently cutting the first.
// A Signal has any number of listeners, called in the order they connected.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace emu {

template <class Signature>
class Hook;

template <class R, class... Args>
class Hook<R(Args...)> {
public:
    // `what` names the connection in the error a second connection gets.
    explicit Hook(const char* what) : what_(what) {}
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;

    void connect(std::function<R(Args...)> f) {
        if (f_) throw std::logic_error(std::string(what_) + " is connected twice");
        f_ = std::move(f);
    }
    void disconnect() { f_ = nullptr; }
    bool connected() const { return static_cast<bool>(f_); }

    // Unconnected, a call does nothing (and returns R{}).
    R operator()(Args... args) const {
        if constexpr (std::is_void_v<R>) {
            if (f_) f_(std::forward<Args>(args)...);
        } else {
            return f_ ? f_(std::forward<Args>(args)...) : R{};
        }
    }

private:
    const char* what_;
    std::function<R(Args...)> f_;
};

template <class... Args>
class Signal {
public:
    using Listener = std::function<void(Args...)>;
    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Returns an id for disconnect.
    std::size_t connect(Listener listener) {
        listeners_.emplace_back(next_id_, std::move(listener));
        return next_id_++;
    }
    void disconnect(std::size_t id) {
        std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
    }
    // While quiet nobody is told: a re-execution of what everybody has been told already.
    void set_quiet(bool quiet) { quiet_ = quiet; }
    void operator()(Args... args) const {
        if (quiet_) return;
        for (const auto& [id, listener] : listeners_) listener(args...);
    }

private:
    std::vector<std::pair<std::size_t, Listener>> listeners_;
    std::size_t next_id_ = 1;
    bool quiet_ = false;
};

}  // namespace emu
