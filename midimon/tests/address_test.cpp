/*
 * Runs a table of argument texts through parse_port_address, one test per row, and checks both the
 * verdict and what is left in the port.
 */
#include <gtest/gtest.h>

#include "address.h"

namespace {

struct AddressCase {
    const char* text;
    bool valid;
    // Compared only when valid is true; refused rows carry a 0 that is never read.
    std::uint16_t port;
};

class Address : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Address, ReadsHexadecimalOnly) {
    const AddressCase& c = GetParam();
    // A start value no row expects, so a refused text that still wrote the port would show.
    std::uint16_t port = 0x1234;
    EXPECT_EQ(parse_port_address(c.text, &port), c.valid) << c.text;
    EXPECT_EQ(port, c.valid ? c.port : 0x1234) << c.text;  // untouched when refused
}

// The status port is at base + 1, so fffe is the last base whose pair fits in 16 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, Address,
    ::testing::Values(AddressCase{"330", true, 0x330}, AddressCase{"300", true, 0x300},
                      AddressCase{"0x2a0", true, 0x2A0}, AddressCase{"0X2A0", true, 0x2A0},
                      AddressCase{"fffe", true, 0xFFFE}, AddressCase{"0", true, 0},
                      AddressCase{"", false, 0}, AddressCase{"0x", false, 0},
                      AddressCase{"ffff", false, 0}, AddressCase{"10000", false, 0},
                      AddressCase{"330h", false, 0}, AddressCase{"-330", false, 0},
                      AddressCase{" 330", false, 0}, AddressCase{"port", false, 0},
                      AddressCase{"99999999999999999999", false, 0}));

}  // namespace
