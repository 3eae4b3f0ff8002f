// SPDX-License-Identifier: MIT
// Planted as src/records/sneak.hpp: a header of the records layer that
// reaches up to the console. Where the screens include it, both layers are
// in their tree; alone, in its own layer's tree, it must fail.
#pragma once

#include "console/console.hpp"
