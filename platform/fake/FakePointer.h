/*
 * Answers each pointer query with a preset state and counts the queries.
 */
#pragma once
#include "platform/Pointer.h"

namespace px {

class FakePointer final : public Pointer {
  public:
    PointerState state() override {
        ++queries;
        return now;
    }

    PointerState now;
    int queries = 0;
};

} // namespace px
