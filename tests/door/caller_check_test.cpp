// SPDX-License-Identifier: MIT
#include "door/caller_check.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace dacfg {
namespace {

DropFile Caller(std::string real_name, std::string alias, long level,
                std::string doorsys_sysop = "") {
  DropFile d;
  d.real_name = std::move(real_name);
  d.alias = std::move(alias);
  d.security_level = level;
  d.sysop_name = std::move(doorsys_sysop);
  return d;
}

TEST(CallerCheck, OnlyTheSysopGetsIn) {
  const std::optional<std::string> site = "Tam Reyes";
  const struct {
    const char* what;
    DropFile caller;
    std::optional<std::string> site;
    std::optional<long> level;
    Admission expected;
  } cases[] = {
      {"real name", Caller("Tam Reyes", "Lamplighter", 10), site, std::nullopt,
       Admission::kSysopName},
      {"alias", Caller("Someone Else", "Tam Reyes", 10), site, std::nullopt, Admission::kSysopName},
      {"case and blanks", Caller("  tam   REYES ", "", 10), site, std::nullopt,
       Admission::kSysopName},
      {"a tab between", Caller("Tam\tReyes", "", 10), site, std::nullopt, Admission::kSysopName},
      {"first name only", Caller("Tam", "", 10), site, std::nullopt, Admission::kRefused},
      {"another caller", Caller("Mira Osgun", "Lamplighter", 10), site, std::nullopt,
       Admission::kRefused},
      {"level reached", Caller("Mira Osgun", "", 100), site, 100L, Admission::kSysopLevel},
      {"level below", Caller("Mira Osgun", "", 99), site, 100L, Admission::kRefused},
      {"level alone", Caller("Mira Osgun", "", 255), std::nullopt, 255L, Admission::kSysopLevel},
      {"DOOR.SYS line 35", Caller("Tam Reyes", "", 10, "TAM REYES"), std::nullopt, std::nullopt,
       Admission::kSysopName},
      {"alias against line 35", Caller("Mira Osgun", "sysop", 10, "Sysop"), std::nullopt,
       std::nullopt, Admission::kSysopName},
      {"line 35 names another", Caller("Mira Osgun", "", 10, "Tam Reyes"), std::nullopt,
       std::nullopt, Admission::kRefused},
      {"nobody named", Caller("Tam Reyes", "", 10), std::nullopt, std::nullopt,
       Admission::kNobodyNamed},
      {"DA.CFG's name blank", Caller("", "", 10), std::string(" "), std::nullopt,
       Admission::kNobodyNamed},
      {"an empty caller is nobody's name", Caller("", "  ", 10), site, std::nullopt,
       Admission::kRefused},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckCaller(c.caller, c.site, c.level), c.expected) << c.what;
  }
}

TEST(CallerCheck, NamesAreComparedWithoutCaseOrBlankRuns) {
  EXPECT_EQ(ComparedName("  Tam \t  Reyes  "), "tam reyes");
  EXPECT_EQ(ComparedName("\x8e\x9a Tam"), "\x8e\x9a tam") << "bytes above 127 stay";
  EXPECT_EQ(ComparedName(""), "");
  EXPECT_EQ(ComparedName("   "), "");
}

TEST(CallerCheck, TheNoticeSaysWhyAndHow) {
  EXPECT_NE(RefusalNotice(Admission::kRefused).find("page the SysOp"), std::string::npos);
  const std::string nobody = RefusalNotice(Admission::kNobodyNamed);
  EXPECT_NE(nobody.find("Site Info"), std::string::npos);
  EXPECT_NE(nobody.find("--sysop-level"), std::string::npos);
  for (const Admission a : {Admission::kRefused, Admission::kNobodyNamed}) {
    for (const char c : RefusalNotice(a)) {
      EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) << "plain text only";
    }
  }
}

}  // namespace
}  // namespace dacfg
