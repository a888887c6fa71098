// The households that forced sign-outs took off this computer: each in a file of its own, never
// overwritten, found again by the account's address.
#include "app/account/KeptHousehold.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace px;
namespace fs = std::filesystem;

TEST(KeptHousehold, EverySignOutKeepsAFileOfItsOwnAndOnlyTheAccountsComeBack) {
    test::TempDir dir("px-kept");
    const auto folder = dir.path / "Purrmanorix";
    auto cats = CatProfile::defaults();
    auto first = KeptHousehold::keep(folder, "katze@example.org", {cats[0], cats[1]}, 1000);
    // The same moment again: a second file, the first untouched.
    auto second = KeptHousehold::keep(folder, "katze@example.org", {cats[1], cats[2]}, 1000);
    auto other = KeptHousehold::keep(folder, "hund@example.org", {cats[2]}, 500);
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
