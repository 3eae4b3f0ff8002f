// SPDX-License-Identifier: MIT
// Planted at the top of a file of the base layer: an include of the console,
// which the base layer's tree does not hold.
#include "console/console.hpp"
