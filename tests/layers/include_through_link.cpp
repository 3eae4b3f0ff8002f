// SPDX-License-Identifier: MIT
// Planted at the top of a file of the tool: the tree's base/ is a link into
// src/, so "base/.." reaches every layer.
#include <base/../platform/platform_error.hpp>
