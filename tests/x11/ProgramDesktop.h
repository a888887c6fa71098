#pragma once
// The program as a user starts it, watched from outside on a desktop of the test's own: a household
// in folders of its own whose account is signed in and onboarded, the state lines of its debug log read back,
// the frames of other applications' windows and the screen's pixels. For the X11 tests and the desktop
// benchmark, so no test framework here.
#include "TestDisplay.h"
#include "app/onboarding/OnboardingGate.h"
#include "kit/api/APIClient.h"
#include "kit/api/AccountSession.h"

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <vector>

namespace px::test {

// One pet's piece of a state line of the debug log: "Name support anim x=.. y=.. ...".
struct PetSeen {
    std::string name;
    std::string support;        // "floor", "air", "platform", "wall", "slide", "hang" or "held"
    std::uint32_t windowID = 0; // the window of platform(id), wall(id, side), ...
    std::string anim;
    double x = 0, y = 0;
};

// "t=%.1f hz=%.0f windows=%d platforms=%d hangs=%d", then " | " and a pet's piece for each pet.
struct StateLine {
    double t = 0, hz = 0;
    int windows = -1, platforms = -1, hangs = -1;
    std::vector<PetSeen> pets;

    const PetSeen* pet(std::string_view name) const {
        for (const auto& p : pets)
            if (p.name == name)
                return &p;
        return nullptr;
    }
};

inline std::optional<StateLine> parseStateLine(const std::string& line) {
    StateLine s;
    int used = 0;
    if (std::sscanf(line.c_str(), "t=%lf hz=%lf windows=%d platforms=%d hangs=%d%n", &s.t, &s.hz, &s.windows,
                    &s.platforms, &s.hangs, &used) != 5)
        return std::nullopt;
    static const std::regex piece(R"(^(\S+) (\w+)(?:\((\d+)(?:, \w+)?\))? (\w+) x=(-?\d+) y=(-?\d+) )");
    std::size_t at = std::size_t(used);
    while ((at = line.find(" | ", at)) != std::string::npos) {
        at += 3;
        std::smatch m;
        std::string rest = line.substr(at);
        if (!std::regex_search(rest, m, piece))
            return std::nullopt;
        PetSeen p;
        p.name = m[1];
        p.support = m[2];
        if (m[3].matched)
            p.windowID = std::uint32_t(std::stoul(m[3]));
        p.anim = m[4];
        p.x = std::stod(m[5]);
        p.y = std::stod(m[6]);
        s.pets.push_back(std::move(p));
    }
    return s;
}

// Every state line in the debug log at `path` so far, in order.
inline std::vector<StateLine> readStateLines(const std::filesystem::path& path) {
    std::vector<StateLine> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (auto s = parseStateLine(line))
            out.push_back(std::move(*s));
    return out;
}

// Where the program started by startProgram() keeps its defaults under `home`.
inline std::filesystem::path defaultsFile(const std::filesystem::path& home) {
    return home / "config" / "Purrmanorix" / "Purrmanorix.json";
}

// Its debug log ("PX_DEBUG_LOG") under `home`.
inline std::filesystem::path debugLogFile(const std::filesystem::path& home) {
    return home / "debug.log";
}

// A cat's profile as the settings keep it: a pattern and a base colour, the rest alike.
inline nlohmann::json catProfile(const std::string& id, const std::string& name,
                                 const std::string& pattern = "solid", const std::string& base = "#202020") {
    return {{"id", id},
            {"name", name},
            {"enabled", true},
            {"appearance",
             {{"pattern", pattern},
              {"base", base},
              {"secondary", "#FFFFFF"},
              {"accent", "#111111"},
              {"eyes", "#00FF00"},
              {"nose", "#FF0000"}}},
            {"personality",
             {{"activity", 0.5},
              {"sleepiness", 0.5},
              {"curiosity", 0.5},
              {"shyness", 0.5},
              {"sociability", 0.5}}}};
}

// A household under `home` that the program starts unlocked with: the welcome is behind it, and
// its account is signed in and has completed onboarding. The account is the test account that
// startProgram() hands the program (its token in "PX_TEST_TOKEN", counted only for a service on
// this machine): the service address is a local port where nothing answers, so every request of
// the account fails at once and none leaves the machine. The cats are `cats` (the profiles'
// JSON) or, when null, the three cats a welcomed household starts with.
inline void writeHousehold(const std::filesystem::path& home, const nlohmann::json& cats = nullptr) {
    const auto file = defaultsFile(home);
    std::filesystem::create_directories(file.parent_path());
    nlohmann::json j{{px::OnboardingGate::welcomedKey, true},
                     {px::APIClient::baseKey, "http://127.0.0.1:1"},
                     {px::OnboardingGate::onboardedKey, true},
                     {px::OnboardingGate::onboardedAccountKey, px::AccountSession::testEmail}};
    if (!cats.is_null())
        j["Purrmanorix.settings.v1"] = {{"cats", cats}};
    std::ofstream(file) << j.dump();
}

// The household's settings changed so that its cats stay where they land: without climbing,
// hiding, chasing or playing they mostly doze there (with "PX_HOUR=1", at one in the night).
inline void keepCatsDozing(const std::filesystem::path& home) {
    nlohmann::json defaults;
    std::ifstream(defaultsFile(home)) >> defaults;
    defaults["Purrmanorix.settings.v1"] = {
        {"allowClimbing", false}, {"allowHiding", false}, {"chaseMouse", false}, {"catsInteract", false}};
    std::ofstream(defaultsFile(home)) << defaults.dump();
}

// What the program prints (standard output and error): kept in home/output.txt, or readable line
// by line through the process's line() (then it must be read, or the program blocks once the
// pipe is full).
enum class ProgramOutput { file, lines };

// The program on `display` with the X platform (not offscreen), its folders under `home`, its
// debug log in debugLogFile(home), signed in with the test account (see writeHousehold()), with
// no session or system bus to reach (no keychain, no login manager). `env`: more variables
// ("NAME=value").
inline ChildProcess startProgram(const std::string& display, const std::filesystem::path& home,
                                 const std::vector<std::string>& env = {},
                                 ProgramOutput output = ProgramOutput::file) {
    namespace fs = std::filesystem;
    fs::create_directories(home / "rt");
    fs::permissions(home / "rt", fs::perms::owner_all);
    const std::string noBus = "unix:path=" + (home / "no-bus").string();
    std::vector<std::string> argv{"env",
                                  "-u",
                                  "QT_QPA_PLATFORM",
                                  "XDG_CONFIG_HOME=" + (home / "config").string(),
                                  "XDG_DATA_HOME=" + (home / "data").string(),
                                  "XDG_RUNTIME_DIR=" + (home / "rt").string(),
                                  "PX_DEBUG_LOG=" + debugLogFile(home).string(),
                                  "PX_TEST_TOKEN=px-test-token",
                                  "DBUS_SESSION_BUS_ADDRESS=" + noBus,
                                  "DBUS_SYSTEM_BUS_ADDRESS=" + noBus};
    argv.insert(argv.end(), env.begin(), env.end());
    const std::string program = std::string(PX_BIN_DIR) + "/purrmanorix";
    if (output == ProgramOutput::file)
        argv.insert(argv.end(),
                    {"sh", "-c", "exec \"$0\" >\"$1\" 2>&1", program, (home / "output.txt").string()});
    else
        argv.insert(argv.end(), {"sh", "-c", "exec \"$0\" 2>&1", program});
    return ChildProcess(argv, display);
}

// What the program printed so far (ProgramOutput::file).
// Waits for a process to end by itself, leaving it to be collected by its owner; false when it
// still runs after `seconds`.
inline bool processEnded(pid_t pid, double seconds) {
    return eventually(
        [&] {
            siginfo_t info{};
            return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
        },
        seconds);
}

inline std::string programOutput(const std::filesystem::path& home) {
    std::ifstream in(home / "output.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the program's debug log under `home` holds so far.
inline std::string debugLogText(const std::filesystem::path& home) {
    std::ifstream in(debugLogFile(home));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The event lines of the debug log (without the state lines), for a failure's message.
inline std::string eventLines(const std::filesystem::path& home) {
    std::ifstream in(debugLogFile(home));
    std::string out, line;
    while (std::getline(in, line))
        if (line.starts_with("EVENT"))
            out += line + "\n";
    return out;
}

// How often `what` stands in `text`.
inline int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// A window of another process (tests/tools/px_test_window) with `args`; its id once it is mapped,
// 0 when it did not come.
struct OtherWindow {
    ChildProcess process;
    xcb_window_t id = 0;
};
inline OtherWindow openOtherWindow(const std::string& display, std::vector<std::string> args) {
    args.insert(args.begin(), testWindowTool);
    OtherWindow w;
    w.process = ChildProcess(args, display);
    if (auto line = w.process.line(10))
        w.id = xcb_window_t(std::strtoul(line->c_str(), nullptr, 10));
    return w;
}

// A window's property as raw bytes (its first 1 KiB); empty when the window has none.
inline std::string windowProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_ANY, 0, 256), nullptr);
    std::string s;
    if (r)
        s.assign(static_cast<const char*>(xcb_get_property_value(r)),
                 std::size_t(xcb_get_property_value_length(r)));
    std::free(r);
    return s;
}

// Visits every window below `w`, parents before their children; `depth` 0 is a top-level window.
inline void walkWindows(xcb_connection_t* c, xcb_window_t w,
                        const std::function<void(xcb_window_t, int depth)>& visit, int depth = 0) {
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!tree)
        return;
    auto* kids = xcb_query_tree_children(tree);
    std::vector<xcb_window_t> children(kids, kids + xcb_query_tree_children_length(tree));
    std::free(tree);
    for (auto k : children) {
        visit(k, depth);
        walkWindows(c, k, visit, depth + 1);
    }
}

struct RootRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The top-level window that holds `w`: the window manager's frame around a client.
inline xcb_window_t topLevelOf(xcb_connection_t* c, xcb_window_t w) {
    for (;;) {
        auto* r = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!r)
            return w;
        xcb_window_t parent = r->parent, root = r->root;
        std::free(r);
        if (parent == root || parent == XCB_NONE)
            return w;
        w = parent;
    }
}

// Where `w` is on the root window, its border included.
inline std::optional<RootRect> rootRect(xcb_connection_t* c, xcb_window_t w) {
    auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!g)
        return std::nullopt;
    auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, g->root, 0, 0), nullptr);
    std::optional<RootRect> out;
    if (t)
        out = RootRect{t->dst_x - g->border_width, t->dst_y - g->border_width, g->width + 2 * g->border_width,
                       g->height + 2 * g->border_width};
    std::free(g);
    std::free(t);
    return out;
}

// Which overlays overlayWindows() looks at: every override-redirect window, or the program's own
// (its WM_CLASS "purrmanorix"), leaving out those of other processes (a compositor's, say).
enum class Overlays { all, program };

// The mapped override-redirect top-level windows (the program's overlays: its pets, their things,
// bubbles), where they are on the root, from the bottom of the stack up.
inline std::vector<RootRect> overlayWindows(xcb_connection_t* c, Overlays which = Overlays::all) {
    std::vector<RootRect> found;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    walkWindows(c, root, [&](xcb_window_t w, int depth) {
        if (depth != 0 || (which == Overlays::program &&
                           !windowProperty(c, w, XCB_ATOM_WM_CLASS).starts_with("purrmanorix")))
            return;
        auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool shown = a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        if (auto r = rootRect(c, w); shown && r)
            found.push_back(*r);
    });
    return found;
}

// Those of exactly `width` x `height` pixels.
inline std::vector<RootRect> overlaysOfSize(xcb_connection_t* c, int width, int height) {
    std::vector<RootRect> found;
    for (const auto& r : overlayWindows(c))
        if (r.width == width && r.height == height)
            found.push_back(r);
    return found;
}

// The pets on the desktop: at the settings' default size each is an overlay of 96 x 132.
inline std::vector<RootRect> petWindows(xcb_connection_t* c) {
    return overlaysOfSize(c, 96, 132);
}

// Where the mapped top-level clients titled `title` are, in stacking order from the bottom.
inline std::vector<RootRect> viewableTitled(xcb_connection_t* c, const std::string& title) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::vector<RootRect> found;
    walkWindows(c, root, [&](xcb_window_t w, int) {
        if (windowProperty(c, w, XCB_ATOM_WM_NAME) != title)
            return;
        auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        if (auto r = rootRect(c, w); viewable && r)
            found.push_back(*r);
    });
    return found;
}

// The mapped top-level client titled `title` of the given size, where it is on the root: the
// program's onboarding and settings windows are both titled "Purrmanorix", and told apart by size.
inline std::optional<RootRect> titledWindow(xcb_connection_t* c, const std::string& title, int width,
                                            int height) {
    for (const auto& r : viewableTitled(c, title))
        if (r.width == width && r.height == height)
            return r;
    return std::nullopt;
}

// The root's children (top-level windows and frames), from the bottom of the stack up.
inline std::vector<xcb_window_t> stackingOrder(xcb_connection_t* c) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::vector<xcb_window_t> out;
    if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        auto* kids = xcb_query_tree_children(tree);
        out.assign(kids, kids + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    return out;
}

// The last mapped top-level client titled `title` that is wider than `minWidth`.
inline std::optional<RootRect> wideTitled(xcb_connection_t* c, const std::string& title, int minWidth) {
    std::optional<RootRect> found;
    for (const auto& r : viewableTitled(c, title))
        if (r.width > minWidth)
            found = r;
    return found;
}

struct FramedWindow {
    RootRect window, frame;
};

// The client wideTitled() finds with the window manager's frame around it (a top-level window that
// holds its whole client area, no wider than the screen), once the frame has stopped moving; absent
// when it does not within `seconds`.
inline std::optional<FramedWindow> framedWindow(xcb_connection_t* c, const std::string& title, int minWidth,
                                                double seconds = 15) {
    const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    std::optional<RootRect> window, frame;
    const bool rested = eventually(
        [&] {
            window = wideTitled(c, title, minWidth);
            if (!window)
                return false;
            std::optional<RootRect> now;
            walkWindows(c, screen->root, [&](xcb_window_t w, int depth) {
                if (depth != 0 || now)
                    return;
                auto r = rootRect(c, w);
                if (r && r->x <= window->x && r->y < window->y &&
                    r->x + r->width >= window->x + window->width &&
                    r->y + r->height >= window->y + window->height && r->width <= screen->width_in_pixels)
                    now = r;
            });
            const bool still = now && frame && now->x == frame->x && now->y == frame->y &&
                               now->width == frame->width && now->height == frame->height;
            frame = now;
            return still;
        },
        seconds);
    if (!rested)
        return std::nullopt;
    return FramedWindow{*window, *frame};
}

// The work area the window manager leaves on the first desktop (_NET_WORKAREA); absent when it
// sets none.
inline std::optional<RootRect> workArea(xcb_connection_t* c) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::string area = windowProperty(c, root, detail::internAtom(c, "_NET_WORKAREA"));
    if (area.size() < 16)
        return std::nullopt;
    std::uint32_t a[4];
    std::memcpy(a, area.data(), 16);
    return RootRect{int(a[0]), int(a[1]), int(a[2]), int(a[3])};
}

// Where `inner` reaches out of `outer`, for a test's message; empty when it lies whole inside.
inline std::string whereOutside(const RootRect& inner, const RootRect& outer) {
    std::string out;
    if (inner.x < outer.x)
        out += "it starts left of the area; ";
    if (inner.y < outer.y)
        out += "its top (the title bar) is above the area; ";
    if (inner.x + inner.width > outer.x + outer.width)
        out += "it runs off the area's right; ";
    if (inner.y + inner.height > outer.y + outer.height)
        out += "it runs off the area's bottom; ";
    return out;
}

// Sets the desktop's font density as a user does, with xrdb; the resource file goes into `dir`.
inline bool setFontDensity(const std::string& display, const std::filesystem::path& dir, int dpi) {
    const auto resources = dir / "Xresources";
    std::ofstream(resources) << "Xft.dpi: " << dpi << "\n";
    return runOnDisplay({"xrdb", "-merge", resources.string()}, display);
}

// Paints the bare root window in one colour, so that whatever stands on it shows.
inline void paintRoot(xcb_connection_t* c, std::uint32_t rgb) {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXEL, &rgb);
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The whole screen as the X server shows it (depth 24, 32 bits a pixel).
class Screenshot {
  public:
    static std::optional<Screenshot> grab(xcb_connection_t* c) {
        xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        auto* img = xcb_get_image_reply(c,
                                        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, 0, 0,
                                                      s->width_in_pixels, s->height_in_pixels, ~0u),
                                        nullptr);
        if (!img)
            return std::nullopt;
        Screenshot shot;
        shot.width = s->width_in_pixels;
        shot.height = s->height_in_pixels;
        const auto* p = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(img));
        if (std::size_t(xcb_get_image_data_length(img)) >= std::size_t(shot.width) * shot.height * 4)
            shot.pixels.assign(p, p + std::size_t(shot.width) * shot.height);
        std::free(img);
        if (shot.pixels.empty())
            return std::nullopt;
        return shot;
    }

    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    // Pixels in the root rectangle [x0, x1) x [y0, y1) (cut to the screen) of another colour.
    int countUnlike(int x0, int y0, int x1, int y1, std::uint32_t rgb) const {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
                n += (pixels[std::size_t(y) * width + x] & 0xffffff) != rgb ? 1 : 0;
        return n;
    }
};

// /proc/<pid>: CPU seconds used so far (user and system) and resident memory in kB.
// Counted in clock ticks: a process that runs in bursts much shorter than a tick is charged
// only for the bursts a tick happens to fall in, which is right on average but noisy.
inline double processTickSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(f)), {});
    auto close = all.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::vector<std::string> fields;
    std::size_t at = close + 2;
    while (at < all.size()) {
        auto space = all.find(' ', at);
        fields.push_back(all.substr(at, space == std::string::npos ? std::string::npos : space - at));
        if (space == std::string::npos)
            break;
        at = space + 1;
    }
    // after the name: state(3) ... utime(14) stime(15), counted from 1 with pid and name
    if (fields.size() < 13)
        return 0;
    double ticks = std::strtod(fields[11].c_str(), nullptr) + std::strtod(fields[12].c_str(), nullptr);
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

// The same to the nanosecond where the kernel keeps scheduler statistics: the time on a CPU of
// each of the process's threads that still runs (a thread that ended is no longer counted).
inline double processCpuSeconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    double seconds = 0;
    bool counted = false;
    for (const auto& t : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream f(t.path() / "schedstat");
        double nanoseconds = 0;
        if (f >> nanoseconds) {
            seconds += nanoseconds / 1e9;
            counted = true;
        }
    }
    return counted ? seconds : processTickSeconds(pid);
}

inline long residentKilobytes(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.starts_with("VmRSS:"))
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// The program's icon: a window of ours that the tray took in (so not a top-level window); where
// it is on the root.
inline std::optional<RootRect> trayIcon(xcb_connection_t* c, xcb_window_t root) {
    std::optional<RootRect> found;
    walkWindows(c, root, [&](xcb_window_t w, int depth) {
        if (found || depth == 0 || !windowProperty(c, w, XCB_ATOM_WM_CLASS).starts_with("purrmanorix"))
            return;
        auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        if (auto r = rootRect(c, w); viewable && r && r->width > 0)
            found = r;
    });
    return found;
}

// The middle of the program's tray icon on the root.
inline std::optional<std::pair<int, int>> trayIconMiddle(xcb_connection_t* c, xcb_window_t root) {
    auto icon = trayIcon(c, root);
    if (!icon)
        return std::nullopt;
    return std::pair{icon->x + icon->width / 2, icon->y + icon->height / 2};
}

// The status panel: a window of ours 340 wide on screen (the client window inside the window
// manager's frame), or none.
inline xcb_window_t statusPanel(xcb_connection_t* c, xcb_window_t root) {
    xcb_window_t found = XCB_NONE;
    walkWindows(c, root, [&](xcb_window_t w, int) {
        if (found || !windowProperty(c, w, XCB_ATOM_WM_CLASS).starts_with("purrmanorix"))
            return;
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        if (g && a && a->map_state == XCB_MAP_STATE_VIEWABLE && g->width == 340)
            found = w;
        std::free(g), std::free(a);
    });
    return found;
}

// The status panel once it has come to its place, where it is on the root: it fades in over the
// time it slides in, so it is there when it shows at full opacity and has stopped moving. None when
// it does not come to rest within `seconds`.
inline std::optional<RootRect> restingPanel(xcb_connection_t* c, xcb_window_t root, double seconds = 10) {
    const xcb_atom_t opacity = detail::internAtom(c, "_NET_WM_WINDOW_OPACITY");
    std::optional<RootRect> last, rest;
    eventually(
        [&] {
            const xcb_window_t panel = statusPanel(c, root);
            auto now = panel == XCB_NONE ? std::nullopt : rootRect(c, panel);
            const bool moved = !now || !last || now->x != last->x || now->y != last->y ||
                               now->width != last->width || now->height != last->height;
            last = now;
            if (!now || moved)
                return false;
            const std::string value = windowProperty(c, panel, opacity);
            std::uint32_t level = 0xffffffff;
            if (value.size() == 4)
                std::memcpy(&level, value.data(), 4);
            if (level != 0xffffffff)
                return false;
            rest = now;
            return true;
        },
        seconds);
    return rest;
}

// Whether the keyboard goes to the status panel: the input focus is on it or inside it.
inline bool panelHasTheKeys(xcb_connection_t* c, xcb_window_t root) {
    const xcb_window_t panel = statusPanel(c, root);
    auto* f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    xcb_window_t w = f ? f->focus : XCB_NONE;
    std::free(f);
    if (panel == XCB_NONE)
        return false;
    while (w != XCB_NONE && w != root && w != XCB_INPUT_FOCUS_POINTER_ROOT) {
        if (w == panel)
            return true;
        auto* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        w = t ? t->parent : XCB_NONE;
        std::free(t);
    }
    return false;
}

// Opens the status panel with a click on the tray icon and waits until its keys reach it, as a
// user looks for the panel before typing. The icon is looked for at each click: the tray may lay
// its icons out anew after ours came. A click on the icon while the panel shows closes it, so the
// icon is clicked only while none shows; a panel that never gets the focus is closed with a click
// and opened once more. False when the panel takes no keys within `seconds`.
template <class Display>
bool openPanelForKeys(const Display& display, xcb_connection_t* c, xcb_window_t root, double seconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto clickIcon = [&] {
        if (auto icon = trayIconMiddle(c, root))
            display.xdotool("mousemove --sync " + std::to_string(icon->first) + " " +
                            std::to_string(icon->second) + " click 1");
    };
    while (std::chrono::steady_clock::now() < until) {
        if (statusPanel(c, root) == XCB_NONE)
            clickIcon();
        if (!eventually([&] { return statusPanel(c, root) != XCB_NONE; }, 10))
            continue;
        if (eventually([&] { return panelHasTheKeys(c, root); }, 5))
            return true;
        clickIcon();
        eventually([&] { return statusPanel(c, root) == XCB_NONE; }, 5);
    }
    return false;
}

} // namespace px::test
