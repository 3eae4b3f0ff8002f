// SPDX-License-Identifier: MIT
// The JSON Schema (draft 2020-12) of the document that export writes and
// import reads, as it stands in src/tool/dacfg.schema.json: the build
// embeds that file, which the package also installs.
#pragma once

#include <string_view>

namespace dacfg::tool {

extern const std::string_view kDocumentSchema;

}  // namespace dacfg::tool
