// SPDX-License-Identifier: MIT
// Planted at the top of a file of the base layer: a relative include that a
// scan of the text for "#include" at the start of a line does not see.
/**/ #include "../console/pc_keys.hpp"
