#include "platform/linux/ProcCaptureDevices.h"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <string_view>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace px {

namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

Dir openDir(const std::string& path) {
    return Dir(::opendir(path.c_str()));
}

bool allDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// A small text file read whole (status files are a few lines); empty when it cannot be read.
std::string readSmall(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string out;
    char buf[1024];
    ssize_t n;
    while (out.size() < 16384 && (n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, std::size_t(n));
    ::close(fd);
    return out;
}

} // namespace

ProcCaptureDevices::ProcCaptureDevices(std::string procRoot, std::string devRoot)
    : proc_(std::move(procRoot)), dev_(std::move(devRoot)), uid_(::geteuid()), self_(::getpid()),
      inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

ProcCaptureDevices::~ProcCaptureDevices() {
    if (inotify_ >= 0)
        ::close(inotify_);
}

std::set<std::string> ProcCaptureDevices::videoNodes() const {
    std::set<std::string> nodes;
    if (auto dev = openDir(dev_)) {
        while (auto* e = ::readdir(dev.get())) {
            std::string_view name = e->d_name;
            if (startsWith(name, "video") && allDigits(name.substr(5)))
                nodes.insert(dev_ + "/" + std::string(name));
        }
    }
    return nodes;
}

void ProcCaptureDevices::watch(const std::set<std::string>& nodes) {
    // Watches are per inode: adding one again is harmless, and a node that goes away takes its
    // watch with it. Every node must be watched, or a poll could miss its open.
    watched_ = inotify_ >= 0 && ::inotify_add_watch(inotify_, dev_.c_str(), IN_CREATE | IN_DELETE) >= 0;
    for (auto& n : nodes) {
        if (!watched_)
            break;
        watched_ = ::inotify_add_watch(inotify_, n.c_str(), IN_OPEN | IN_CLOSE) >= 0;
    }
}

bool ProcCaptureDevices::changed() {
    if (!watched_)
        return true;
    bool any = false;
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    // any news (an overflowed queue included) means a walk; what it says does not matter
    while ((n = ::read(inotify_, buf, sizeof buf)) > 0)
        any = true;
    return any;
}

bool ProcCaptureDevices::cameraInUse() {
    if (last_ && !changed())
        return *last_;
    // The video nodes first: without any, no process can hold one, and the walk over every
    // process's descriptors is saved.
    auto nodes = videoNodes();
    watch(nodes);
    last_ = !nodes.empty() && walk(nodes);
    return *last_;
}

bool ProcCaptureDevices::walk(const std::set<std::string>& nodes) {
    ++walks_;
    auto proc = openDir(proc_);
    if (!proc)
        return false;
    const int procFd = ::dirfd(proc.get());
    const std::string self = std::to_string(self_);
    char target[512];
    while (auto* e = ::readdir(proc.get())) {
        std::string_view name = e->d_name;
        if (!allDigits(name) || name == self)
            continue;
        // Only this user's processes: another user's descriptors are not ours to read, and
        // asking costs a failed open for each.
        struct stat st {};
        if (::fstatat(procFd, e->d_name, &st, 0) != 0 || st.st_uid != uid_)
            continue;
        std::string fdDir = proc_ + "/" + std::string(name) + "/fd";
        auto fds = openDir(fdDir);
        if (!fds)
            continue; // gone meanwhile, or not readable
        const int fdsFd = ::dirfd(fds.get());
        while (auto* f = ::readdir(fds.get())) {
            if (f->d_name[0] == '.')
                continue;
            ssize_t n = ::readlinkat(fdsFd, f->d_name, target, sizeof target - 1);
            if (n <= 0)
                continue;
            target[n] = '\0';
            if (nodes.count(target))
                return true;
        }
    }
    return false;
}

bool ProcCaptureDevices::microphoneInUse() {
    const std::string asound = proc_ + "/asound";
    auto root = openDir(asound);
    if (!root)
        return false;
    while (auto* card = ::readdir(root.get())) {
        std::string_view cardName = card->d_name;
        if (!startsWith(cardName, "card") || !allDigits(cardName.substr(4)))
            continue;
        std::string cardPath = asound + "/" + std::string(cardName);
        auto cardDir = openDir(cardPath);
        if (!cardDir)
            continue;
        while (auto* pcm = ::readdir(cardDir.get())) {
            // capture devices are named pcm<N>c; pcm<N>p are outputs
            std::string_view pcmName = pcm->d_name;
            if (!startsWith(pcmName, "pcm") || pcmName.size() < 5 || pcmName.back() != 'c' ||
                !allDigits(pcmName.substr(3, pcmName.size() - 4)))
                continue;
            std::string pcmPath = cardPath + "/" + std::string(pcmName);
            auto pcmDir = openDir(pcmPath);
            if (!pcmDir)
                continue;
            while (auto* sub = ::readdir(pcmDir.get())) {
                std::string_view subName = sub->d_name;
                if (!startsWith(subName, "sub") || !allDigits(subName.substr(3)))
                    continue;
                std::string status = readSmall(pcmPath + "/" + std::string(subName) + "/status");
                if (status.find("state: RUNNING") != std::string::npos)
                    return true;
            }
        }
    }
    return false;
}

} // namespace px
