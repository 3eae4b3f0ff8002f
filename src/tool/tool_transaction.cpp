// SPDX-License-Identifier: MIT
#include "tool/tool_transaction.hpp"

#include <algorithm>
#include <utility>

#include "base/fatal_error.hpp"
#include "records/config_check.hpp"

namespace dacfg::tool {

namespace {

// Runs f on the file `name`, turning the program's fatal error into a
// FileFailure that names the file.
template <typename F>
auto OnFile(const std::string& name, F&& f) {
  try {
    return f();
  } catch (const FatalErrorException& e) {
    throw FileFailure{name, e.code};
  }
}

std::int64_t LengthOf(RecordFiles& files, int file_number) {
  try {
    return files.FileLength(file_number);
  } catch (const FatalErrorException& e) {
    if (e.code != ErrorCode::kOverflow) throw;
    return kBeyondLong;
  }
}

// Reads the files that are open as kSiteFile and kNodeFile.
void ReadOpenFiles(RecordFiles& files, Snapshot& s) {
  if (files.IsOpen(kSiteFile)) {
    OnFile(s.site_name, [&] {
      s.site_length = LengthOf(files, kSiteFile);
      if (s.SiteHoldsRecord()) files.ReadRecord(kSiteFile, 1, s.site.bytes);
    });
  }
  if (files.IsOpen(kNodeFile)) {
    OnFile(s.node_name, [&] {
      s.node_length = LengthOf(files, kNodeFile);
      s.nodes.resize(static_cast<std::size_t>(NodeRecordsPresent(s.node_length)));
      for (std::size_t i = 0; i < s.nodes.size(); ++i) {
        ReadNodeConfig(files, static_cast<std::int16_t>(i + 1), s.nodes[i], kNodeFile);
      }
    });
  }
}

// Opens the files that exist, creating nothing. Each is named as it is in
// the directory, so that a failure to open it names the file that failed.
void OpenExisting(RecordFiles& files, Snapshot& s) {
  const auto open = [&](int number, const char* name, int length, std::string& actual) {
    actual = OnFile(name, [&] { return files.FindFile(name); });
    if (actual.empty()) actual = name;
    return OnFile(actual, [&] { return files.OpenExistingRecordFile(number, name, length); });
  };
  s.site_exists = open(kSiteFile, kSiteFileName, kSiteRecordLength, s.site_name);
  s.node_exists = open(kNodeFile, kNodeFileName, kNodeRecordLength, s.node_name);
}

}  // namespace

NodeConfig Snapshot::Node(int node) const {
  if (node <= static_cast<int>(nodes.size())) return nodes[static_cast<std::size_t>(node - 1)];
  return NodeConfig{};
}

SiteRecord SiteBase(const Snapshot& s) {
  return s.SiteHoldsRecord() ? s.site : EncodeSiteRecord(SiteConfig{});
}

bool AllZero(const NodeConfig& record) {
  return std::all_of(record.bytes.begin(), record.bytes.end(),
                     [](std::uint8_t b) { return b == 0; });
}

void Refuse(Output& output, const std::string& message) {
  output.err += "dacfg-tool: " + message + "\n";
}

namespace {

// Locks the open files kSiteFile and kNodeFile, in that order, waiting as
// the files' lock wait says. A refusal that says what is known of the lock
// in the way when one cannot be had; nothing stays locked then.
std::optional<std::string> LockOpenFiles(RecordFiles& files, const Snapshot& s, LockKind kind) {
  for (const auto& [number, name] :
       {std::pair{kSiteFile, &s.site_name}, std::pair{kNodeFile, &s.node_name}}) {
    if (!files.IsOpen(number)) continue;
    if (const auto conflict = OnFile(*name, [&] { return files.LockFile(number, kind); })) {
      files.CloseAllFiles();
      return DescribeConflict(*name, *conflict);
    }
  }
  return std::nullopt;
}

// f on the file `name`, naming the backup instead when it is the backup that
// failed.
template <typename F>
void OnFileOrBackup(RecordFiles& files, const std::string& name, F&& f) {
  try {
    f();
  } catch (const FatalErrorException& e) {
    throw FileFailure{files.failed_file().empty() ? name : files.failed_file(), e.code};
  }
}

}  // namespace

Snapshot ReadFiles(RecordFiles& files) {
  Snapshot s;
  OpenExisting(files, s);
  // Shared locks: a writer's records are all read old or all new.
  if (const auto refusal = LockOpenFiles(files, s, LockKind::kShared)) {
    throw Refusal{*refusal + "; nothing read"};
  }
  ReadOpenFiles(files, s);
  OnFile(s.site_name, [&] { files.CloseFile(kSiteFile); });
  OnFile(s.node_name, [&] { files.CloseFile(kNodeFile); });
  return s;
}

namespace {

// What a write does to the files, found before the first byte is written.
struct WritePlan {
  bool write_site = false;
  // The nodes whose records change, in node order.
  std::vector<std::pair<std::int16_t, const NodeConfig*>> node_writes;
  bool cut_site = false;   // DA.CFG is cut to no bytes
  bool cut_nodes = false;  // Node.cfg is cut to node_end bytes
  std::int64_t node_end = 0;
};

WritePlan PlanWrites(const Snapshot& s, const Changes& changes) {
  WritePlan p;
  p.write_site = changes.site && (!s.SiteHoldsRecord() || changes.site->bytes != s.site.bytes);
  // A node past the end of the file reads as zero bytes: one that stays all
  // zero is not written, so the file does not grow for nothing.
  for (const auto& [node, record] : changes.nodes) {
    const bool present = node <= static_cast<int>(s.nodes.size());
    if (present ? s.Node(node).bytes != record.bytes : !AllZero(record)) {
      p.node_writes.emplace_back(node, &record);
    }
  }
  // A replace makes Node.cfg end after its last node, a partial last record
  // made whole.
  if (changes.last_node && *changes.last_node > 0 &&
      s.node_length != std::int64_t{*changes.last_node} * kNodeRecordLength &&
      std::none_of(p.node_writes.begin(), p.node_writes.end(),
                   [&](const auto& w) { return w.first == *changes.last_node; })) {
    if (const auto last = changes.nodes.find(*changes.last_node); last != changes.nodes.end()) {
      p.node_writes.emplace_back(last->first, &last->second);
    }
  }
  p.cut_site = changes.no_site_record && s.site_exists && s.site_length > 0;
  p.node_end = changes.last_node ? std::int64_t{*changes.last_node} * kNodeRecordLength : 0;
  p.cut_nodes = changes.last_node && s.node_exists && s.node_length > p.node_end;
  return p;
}

// Creates and locks the files that did not exist and get a record; false,
// with the refusal in output and nothing open, when one is locked.
bool CreateMissing(RecordFiles& files, Snapshot& s, const WritePlan& p, Output& output) {
  const auto create = [&](int number, const char* name, int length, std::string& actual) {
    if (files.IsOpen(number)) return true;
    OnFile(name, [&] { files.OpenRecordFile(number, name, length); });
    actual = name;
    const auto conflict =
        OnFile(actual, [&] { return files.LockFile(number, LockKind::kExclusive); });
    if (!conflict) return true;
    Refuse(output, DescribeConflict(actual, *conflict) + "; nothing written");
    files.CloseAllFiles();
    return false;
  };
  return (!p.write_site || create(kSiteFile, kSiteFileName, kSiteRecordLength, s.site_name)) &&
         (p.node_writes.empty() ||
          create(kNodeFile, kNodeFileName, kNodeRecordLength, s.node_name));
}

// Everything that can be found before the first byte is written: both
// files writable (before either backup is kept), their backups kept, the
// disk space of every record.
void PrepareWrites(RecordFiles& files, const Snapshot& s, const WritePlan& p) {
  if (p.write_site || p.cut_site) OnFile(s.site_name, [&] { files.CheckWritable(kSiteFile); });
  if (!p.node_writes.empty() || p.cut_nodes) {
    OnFile(s.node_name, [&] { files.CheckWritable(kNodeFile); });
  }
  if (p.write_site) {
    OnFileOrBackup(files, s.site_name, [&] { files.PrepareWrite(kSiteFile, 1, 1); });
  }
  if (p.cut_site) OnFileOrBackup(files, s.site_name, [&] { files.PrepareChange(kSiteFile); });
  if (!p.node_writes.empty()) {
    OnFileOrBackup(files, s.node_name, [&] {
      files.PrepareWrite(kNodeFile, p.node_writes.front().first, p.node_writes.back().first);
    });
  } else if (p.cut_nodes) {
    OnFileOrBackup(files, s.node_name, [&] { files.PrepareChange(kNodeFile); });
  }
}

void Write(RecordFiles& files, const Snapshot& s, const Changes& changes, const WritePlan& p) {
  // Each record goes in one write: a kill leaves every record old or new.
  if (p.write_site) {
    OnFileOrBackup(files, s.site_name,
                   [&] { files.WriteRecord(kSiteFile, 1, changes.site->bytes); });
  }
  OnFileOrBackup(files, s.node_name, [&] {
    for (const auto& [node, record] : p.node_writes) {
      WriteNodeConfig(files, node, *record, kNodeFile);
    }
  });
  // Cut last, so that a run cut short leaves each record old or new.
  if (p.cut_site) OnFileOrBackup(files, s.site_name, [&] { files.CutFile(kSiteFile, 0); });
  if (p.cut_nodes) {
    OnFileOrBackup(files, s.node_name, [&] { files.CutFile(kNodeFile, p.node_end); });
  }
}

}  // namespace

int WriteChanges(RecordFiles& files, const std::function<Changes(const Snapshot&)>& plan,
                 Output& output) {
  Snapshot s;
  OpenExisting(files, s);
  if (const auto refusal = LockOpenFiles(files, s, LockKind::kExclusive)) {
    Refuse(output, *refusal + "; nothing written");
    return kStatusRefused;
  }
  ReadOpenFiles(files, s);
  const Changes changes = plan(s);
  const WritePlan writes = PlanWrites(s, changes);
  // A file that did not exist is created only when it gets a record.
  if (!CreateMissing(files, s, writes, output)) return kStatusRefused;
  PrepareWrites(files, s, writes);
  Write(files, s, changes, writes);
  OnFile(s.site_name, [&] { files.CloseFile(kSiteFile); });
  OnFile(s.node_name, [&] { files.CloseFile(kNodeFile); });
  return kStatusOk;
}

}  // namespace dacfg::tool
