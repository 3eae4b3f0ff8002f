// SPDX-License-Identifier: MIT
// The numbers under which dacfg and dacfg-tool open the two files in the
// open-file table: one each, so that either file may be open while the
// other is, and no operation on one has to close the other first.
#pragma once

namespace dacfg {

enum FileNumber : int {
  kSiteFile = 1,  // "DA.CFG"
  kNodeFile = 2,  // "Node.cfg"
};

}  // namespace dacfg
