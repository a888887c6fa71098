#pragma once
#include <optional>

namespace px {

// Something the main loop serves through a file descriptor: the loop watches fd(), for writing
// too while wantsWrite(), wakes after timeout() seconds when there is one, and then calls
// dispatch(). Everything the source reports happens inside dispatch(), on the main thread.
class PollSource {
  public:
    virtual ~PollSource() = default;
    virtual int fd() const = 0;
    virtual bool wantsWrite() const = 0;
    // Seconds from now until the source wants to run even without traffic (replies that time out).
    virtual std::optional<double> timeout() const = 0;
    virtual void dispatch() = 0;
};

} // namespace px
