#pragma once
#include "kit/core/Signal.h"

namespace px {

// An observable box for a small piece of transient view state. Every write announces a change.
template <class T> class ViewState {
  public:
    explicit ViewState(T initial) : value_(std::move(initial)) {}

    const T& value() const { return value_; }
    void set(T v) {
        value_ = std::move(v);
        changed.emit();
    }

    Signal<> changed;

  private:
    T value_;
};

} // namespace px
