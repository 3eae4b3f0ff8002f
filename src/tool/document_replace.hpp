// SPDX-License-Identifier: MIT
// What an import makes of a document's records, and whether a replace can
// make the files what the document's "site_file" and "node_file" say
// without losing a byte the records give.
#pragma once

#include <string>

#include "records/node_config.hpp"
#include "records/site_config.hpp"
#include "tool/document_reader.hpp"

namespace dacfg::tool {

// Stores each field the document gives into the record; the others keep
// their bytes (a replace starts from a record of zero bytes).
void ApplyValues(SiteRecord& record, const SiteValues& values);
void ApplyValues(NodeConfig& record, const NodeValues& values);

// Why a replace cannot make the files what the document's "site_file" and
// "node_file" say; empty when it can. The lengths must hold every record
// the document lists and every byte other than zero that its records give:
// a length inside a record is taken only where the bytes past it are zero,
// as an export of a file that ends inside a record gives them.
std::string ShapeProblem(const Document& doc);

}  // namespace dacfg::tool
