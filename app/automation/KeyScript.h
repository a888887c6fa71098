#pragma once
#include "app/automation/Script.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace px {

class MainQueue;
class OnboardingModel;

// Where the script's input goes: the onboarding window. The program posts the events into Qt's own
// queue, so they take the window's normal way (its key handling, the focused field, the button
// under the pointer); a test records them.
class KeyTarget {
  public:
    struct Key {
        std::string_view name;
        // The virtual key code and the characters the key's events carry.
        int code;
        std::u32string_view characters;
    };

    virtual ~KeyTarget() = default;
    // Whether the gate's window is still there.
    virtual bool windowOpen() const = 0;
    // Makes it the key window and brings it to the front.
    virtual void bringToFront() = 0;
    // A left click at x points from the left and y points from the top of the content.
    virtual void click(double x, double y) = 0;
    // Each character of the text as one key press, in order.
    virtual void type(const std::string& text) = 0;
    virtual void press(const Key& key) = 0;
};

// The script of "PX_TEST_ONBOARDING_KEYS": steps separated by ",", each a key name, "click:x:y"
// or "text:characters"; played into every onboarding window the gate opens, one step every 0.9 s,
// with the window's state noted after each step.
namespace KeyScript {

inline constexpr const char* variable = "PX_TEST_ONBOARDING_KEYS";
inline constexpr double startDelay = 2.0;
inline constexpr double stepInterval = 0.9;

// The key names a step may use, with their key codes and characters.
const std::array<KeyTarget::Key, 4>& keys();

struct Click {
    double x = 0, y = 0;
    bool operator==(const Click&) const = default;
};
struct Text {
    std::string characters;
    bool operator==(const Text&) const = default;
};
struct Press {
    std::string name;
    bool operator==(const Press&) const = default;
};
// A step that matches no form: it sends nothing but still takes its interval and its line.
struct Nothing {
    bool operator==(const Nothing&) const = default;
};
using Action = std::variant<Nothing, Click, Text, Press>;

struct Step {
    std::string text;
    Action action;
};
std::vector<Step> parse(std::string_view script);

// "onboarding keys: after <step> step <model step> tour <n> login <sign-in step> code <n>
// shakes <n> message <text or ->".
std::string afterLine(std::string_view step, const OnboardingModel& model);

// Plays the script into the window the gate just made for `model`; returns at once.
void play(std::string script, MainQueue& queue, OnboardingModel& model,
          std::shared_ptr<KeyTarget> target, std::function<void(std::string_view)> note);

} // namespace KeyScript

} // namespace px
