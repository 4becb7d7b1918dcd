// The board's state as a snapshot holds it. Every model states what it keeps in one function,
// `state(StateArchive&)`, that saving and loading both go through, so that the two cannot drift
// apart: a member added to a model and to its state function is saved and loaded alike. The
// archive is a byte buffer in the host's order; a model's state is a section that carries the
// model's name and the version of its layout, so that a snapshot a model can no longer read is
// refused by name instead of being misread.
//
// Nothing loaded is taken on trust: a truth value is 0 or 1, an enumeration's value one of its
// own (each enumeration a model keeps says which with a `valid_in_state` function beside it, or
// the archive does not compile), a count no more than the bytes left, and each model checks
// what only it knows (a FIFO within its depth, a clock that its registers give) with check().
// A snapshot that fails any of them is refused, naming the model and what is wrong.
#pragma once

#include "core/scheduler.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace emu {

// A snapshot that cannot be loaded: what is wrong with it, for the person who gave it.
class StateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StateArchive {
public:
    // An archive that saves into its buffer.
    StateArchive() = default;
    // An archive that loads from `bytes`, which outlive it.
    explicit StateArchive(std::span<const std::uint8_t> bytes) : loading_(true), in_(bytes) {}

    bool loading() const { return loading_; }
    const std::vector<std::uint8_t>& bytes() const { return out_; }
    // Loading: every byte was read (a snapshot with more than its models hold is not theirs).
    void expect_end() const;

    // Values, saved or loaded in the order given.
    template <class... T>
    void operator()(T&... values) {
        (item(values), ...);
    }
    void raw(void* data, std::size_t size);
    // Loading: the next `size` bytes as the snapshot holds them, read past without a copy (for a
    // model that compares them with what it holds before taking them).
    std::span<const std::uint8_t> view(std::size_t size);

    // A pending event of a model: on loading it is scheduled again at its time, with its place
    // among events due at the same time, running `callback`.
    void event(Event& event, Scheduler::Callback callback);

    // A model's state under its name and layout version.
    void section(std::string_view name, std::uint32_t version, const std::function<void()>& body);

    // The sections one after another at the top of saved `bytes`: each one's name, layout
    // version and size. Throws StateError where the bytes are not sections.
    struct Section {
        std::string name;
        std::uint32_t version;
        std::uint64_t bytes;
    };
    static std::vector<Section> sections(std::span<const std::uint8_t> bytes);
    // Loading: what was just read is refused unless `valid` ("the snapshot's state of 'UART0'
    // is damaged: WHAT"). Saving: nothing.
    void check(bool valid, std::string_view what) const;
    // Loading: `checks` (check() calls) in the name of `model`, once every section is loaded.
    void checking(std::string_view model, const std::function<void()>& checks);

private:
    // Numbers go as their bytes, so that equal states give equal snapshots; anything else states
    // its members (a `state(StateArchive&)` of its own), so that each is checked.
    template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) void item(T& value) { raw(&value, sizeof value); }
    void item(bool& value);
    template <class T>
    requires std::is_enum_v<T>
    void item(T& value) {
        auto number = static_cast<std::underlying_type_t<T>>(value);
        raw(&number, sizeof number);
        if (!loading_) return;
        value = static_cast<T>(number);
        check(valid_in_state(value), "a value of " + std::to_string(+number) + " where the model has none such");
    }
    template <class T>
    requires requires(T& v, StateArchive& a) { v.state(a); }
    void item(T& value) { value.state(*this); }
    template <class T, std::size_t N>
    void item(T (&items)[N]) {
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) raw(items, sizeof items);
        else
            for (T& x : items) item(x);
    }
    template <class T, std::size_t N>
    void item(std::array<T, N>& items) {
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) raw(items.data(), sizeof items);
        else
            for (T& x : items) item(x);
    }
    void item(std::string& text);
    template <class T>
    void item(std::set<T>& values) {
        std::uint64_t n = values.size();
        item(n);
        if (!loading_) {
            for (T v : values) item(v);
            return;
        }
        values.clear();
        for (std::uint64_t i = 0; i < n; ++i) {
            T v{};
            item(v);
            values.insert(std::move(v));
        }
    }
    template <class T>
    void item(std::deque<T>& items) {
        sequence(items);
    }
    template <class T>
    void item(std::vector<T>& items) {
        sequence(items);
    }
    template <class K, class V>
    void item(std::map<K, V>& entries) {
        std::uint64_t n = entries.size();
        item(n);
        if (!loading_) {
            for (auto& [key, value] : entries) {
                K k = key;
                item(k);
                item(value);
            }
            return;
        }
        entries.clear();
        for (std::uint64_t i = 0; i < n; ++i) {
            K k{};
            V v{};
            item(k);
            item(v);
            entries.emplace(std::move(k), std::move(v));
        }
    }
    template <class T>
    void item(std::optional<T>& value) {
        bool has = value.has_value();
        item(has);
        if (!loading_) {
            if (has) item(*value);
            return;
        }
        if (!has) {
            value.reset();
            return;
        }
        T v{};
        item(v);
        value = std::move(v);
    }
    template <class Sequence>
    void sequence(Sequence& items) {
        std::uint64_t n = items.size();
        item(n);
        if (loading_) {
            if (n > in_.size() - at_) throw StateError("the snapshot is cut short");
            items.assign(static_cast<std::size_t>(n), {});
        }
        using Value = typename Sequence::value_type;
        if constexpr (std::is_arithmetic_v<Value> && !std::is_same_v<Value, bool> &&
                      std::is_same_v<Sequence, std::vector<Value>>) {
            if (n) raw(items.data(), n * sizeof(Value));
        } else {
            for (auto& x : items) item(x);
        }
    }

    bool loading_ = false;
    std::string section_;  // the model being loaded, for what a refusal says
    std::vector<std::uint8_t> out_;
    std::span<const std::uint8_t> in_;
    std::size_t at_ = 0;
};

}  // namespace emu
