/*
 * Builds one environment from a host-style, null-ended array of strings, then looks up, changes
 * and removes variables and lists what is left. The steps share that environment, so each later
 * check depends on the changes made before it.
 */
#include "dos/dos_env.h"

#include <gtest/gtest.h>

#include <string>

namespace vantor::dos {
namespace {

TEST(DosEnvironment, NamesMatchWithoutRegardToCaseAndKeepTheirSpelling) {
    char path[] = "PATH=/usr/bin:/bin";
    char comspec[] = "ComSpec=/bin/sh";
    char equals[] = "EQ=a=b";
    char broken[] = "NOEQUALS";
    char* host[] = {path, comspec, equals, broken, nullptr};
    Environment environment = environment_from(host);
    // Four strings go in and three entries come out: NOEQUALS has no equals sign and is dropped.
    EXPECT_EQ(environment.entries.size(), 3u);

    EXPECT_STREQ(env_get(environment, "path"), "/usr/bin:/bin");
    EXPECT_STREQ(env_get(environment, "COMSPEC"), "/bin/sh");
    EXPECT_STREQ(env_get(environment, "EQ"), "a=b");
    EXPECT_EQ(env_get(environment, "PAT"), nullptr);
    EXPECT_EQ(env_get(environment, "NOEQUALS"), nullptr);

    EXPECT_TRUE(env_set(environment, "comspec", "/bin/bash"));
    EXPECT_TRUE(env_set(environment, "PROMPT", "Type EXIT to return...$_$_$n$g"));
    // A null value removes the variable, and removing one that was never set also succeeds.
    EXPECT_TRUE(env_set(environment, "PATH", nullptr));
    EXPECT_TRUE(env_set(environment, "NEVERSET", nullptr));
    EXPECT_FALSE(env_set(environment, "", "x"));
    EXPECT_FALSE(env_set(environment, "A=B", "x"));

    // A short value the program holds on to survives other variables coming and going.
    const char* held = env_get(environment, "EQ");
    for (int i = 0; i < 100; ++i) env_set(environment, ("V" + std::to_string(i)).c_str(), "x");
    for (int i = 0; i < 100; ++i) env_set(environment, ("V" + std::to_string(i)).c_str(), nullptr);
    // Compares addresses, not text: adding and removing 100 variables must not move the stored
    // value of EQ.
    EXPECT_EQ(held, env_get(environment, "EQ"));
    EXPECT_STREQ(held, "a=b");

    std::vector<std::string> block;
    for (char* entry : env_block(environment))
        if (entry) block.emplace_back(entry);
    EXPECT_EQ(block, (std::vector<std::string>{"ComSpec=/bin/bash", "EQ=a=b",
                                               "PROMPT=Type EXIT to return...$_$_$n$g"}));
    EXPECT_EQ(env_block(environment).back(), nullptr);
}

}  // namespace
}  // namespace vantor::dos
