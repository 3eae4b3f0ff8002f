// SPDX-License-Identifier: MIT
#include "door/caller_check.hpp"

#include <vector>

namespace dacfg {

std::string ComparedName(std::string_view name) {
  std::string out;
  bool blank = false;
  for (const char c : name) {
    if (c == ' ' || c == '\t') {
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

Admission CheckCaller(const DropFile& caller, const std::optional<std::string>& site_sysop,
                      std::optional<long> sysop_level) {
  std::vector<std::string> sysops;
  for (const std::string& name : {site_sysop.value_or(""), caller.sysop_name}) {
    std::string compared = ComparedName(name);
    if (!compared.empty()) sysops.push_back(std::move(compared));
  }
  if (sysops.empty() && !sysop_level) return Admission::kNobodyNamed;
  for (const std::string* name : {&caller.real_name, &caller.alias}) {
    const std::string compared = ComparedName(*name);
    if (compared.empty()) continue;
    for (const std::string& sysop : sysops) {
      if (compared == sysop) return Admission::kSysopName;
    }
  }
  if (sysop_level && caller.security_level >= *sysop_level) return Admission::kSysopLevel;
  return Admission::kRefused;
}

std::string RefusalNotice(Admission admission) {
  if (admission == Admission::kNobodyNamed) {
    return "\r\n"
           "This door sets up Dial-Atlas and is open to the SysOp alone, but no SysOp\r\n"
           "is named yet, so nobody can use it.\r\n"
           "SysOp: enter your first and last name on the Site Info screen of dacfg run\r\n"
           "on the BBS machine, or add --sysop-level=N to the door's command line.\r\n"
           "\r\n";
  }
  return "\r\n"
         "This door sets up Dial-Atlas and is open to the SysOp alone.\r\n"
         "Please page the SysOp if you need something changed.\r\n"
         "\r\n";
}

}  // namespace dacfg
