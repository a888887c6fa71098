// The desktop photo and the pet's menu in the running program: the panel's Ctrl+S saves a photo
// under the pictures folder and shows its toast; a right click on a pet opens its menu at the
// pointer, and its photo item takes another one.
#include "OverlayDesktop.h"
#include "ProgramDesktop.h"
#include "kit/sprites/PixelCanvas.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    std::free(r);
    return a;
}

// The program's override-redirect windows on the screen, their frames on the root: its overlays
// (they say they are drag-and-drop windows) or the others, its pop-up menus.
std::vector<std::array<int, 4>> ourWindows(xcb_connection_t* c, xcb_window_t root, bool overlays) {
    static const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE");
    static const xcb_atom_t dnd = atom(c, "_NET_WM_WINDOW_TYPE_DND");
    std::vector<std::array<int, 4>> out;
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return out;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        const xcb_window_t w = kids[i];
        auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        const std::string types = px::test::windowProperty(c, w, type);
        bool overlay = false;
        for (std::size_t k = 0; k + sizeof(xcb_atom_t) <= types.size(); k += sizeof(xcb_atom_t)) {
            xcb_atom_t t;
            std::memcpy(&t, types.data() + k, sizeof t);
            overlay = overlay || t == dnd;
        }
        const bool ours = px::test::windowProperty(c, w, XCB_ATOM_WM_CLASS).starts_with("purrmanorix");
        if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE && a->override_redirect && ours &&
            overlay == overlays && g->width > 1)
            out.push_back({g->x, g->y, g->width, g->height});
        std::free(a), std::free(g);
    }
    std::free(tree);
    return out;
}

std::vector<std::array<int, 4>> menus(xcb_connection_t* c, xcb_window_t root) {
    return ourWindows(c, root, false);
}

// The photo's toast: an overlay 330 wide, its top 20 below the top of the screen's work area.
std::optional<std::array<int, 4>> toast(xcb_connection_t* c, xcb_window_t root) {
    for (const auto& w : ourWindows(c, root, true))
        if (w[2] == 330)
            return w;
    return std::nullopt;
}

std::vector<fs::path> photos(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".png")
            out.push_back(e.path());
    return out;
}

bool paper(std::uint32_t rgb) {
    const int r = int(rgb >> 16 & 0xff), g = int(rgb >> 8 & 0xff), b = int(rgb & 0xff);
    return r > 235 && g > 235 && b > 230;
}

class Photo : public pxtest::TrayDesktopTest {
  protected:
    px::test::TempDir home{"px-photo"};
};

TEST_F(Photo, ThePanelTakesAPhotoAndThePetsMenuAnother) {
    px::test::writeHousehold(home.path, nlohmann::json::array({px::test::catProfile("id-mia", "Mia")}));
    auto app = px::test::startProgram(display.name(), home.path, {"HOME=" + home.path.string()});
    const fs::path folder = home.path / "Pictures" / "Purrmanorix";
    ASSERT_TRUE(px::test::eventually([&] { return px::test::trayIconMiddle(c, root).has_value(); }, 20))
        << "no icon of ours in the tray";
    const auto log = px::test::debugLogFile(home.path);
    // Mia comes down onto the floor.
    auto mia = [&]() -> std::optional<px::test::PetSeen> {
        auto lines = px::test::readStateLines(log);
        if (lines.empty())
            return std::nullopt;
        if (auto* p = lines.back().pet("Mia"); p && p->support == "floor")
            return *p;
        return std::nullopt;
    };
    ASSERT_TRUE(px::test::eventually([&] { return mia().has_value(); }, 20))
        << "Mia did not land: " << px::test::programOutput(home.path);

    // ---- the panel's camera: Ctrl+S closes the panel and takes the photo
    ASSERT_TRUE(px::test::openPanelForKeys(display, c, root)) << "the panel takes no keys";
    display.xdotool("key ctrl+s");
    const bool saved = px::test::eventually([&] { return !photos(folder).empty(); }, 10);
    ASSERT_TRUE(saved) << "no photo saved: " << px::test::programOutput(home.path);
    EXPECT_EQ(photos(folder).size(), 1u);
    // The toast: the polaroid slides down from above the screen, in the middle, and goes after 5 s.
    std::optional<std::array<int, 4>> shown;
    ASSERT_TRUE(px::test::eventually([&] { return (shown = toast(c, root)).has_value(); }, 3)) << "no toast";
    EXPECT_EQ((*shown)[0], pxtest::OverlayDesktop::width / 2 - 165);
    // It comes to rest 20 below the top of the work area (the tray may or may not count).
    int top = -1000;
    EXPECT_TRUE(px::test::eventually(
        [&] {
            auto t = toast(c, root);
            return t && (top = (*t)[1]) >= 20 && top <= 20 + 24;
        },
        3))
        << top;
    EXPECT_TRUE(paper(pxtest::screenPixel(c, root, pxtest::OverlayDesktop::width / 2, top + 15 + 3)));
    if (const char* shot = std::getenv("PX_PHOTO_SHOT"))
        std::system(("DISPLAY=" + display.name() + " import -window root " + shot + "-toast.png").c_str());
    auto first = px::PixelCanvas::load(photos(folder).front());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 656);
    EXPECT_EQ(first->height(), 380);
    EXPECT_TRUE(px::test::eventually([&] { return !toast(c, root); }, 8)) << "the toast stays";

    // ---- a right click on Mia: her menu opens at the pointer
    std::optional<std::pair<int, int>> menuAt;
    for (int attempt = 0; attempt < 5 && !menuAt; ++attempt) {
        std::optional<px::test::PetSeen> seen;
        if (!px::test::eventually([&] { return (seen = mia()).has_value(); }, 10))
            continue;
        // Her body: 10 art pixels above her paws (scale 3), on the root with y down.
        const int x = int(seen->x), y = pxtest::OverlayDesktop::height - int(seen->y) - 30;
        display.xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 3");
        if (px::test::eventually([&] { return !menus(c, root).empty(); }, 2)) {
            // One of its corners at the pointer (it opens upwards near the bottom); near the right
            // edge it is moved left to lie against it, over the pointer.
            auto m = menus(c, root).front();
            const bool againstRightEdge =
                m[0] + m[2] == pxtest::OverlayDesktop::width && m[0] <= x && x <= m[0] + m[2];
            EXPECT_TRUE(std::abs(m[0] - x) <= 8 || std::abs(m[0] + m[2] - x) <= 8 || againstRightEdge)
                << m[0] << " " << m[2] << " pointer " << x;
            EXPECT_TRUE(std::abs(m[1] - y) <= 8 || std::abs(m[1] + m[3] - y) <= 8) << m[1] << " " << m[3];
            // Ten items for a cat: the heading, six actions, two lines and "Mia ausblenden".
            EXPECT_GT(m[3], 150);
            menuAt = std::pair{x, y};
        }
    }
    ASSERT_TRUE(menuAt) << "no menu at the pet";
    if (const char* shot = std::getenv("PX_PHOTO_SHOT"))
        std::system(("DISPLAY=" + display.name() + " import -window root " + shot + "-menu.png").c_str());
    // The heading is disabled: Down goes to "Streicheln", again to "Foto machen".
    display.xdotool("key Down Down Return");
    EXPECT_TRUE(px::test::eventually([&] { return menus(c, root).empty(); }, 3));
    EXPECT_TRUE(px::test::eventually([&] { return photos(folder).size() == 2; }, 10)) << "the menu took no photo";
}

} // namespace
