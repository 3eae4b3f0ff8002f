// SPDX-License-Identifier: MIT
#include "tool/tool_run.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "tool/document_reader.hpp"
#include "tool/door_password.hpp"

namespace dacfg::tool {

namespace {

// Reads the document from `file`, at most one byte more than a document may
// hold, so that a larger input (or an endless one) is refused without being
// kept. The reason when it cannot be read.
std::optional<std::string> ReadAll(File& file, std::string& text) {
  text.clear();
  std::uint8_t buffer[65536];
  while (text.size() <= kMaxDocumentBytes) {
    const std::int64_t n = file.Read(buffer, sizeof buffer);
    if (n == -EISDIR) return "it is a directory";
    if (n < 0) return std::strerror(static_cast<int>(-n));
    if (n == 0) break;
    text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

// The document named on the command line ("-": standard input); refused,
// with nothing written and naming it as `shown`, when it cannot be read.
std::string ReadInput(FileSystem& fs, const std::string& name, const std::string& shown) {
  std::string text;
  std::optional<std::string> problem;
  if (name == "-") {
    problem = ReadAll(*fs.StandardInput(), text);
  } else if (const Opened opened = fs.Open(name, O_RDONLY, 0); !opened.is_open()) {
    problem = std::strerror(-opened.error);
  } else {
    problem = ReadAll(*opened.file, text);
  }
  if (problem) {
    throw Refusal{shown + ": cannot be read: " + *problem + "; nothing written"};
  }
  return text;
}

// A file named on the command line as messages name it: as it was opened,
// in the -C directory for a relative name, so that the SysOp sees where it
// was read or written.
std::string AsOpened(const ToolRequest& r, const std::string& name) {
  if (r.directory.empty() || name.starts_with('/')) return name;
  return r.directory + (r.directory.ends_with('/') ? "" : "/") + name;
}

std::string DocumentName(const ToolRequest& r) {
  return r.import_file == "-" ? "<stdin>" : AsOpened(r, r.import_file);
}

}  // namespace

int RunRequest(const ToolRequest& r, RecordFiles& files, FileSystem& fs, Output& output) {
  switch (r.command) {
    case Command::kShow:
      return Show(files, output, r.nodes);
    case Command::kCheck:
      return Check(files, output);
    case Command::kExport:
      return Export(files, output);
    case Command::kSchema:
      return Schema(output);
    case Command::kGetSite:
      return GetSite(files, r.site_field, output);
    case Command::kGetNode:
      return GetNode(files, r.node, r.node_field, output);
    case Command::kImport:
      return Import(files, ReadInput(fs, r.import_file, DocumentName(r)), output, r.import_mode,
                    DocumentName(r));
    case Command::kSetSite:
      return SetSite(files, r.site_field, r.value, output, r.control);
    case Command::kSetNode:
      return SetNode(files, r.node, r.node_field, r.value, output, r.control);
    case Command::kCopyNode:
      return CopyNode(files, r.node, r.to, r.patterns, output, r.control);
    case Command::kDoorPassword:
      return DoorPassword(fs, r.password_file, AsOpened(r, r.password_file), output);
  }
  return kStatusUsage;
}

}  // namespace dacfg::tool
