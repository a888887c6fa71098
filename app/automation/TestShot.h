#pragma once
#include "kit/core/Geometry.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

class CatManager;
class Environment;
class MainQueue;
class ScreenGrab;
class TextRenderer;
class ToyManager;

// Numbered pictures for automated tests, taken when the timed script asks: the pets with the cat
// flap and the toys ("pets-N.png"), the status panel ("menu-N.png") and the account tab in a window
// of its own ("konto-N.png"), into the folder that "PX_TEST_SHOT" names. The pets are read back
// from the screen, so they show what the user sees; the panel and the account tab are drawn off
// it. Without the variable every request does nothing. One number counts all three kinds.
class TestShot {
  public:
    // One thing on the desktop in a pet shot: where its window is, and what it is called.
    struct Entry {
        Rect frame;
        std::string label;
        bool operator==(const Entry&) const = default;
    };
    // The panel's picture for a shot: the headline of the model it shows, and the picture as PNG
    // bytes (empty when none could be made).
    struct MenuShot {
        std::string headline;
        std::vector<std::uint8_t> png;
    };
    // A window of the program's own, made for a shot but kept off the screen, so that neither a
    // small screen nor the pets cut into its picture: the window drawn by itself as PNG bytes
    // (empty when it cannot be drawn), and how to put it away again.
    struct ShotWindow {
        std::function<std::vector<std::uint8_t>()> picture;
        std::function<void()> close;
    };

    struct Collaborators {
        const Environment& env;
        MainQueue& queue;
        // Without these no picture is written; the lines and numbers still are.
        ScreenGrab* grab = nullptr;
        TextRenderer* text = nullptr;
        std::function<void(std::string_view)> note = {};
        // The desktop's pets, flap and toys, in that order.
        std::function<std::vector<Entry>()> entries = {};
        // A freshly refreshed panel model's headline and the panel drawn on it off the screen.
        std::function<MenuShot()> menuShot = {};
        // Makes the account tab in a window of its own; none when it cannot.
        std::function<std::optional<ShotWindow>()> showAccount = {};
    };

    static constexpr const char* folderVariable = "PX_TEST_SHOT";
    // The account tab is read once it had time to ask the service.
    static constexpr double accountDelay = 2.5;
    static constexpr double accountWidth = 728;
    static constexpr double accountHeight = 980;
    static constexpr const char* accountTitle = "Purrmanorix – Konto";

    explicit TestShot(Collaborators c);

    // The program's shots, on the desktop's services. The windowed parts (panel, account tab) are
    // given with install() before the first shot.
    static TestShot& shared();
    static void install(std::function<MenuShot()> menuShot,
                        std::function<std::optional<ShotWindow>()> showAccount);

    void save();
    void saveMenu();
    void saveAccount();
    int count() const { return count_; }

    // What a pet shot shows: every pet that is not outside and whose window is visible, in roster
    // order ("(Hund)" after a dog's name); the flap while it shows; every toy that shows.
    static std::vector<Entry> desktopEntries(CatManager& roster, ToyManager* toys);
    // The picture's area: every entry's frame, with room for the labels around them.
    static Rect canvasFor(const std::vector<Entry>& entries);

  private:
    std::optional<std::filesystem::path> folder() const;

    Collaborators c_;
    int count_ = 0;
};

} // namespace px
