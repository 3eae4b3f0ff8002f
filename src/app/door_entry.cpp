// SPDX-License-Identifier: MIT
#include "app/door_entry.hpp"

#include "base/fatal_error.hpp"
#include "base/printable.hpp"
#include "files/file_system.hpp"
#include "files/password_file.hpp"
#include "records/file_numbers.hpp"
#include "records/site_config.hpp"

namespace dacfg {

std::optional<DropFile> ReadNamedDropFile(const RunOptions& options) {
  if (options.drop_file.empty()) return std::nullopt;
  PosixFileSystem fs;
  return ReadDropFile(fs, options.drop_file);
}

std::optional<std::string> ReadNamedPasswordFile(const RunOptions& options) {
  if (options.password_file.empty()) return std::nullopt;
  PosixFileSystem fs;
  PasswordFile file = ReadPasswordFile(fs, options.password_file);
  if (!file.problem.empty()) throw PlatformError(file.problem);
  return std::move(file.hash);
}

std::optional<std::string> SysopNamedInSiteFile() {
  try {
    // Opened as the load opens it, but never created, locked or backed up.
    RecordFiles files;
    if (!files.OpenExistingRecordFile(kSiteFile, kSiteFileName, kSiteRecordLength)) {
      return std::nullopt;
    }
    if (SiteRecordCount(files.FileLength(kSiteFile)) < 1) return std::nullopt;
    SiteRecord record;
    files.ReadRecord(kSiteFile, 1, record.bytes);
    const SiteConfig site = DecodeSiteRecord(record);
    return site.sysop_first_name + " " + site.sysop_last_name;
  } catch (const FatalErrorException&) {
    return std::nullopt;
  }
}

DoorEntry DecideDoorEntry(const RunOptions& options, const std::optional<DropFile>& drop) {
  DoorEntry entry;
  entry.door.charset = options.charset;
  entry.door.telnet = options.telnet;
  if (!drop) return entry;  // --trusted-caller on standard input and output
  entry.caller = drop;
  if (!options.trusted_caller) {
    const SysopRule rule{.record = options.sysop_record.value_or(1),
                         .level = options.sysop_level,
                         .by_name = options.sysop_name};
    // DA.CFG is read only when a name counts.
    entry.admission =
        CheckCaller(*drop, rule, rule.by_name ? SysopNamedInSiteFile() : std::nullopt);
  }
  entry.ascii_caller = !drop->ansi;
  entry.door.baud = drop->baud;
  if (drop->form == DropFileForm::kDoor32Sys && drop->comm_type == 2) {
    // A telnet caller whose socket the BBS left open for the door.
    if (!IsOpenSocket(static_cast<int>(drop->handle))) {
      throw PlatformError(Printable(options.drop_file) + ":2: the handle " +
                          std::to_string(drop->handle) +
                          " of a telnet caller (comm type 2) is not an open socket");
    }
    entry.door.socket = static_cast<int>(drop->handle);
    entry.door.telnet = true;  // the BBS's own socket, telnet and all
  }
  return entry;
}

namespace {

constexpr const char* kAsciiReason =
    "the caller's terminal is ASCII (the drop file says so); the screens need ANSI";

// Why the door turned the caller away, for standard error.
std::string WhyTurnedAway(const DoorEntry& entry) {
  const std::string denied = ErrorMessageOf(ErrorCode::kPermissionDenied);
  if (entry.admission == Admission::kNoWayIn) {
    return AdmissionReason(Admission::kNoWayIn) + ": nobody may use the door (" + denied + ")";
  }
  if (entry.admission == Admission::kRefused) {
    return "the caller is not the SysOp (" + denied + ")";
  }
  return kAsciiReason;
}

const DropFile* CallerOf(const DoorEntry& entry) { return entry.caller ? &*entry.caller : nullptr; }

// The door password asked, when there is one: nothing when the caller gave
// it (or none is set), else why not.
std::optional<std::string> PasswordRefusal(const DoorEntry& entry, Platform& door, EntryLog& log) {
  if (!entry.password_hash) return std::nullopt;
  PasswordAnswer answer = PasswordAnswer::kWrong;
  try {
    answer = AskDoorPassword(door, *entry.password_hash, entry.asking);
  } catch (const TerminationRequested&) {
    log.Write(true, EntryLine(CallerOf(entry), "refused: gone at the door password"));
    throw;
  }
  if (answer == PasswordAnswer::kRight) return std::nullopt;
  if (answer == PasswordAnswer::kNoAnswer) return "no door password typed";
  return "a wrong door password " + std::to_string(entry.asking.tries) + " times";
}

// The caller let in: the door password asked, when there is one, and the
// screens started; or the door closed again.
void LetIn(const DoorEntry& entry, EntryLog& log, OpenedDoor& opened) {
  if (const std::optional<std::string> why = PasswordRefusal(entry, *opened.door, log)) {
    log.Write(true, EntryLine(CallerOf(entry), "refused: " + *why));
    opened.door.reset();
    opened.status = static_cast<int>(ErrorCode::kPermissionDenied);
    opened.refusal = *why + " (" + ErrorMessageOf(ErrorCode::kPermissionDenied) + ")";
    return;
  }
  const std::string how = entry.admission ? AdmissionReason(*entry.admission) : "--trusted-caller";
  log.Write(false, EntryLine(CallerOf(entry),
                             "let in: " + how + (entry.password_hash ? ", door password" : "")));
  opened.door->Start();
}

}  // namespace

std::unique_ptr<EntryLog> OpenEntryLog(const RunOptions& options) {
  return options.no_syslog ? StandardErrorEntryLog() : SystemEntryLog();
}

OpenedDoor OpenDoor(const DoorEntry& entry, EntryLog& log) {
  OpenedDoor opened;
  opened.door = Door::Open(entry.door);
  const bool turned_away = entry.admission && !Admitted(*entry.admission);
  if (turned_away) {
    log.Write(true, EntryLine(CallerOf(entry), "refused: " + AdmissionReason(*entry.admission)));
  } else if (entry.ascii_caller) {
    log.Write(true, EntryLine(CallerOf(entry), std::string("refused: ") + kAsciiReason));
  } else {
    LetIn(entry, log, opened);
    return opened;
  }
  // The caller reads the notice; a key or the time ends it, and a hang-up
  // changes nothing.
  try {
    opened.door->Notice(turned_away ? RefusalNotice(*entry.admission) : kAsciiCallerNotice,
                        kNoticeWait);
  } catch (const TerminationRequested& t) {
    if (t.status != 129) throw;
  }
  opened.door.reset();
  opened.status = turned_away ? static_cast<int>(ErrorCode::kPermissionDenied) : 1;
  opened.refusal = WhyTurnedAway(entry);
  return opened;
}

}  // namespace dacfg
