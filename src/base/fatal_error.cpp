// SPDX-License-Identifier: MIT
#include "base/fatal_error.hpp"

#include <cstdio>
#include <string_view>

#include "base/text.hpp"

namespace dacfg {

void FatalError(ErrorCode code, std::source_location where) {
  throw FatalErrorException(code, where);
}

std::string FatalReportLine(const FatalErrorException& e) {
  // Module: the raising source file's name without folder and extension,
  // upper-cased, cut or blank-filled to 8 characters.
  std::string_view file = e.where.file_name();
  if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  if (const auto dot = file.find('.'); dot != std::string_view::npos) file = file.substr(0, dot);
  std::string module = UpperCase(Text(file.substr(0, 8)));
  module.resize(8, ' ');
  // Address: a segment from the file name, the offset from the line.
  unsigned segment = 0;
  for (const char c : file) segment = (segment * 31u + static_cast<unsigned char>(c)) & 0xFFFFu;
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", segment, e.where.line() & 0xFFFFu);
  return std::string(ErrorMessageOf(e.code)) + " in module " + module + " at address " + address;
}

}  // namespace dacfg
