/*
 * Gives RecordFiles bodies that touch no file: a length is 0 and no file reports open. Of the text
 * helpers, only LoadFixedText passes data on.
 */
#include "console/record_file.hpp"

#include "console/file_system.hpp"

namespace dacfg {

// Members initialise in declaration order, so owned_fs_ has to be declared before fs_, which is
// bound to what it holds.
RecordFiles::RecordFiles() : owned_fs_(std::make_unique<FileSystem>()), fs_(*owned_fs_) {}
RecordFiles::RecordFiles(FileSystem& fs) : fs_(fs) {}
RecordFiles::~RecordFiles() = default;
void RecordFiles::OpenRecordFile(int, const std::string&, int) {}
std::int32_t RecordFiles::FileLength(int) { return 0; }
void RecordFiles::ReadRecord(int, std::int32_t, std::span<std::uint8_t>) {}
void RecordFiles::WriteRecord(int, std::int32_t, std::span<const std::uint8_t>) {}
void RecordFiles::CloseFile(int) {}
void RecordFiles::CloseAllFiles() {}
bool RecordFiles::IsOpen(int) const { return false; }

// Trailing blanks and NULs are kept.
Text LoadFixedText(std::span<const std::uint8_t> area) { return Text(area.begin(), area.end()); }
void StoreFixedText(const Text&, std::span<std::uint8_t>) {}
Text ReadCountedText(std::span<const std::uint8_t>) { return Text(); }
void WriteCountedText(std::span<std::uint8_t>, const Text&, std::int16_t) {}

}  // namespace dacfg
