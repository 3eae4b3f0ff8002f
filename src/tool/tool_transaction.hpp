// SPDX-License-Identifier: MIT
// The tool's read and write transactions on "DA.CFG" and "Node.cfg": a
// snapshot of both files as they are, and a write of the records whose bytes
// a command changes, taken under the writer's locks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/record_file.hpp"
#include "records/node_config.hpp"
#include "records/site_config.hpp"
#include "tool/document_fields.hpp"
#include "tool/tool_commands.hpp"

namespace dacfg::tool {

// A length that a long cannot hold: the program's FileLength overflows.
inline constexpr std::int64_t kBeyondLong = std::int64_t{2147483647} + 1;

// The two files as they are.
struct Snapshot {
  bool site_exists = false;
  std::string site_name = kSiteFileName;
  std::int64_t site_length = 0;
  SiteRecord site;  // record 1 as read, zero bytes past the end
  bool node_exists = false;
  std::string node_name = kNodeFileName;
  std::int64_t node_length = 0;
  std::vector<NodeConfig> nodes;  // the records present, node 1 first
  // The bytes no record holds (FileShape); nothing when a tail is longer
  // than kMaxTailBytes.
  std::optional<Text> site_tail = Text();
  std::optional<Text> node_tail = Text();

  // The program counts a record from half a record on.
  bool SiteHoldsRecord() const { return SiteFileHoldsRecord(site_length); }
  // Node `node` as the program reads it: zero bytes past the end.
  NodeConfig Node(int node) const;
};

// Reads both files under shared locks, creating neither; throws Refusal
// when another program's exclusive lock outlasts the files' lock wait.
Snapshot ReadFiles(RecordFiles& files);

// Which records to write, from the files as they were read under the lock.
struct Changes {
  std::optional<SiteRecord> site;
  std::map<std::int16_t, NodeConfig> nodes;
  // DA.CFG is to hold no record: an existing file is cut to 0 bytes.
  bool no_site_record = false;
  // Node.cfg is to end after this node (0: no node): an existing longer file
  // is cut there, after the records are written.
  std::optional<std::int16_t> last_node;
  // A replace of a document that says what each file is: nothing (the file
  // is removed, or stays missing), or its length and tail (FileShape), which
  // then rule over no_site_record and last_node.
  bool shapes_given = false;
  std::optional<FileShape> site_file;
  std::optional<FileShape> node_file;
};

// The record a site edit starts from: the record as read, or, when the file
// holds none, what the program saves with nothing loaded.
SiteRecord SiteBase(const Snapshot& s);

bool AllZero(const NodeConfig& record);

// Appends "dacfg-tool: MESSAGE" as a line to the command's standard error.
void Refuse(Output& output, const std::string& message);

// Locks the files exclusively, reads them, asks `plan` for the new records
// and writes those whose bytes change. Another writer is waited for, as the
// files' lock wait says; refused, with nothing written, when a file stays
// locked (dacfg holds its files shared for as long as it runs). Every file
// fault that can be found before a byte is written is found first (both
// files writable, the backups, the disk space), so such a fault leaves both
// files as they were.
int WriteChanges(RecordFiles& files, const std::function<Changes(const Snapshot&)>& plan,
                 Output& output);

}  // namespace dacfg::tool
