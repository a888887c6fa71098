#pragma once

// The stacking levels of the desktop overlays, bottom to top. Higher levels cover lower ones; 0 is
// the level of the other applications' windows, where a pet drawn among them is ordered directly
// above the window it belongs to. Our own windows that are no overlays (menus, panels) are kept
// in the same order through OverlayHost::keepOwnWindow.
namespace px::OverlayLevel {

inline constexpr int amongWindows = 0;
inline constexpr int sunSpot = 1;
inline constexpr int props = 2; // bowls, fountain, litter box
inline constexpr int treats = 2;
inline constexpr int clawMarks = 2;
inline constexpr int toys = 2; // box (its back part), yarn, cup
inline constexpr int pets = 3;
inline constexpr int missionControlSentinel = 3;
inline constexpr int catFlap = 4;
inline constexpr int ball = 4;  // and the front part of the box
inline constexpr int gifts = 4; // one above the carrying pet's level while carried
// A dust cloud hides the brawl whole, also a pet in the box and the box's front before it.
inline constexpr int fightClouds = 5;
inline constexpr int speechBubbles = 6;
inline constexpr int clickCapture = 6;
inline constexpr int laserDot = 7;
inline constexpr int photoToast = 25;
inline constexpr int statusPanel = 101;
inline constexpr int contextMenus = 101; // pop-up menus of pets and items, never covered by one

} // namespace px::OverlayLevel
