#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace px {

class AccountSession;
class Environment;
class MainQueue;
class OnboardingGate;
class OnboardingModel;

// The onboarding window driving itself for end-to-end runs ("PX_TEST_ONBOARDING_AUTO"): it pages
// through the tour, signs in with "PX_TEST_EMAIL" by the code a local test server hands back,
// chooses the household and pets the environment names, declines launch at login, waits for the
// window to go and, when asked, signs out again. It only uses what the pages' buttons use, so the
// real flow runs; every outcome is an "onboarding auto: " line of the debug log.
namespace OnboardingAuto {

inline constexpr const char* variable = "PX_TEST_ONBOARDING_AUTO";
inline constexpr double startPause = 1.5;
inline constexpr double shotPause = 0.6;
inline constexpr double codePagePause = 0.8;
inline constexpr double signInPause = 1.5;
inline constexpr double waitInterval = 0.2;
inline constexpr int waitSleeps = 150;

// What the walk-through reads of the environment, once at its start.
struct Settings {
    std::optional<std::filesystem::path> shots; // "PX_TEST_ONBOARDING_AUTO_SHOTS"
    std::optional<std::string> email;           // "PX_TEST_EMAIL"
    std::optional<std::string> household;       // "PX_TEST_HOUSEHOLD"
    std::optional<std::string> pets;            // "PX_TEST_PETS"
    std::optional<std::string> ownCat;          // "PX_TEST_OWN_CAT"
    std::optional<std::string> ownDog;          // "PX_TEST_OWN_DOG"
    std::optional<double> signOut;              // "PX_TEST_SIGNOUT"
    static Settings from(const Environment& environment);
};

struct Parts {
    MainQueue& queue;
    OnboardingGate& gate;
    AccountSession& session;
    // Writes the picture of the gate's window content to `name` in `folder`, making the folder;
    // does nothing while the gate has no window.
    std::function<void(const std::filesystem::path& folder, const std::string& name)> picture;
    std::function<void(std::string_view)> note;
};

// Starts the walk-through on the window the gate just made for `model`, once per process and only
// when "PX_TEST_ONBOARDING_AUTO" is set; returns at once.
void run(Parts parts, const Environment& environment, OnboardingModel& model);

} // namespace OnboardingAuto

} // namespace px
