/*
 * Feeds lpoptions text, environment values and driver descriptions to the destination code as
 * plain strings and compares what comes back. The first tests take one name or one file at a time.
 * The DestinationChoiceTest cases combine two files through DestinationSources, filled in the
 * order LPDEST, PRINTER, user's file, system's file. The last test stands apart and reads driver
 * descriptions.
 */
#include "platform/spool_destination.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/driver_description.h"

namespace manual::platform {
namespace {

TEST(LpoptionsTest, DestinationNamesAndInstances) {
  EXPECT_EQ(ParseDestName("laser"), (DestName{"laser", ""}));
  EXPECT_EQ(ParseDestName(" laser/draft "), (DestName{"laser", "draft"}));
  // An empty instance after the slash equals none, so this and plain "laser" name the same
  // destination.
  EXPECT_EQ(ParseDestName("laser/"), (DestName{"laser", ""}));
}

TEST(LpoptionsTest, TheFirstDefaultLineNamesTheDefault) {
  // The Dest line is passed over, the lower-case keyword still counts, and the later Default line
  // loses to the earlier one.
  const std::string file =
      "# lpoptions\n"
      "Dest other cpi=12\n"
      "default laser/draft sides=one-sided\n"
      "Default second\n";
  EXPECT_EQ(LpoptionsDefault(file), (DestName{"laser", "draft"}));
  EXPECT_EQ(LpoptionsDefault("Dest laser cpi=12\n"), std::nullopt);
  EXPECT_EQ(LpoptionsDefault(""), std::nullopt);
  EXPECT_EQ(LpoptionsDefault("#Default commented\n\n"), std::nullopt);
}

TEST(LpoptionsTest, OptionsComeFromTheLineOfExactlyThatDestination) {
  // The first line ends in CR LF, and the CR must not show up in its options. The Default line
  // carries options just as a Dest line does.
  const std::string file =
      "Dest laser media=A4 cpi=12\r\n"
      "Dest laser/draft print-quality=3\n"
      "Default Other number-up=2\n"
      "Dest bare\n";
  EXPECT_EQ(LpoptionsFor(file, {"laser", ""}), "media=A4 cpi=12");
  EXPECT_EQ(LpoptionsFor(file, {"LASER", "Draft"}), "print-quality=3");
  EXPECT_EQ(LpoptionsFor(file, {"other", ""}), "number-up=2");
  // A listed destination without options gives an empty string; nullopt is for one that has no
  // line.
  EXPECT_EQ(LpoptionsFor(file, {"bare", ""}), "");
  // A missing instance does not fall back to the plain laser line, and part of a name does not
  // match.
  EXPECT_EQ(LpoptionsFor(file, {"laser", "fine"}), std::nullopt);
  EXPECT_EQ(LpoptionsFor(file, {"lase", ""}), std::nullopt);
}

TEST(DestinationChoiceTest, TheEnvironmentThenTheUsersFileThenTheSystems) {
  const std::string user = "Default mine/draft\n";
  const std::string system = "Default shared\n";
  const struct {
    DestinationSources sources;
    std::optional<DestName> expected;
  } cases[] = {
      {{"envdest", "printer", user, system}, DestName{"envdest", ""}},
      {{"", "printer/fine", user, system}, DestName{"printer", "fine"}},
      // PRINTER=lp is the old shells' name for "the default": it names nothing.
      {{"", "lp", user, system}, DestName{"mine", "draft"}},
      {{"  ", "", user, system}, DestName{"mine", "draft"}},
      {{"", "", "Dest mine cpi=12\n", system}, DestName{"shared", ""}},
      {{"", "", "", ""}, std::nullopt},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(ChooseDestination(tc.sources), tc.expected)
        << "LPDEST=" << tc.sources.lpdest << " PRINTER=" << tc.sources.printer;
  }
}

TEST(DestinationChoiceTest, SavedOptionsOfTheUserComeAfterTheSystems) {
  DestinationSources sources{"", "", "Dest laser cpi=12\n", "Dest laser cpi=10 media=A4\n"};
  // Parsed in this order, the user's cpi wins and the system's medium stays.
  EXPECT_EQ(SavedOptions(sources, {"laser", ""}), "cpi=10 media=A4 cpi=12");
  // With no line in either file the result is an empty string, where LpoptionsFor gives nullopt.
  EXPECT_EQ(SavedOptions(sources, {"laser", "draft"}), "");
  sources.userFile.clear();
  EXPECT_EQ(SavedOptions(sources, {"laser", ""}), "cpi=10 media=A4");
}

// In these cases a text/plain filter line naming texttotext selects lines; the others come out as
// pages, with ASCII where no encoding is given. CR LF, leading blanks and a missing final newline
// make no difference.
TEST(DriverDescriptionTest, TheFilterAndTheCharacterSetForText) {
  const struct {
    const char* description;
    Formatting expected;
  } cases[] = {
      {"*PPD-Adobe: \"4.3\"\n*cupsFilter: \"application/pdf 0 -\"\n", {Formatter::kPages, "ASCII"}},
      {"*cupsFilter2: \"text/plain application/vnd.cups-raw 0 texttotext\"\r\n"
       "*DefaultPrinterEncoding: CP437\r\n",
       {Formatter::kLines, "CP437"}},
      {"  *DefaultPrinterEncoding:  ISO-8859-1 \n*cupsFilter: \"text/plain 0 texttotext\"",
       {Formatter::kLines, "ISO-8859-1"}},
      // texttotext named elsewhere than in a filter line changes nothing.
      {"*% texttotext is not used here\n", {Formatter::kPages, "ASCII"}},
      {"", {Formatter::kPages, "ASCII"}},
  };
  for (const auto& tc : cases)
    EXPECT_EQ(FormattingOf(tc.description), tc.expected) << tc.description;
}

}  // namespace
}  // namespace manual::platform
