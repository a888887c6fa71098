/*
 * Checks that a numeric override takes effect only if its complete text is a finite number, and
 * that being set is a separate question from being valid. A fake environment covers the parsing,
 * and one test goes through the real process environment.
 */
#include "kit/core/Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace px;

TEST(Environment, NumericOverridesCountOnlyWhenTheWholeValueIsAFiniteNumber) {
    struct Case {
        const char* value;
        std::optional<double> expected;
    };
    // Empty braces mean no number. "1e999" is well formed but too large for a double, so it is
    // refused like a written infinity.
    const Case cases[] = {{"0.5", 0.5},  {"+2", 2.0},       {"-1e3", -1000.0}, {"7", 7.0},
                          {"0,5", {}},   {" 1", {}},        {"1 ", {}},        {"", {}},
                          {"inf", {}},   {"-infinity", {}}, {"nan", {}},       {"NAN", {}},
                          {"1e999", {}}, {"0x10", {}},      {"+-1", {}},       {"abc", {}}};
    for (const auto& c : cases) {
        FakeEnvironment env{{"PX_HOUR", c.value}};
        EXPECT_EQ(env.number("PX_HOUR"), c.expected) << '"' << c.value << '"';
        EXPECT_TRUE(env.isSet("PX_HOUR"));
    }
    FakeEnvironment empty;
    EXPECT_FALSE(empty.number("PX_HOUR"));
    EXPECT_FALSE(empty.isSet("PX_HOUR"));
}

TEST(Environment, ProcessReadsTheRealEnvironment) {
    ::setenv("PX_ENV_TEST_VALUE", "12.5", 1);
    EXPECT_EQ(Environment::process().value("PX_ENV_TEST_VALUE"), "12.5");
    EXPECT_EQ(Environment::process().number("PX_ENV_TEST_VALUE"), 12.5);
    ::unsetenv("PX_ENV_TEST_VALUE");
    // The variable was read a moment ago, so this also shows that earlier values are not kept.
    EXPECT_FALSE(Environment::process().isSet("PX_ENV_TEST_VALUE"));
}
