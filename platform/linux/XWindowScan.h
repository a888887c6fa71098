#pragma once

#include "platform/linux/XConnection.h"
#include "platform/linux/XReply.h"

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace px {

// What an application window tells about itself through its properties.
struct XClientProps {
    std::optional<std::uint32_t> pid;
    std::vector<xcb_atom_t> types;
    std::vector<xcb_atom_t> states;
    std::optional<std::uint32_t> desktop;
    std::optional<std::uint32_t> opacity;
    // left, right, top, bottom: the drop shadow a client draws around itself
    std::optional<std::array<std::uint32_t, 4>> shadow;
    std::string title;
    // left, right, top, bottom (the first four of _NET_WM_STRUT_PARTIAL or _NET_WM_STRUT)
    std::optional<std::array<std::uint32_t, 4>> strut;
};

// One shown top-level window: the root child (the window manager's frame, or the client itself
// without one) and the properties of the application window inside it.
struct XTopLevel : XClientProps {
    xcb_window_t frame = 0;
    xcb_window_t client = 0;
    // the frame in root coordinates, its border included
    double x = 0, y = 0, width = 0, height = 0;
    bool overrideRedirect = false;

    bool hasType(xcb_atom_t a) const;
    bool hasState(xcb_atom_t a) const;
};

// The process of a local client, from an X-Resource client-ids reply; nothing when it names none.
std::optional<std::uint32_t> localClientPid(const xcb_res_query_client_ids_reply_t* reply);

// Lists the shown top-level windows front to back. A full listing reads with one pipelined batch
// of requests per step: the root's children and root properties, then every child's attributes and
// geometry (asked for the children of the last listing in the first batch already, so only new
// children wait for a second one). The clients' properties are read once, in one batch for all new
// clients, and kept until the client reports a property change or goes away. No step waits for one
// reply before sending the next request.
//
// Between full listings the root children of other processes report their own moves, resizes and
// restacking (structure events), and the root its client list, active window and desktop
// (property events; without a window manager, the root's structure events tell of new windows):
// a listing after nothing but moves costs no round trip at all. Anything else
// (a window coming, going, mapped, unmapped, reparented, or stacked where the last listing did not
// expect it) makes the next listing a full one. Every `fullEvery` seconds (one by default) a
// listing is asked for without waiting and compared, at a later look, with what the events told;
// one that differs (an event was missed) makes the next listing a full one. A check during which
// another process's window moved proves nothing and is asked again; one of this process's own
// windows is not compared (its moves are ours, and a walking pet moves its window every frame). A
// desktop that keeps changing under every check is listed in full every few seconds. With
// `fullEvery` 0 every listing is a full one.
class XWindowScan {
  public:
    struct Options {
        bool struts = false;
        bool titles = true;
    };
    struct Scan {
        // mapped, drawable root children, front to back
        std::vector<XTopLevel> windows;
        std::optional<xcb_window_t> activeWindow;
        std::optional<std::uint32_t> currentDesktop;
    };

    explicit XWindowScan(XConnection& x, double fullEvery = 1.0);
    ~XWindowScan();
    XWindowScan(const XWindowScan&) = delete;
    XWindowScan& operator=(const XWindowScan&) = delete;
    // Nothing when the server does not answer (the connection broke).
    std::optional<Scan> scan(Options options);

    // Properties this scan reads.
    xcb_atom_t atom(const char* name) { return x_.atom(name); }
    // How many full listings were made: what a check spares.
    std::size_t fullListings() const { return fullListings_; }

    // What step 2 asks of one root child.
    struct ChildAsks {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
    };

  private:
    // What a client tells about itself, as last read, and which of the optional reads were made.
    struct Props : XClientProps {
        bool withTitle = false;
        bool withStrut = false;
        // a property changed since
        bool stale = false;
    };

    // What the last full listing found of a root child, kept up to date by its structure events.
    struct Child {
        xcb_window_t id = 0;
        bool viewable = false;
        bool overrideRedirect = false;
        // in root coordinates, the border included
        double x = 0, y = 0, width = 0, height = 0;
    };

    // Reads the root children, their attributes and geometry and the root's properties anew.
    bool readAll();
    // The listing that keeps the known one honest, asked without waiting for it: sent at one look,
    // compared at a later one when all its answers are in (a steady desktop never blocks on it).
    void askCheck();
    // Whether the check's answers are all in; reads nothing but what has come.
    bool checkAnswered();
    // Whether the check's answers match what is known; takes them all.
    bool checkMatches();
    void dropCheck();
    // The shown windows, front to back, from what is known now.
    std::vector<XTopLevel> shownWindows() const;
    void onEvent(const xcb_generic_event_t& e);
    // Whether a client's property of this name is one readProps() reads.
    bool readsProperty(xcb_atom_t a);
    // A root child moved, was resized or restacked; false when that does not fit what is known.
    bool configured(const xcb_configure_notify_event_t& n);
    void readProps(std::vector<XTopLevel>& shown, Options options);
    // Windows of this process: their event masks belong to their owners, so they are read anew
    // every time instead of being watched.
    bool ours(xcb_window_t w) const;
    void resolveFrames(const std::vector<xcb_window_t>& clients,
                       const std::vector<xcb_window_t>& rootChildren);

    XConnection& x_;
    // asked once: a scan at the frame rate would otherwise ask the kernel for it for every overlay
    const std::uint32_t selfPid_ = std::uint32_t(::getpid());
    // client -> its root-child ancestor, kept while that ancestor stays a root child
    std::map<xcb_window_t, xcb_window_t> frames_;
    std::map<xcb_window_t, Props> props_;
    // the root's children, bottom to top
    std::vector<Child> children_;
    // the root's properties
    std::vector<xcb_window_t> clients_;
    std::optional<xcb_window_t> activeWindow_;
    std::optional<std::uint32_t> currentDesktop_;
    // false until a full listing and after any change that events alone cannot follow
    bool current_ = false;
    struct Check {
        xcb_query_tree_cookie_t tree;
        xcb_get_property_cookie_t clients, active, desktop;
        std::vector<std::pair<xcb_window_t, ChildAsks>> children;
        // a request after all the others: its answer comes after theirs
        unsigned last = 0;
        bool answered = false;
        std::chrono::steady_clock::time_point asked;
    };
    std::optional<Check> check_;
    // The sequence of the last request before the latest move of another process's root child
    // that the events told (the server's count, as xcb widens it): a check asked at or before it
    // may have seen the window either side of the move.
    std::optional<std::uint32_t> followedMove_;
    std::size_t fullListings_ = 0;
    // the longest a listing goes on from events alone
    std::chrono::duration<double> fullEvery_;
    std::chrono::steady_clock::time_point lastFull_;
    std::chrono::steady_clock::time_point lastCheck_;
    Connection events_;
};

} // namespace px
