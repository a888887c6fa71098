#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace px {

// Disconnects its slot when destroyed. Move-only; an empty token does nothing.
class Connection {
  public:
    Connection() = default;
    explicit Connection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
    Connection(Connection&& o) noexcept : disconnect_(std::move(o.disconnect_)) { o.disconnect_ = nullptr; }
    Connection& operator=(Connection&& o) noexcept {
        if (this != &o) {
            reset();
            disconnect_ = std::move(o.disconnect_);
            o.disconnect_ = nullptr;
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { reset(); }

    void reset() {
        if (disconnect_) {
            auto d = std::move(disconnect_);
            disconnect_ = nullptr;
            d();
        }
    }

  private:
    std::function<void()> disconnect_;
};

// A small observer list. Slots may connect or disconnect others while an emit runs:
// emit works on a snapshot, and a slot removed during the emit is not called afterwards.
template <class... Args> class Signal {
  public:
    using Slot = std::function<void(Args...)>;

    Signal() : state_(std::make_shared<State>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Connection connect(Slot slot) {
        auto id = state_->next++;
        state_->slots.emplace(id, std::make_shared<Slot>(std::move(slot)));
        std::weak_ptr<State> weak = state_;
        return Connection([weak, id] {
            if (auto s = weak.lock())
                s->slots.erase(id);
        });
    }

    void emit(Args... args) const {
        // A slot may destroy the signal's owner, and so the signal: the state lives on until the
        // emit is done.
        auto state = state_;
        // Most signals have a few slots, and some emit for every event of the display server: a
        // snapshot of a few stays on the stack, so that an emit allocates nothing.
        constexpr std::size_t onStack = 8;
        if (state->slots.size() <= onStack) {
            std::array<Entry, onStack> snapshot;
            std::size_t n = 0;
            for (const auto& entry : state->slots)
                snapshot[n++] = entry;
            call(*state, snapshot.data(), n, args...);
        } else {
            std::vector<Entry> snapshot(state->slots.begin(), state->slots.end());
            call(*state, snapshot.data(), snapshot.size(), args...);
        }
    }

    std::size_t size() const { return state_->slots.size(); }

  private:
    struct State {
        std::map<unsigned long, std::shared_ptr<Slot>> slots;
        unsigned long next = 1;
    };
    using Entry = std::pair<unsigned long, std::shared_ptr<Slot>>;

    static void call(const State& state, const Entry* snapshot, std::size_t n, Args&... args) {
        for (std::size_t i = 0; i < n; ++i)
            if (state.slots.count(snapshot[i].first))
                (*snapshot[i].second)(args...);
    }
    std::shared_ptr<State> state_;
};

} // namespace px
