#include "kit/sprites/SpriteFactory.h"

#include "kit/core/BoundedFile.h"
#include "kit/core/Hash.h"
#include "kit/core/HomeFolder.h"
#include "kit/core/Log.h"
#include "kit/core/SafePath.h"
#include "kit/sprites/Dogs.h"
#include "kit/sprites/PoseRenderer.h"
#include "kit/sprites/Poses.h"
#include "kit/sprites/SpriteManifest.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <mutex>
#include <set>
#include <unistd.h>

namespace px {

namespace fs = std::filesystem;

namespace {

bool isDir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

std::optional<fs::path> executableFolder() {
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return std::nullopt;
    return exe.parent_path();
}

std::optional<SpriteManifest> manifestFrom(const Result<std::string>& text) {
    if (!text)
        return std::nullopt;
    auto m = SpriteManifest::parse(*text);
    if (!m)
        return std::nullopt;
    return *m;
}

// ---- what the user's folders hold

std::atomic<std::uint64_t>& userPixels() {
    static std::atomic<std::uint64_t> held{0};
    return held;
}

// The strips read from one folder. The frames handed out share ownership of it, so its pixels
// count against the user's budget for exactly as long as any of its frames is in use.
struct FolderArt {
    std::map<AnimKind, SpriteAnimation> animations;
    std::uint64_t charged = 0; // pixels counted against the user's budget
    FolderArt() = default;
    FolderArt(const FolderArt&) = delete;
    FolderArt& operator=(const FolderArt&) = delete;
    ~FolderArt() { userPixels() -= charged; }
};

// What a folder's files held when it was read: every strip and the manifest by size and content
// (a timestamp can stay the same across quick rewrites).
using FolderPrint = std::vector<std::pair<std::string, std::uint64_t>>;

struct ReadFolder {
    FolderPrint print;
    std::weak_ptr<const FolderArt> art;
};

std::mutex& readFoldersLock() {
    static std::mutex m;
    return m;
}
std::map<fs::path, ReadFolder>& readFolders() {
    static std::map<fs::path, ReadFolder> folders;
    return folders;
}

// FNV-1a over the bytes of a regular file no larger than a picture may be; 0 for anything else.
std::uint64_t contentHash(const fs::path& file, std::uint64_t& size) {
    auto fd = BoundedFile::open(file, PixelCanvas::maxFileBytes(PixelCanvas::maxArtPixels));
    if (!fd)
        return 0;
    std::uint64_t h = hash::fnv1a64({});
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(*fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        size += std::uint64_t(n);
        for (ssize_t i = 0; i < n; ++i) {
            h ^= static_cast<unsigned char>(buffer[i]);
            h *= 0x00000100000001B3ull;
        }
    }
    ::close(*fd);
    return h;
}

FolderPrint printOf(const fs::path& folder, const Result<std::string>& manifestText) {
    FolderPrint print;
    if (manifestText)
        print.emplace_back("sprite.json", hash::fnv1a64(*manifestText));
    for (AnimKind kind : anim::allCases) {
        const std::string name = std::string(anim::toString(kind)) + ".png";
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(folder / name, ec)))
            continue;
        std::uint64_t size = 0;
        const std::uint64_t h = contentHash(folder / name, size);
        print.emplace_back(name, h ^ (size * 0x9E3779B97F4A7C15ull));
    }
    return print;
}

bool fileExists(const fs::path& file) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(file, ec));
}

// Reads one folder's strips, kind by kind. `user`: the folder counts against the user's budget.
std::shared_ptr<const FolderArt> readFolder(const fs::path& folder, const Result<std::string>& manifestText,
                                            bool user) {
    auto art = std::make_shared<FolderArt>();
    const auto manifest = manifestFrom(manifestText);
    auto refused = [&folder](const std::string& file, const std::string& why) {
        log::warn("sprite folder " + folder.string() + ": " + file + " not used: " + why);
    };
    // A climb made from the walk and a hang made from the climb are as large as the walk.
    const bool climbGiven = fileExists(folder / "climb.png"), hangGiven = fileExists(folder / "hang.png");
    std::uint64_t budget = SpriteFactory::maxFolderPixels;
    for (AnimKind kind : anim::allCases) {
        const std::string raw(anim::toString(kind));
        const std::string name = raw + ".png";
        const fs::path file = folder / name;
        if (!fileExists(file))
            continue;
        std::uint64_t copies = 1;
        if (kind == AnimKind::walk && !climbGiven)
            copies += hangGiven ? 1 : 2;
        else if (kind == AnimKind::climb && !hangGiven)
            copies += 1;
        const std::uint64_t userLeft = user ? (SpriteFactory::maxUserPixels -
                                               std::min(SpriteFactory::maxUserPixels, userPixels().load())) /
                                                  copies
                                            : UINT64_MAX;
        // What is left of the budgets is the largest picture read: a strip past it is refused from its
        // header, before anything is allocated for it.
        const std::uint64_t limit = std::min({PixelCanvas::maxArtPixels, budget, userLeft});
        auto image = PixelCanvas::load(file, limit);
        if (!image) {
            std::string why = image.error().describe();
            if (image.error().code == PixelCanvas::errorTooLarge) {
                if (limit == userLeft)
                    why += "; the sprite folders of all pets together hold at most " +
                           std::to_string(SpriteFactory::maxUserPixels) + " pixels and " +
                           std::to_string(userPixels().load()) + " are in use";
                else if (limit == budget)
                    why += "; the strips of one folder together hold at most " +
                           std::to_string(SpriteFactory::maxFolderPixels) + " pixels";
            }
            refused(name, why);
            continue;
        }
        const int width = image->width(), height = image->height();
        const int frameWidth = (manifest && manifest->frameWidth) ? *manifest->frameWidth : height;
        if (frameWidth < 1 || frameWidth > width) {
            refused(name, "a frame " + std::to_string(frameWidth) + " pixels wide does not fit a strip " +
                              std::to_string(width) + " pixels wide");
            continue;
        }
        if (width / frameWidth > SpriteFactory::maxStripFrames) {
            refused(name, std::to_string(width / frameWidth) + " frames is more than " +
                              std::to_string(SpriteFactory::maxStripFrames));
            continue;
        }
        const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
        budget -= pixels;
        if (user) {
            userPixels() += pixels * copies;
            art->charged += pixels * copies;
        }

        const std::vector<double>* durations = nullptr;
        if (manifest && manifest->durations)
            if (auto it = manifest->durations->find(raw); it != manifest->durations->end())
                durations = &it->second;
        double rate = anim::defaultFPS(kind);
        if (manifest && manifest->fps)
            if (auto it = manifest->fps->find(raw); it != manifest->fps->end())
                rate = it->second;
        const double rateDuration = 1.0 / std::max(0.1, rate);

        SpriteAnimation animation;
        animation.loops = anim::loops(kind); // a folder cannot change whether a kind loops
        const int count = width / frameWidth;
        for (int i = 0; i < count; ++i) {
            const double duration = (durations && std::size_t(i) < durations->size())
                                        ? (*durations)[std::size_t(i)]
                                        : rateDuration;
            if (auto frame =
                    SpriteFrame::make(image->cropped(i * frameWidth, 0, frameWidth, height), duration))
                animation.frames.push_back(std::move(frame));
        }
        if (!animation.frames.empty())
            art->animations[kind] = std::move(animation);
    }
    return art;
}

// One folder's strips, kind by kind, into `out` (a later folder replaces an earlier one's kinds).
// A folder whose frames are still in use and whose files are unchanged gives those very frames.
void loadFolder(const fs::path& folder, std::map<AnimKind, SpriteAnimation>& out, bool user) {
    if (!isDir(folder))
        return;
    const auto manifestText = BoundedFile::read(folder / "sprite.json", SpriteManifest::maxFileBytes);
    std::shared_ptr<const FolderArt> art;
    {
        // One folder is read at a time, so two readers never both spend what is left of the budget.
        std::lock_guard lock(readFoldersLock());
        FolderPrint print = printOf(folder, manifestText);
        auto& known = readFolders();
        for (auto it = known.begin(); it != known.end();)
            it = it->second.art.expired() && it->first != folder ? known.erase(it) : std::next(it);
        ReadFolder& entry = known[folder];
        if (entry.print == print)
            art = entry.art.lock();
        if (!art) {
            art = readFolder(folder, manifestText, user);
            entry = ReadFolder{std::move(print), art};
        }
    }
    for (const auto& [kind, animation] : art->animations) {
        SpriteAnimation shared{{}, animation.loops};
        shared.frames.reserve(animation.frames.size());
        for (const auto& frame : animation.frames)
            shared.frames.emplace_back(art, frame.get()); // keeps the whole folder's art alive
        out[kind] = std::move(shared);
    }
}

// The generated frames of one build. Many kinds reuse the same hand-made list (knead is the loaf,
// arch the stretch) and lists repeat poses (idle returns to the same sitting cat): a pose is drawn
// once, and a frame with the same pose and duration is the same shared frame.
class DrawnFrames {
  public:
    explicit DrawnFrames(const CatAppearance& appearance) : renderer_(appearance, SpriteFactory::frameSize) {}

    // `turned`: climbing frames are the drawing turned a quarter counter-clockwise.
    SpriteFramePtr frame(const Pose& pose, bool turned, double duration) {
        Entry* entry = nullptr;
        for (auto& e : entries_)
            if (e.turned == turned && e.pose == pose) {
                entry = &e;
                break;
            }
        if (!entry) {
            PixelCanvas canvas = renderer_.render(pose);
            if (turned)
                canvas = canvas.rotatedCCW();
            entry = &entries_.emplace_back(Entry{pose, turned, std::move(canvas), {}});
        }
        for (const auto& [d, f] : entry->frames)
            if (d == duration)
                return f;
        auto frame = SpriteFrame::make(entry->canvas, duration);
        if (frame)
            entry->frames.emplace_back(duration, frame);
        return frame;
    }

  private:
    struct Entry {
        Pose pose;
        bool turned;
        PixelCanvas canvas;
        std::vector<std::pair<double, SpriteFramePtr>> frames;
    };
    PoseRenderer renderer_;
    std::deque<Entry> entries_;
};

} // namespace

std::optional<fs::path>& SpriteFactory::bundledSpritesOverride() {
    static std::optional<fs::path> value;
    return value;
}

std::optional<fs::path> SpriteFactory::resourcesFolder() {
    // Installed: <prefix>/bin/purrmanorix with its art in <prefix>/share/purrmanorix.
    if (auto bin = executableFolder()) {
        auto installed = bin->parent_path() / "share" / "purrmanorix";
        if (isDir(installed))
            return installed;
    }
#ifdef PX_SOURCE_RESOURCES
    if (fs::path source = PX_SOURCE_RESOURCES; isDir(source))
        return source;
#endif
    return std::nullopt;
}

std::optional<fs::path> SpriteFactory::bundledSpritesRoot() {
    if (const auto& o = bundledSpritesOverride())
        return *o;
    if (auto res = resourcesFolder())
        return *res / "Sprites";
    return std::nullopt;
}

std::optional<fs::path> SpriteFactory::userSpritesRoot() {
    if (auto data = dataHome())
        return *data / "Purrmanorix" / "Sprites";
    return std::nullopt;
}

std::map<AnimKind, SpriteAnimation> SpriteFactory::loadCustom(std::string_view id) {
    std::map<AnimKind, SpriteAnimation> out;
    // Ids come from the account service too: only a plain folder name under its root is read.
    if (auto root = bundledSpritesRoot())
        if (auto folder = joinUnder(*root, id))
            loadFolder(*folder, out, false);
    if (auto root = userSpritesRoot())
        if (auto folder = joinUnder(*root, id))
            loadFolder(*folder, out, true);
    return out;
}

std::uint64_t SpriteFactory::userPixelsHeld() {
    return userPixels().load();
}

SpriteAnimation SpriteFactory::hanging(const SpriteAnimation& climb) {
    if (climb.frames.empty())
        return climb;
    int minX = INT_MAX, maxX = INT_MIN;
    for (const auto& f : climb.frames) {
        const auto& c = f->canvas();
        const auto& px = c.pixels();
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x)
                if (px[std::size_t(y) * c.width() + x].a > 24)
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
    }
    if (minX > maxX)
        return climb;
    const int shift = climb.frames.front()->width() / 2 - (minX + maxX) / 2;
    SpriteAnimation hang;
    hang.loops = true;
    for (const auto& f : climb.frames)
        if (auto frame = SpriteFrame::make(f->canvas().shifted(shift, 0), f->duration() * 1.4))
            hang.frames.push_back(std::move(frame));
    return hang;
}

SpriteSetPtr SpriteFactory::build(const CatProfile& profile, bool includeCustom) {
    // A dog shows its breed's art; a breed without art is drawn like a cat in the dog's colours.
    if (profile.isDog()) {
        if (auto set = Dogs::sprites(profile))
            return set;
    }
    DrawnFrames drawn(profile.appearance);
    auto custom = includeCustom ? loadCustom(profile.id) : std::map<AnimKind, SpriteAnimation>{};

    // A custom walk without a climb: the pet climbs with its own walk turned a quarter.
    if (!custom.empty() && !custom.contains(AnimKind::climb) && custom.contains(AnimKind::walk)) {
        SpriteAnimation climb;
        climb.loops = true;
        for (const auto& f : custom.at(AnimKind::walk).frames)
            if (auto frame = SpriteFrame::make(f->canvas().rotatedCCW(), f->duration() * 1.2))
                climb.frames.push_back(std::move(frame));
        custom[AnimKind::climb] = std::move(climb);
    }

    std::map<AnimKind, SpriteAnimation> anims;
    for (AnimKind kind : anim::allCases) {
        if (auto it = custom.find(kind); it != custom.end() && !it->second.frames.empty()) {
            anims[kind] = it->second;
            continue;
        }
        if (kind == AnimKind::hang) {
            if (auto climb = anims.find(AnimKind::climb); climb != anims.end()) {
                anims[kind] = hanging(climb->second);
                continue;
            }
        }
        if (auto fallback = anim::dogFallback(kind)) {
            if (auto it = anims.find(*fallback); it != anims.end()) {
                // The very same frames; only whether it loops is the kind's own.
                anims[kind] = SpriteAnimation{it->second.frames, anim::loops(kind)};
                continue;
            }
        }
        SpriteAnimation generated;
        generated.loops = anim::loops(kind);
        for (const auto& [pose, duration] : Poses::frames(kind))
            if (auto frame = drawn.frame(pose, kind == AnimKind::climb, duration))
                generated.frames.push_back(std::move(frame));
        anims[kind] = std::move(generated);
    }

    std::set<AnimKind> customKinds;
    for (const auto& [kind, _] : custom)
        customKinds.insert(kind);
    return std::make_shared<const SpriteSet>(std::move(anims), std::move(customKinds));
}

} // namespace px
