#include "kit/api/LoginCode.h"

#include <gtest/gtest.h>

namespace px {

TEST(LoginCode, DigitsPasteAndClean) {
    EXPECT_EQ(LoginCode::digits("12 34-5６7"), "12345"
                                               "7"); // the full-width six is no digit
    EXPECT_EQ(LoginCode::pasted("Code: 1234 5678"), "123456");
    EXPECT_TRUE(LoginCode::isComplete("123 456"));
    EXPECT_FALSE(LoginCode::isComplete("1234567"));
    EXPECT_FALSE(LoginCode::isComplete("12345"));

    struct Row {
        const char* old;
        const char* text;
        const char* clean;
    };
    const Row rows[] = {
        {"12", "123", "123"},            // one digit typed behind two
        {"12", "12987654", "987654"},    // a whole code pasted behind: the pasted code alone
        {"123", "1987654323", "987654"}, // pasted in the middle
        {"123456", "12345", "12345"},    // a deletion
        {"", "ab1c2", "12"},             // letters dropped
        {"12", "12 345", "12345"},       // a space typed with digits
        {"1234", "12349", "12349"},
    };
    for (auto& row : rows)
        EXPECT_EQ(LoginCode::clean(row.text, row.old), row.clean) << row.old << " -> " << row.text;
    EXPECT_EQ(LoginCode::insertion("abc", "abXbc"), "Xb");
    EXPECT_EQ(LoginCode::insertion("aaa", "aaaa"), "a");
    EXPECT_EQ(LoginCode::insertion("abc", "ac"), "");
}

} // namespace px
