// SPDX-License-Identifier: MIT
#include "door/caller_check.hpp"

namespace dacfg {

// Decides whether the caller described by a drop file may use the door, and words the outcome.
// CheckCaller tries the record number, then the level, then, if the rule asks for it, the real
// name, and the first match settles it. ComparedName normalises both sides of a name comparison,
// and the resulting Admission selects the texts for the caller and the log.
std::string ComparedName(std::string_view name) {
  std::string out;
  bool blank = false;
  for (const char c : name) {
    if (c == ' ' || c == '\t') {
      // A blank is only remembered here and written before the next other character, so leading
      // and trailing ones vanish: "  Ann \t Lee " becomes "ann lee".
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

namespace {

// The caller's real name is a SysOp's named in DA.CFG or the drop file.
bool NamedAsSysop(const DropFile& caller, const std::optional<std::string>& site_sysop,
                  bool* anyone_named) {
  const std::string real_name = ComparedName(caller.real_name);
  bool match = false;
  for (const std::string& name : {site_sysop.value_or(""), caller.sysop_name}) {
    const std::string sysop = ComparedName(name);
    // An empty SysOp name must not take part: it would equal an empty real name and let in a
    // caller who has none.
    if (sysop.empty()) continue;
    *anyone_named = true;
    match = match || sysop == real_name;
  }
  return match;
}

}  // namespace

Admission CheckCaller(const DropFile& caller, const SysopRule& rule,
                      const std::optional<std::string>& site_sysop) {
  if (caller.record && *caller.record == rule.record) return Admission::kSysopRecord;
  if (rule.level && caller.security_level >= *rule.level) return Admission::kSysopLevel;
  bool anyone_named = false;
  if (rule.by_name && NamedAsSysop(caller, site_sysop, &anyone_named)) {
    return Admission::kSysopName;
  }
  // Without by_name, anyone_named stays false even when a SysOp name exists. A caller without a
  // record whose level is 50 against a required 100 gets kRefused, not kNoWayIn.
  if (!caller.record && !rule.level && !anyone_named) return Admission::kNoWayIn;
  return Admission::kRefused;
}

std::string RefusalNotice(Admission admission) {
  if (admission == Admission::kNoWayIn) {
    return "\r\n"
           "This door sets up Dial-Atlas and is open to the SysOp alone, but the BBS\r\n"
           "gives no user record number, so nobody can use it.\r\n"
           "SysOp: add --sysop-level=N to the door's command line, or --sysop-name\r\n"
           "with your first and last name on the Site Info screen of dacfg run on\r\n"
           "the BBS machine.\r\n"
           "\r\n";
  }
  return "\r\n"
         "This door sets up Dial-Atlas and is open to the SysOp alone.\r\n"
         "Please page the SysOp if you need something changed.\r\n"
         "\r\n";
}

std::string AdmissionReason(Admission admission) {
  switch (admission) {
    case Admission::kSysopRecord:
      return "the SysOp's user record";
    case Admission::kSysopLevel:
      return "security level of --sysop-level or more";
    case Admission::kSysopName:
      return "the SysOp's real name (--sysop-name)";
    case Admission::kRefused:
      return "not the SysOp";
    case Admission::kNoWayIn:
      return "the drop file gives no user record number and neither --sysop-level nor "
             "--sysop-name lets anyone in";
  }
  return "";
}

}  // namespace dacfg
