// SPDX-License-Identifier: MIT
#include "door/caller_check.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace dacfg {
namespace {

// Checks who is let in as the SysOp, given the caller's drop file, the rule in force and the
// site's SysOp name. Caller builds a drop file with just the fields that matter here, and a table
// runs each combination through CheckCaller and compares the Admission it returns. The remaining
// tests cover how names are normalised before they are compared, and the notice that a caller who
// is turned away gets to read.
DropFile Caller(std::optional<long> record, std::string real_name, std::string alias, long level,
                std::string doorsys_sysop = "") {
  DropFile d;
  // std::nullopt stands for a drop file that gives no usable record number.
  d.record = record;
  d.real_name = std::move(real_name);
  d.alias = std::move(alias);
  d.security_level = level;
  d.sysop_name = std::move(doorsys_sysop);
  return d;
}

TEST(CallerCheck, TheSysopIsKnownByRecordLevelOrOnRequestRealNameNeverAlias) {
  const std::optional<std::string> site = "Ada Lovelace";
  // The default rule admits record 1 and looks at neither level nor name.
  const SysopRule by_record;
  // Naming another record replaces record 1 rather than adding to it; a case below has record 1
  // refused under this rule.
  const SysopRule other_record{.record = 7, .level = std::nullopt, .by_name = false};
  // The level is a minimum: 100 is admitted and 99 is not. The callers tried with it have record 7
  // or none, so the record cannot be what lets them in.
  const SysopRule level100{.record = 1, .level = 100L, .by_name = false};
  const SysopRule by_name{.record = 1, .level = std::nullopt, .by_name = true};
  const struct {
    const char* what;
    DropFile caller;
    SysopRule rule;
    // The SysOp's name as the site knows it. Where it is std::nullopt, the real name is compared
    // with the SysOp name from the drop file.
    std::optional<std::string> site;
    // kNoWayIn means the rule had nothing to test this caller by: no record number, no level set,
    // and no name to compare. Once a level or a name could have admitted the caller but did not,
    // the result is kRefused.
    Admission expected;
  } cases[] = {
      {"record 1 by default", Caller(1, "Anyone", "", 10), by_record, site,
       Admission::kSysopRecord},
      {"another record", Caller(7, "Mallory Evil", "mal", 10), by_record, site,
       Admission::kRefused},
      // The attacker's alias is the SysOp's name: it counts for nothing,
      // with or without --sysop-name.
      {"alias is the SysOp's name", Caller(7, "Mallory Evil", "Ada Lovelace", 10), by_record, site,
       Admission::kRefused},
      {"alias, case and blanks, --sysop-name", Caller(7, "Mallory Evil", "ADA   lovelace ", 10),
       by_name, site, Admission::kRefused},
      {"DOOR.SYS alias is line 35", Caller(7, "Mallory Evil", "Tam Reyes", 10, "Tam Reyes"),
       by_name, std::nullopt, Admission::kRefused},
      {"real name without --sysop-name", Caller(7, "Ada Lovelace", "", 10), by_record, site,
       Admission::kRefused},
      {"real name with --sysop-name", Caller(7, "  ada \tLOVELACE ", "", 10), by_name, site,
       Admission::kSysopName},
      {"real name is DOOR.SYS line 35", Caller(7, "TAM REYES", "", 10, "Tam Reyes"), by_name,
       std::nullopt, Admission::kSysopName},
      {"first name only", Caller(7, "Ada", "", 10), by_name, site, Admission::kRefused},
      {"--sysop-record", Caller(7, "Mallory Evil", "", 10), other_record, site,
       Admission::kSysopRecord},
      {"record 1 is not the SysOp's then", Caller(1, "Mallory Evil", "", 10), other_record, site,
       Admission::kRefused},
      {"level reached", Caller(7, "Mallory Evil", "", 100), level100, site, Admission::kSysopLevel},
      {"level below", Caller(7, "Mallory Evil", "", 99), level100, site, Admission::kRefused},
      {"an empty real name is nobody's", Caller(7, "  ", "", 10), by_name, std::string(" "),
       Admission::kRefused},
      // No record number: only a level or a name can let anyone in.
      {"no record, default rule", Caller(std::nullopt, "Ada Lovelace", "", 255), by_record, site,
       Admission::kNoWayIn},
      {"no record, --sysop-record", Caller(std::nullopt, "Anyone", "", 255), other_record, site,
       Admission::kNoWayIn},
      {"no record, level", Caller(std::nullopt, "Anyone", "", 100), level100, site,
       Admission::kSysopLevel},
      {"no record, level below", Caller(std::nullopt, "Anyone", "", 99), level100, site,
       Admission::kRefused},
      {"no record, name", Caller(std::nullopt, "Ada Lovelace", "", 10), by_name, site,
       Admission::kSysopName},
      {"no record, another name", Caller(std::nullopt, "Mallory Evil", "", 10), by_name, site,
       Admission::kRefused},
      {"no record, --sysop-name and no name anywhere", Caller(std::nullopt, "Ada Lovelace", "", 10),
       by_name, std::nullopt, Admission::kNoWayIn},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckCaller(c.caller, c.rule, c.site), c.expected) << c.what;
  }
}

TEST(CallerCheck, NamesAreComparedWithoutCaseOrBlankRuns) {
  // Blanks at the ends go, and each run of spaces and tabs inside becomes one space.
  EXPECT_EQ(ComparedName("  Tam \t  Reyes  "), "tam reyes");
  EXPECT_EQ(ComparedName("\x8e\x9a Tam"), "\x8e\x9a tam") << "bytes above 127 stay";
  EXPECT_EQ(ComparedName(""), "");
  // A name of blanks compares as empty, so two such names would be equal. CheckCaller therefore
  // has to refuse an empty real name by itself, as the table's case with a blank site name shows.
  EXPECT_EQ(ComparedName("   "), "");
}

TEST(CallerCheck, TheNoticeSaysWhyAndHow) {
  EXPECT_NE(RefusalNotice(Admission::kRefused).find("page the SysOp"), std::string::npos);
  // This notice must name the options that open a way in, since without a record number the
  // default rule can admit nobody.
  const std::string no_way = RefusalNotice(Admission::kNoWayIn);
  EXPECT_NE(no_way.find("no user record number"), std::string::npos);
  EXPECT_NE(no_way.find("--sysop-level"), std::string::npos);
  EXPECT_NE(no_way.find("--sysop-name"), std::string::npos);
  for (const Admission a : {Admission::kRefused, Admission::kNoWayIn}) {
    for (const char c : RefusalNotice(a)) {
      // Escape and other control bytes fail here, and so do bytes above 127: as a signed char they
      // are below 0x20, as an unsigned one they are not below 0x7F.
      EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) << "plain text only";
    }
  }
}

}  // namespace
}  // namespace dacfg
