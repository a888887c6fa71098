#pragma once
#include <cstdlib>
#include <memory>

namespace px {

// Frees an xcb reply, which comes from malloc.
struct XFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using XReply = std::unique_ptr<T, XFree>;

} // namespace px
