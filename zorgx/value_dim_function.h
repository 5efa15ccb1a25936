#pragma once

// ValueDimFunction: whether a float slider maps its value onto positions linearly or
// logarithmically.

namespace zorgx {

// How a float slider maps its value onto its positions: linearly, or along the logarithm of the
// value. Only Logarithmic selects the logarithm; every other value counts as linear.
enum class ValueDimFunction : int {
    Linear = 0,
    Logarithmic = 1,
};

} // namespace zorgx
