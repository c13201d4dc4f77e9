// SPDX-License-Identifier: MIT
// The split of the program parameters into extension options and the
// parameters that the switch grammar joins.
#include <gtest/gtest.h>

#include "core/extension_options.h"

namespace xasm {
namespace {

ArgumentSplit split(std::vector<std::string> arguments, ExtensionOptions& options)
{
    return splitArguments(arguments, options);
}

TEST(ExtensionOptions, ClassicParametersPassThroughInOrder)
{
    ExtensionOptions options;
    ArgumentSplit result = split({"+L-S", "PROG", "-O", "+W80"}, options);
    EXPECT_EQ(result.parameters, (std::vector<std::string> {"+L-S", "PROG", "-O", "+W80"}));
    EXPECT_TRUE(result.errors.empty());
    EXPECT_FALSE(options.helpWanted);
}

TEST(ExtensionOptions, OptionsAreTakenOutWhereverTheyStand)
{
    ExtensionOptions options;
    ArgumentSplit result = split({"+L", "--version", "PROG"}, options);
    EXPECT_EQ(result.parameters, (std::vector<std::string> {"+L", "PROG"}));
    EXPECT_TRUE(options.versionWanted);
}

TEST(ExtensionOptions, DoubleDashEndsTheOptions)
{
    ExtensionOptions options;
    ArgumentSplit result = split({"--", "--help", "PROG"}, options);
    EXPECT_EQ(result.parameters, (std::vector<std::string> {"--help", "PROG"}));
    EXPECT_FALSE(options.helpWanted);
    EXPECT_TRUE(result.errors.empty());
}

TEST(ExtensionOptions, MistakesAreNamed)
{
    ExtensionOptions options;
    ArgumentSplit result = split({"--list", "--help=yes", "PROG"}, options);
    EXPECT_EQ(result.errors, (std::vector<std::string> {"unknown option --list", "option --help takes no value"}));
    EXPECT_EQ(result.parameters, (std::vector<std::string> {"PROG"}));
}

TEST(ExtensionOptions, HelpListsEveryOption)
{
    std::string help = extensionOptionHelp();
    EXPECT_NE(help.find("  --help "), std::string::npos);
    EXPECT_NE(help.find("  --version "), std::string::npos);
}

}  // namespace
}  // namespace xasm
