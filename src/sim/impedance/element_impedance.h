// The complex impedance of one circuit element at one angular frequency.
#pragma once

#include "sim/impedance/imp_element.h"

namespace qrx {

// Computes the impedance of `element` at angular frequency `w` (rad/s) with `sqrtW` its
// single-precision square root, and stores it in the element's m_fZRe / m_fZIm. Guards
// replace every division by zero with +-1e20 or a 1e-20 denominator, so the result is always
// finite for finite parameters. A type outside 1..10 leaves the stored impedance unchanged.
void ComputeElementImpedance(CImpElement& element, float w, float sqrtW);

// Complex tanh (coth when `coth` is set) of x + jy, with the exponent clamped so that very
// long diffusion layers give 1 instead of an overflow.
void ComplexTanhCoth(double x, double y, bool coth, double& re, double& im);

} // namespace qrx
