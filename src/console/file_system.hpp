// The operating system's file calls, behind one seam so that tests can make
// any of them fail.
#pragma once

namespace dacfg {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
};

}  // namespace dacfg
