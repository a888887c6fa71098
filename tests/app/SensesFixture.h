#pragma once
#include "app/senses/PetReactions.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace px::test {

// Sets (or clears) an environment variable for the life of the object and puts back what was there.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void set(const std::optional<std::string>& v) {
        if (v)
            ::setenv(name_.c_str(), v->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    std::string name_;
    std::optional<std::string> old_;
};

// Records what the monitors ask of the pets.
struct RecordingPets final : PetReactions {
    void calmDown() override { ++calmed; }
    void startle(double fromX) override { startles.push_back(fromX); }
    void greet(double awayFor) override { greetings.push_back(awayFor); }

    int calmed = 0;
    std::vector<double> startles;
    std::vector<double> greetings;
};

} // namespace px::test
