// SPDX-License-Identifier: MIT
#include "tool/tool_transaction.hpp"

#include <algorithm>
#include <array>
#include <span>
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

// The `size` bytes of the open file from `start` on, a record-sized piece at
// a time (start lies on a record's boundary).
Text ReadBytes(RecordFiles& files, int number, int record_length, std::int64_t start,
               std::int64_t size) {
  Text bytes(static_cast<std::size_t>(size), '\0');
  auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
  for (std::int64_t done = 0; done < size; done += record_length) {
    const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(record_length, size - done));
    const auto record = static_cast<std::int32_t>((start + done) / record_length + 1);
    files.ReadRecord(number, record, std::span(data + done, piece));
  }
  return bytes;
}

// The tail of the open file, or nothing when it is too long to carry.
std::optional<Text> ReadTail(RecordFiles& files, int number, int record_length, std::int64_t length,
                             std::int64_t start) {
  const std::int64_t size = TailSize(length, start);
  if (size > static_cast<std::int64_t>(kMaxTailBytes)) return std::nullopt;
  return ReadBytes(files, number, record_length, start, size);
}

// Reads the files that are open as kSiteFile and kNodeFile.
void ReadOpenFiles(RecordFiles& files, Snapshot& s) {
  if (files.IsOpen(kSiteFile)) {
    OnFile(s.site_name, [&] {
      s.site_length = LengthOf(files, kSiteFile);
      if (s.SiteHoldsRecord()) files.ReadRecord(kSiteFile, 1, s.site.bytes);
      s.site_tail = ReadTail(files, kSiteFile, kSiteRecordLength, s.site_length,
                             SiteTailStart(s.site_length));
    });
  }
  if (files.IsOpen(kNodeFile)) {
    OnFile(s.node_name, [&] {
      s.node_length = LengthOf(files, kNodeFile);
      s.nodes.resize(static_cast<std::size_t>(NodeRecordsPresent(s.node_length)));
      for (std::size_t i = 0; i < s.nodes.size(); ++i) {
        ReadNodeConfig(files, static_cast<std::int16_t>(i + 1), s.nodes[i], kNodeFile);
      }
      s.node_tail = ReadTail(files, kNodeFile, kNodeRecordLength, s.node_length, kNodeTailStart);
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

// What a write does to one file, found before its first byte is written.
struct FilePlan {
  int number;
  int record_length;
  const char* name;     // as the program opens it
  std::string* actual;  // as it is in the directory (the snapshot's)
  bool exists;          // it was there when the command started
  bool create = false;  // a missing file is made, even with no record
  std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> writes{};  // record, bytes
  std::optional<std::int64_t> length{};  // the file's length afterwards
  bool grow = false;                     // the length may grow the file (else it only cuts)
  bool remove = false;                   // the file is removed

  bool Changes() const { return !writes.empty() || length || remove || create; }
  bool Opened() const { return exists || create || !writes.empty(); }
};

template <typename Record>
std::vector<std::uint8_t> BytesOf(const Record& record) {
  return {record.bytes.begin(), record.bytes.end()};
}

// Writes of `tail` from `start` on, a record at a time, where it differs
// from what the file holds there (`before`).
void PlanTail(FilePlan& p, std::int64_t start, const Text& tail, const std::optional<Text>& before,
              bool same_start) {
  if (tail.empty() || (same_start && before && *before == tail)) return;
  for (std::size_t done = 0; done < tail.size();
       done += static_cast<std::size_t>(p.record_length)) {
    const std::size_t piece =
        std::min(tail.size() - done, static_cast<std::size_t>(p.record_length));
    const auto record =
        static_cast<std::int32_t>((start + static_cast<std::int64_t>(done)) / p.record_length + 1);
    p.writes.emplace_back(record, std::vector<std::uint8_t>(
                                      tail.begin() + static_cast<std::ptrdiff_t>(done),
                                      tail.begin() + static_cast<std::ptrdiff_t>(done + piece)));
  }
}

// The file becomes `shape` (nothing: no file at all).
void PlanShape(FilePlan& p, const std::optional<FileShape>& shape, std::int64_t old_length,
               std::int64_t tail_start, std::int64_t old_tail_start,
               const std::optional<Text>& old_tail) {
  if (!shape) {
    p.writes.clear();
    p.remove = p.exists;
    return;
  }
  PlanTail(p, tail_start, shape->tail, old_tail, p.exists && tail_start == old_tail_start);
  // Records that start past the end would only be cut again.
  std::erase_if(p.writes, [&](const auto& w) {
    return std::int64_t{w.first - 1} * p.record_length >= shape->length;
  });
  p.create = !p.exists;
  // A record written whole past the length is cut back to it.
  const bool past_end = std::any_of(p.writes.begin(), p.writes.end(), [&](const auto& w) {
    return std::int64_t{w.first - 1} * p.record_length +
               static_cast<std::int64_t>(w.second.size()) >
           shape->length;
  });
  if (!p.exists || old_length != shape->length || past_end) {
    p.length = shape->length;
    p.grow = true;
  }
}

FilePlan PlanSite(Snapshot& s, const Changes& changes) {
  FilePlan p{.number = kSiteFile,
             .record_length = kSiteRecordLength,
             .name = kSiteFileName,
             .actual = &s.site_name,
             .exists = s.site_exists};
  if (changes.site && (!s.SiteHoldsRecord() || changes.site->bytes != s.site.bytes)) {
    p.writes.emplace_back(1, BytesOf(*changes.site));
  }
  if (changes.shapes_given) {
    const std::int64_t length = changes.site_file ? changes.site_file->length : 0;
    PlanShape(p, changes.site_file, s.site_length, SiteTailStart(length),
              SiteTailStart(s.site_length), s.site_tail);
  } else if (changes.no_site_record && s.site_exists && s.site_length > 0) {
    p.length = 0;
  }
  return p;
}

FilePlan PlanNodes(Snapshot& s, const Changes& changes) {
  FilePlan p{.number = kNodeFile,
             .record_length = kNodeRecordLength,
             .name = kNodeFileName,
             .actual = &s.node_name,
             .exists = s.node_exists};
  // A node past the end of the file reads as zero bytes: one that stays all
  // zero is not written, so the file does not grow for nothing.
  for (const auto& [node, record] : changes.nodes) {
    const bool present = node <= static_cast<int>(s.nodes.size());
    if (present ? s.Node(node).bytes != record.bytes : !AllZero(record)) {
      p.writes.emplace_back(node, BytesOf(record));
    }
  }
  if (changes.shapes_given) {
    PlanShape(p, changes.node_file, s.node_length, kNodeTailStart, kNodeTailStart, s.node_tail);
    return p;
  }
  if (!changes.last_node) return p;
  const std::int64_t end = std::int64_t{*changes.last_node} * kNodeRecordLength;
  // A replace makes Node.cfg end after its last node, a partial last record
  // made whole.
  if (*changes.last_node > 0 && s.node_length != end &&
      std::none_of(p.writes.begin(), p.writes.end(),
                   [&](const auto& w) { return w.first == *changes.last_node; })) {
    if (const auto last = changes.nodes.find(*changes.last_node); last != changes.nodes.end()) {
      p.writes.emplace_back(last->first, BytesOf(last->second));
    }
  }
  // Records past the new end would only be cut again.
  std::erase_if(p.writes, [&](const auto& w) { return w.first > *changes.last_node; });
  std::sort(p.writes.begin(), p.writes.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  if (s.node_exists && s.node_length > end) p.length = end;
  return p;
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

// What the plan changes in its file, for PrepareChanges: the records from
// the first it writes to the last, or none.
RecordFiles::FileChange ChangeOf(const FilePlan& p) {
  RecordFiles::FileChange change{.file_number = p.number};
  for (const auto& w : p.writes) {
    change.first = change.first == 0 ? w.first : std::min(change.first, w.first);
    change.last = std::max(change.last, w.first);
  }
  return change;
}

// Removes the files a refused command created, whatever else fails then.
struct CreatedFiles {
  explicit CreatedFiles(RecordFiles& record_files) : files(record_files) {}
  RecordFiles& files;
  std::vector<int> numbers;
  bool kept = false;
  CreatedFiles(const CreatedFiles&) = delete;
  CreatedFiles& operator=(const CreatedFiles&) = delete;
  ~CreatedFiles() {
    if (kept) return;
    for (const int number : numbers) {
      try {
        files.DiscardCreated(number);
      } catch (const FatalErrorException&) {
        // The refusal being reported stands; a failed clean-up adds nothing.
      }
    }
  }
};

// Creates and locks the files the plan makes; false, with the refusal in
// output and nothing open, when one is locked.
bool CreateMissing(RecordFiles& files, FilePlan& p, CreatedFiles& created, Output& output) {
  if (p.exists || !p.Opened()) return true;
  OnFile(p.name, [&] { files.OpenRecordFile(p.number, p.name, p.record_length); });
  *p.actual = p.name;
  if (files.Created(p.number)) created.numbers.push_back(p.number);
  const auto conflict =
      OnFile(*p.actual, [&] { return files.LockFile(p.number, LockKind::kExclusive); });
  if (conflict) {
    Refuse(output, DescribeConflict(*p.actual, *conflict) + "; nothing written");
    return false;
  }
  return true;
}

void Write(RecordFiles& files, const FilePlan& p) {
  // Each record goes in one write: a kill leaves every record old or new.
  OnFileOrBackup(files, *p.actual, [&] {
    for (const auto& [record, bytes] : p.writes) files.WriteRecord(p.number, record, bytes);
  });
}

// The lengths and the removals come last, so that a run cut short leaves
// each record old or new.
void Finish(RecordFiles& files, const FilePlan& p) {
  if (p.length) {
    OnFileOrBackup(files, *p.actual, [&] {
      if (p.grow) {
        files.SetFileLength(p.number, *p.length);
      } else {
        files.CutFile(p.number, *p.length);
      }
    });
  }
  if (p.remove) OnFileOrBackup(files, *p.actual, [&] { files.RemoveFile(p.number); });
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
  std::array<FilePlan, 2> plans = {PlanSite(s, changes), PlanNodes(s, changes)};
  // Everything that can be found before a file or its times change, for
  // both files at once: every file writable (before a missing one is made),
  // then, in a file made for the command too (which goes again when the
  // command is refused), the file-size limit, the room on the disk, the
  // backups' copies and the disk space of every record, and only then the
  // backups put in place.
  for (const FilePlan& p : plans) {
    if (p.exists && p.Changes()) OnFile(*p.actual, [&] { files.CheckWritable(p.number); });
  }
  CreatedFiles created(files);
  for (FilePlan& p : plans) {
    if (!CreateMissing(files, p, created, output)) {
      files.CloseAllFiles();
      return kStatusRefused;
    }
  }
  std::vector<RecordFiles::FileChange> prepared;
  for (const FilePlan& p : plans) {
    if (p.Opened() && p.Changes()) prepared.push_back(ChangeOf(p));
  }
  OnFileOrBackup(files, s.node_name, [&] { files.PrepareChanges(prepared); });
  created.kept = true;
  for (const FilePlan& p : plans) Write(files, p);
  for (const FilePlan& p : plans) Finish(files, p);
  OnFile(s.site_name, [&] { files.CloseFile(kSiteFile); });
  OnFile(s.node_name, [&] { files.CloseFile(kNodeFile); });
  return kStatusOk;
}

}  // namespace dacfg::tool
