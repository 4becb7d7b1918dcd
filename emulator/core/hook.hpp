// The connections between models, made once by the board's wiring. A Hook has exactly one other
// end: connecting a second is a wiring fault and throws, rather than silently cutting the first.
// A Signal has any number of listeners, called in the order they connected: the wiring's, which
// last as long as the board, and those of the tools and tests that look on, which last as long as
// the Connection that listen() gives them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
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

namespace detail {
// What a Connection needs of its signal: to take its listener out.
struct ListenerList {
    virtual void remove(std::size_t id) = 0;

protected:
    ~ListenerList() = default;
};
}  // namespace detail

// A listener's place in a Signal, held by whoever the listener works for: when the Connection
// goes (or is reset, or assigned another), the listener is taken out, so that nothing calls a
// listener whose captures are gone. A signal that went first leaves it nothing to do.
class [[nodiscard]] Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& other) noexcept : list_(std::move(other.list_)), id_(other.id_) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            reset();
            list_ = std::move(other.list_);
            id_ = other.id_;
        }
        return *this;
    }
    ~Connection() { reset(); }

    void reset() {
        if (const std::shared_ptr<detail::ListenerList> list = list_.lock()) list->remove(id_);
        list_.reset();
    }
    // Whether the listener is in, and its signal still there.
    bool connected() const { return !list_.expired(); }

private:
    template <class...>
    friend class Signal;
    Connection(std::weak_ptr<detail::ListenerList> list, std::size_t id) : list_(std::move(list)), id_(id) {}

    std::weak_ptr<detail::ListenerList> list_;
    std::size_t id_ = 0;
};

template <class... Args>
class Signal {
public:
    using Listener = std::function<void(Args...)>;
    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // A listener for as long as the signal lives: the board's wiring between its own models.
    void connect(Listener listener) { listeners_->add(std::move(listener)); }
    // A listener for as long as the returned Connection lives: anything that may go before the
    // board does (a tool attached for a while, a test's locals).
    Connection listen(Listener listener) { return Connection(listeners_, listeners_->add(std::move(listener))); }
    // While quiet nobody is told: a re-execution of what everybody has been told already.
    void set_quiet(bool quiet) { quiet_ = quiet; }
    void operator()(Args... args) const {
        if (quiet_) return;
        for (const auto& [id, listener] : listeners_->entries) listener(args...);
    }

private:
    struct List final : detail::ListenerList {
        std::vector<std::pair<std::size_t, Listener>> entries;
        std::size_t next_id = 1;
        std::size_t add(Listener listener) {
            entries.emplace_back(next_id, std::move(listener));
            return next_id++;
        }
        void remove(std::size_t id) override {
            std::erase_if(entries, [id](const auto& entry) { return entry.first == id; });
        }
    };
    std::shared_ptr<List> listeners_ = std::make_shared<List>();
    bool quiet_ = false;
};

}  // namespace emu
