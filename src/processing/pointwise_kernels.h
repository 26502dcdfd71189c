// Point-by-point kernels of the processing engine as free functions over spans: the
// arithmetic operations with a constant and the trapezoid integral. CProcEngine calls them
// on its work arrays; tests call them directly. They allocate nothing and show nothing.
#pragma once

#include <span>

namespace qrx::kernels {

enum class KernelStatus {
    Done,      // the data were transformed
    Unchanged, // the operation does not apply (unknown operation, division by zero, too few points)
};

// The arithmetic operations, by their place in the Math dialog's list.
enum MathOperationCode {
    kMathAdd = 0,      // y + c
    kMathSubtract = 1, // y - c
    kMathMultiply = 2, // y * c
    kMathDivide = 3,   // y / c; c == 0 leaves the data unchanged
    kMathExp = 4,      // e^y, y clamped to -50..50
    kMathLog = 5,      // log10 |y|; 0 gives -20
    kMathSquare = 6,   // y * y; beyond |y| = 1e10 the result is 1e20
    kMathSqrt = 7,     // sqrt |y|
    kMathInverse = 8,  // 1 / y; 0 gives 1e20
};

// Applies operation `operation` with constant `c` to every value of y, in double precision.
KernelStatus ApplyMathOperation(std::span<float> y, int operation, double c);

// Trapezoid integral in place with point spacing h: y[0] becomes 0 and y[k] the integral from
// the first point to point k. Needs at least two points.
KernelStatus IntegrateTrapezoid(std::span<float> y, double h);

} // namespace qrx::kernels
