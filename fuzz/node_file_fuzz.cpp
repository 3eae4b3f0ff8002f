// SPDX-License-Identifier: MIT
// Any bytes as "Node.cfg", with any keys on the Node Setup screen.
//
// Checks: every write is one whole 294-byte record at the offset of a node
// 1 to 255; in each record written, a field is either the one that was there
// or a stored entered text (length 0 to 41, blanks after the text, no lower
// case letter in the drop file); the file ends up as the first bytes with
// those records laid over them (any gap zero bytes), so no other byte
// changes; every failure is one of the record files' messages; the node,
// the line and the cursor stay in range.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/pc_colours.hpp"
#include "files/file_system.hpp"
#include "files/record_file.hpp"
#include "fuzz_support.hpp"
#include "records/node_config.hpp"
#include "screens/node_setup_screen.hpp"
#include "support/interposed_file_system.hpp"

namespace dacfg::fuzz {
namespace {

struct Write {
  std::int64_t offset;
  std::string bytes;
};

class RecordingFileSystem : public test::InterposedFileSystem {
 public:
  std::int64_t WriteAt(File& file, const std::uint8_t* data, std::size_t size,
                       std::int64_t offset) override {
    const std::int64_t n = InterposedFileSystem::WriteAt(file, data, size, offset);
    if (n > 0) {
      writes.push_back(
          {offset, std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n))});
    }
    return n;
  }
  std::vector<Write> writes;
};

bool FieldIsStoredText(const std::string& field, bool drop_file) {
  const auto length = static_cast<std::int16_t>(static_cast<std::uint8_t>(field[0]) |
                                                (static_cast<std::uint8_t>(field[1]) << 8));
  if (length < 0 || length > 41) return false;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), 40);
  for (std::size_t i = 2 + n; i < field.size(); ++i) {
    if (field[i] != ' ') return false;
  }
  if (drop_file) {
    for (std::size_t i = 2; i < 2 + n; ++i) {
      if (field[i] >= 'a' && field[i] <= 'z') return false;
    }
  }
  return true;
}

void Run(Input& in) {
  const std::size_t length =
      static_cast<std::size_t>(in.Byte() | (in.Byte() << 8)) % (4 * kNodeRecordLength + 1);
  const std::string original = in.Bytes(length);
  test::WriteFile(kNodeFileName, original);

  test::Headless h;
  RecordingFileSystem fs;
  RecordFiles files{fs};
  Program program{h.console, files, {}};
  QueueKeys(h.keyboard, in);
  try {
    NodeSetupScreen(program);
  } catch (const test::ScriptExhausted&) {
  } catch (const FatalErrorException& e) {
    Require(IsFileTableCode(e.code), "a failure is one of the record files' messages");
    // On a sound disk only a damaged length word can fail, when its field
    // is opened for editing.
    Require(e.code == ErrorCode::kIllegalFunctionCall, "only a negative length fails");
  }
  files.CloseAllFiles();
  RequireConsoleSane(h.console);
  Require(program.state.current_node >= kFirstNode && program.state.current_node <= kLastNode,
          "the node is 1 to 255");
  // The selected line is the screen's own: at most one of the eight labels
  // is drawn selected (1 on 15). None may be: a control byte typed into a
  // field (12 clears rows 1 to 24, a line end on row 24 scrolls) moves the
  // box when the field is printed.
  int selected = 0;
  for (const auto& [row, column] :
       {std::pair{7, 10}, {9, 10}, {10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}, {16, 33}}) {
    if (h.console.At(row, column).attr == AttributeOf(colour::kBlue, colour::kWhite)) ++selected;
  }
  Require(selected <= 1, "at most one line is selected");

  std::string model = original;
  for (const Write& w : fs.writes) {
    Require(w.offset % kNodeRecordLength == 0, "a write starts at a record");
    Require(w.offset / kNodeRecordLength < kLastNode, "a write is a node's record");
    Require(w.bytes.size() == kNodeRecordLength, "a write is one whole record");
    const auto at = static_cast<std::size_t>(w.offset);
    std::string before = at < model.size() ? model.substr(at, kNodeRecordLength) : "";
    before.resize(kNodeRecordLength, '\0');
    for (int f = 0; f < kNodeFieldCount; ++f) {
      const std::size_t from = static_cast<std::size_t>(f) * kNodeFieldSize;
      const std::string field = w.bytes.substr(from, kNodeFieldSize);
      Require(field == before.substr(from, kNodeFieldSize) || FieldIsStoredText(field, f == 0),
              "a written field is the old one or a stored entered text");
    }
    if (model.size() < at + kNodeRecordLength) model.resize(at + kNodeRecordLength, '\0');
    model.replace(at, kNodeRecordLength, w.bytes);
  }
  Require(test::ReadFile(kNodeFileName).value_or(std::string()) == model,
          "only the written records change");
}

}  // namespace
}  // namespace dacfg::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dacfg::fuzz::EnterScratchDirectory();
  dacfg::fuzz::Input in(data, size);
  dacfg::fuzz::Run(in);
  return 0;
}
