// The stamps every trace line starts with: milliseconds with three decimals, microseconds cut
// off, as the expected traces of the golden runs have them.
#include <gtest/gtest.h>

#include "scenario/trace.h"

using vantor::Nanos;
using vantor::NS_PER_MS;
using vantor::NS_PER_S;
using vantor::NS_PER_US;

TEST(TraceStamp, MillisecondsWithThreeDecimals) {
    const struct {
        Nanos t;
        const char* text;
    } cases[] = {
        {0, "0.000"},
        {999, "0.000"},  // below a microsecond
        {NS_PER_US, "0.001"},
        {NS_PER_MS - 1, "0.999"},
        {NS_PER_MS, "1.000"},
        {10 * NS_PER_MS + 20 * NS_PER_US, "10.020"},
        {12 * NS_PER_MS + 345 * NS_PER_US + 678, "12.345"},
        {42 * NS_PER_S, "42000.000"},
        {3600 * NS_PER_S + 7 * NS_PER_US, "3600000.007"},
    };
    for (const auto& c : cases) EXPECT_EQ(vantor::format_ms(c.t), c.text) << c.t;
}
