/*
 * Checks how ProcCaptureDevices tells from a /proc and a /dev folder whether a camera or a
 * microphone is in use. A camera counts as used when another process of the user has a descriptor
 * link to a video node, a microphone when an ALSA capture substream reports that it runs. Table
 * cases fill a fresh CaptureTree each and ask an object made for that one question. The test on
 * the real /proc instead keeps one object across many questions, with forked children holding the
 * nodes, to see when it walks the processes again.
 */
#include "platform/linux/ProcCaptureDevices.h"
#include "../common/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace px;
namespace fs = std::filesystem;

namespace {

// A /proc and a /dev of our own: processes with descriptor links, ALSA status files.
struct CaptureTree {
    // Must stay the first member, since `proc` and `dev` are built from its path.
    test::TempDir dir{"px-capture"};
    fs::path proc = dir.path / "proc";
    fs::path dev = dir.path / "dev";

    CaptureTree() {
        fs::create_directories(proc);
        fs::create_directories(dev);
        // Two real node names, two that only resemble them, and a plain device. Empty files will
        // do, as the tests need only their names and something to open.
        for (auto n : {"video0", "video1", "video", "videoX", "null"})
            std::ofstream(dev / n) << "";
    }
    // A process `pid` whose descriptors link to `targets`.
    void process(const std::string& pid, const std::vector<std::string>& targets) {
        auto fd = proc / pid / "fd";
        fs::create_directories(fd);
        int n = 0;
        // Links are numbered from 0 as descriptors are. A target need not exist, so "socket:[123]"
        // can stand as a dangling link, just as in the real /proc.
        for (auto& t : targets)
            fs::create_symlink(t, fd / std::to_string(n++));
    }
    void status(const std::string& card, const std::string& pcm, const std::string& sub,
                const std::string& text) {
        auto d = proc / "asound" / card / pcm / sub;
        fs::create_directories(d);
        std::ofstream(d / "status") << text;
    }
    std::string node(const char* name) const { return (dev / name).string(); }
    // A new object each time, so no answer is remembered from before the tree was changed.
    ProcCaptureDevices devices() const { return ProcCaptureDevices(proc.string(), dev.string()); }
};

} // namespace

TEST(ProcCaptureDevices, CameraIsInUseWhenAnotherProcessHoldsAVideoNode) {
    struct Case {
        const char* what;
        std::vector<std::string> targets;
        bool inUse;
    };
    // Lends only its paths to the table; each case then runs in a tree of its own.
    CaptureTree names;
    std::vector<Case> cases = {
        {"a video node among other descriptors", {"/dev/null", "socket:[123]", names.node("video1")}, true},
        {"only other files", {names.node("null"), "pipe:[7]", "/dev/video0"}, false},
        {"a node that does not exist", {names.node("video7")}, false},
        {"not a video node by name", {names.node("video"), names.node("videoX")}, false},
        {"nothing open", {}, false},
    };
    for (auto& c : cases) {
        CaptureTree t;
        auto targets = c.targets;
        // A path under `names.dev` moves to the same file name under `t.dev`. "/dev/video0" has
        // another prefix and stays as it is: a video node outside the given folder must not count.
        for (auto& s : targets) // the same names, in this tree
            if (s.starts_with(names.dev.string()))
                s = (t.dev / fs::path(s).filename()).string();
        t.process("4711", targets);
        // Were this entry read like a process, the cases that expect false would fail.
        t.process("self", {t.node("video0")}); // not a process
        EXPECT_EQ(t.devices().cameraInUse(), c.inUse) << c.what;
    }
}

TEST(ProcCaptureDevices, OwnProcessAndOtherUsersDoNotCount) {
    CaptureTree t;
    t.process(std::to_string(::getpid()), {t.node("video0")});
    EXPECT_FALSE(t.devices().cameraInUse());

    // Only root may give a folder away. The process folder's owner is all that changes between the
    // two checks: with user 12345 the held node is ignored, back with user 0 it counts.
    if (::geteuid() == 0) {
        t.process("5000", {t.node("video0")});
        ASSERT_EQ(::chown((t.proc / "5000").c_str(), 12345, 12345), 0);
        EXPECT_FALSE(t.devices().cameraInUse());
        ASSERT_EQ(::chown((t.proc / "5000").c_str(), 0, 0), 0);
        EXPECT_TRUE(t.devices().cameraInUse());
    }
}

// The process still links to video0, but with no node left in the folder there is nothing to hold.
// A folder that is missing altogether gives the same answer.
TEST(ProcCaptureDevices, WithoutVideoNodesNoCamera) {
    CaptureTree t;
    t.process("4711", {t.node("video0")});
    fs::remove(t.dev / "video0");
    fs::remove(t.dev / "video1");
    EXPECT_FALSE(t.devices().cameraInUse());
    EXPECT_FALSE(ProcCaptureDevices(t.proc.string(), (t.dir.path / "missing").string()).cameraInUse());
}

TEST(ProcCaptureDevices, FindsAChildOfTheTestHoldingANodeInTheRealProc) {
    CaptureTree t;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
        // The child reports 'y' or 'n' once it has tried to open the node, then pauses with it
        // open until it is killed.
        int fd = ::open(t.node("video1").c_str(), O_RDONLY);
        char c = fd >= 0 ? 'y' : 'n';
        [[maybe_unused]] auto w = ::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has reported, so the node is already open when the first question is
    // asked.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    ProcCaptureDevices real("/proc", t.dev.string());
    EXPECT_TRUE(real.cameraInUse());
    // Nothing opened or closed since: the answer stands without a second walk.
    EXPECT_TRUE(real.cameraInUse());
    EXPECT_EQ(real.walks(), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been waited for, so its descriptor is closed by now; that close calls for the
    // second walk.
    EXPECT_FALSE(real.cameraInUse());
    EXPECT_EQ(real.walks(), 2);

    // A new camera plugged in is watched from the next poll on.
    EXPECT_FALSE(real.cameraInUse());
    // Still 2: with nothing changed, a negative answer is kept just as a positive one is.
    EXPECT_EQ(real.walks(), 2);
    std::ofstream(t.dev / "video2") << "";
    // This call is what takes in the new node; without it, the open that follows could go
    // unnoticed.
    EXPECT_FALSE(real.cameraInUse());
    // The child inherits this descriptor and opens nothing itself. The parent must close its copy,
    // and as the asking process it would not count anyway.
    int fd = ::open(t.node("video2").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    pid_t holder = ::fork();
    if (holder == 0) {
        ::pause();
        ::_exit(0);
    }
    ::close(fd); // only the child holds it now
    EXPECT_TRUE(real.cameraInUse());
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_FALSE(real.cameraInUse());
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(ProcCaptureDevices, MicrophoneIsACaptureSubstreamThatRuns) {
    struct Case {
        const char* what;
        std::vector<std::array<std::string, 4>> files; // card, pcm, sub, status text
        bool inUse;
    };
    // The false cases with odd folder names use this same text, so there the name alone decides:
    // "pcm0c" is capture, "pcm0p" is output.
    const std::string running = "state: RUNNING\nowner_pid   : 4711\ntrigger_time: 1.0\n";
    std::vector<Case> cases = {
        {"a running capture substream", {{"card0", "pcm0c", "sub0", running}}, true},
        {"a running output only", {{"card0", "pcm0p", "sub0", running}}, false},
        {"capture closed", {{"card0", "pcm0c", "sub0", "closed\n"}}, false},
        {"capture prepared, not running", {{"card0", "pcm0c", "sub0", "state: PREPARED\n"}}, false},
        {"the second substream of the second card",
         {{"card0", "pcm0c", "sub0", "closed\n"}, {"card1", "pcm3c", "sub1", running}},
         true},
        {"not a card", {{"cards", "pcm0c", "sub0", running}}, false},
        {"not a pcm", {{"card0", "pcmXc", "sub0", running}}, false},
    };
    for (auto& c : cases) {
        CaptureTree t;
        for (auto& [card, pcm, sub, text] : c.files)
            t.status(card, pcm, sub, text);
        EXPECT_EQ(t.devices().microphoneInUse(), c.inUse) << c.what;
    }
    // This tree has no asound folder, which must read as no microphone and not as an error.
    CaptureTree none; // no sound cards at all
    EXPECT_FALSE(none.devices().microphoneInUse());
}
