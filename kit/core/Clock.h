/*
 * Gives time as seconds in a double through two unrelated interfaces, so a wall clock cannot be
 * passed where a monotonic one is expected. Each has a system version and a fake whose time stands
 * still until the caller moves it.
 */
#pragma once

namespace px {

// Monotonic seconds for frame times and durations.
class MediaClock {
  public:
    virtual ~MediaClock() = default;
    virtual double now() const = 0;
};

// Wall-clock time: seconds since 1970, for persisted dates.
class WallClock {
  public:
    virtual ~WallClock() = default;
    virtual double now() const = 0;
};

class SystemMediaClock final : public MediaClock {
  public:
    double now() const override;
};

class SystemWallClock final : public WallClock {
  public:
    double now() const override;
};

class FakeMediaClock final : public MediaClock {
  public:
    explicit FakeMediaClock(double start = 1000.0) : t_(start) {}
    double now() const override { return t_; }
    // Nothing checks the direction here or in advance, so keeping the time monotonic is up to the
    // caller.
    void set(double t) { t_ = t; }
    void advance(double dt) { t_ += dt; }

  private:
    double t_;
};

class FakeWallClock final : public WallClock {
  public:
    explicit FakeWallClock(double start = 1'800'000'000.0) : t_(start) {}
    double now() const override { return t_; }
    void set(double t) { t_ = t; }
    void advance(double dt) { t_ += dt; }

  private:
    double t_;
};

} // namespace px
