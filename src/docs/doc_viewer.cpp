#include "docs/doc_viewer.hpp"

namespace dacfg {

void DocViewer(Console&) {}

}  // namespace dacfg
