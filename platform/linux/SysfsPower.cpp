#include "platform/linux/SysfsPower.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace px {

namespace fs = std::filesystem;

namespace {

constexpr const char* profilePath = "sys/firmware/acpi/platform_profile";
constexpr const char* profilesDaemonDir = "var/lib/power-profiles-daemon";

// The first line of a small attribute file, without its line end.
std::optional<std::string> firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

bool isExternalSupply(std::string_view type) {
    return type == "Mains" || type == "USB" || type.starts_with("USB_") || type == "Wireless";
}

// The profile the power-profiles service saved last, from its key file: "Profile=" in "[State]".
bool savedProfileIsPowerSaver(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    bool inState = false;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.starts_with('[')) {
            inState = line == "[State]";
            continue;
        }
        if (inState && line.starts_with("Profile="))
            return std::string_view(line).substr(8) == "power-saver";
    }
    return false;
}

} // namespace

SysfsPower::SysfsPower(fs::path root) : root_(std::move(root)) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0)
        return;
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ >= 0) {
        // The service writes its state to a new file and renames it over the old one.
        auto dir = root_ / profilesDaemonDir;
        if (::inotify_add_watch(inotify_, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
            ::close(inotify_);
            inotify_ = -1;
        } else {
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.fd = inotify_;
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, inotify_, &ev);
        }
    }
    // The kernel marks the attribute with a priority event when the profile changes; a plain
    // file (a test tree) cannot be watched so and is left to the poll.
    profile_ = ::open((root_ / profilePath).c_str(), O_RDONLY | O_CLOEXEC);
    if (profile_ >= 0) {
        char buf[64];
        [[maybe_unused]] auto n = ::pread(profile_, buf, sizeof buf, 0); // arms the notice
        epoll_event ev{};
        ev.events = EPOLLPRI;
        ev.data.fd = profile_;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, profile_, &ev) < 0) {
            ::close(profile_);
            profile_ = -1;
        }
    }
    if (inotify_ < 0 && profile_ < 0) {
        ::close(epoll_);
        epoll_ = -1;
    }
}

SysfsPower::~SysfsPower() {
    for (int fd : {epoll_, inotify_, profile_})
        if (fd >= 0)
            ::close(fd);
}

bool SysfsPower::onBattery() {
    std::error_code ec;
    bool externalOnline = false;
    bool discharging = false;
    for (fs::directory_iterator it(root_ / "sys/class/power_supply", ec), end; !ec && it != end;
         it.increment(ec)) {
        const auto& dir = it->path();
        auto type = firstLine(dir / "type");
        if (!type)
            continue;
        if (isExternalSupply(*type)) {
            if (firstLine(dir / "online") == "1")
                externalOnline = true;
        } else if (*type == "Battery") {
            // A wireless mouse's battery says "Device"; the computer's own says "System" or nothing.
            if (firstLine(dir / "scope") == "Device")
                continue;
            if (firstLine(dir / "status") == "Discharging")
                discharging = true;
        }
    }
    return discharging && !externalOnline;
}

bool SysfsPower::lowPowerMode() {
    if (firstLine(root_ / profilePath) == "low-power")
        return true;
    return savedProfileIsPowerSaver(root_ / profilesDaemonDir / "state.ini");
}

void SysfsPower::dispatch() {
    if (epoll_ < 0)
        return;
    bool changed = false;
    epoll_event events[4];
    int n = ::epoll_wait(epoll_, events, 4, 0);
    for (int i = 0; i < n; ++i) {
        if (events[i].data.fd == inotify_) {
            alignas(inotify_event) char buf[4096];
            ssize_t len;
            while ((len = ::read(inotify_, buf, sizeof buf)) > 0) {
                for (char* p = buf; p < buf + len;) {
                    auto* e = reinterpret_cast<inotify_event*>(p);
                    if (e->len > 0 && std::string_view(e->name) == "state.ini")
                        changed = true;
                    p += sizeof(inotify_event) + e->len;
                }
            }
        } else if (events[i].data.fd == profile_) {
            char buf[64];
            [[maybe_unused]] auto r = ::pread(profile_, buf, sizeof buf, 0); // re-arms the notice
            changed = true;
        }
    }
    if (changed && onChange)
        onChange();
}

} // namespace px
