// The old name of support/scratch_files.hpp, kept while other branches move
// over; include that instead.
#pragma once

#include "support/scratch_files.hpp"
