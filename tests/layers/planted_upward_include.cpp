// SPDX-License-Identifier: MIT
// A file planted in the base layer that reaches up to the console. The build
// must refuse it there (cmake/layers.cmake); where the console may be used it
// compiles.
#include "base/text.hpp"
#include "console/console.hpp"

int PlantedUpwardInclude() { return 0; }
