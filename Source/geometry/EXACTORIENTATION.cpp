// A product in double first; only when its error bound straddles zero is
// the determinant summed exactly, as an expansion of error-free sums and
// products (the coordinates' differences kept as value plus rounding error).
// Needs strict IEEE double arithmetic: no fused multiply-add contraction,
// no extended precision (the build passes -ffp-contract=off; x86-64 uses SSE).
#include "EXACTORIENTATION.h"

#include <cmath>

namespace {

void TwoSum(double a, double b, double& sum, double& error) {
  sum = a + b;
  const double bVirtual = sum - a;
  const double aVirtual = sum - bVirtual;
  error = (a - aVirtual) + (b - bVirtual);
}

void Split(double a, double& high, double& low) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double big = c - a;
  high = c - big;
  low = a - high;
}

void TwoProduct(double a, double b, double& product, double& error) {
  product = a * b;
  double aHigh, aLow, bHigh, bLow;
  Split(a, aHigh, aLow);
  Split(b, bHigh, bLow);
  const double e1 = product - aHigh * bHigh;
  const double e2 = e1 - aLow * bHigh;
  const double e3 = e2 - aHigh * bLow;
  error = aLow * bLow - e3;
}

// An exact sum held as non-overlapping components of growing magnitude.
struct EXPANSION {
  double parts[40];
  int count = 0;

  void Add(double value) {
    double carry = value;
    for (int i = 0; i < count; ++i) TwoSum(carry, parts[i], carry, parts[i]);
    parts[count++] = carry;
  }
  int Sign() const {
    for (int i = count - 1; i >= 0; --i)
      if (parts[i] != 0) return parts[i] > 0 ? 1 : -1;
    return 0;
  }
};

// Adds ±(a1 + a0)(b1 + b0) term by term.
void AddProduct(EXPANSION& sum, double a1, double a0, double b1, double b0, double sign) {
  const double factorsA[2] = {a1, a0}, factorsB[2] = {b1, b0};
  for (double x : factorsA)
    for (double y : factorsB) {
      double product, error;
      TwoProduct(x, y, product, error);
      sum.Add(sign * product);
      sum.Add(sign * error);
    }
}

}  // namespace

int EXACTORIENTATION::ExactSign(double ax, double ay, double bx, double by, double cx, double cy) {
  double abx, abx0, aby, aby0, acx, acx0, acy, acy0;
  TwoSum(bx, -ax, abx, abx0);
  TwoSum(by, -ay, aby, aby0);
  TwoSum(cx, -ax, acx, acx0);
  TwoSum(cy, -ay, acy, acy0);
  EXPANSION sum;
  AddProduct(sum, abx, abx0, acy, acy0, 1.0);
  AddProduct(sum, aby, aby0, acx, acx0, -1.0);
  return sum.Sign();
}

