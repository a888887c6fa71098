// The households that forced sign-outs took off this computer: each in a file of its own, never
// overwritten, found again by the account's address; a file that could not be written whole does
// not stay behind.
#include "app/account/KeptHousehold.h"
#include "kit/sprites/Dogs.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace px;
namespace fs = std::filesystem;

namespace {

KeptHousehold::Kept household(std::string email, std::vector<CatProfile> cats,
                              std::vector<CatProfile> dogs = {}) {
    return {{}, std::move(email), std::move(cats), std::move(dogs), {}};
}

} // namespace

TEST(KeptHousehold, EverySignOutKeepsAFileOfItsOwnAndOnlyTheAccountsComeBack) {
    test::TempDir dir("px-kept");
    const auto folder = dir.path / "Purrmanorix";
    auto cats = CatProfile::defaults();
    auto first = KeptHousehold::keep(folder, household("katze@example.org", {cats[0], cats[1]}), 1000);
    // The same moment again: a second file, the first untouched.
    auto second = KeptHousehold::keep(folder, household("katze@example.org", {cats[1], cats[2]}), 1000);
    auto other = KeptHousehold::keep(folder, household("hund@example.org", {cats[2]}), 500);
    ASSERT_TRUE(first && second && other);
    EXPECT_NE(*first, *second);
    // Something unreadable in the folder is passed over and left as it is.
    std::ofstream(folder / "signed-out-7.json") << "{ nope";

    auto waiting = KeptHousehold::waiting(folder, "katze@example.org");
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0].file, *first);
    EXPECT_EQ(waiting[0].cats, (std::vector<CatProfile>{cats[0], cats[1]}));
    // The pets the list lacks, each once, in the order they were kept.
    EXPECT_EQ(KeptHousehold::missing(waiting, {cats[0]}), (std::vector<CatProfile>{cats[1], cats[2]}));
    EXPECT_TRUE(KeptHousehold::missing(waiting, cats).empty());

    for (auto& k : waiting)
        KeptHousehold::broughtBack(k);
    EXPECT_TRUE(KeptHousehold::waiting(folder, "katze@example.org").empty());
    EXPECT_EQ(KeptHousehold::waiting(folder, "hund@example.org").size(), 1u);
    EXPECT_TRUE(fs::exists(folder / "signed-out-7.json"));
}

// Dogs are kept beside the cats with their names, breeds and characters, and every pet's needs
// with them.
TEST(KeptHousehold, DogsAndThePetsNeedsAreKeptWithTheCats) {
    test::TempDir dir("px-kept");
    auto cats = CatProfile::defaults();
    auto bello = Dogs::profile("dog-0badcafe", "Bello", std::nullopt, "milo", std::nullopt);
    auto sample = Dogs::profile("5f3a9c0d11e2", "Balu", "balu", std::nullopt, std::nullopt);
    auto kept = household("beides@example.org", {cats[0]}, {bello, sample});
    kept.states[cats[0].id] = {{"hunger", 0.25}, {"affection", 0.75}};
    kept.states[bello.id] = {{"thirst", 0.5}};
    ASSERT_TRUE(KeptHousehold::keep(dir.path, kept, 1000));
    // A second household with one of the dogs again.
    ASSERT_TRUE(KeptHousehold::keep(dir.path, household("beides@example.org", {}, {bello}), 2000));

    auto waiting = KeptHousehold::waiting(dir.path, "beides@example.org");
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0].dogs, (std::vector<CatProfile>{bello, sample}));
    EXPECT_EQ(waiting[0].states, kept.states);
    EXPECT_EQ(KeptHousehold::dogs(waiting), (std::vector<CatProfile>{bello, sample}));
}

// The disk fills up while the household is written: the cut file is removed, and the failure says so.
TEST(KeptHousehold, AFileThatCouldNotBeWrittenWholeIsRemoved) {
    test::TempDir dir("px-kept");
    std::vector<CatProfile> many;
    for (int i = 0; i < 200; ++i)
        many.push_back(CatProfile::makeNew(many));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writes beyond 4 KB fail (with SIGXFSZ ignored, as a full disk fails them).
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &size);
        auto kept = KeptHousehold::keep(dir.path, household("voll@example.org", many), 1000);
        ::_exit(kept ? 1 : kept.error().message.contains("cannot write") ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written whole after all, 2: another failure";
    EXPECT_TRUE(fs::is_empty(dir.path)) << "a cut file stayed behind";
    EXPECT_TRUE(KeptHousehold::waiting(dir.path, "voll@example.org").empty());
}
