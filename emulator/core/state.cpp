#include "core/state.hpp"

#include <utility>

namespace emu {

void StateArchive::raw(void* data, std::size_t size) {
    if (!loading_) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        out_.insert(out_.end(), p, p + size);
        return;
    }
    if (size > in_.size() - at_) throw StateError("the snapshot is cut short");
    std::memcpy(data, in_.data() + at_, size);
    at_ += size;
}

void StateArchive::item(bool& value) {
    std::uint8_t byte = value ? 1 : 0;
    raw(&byte, 1);
    if (!loading_) return;
    check(byte <= 1, "a truth value of " + std::to_string(byte) + ", neither 0 nor 1");
    value = byte != 0;
}

void StateArchive::check(bool valid, std::string_view what) const {
    if (loading_ && !valid)
        throw StateError("the snapshot's state of '" + section_ + "' is damaged: " + std::string(what) +
                         " (the file was changed since it was saved: take the snapshot again)");
}

void StateArchive::checking(std::string_view model, const std::function<void()>& checks) {
    if (!loading_) return;
    const std::string outer = std::exchange(section_, std::string(model));
    checks();
    section_ = outer;
}

std::span<const std::uint8_t> StateArchive::view(std::size_t size) {
    if (size > in_.size() - at_) throw StateError("the snapshot is cut short");
    const std::span<const std::uint8_t> bytes = in_.subspan(at_, size);
    at_ += size;
    return bytes;
}

void StateArchive::expect_end() const {
    if (at_ != in_.size()) throw StateError("the snapshot holds more than this board's models");
}

void StateArchive::item(std::string& text) {
    std::uint64_t n = text.size();
    item(n);
    if (loading_) {
        if (n > in_.size() - at_) throw StateError("the snapshot is cut short");
        text.assign(reinterpret_cast<const char*>(in_.data() + at_), static_cast<std::size_t>(n));
        at_ += static_cast<std::size_t>(n);
    } else {
        out_.insert(out_.end(), text.begin(), text.end());
    }
}

void StateArchive::event(Event& e, Scheduler::Callback callback) {
    bool pending = e.pending();
    Time when = e.when();
    Scheduler::EventId order = e.order();
    (*this)(pending, when, order);
    if (loading_) e.restore(pending, when, order, std::move(callback));
}

std::vector<StateArchive::Section> StateArchive::sections(std::span<const std::uint8_t> bytes) {
    StateArchive in(bytes);
    std::vector<Section> found;
    while (in.at_ < bytes.size()) {
        Section s;
        in(s.name, s.version, s.bytes);
        if (s.bytes > bytes.size() - in.at_) throw StateError("the snapshot is cut short");
        in.at_ += static_cast<std::size_t>(s.bytes);
        found.push_back(std::move(s));
    }
    return found;
}

void StateArchive::section(std::string_view name, std::uint32_t version, const std::function<void()>& body) {
    std::string n(name);
    std::uint32_t v = version;
    if (!loading_) {
        (*this)(n, v);
        const std::size_t length_at = out_.size();
        std::uint64_t length = 0;
        item(length);
        body();
        length = out_.size() - length_at - sizeof length;
        std::memcpy(out_.data() + length_at, &length, sizeof length);
        return;
    }
    std::string held;
    std::uint32_t held_version = 0;
    std::uint64_t length = 0;
    (*this)(held, held_version, length);
    if (held != name)
        throw StateError("the snapshot holds the state of '" + held + "' where this board has '" + n + "'");
    if (held_version != version)
        throw StateError("the snapshot's state of '" + n + "' is of layout " + std::to_string(held_version) +
                         " and this emulator reads layout " + std::to_string(version) + ": take the snapshot again");
    const std::string outer = std::exchange(section_, n);
    check(length <= in_.size() - at_, "a length past the end of the snapshot");
    const std::size_t start = at_;
    body();
    section_ = outer;
    if (at_ - start != length)
        throw StateError("the snapshot's state of '" + n + "' does not have the size its layout gives");
}

}  // namespace emu
