#include "gui/opengl/Rotation.h"

#include <cmath>
#include <numbers>

namespace Orrin::GUI::OpenGL {
namespace {

void Identity(double m[16]) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

// result = a * b (column j of the result is a applied to column j of b).
void Multiply(const double a[16], const double b[16], double result[16]) {
  double r[16];
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[4 * k + row] * b[4 * column + k];
      r[4 * column + row] = sum;
    }
  for (int i = 0; i < 16; ++i) result[i] = r[i];
}

// Element (row, column).
double& At(double m[16], int row, int column) { return m[4 * column + row]; }

} // namespace

void BuildRotationMatrix(double ax, double ay, double az, double m[16]) {
  double x[16], y[16], z[16], xy[16];
  Identity(x);
  At(x, 1, 1) = At(x, 2, 2) = std::cos(ax);
  At(x, 1, 2) = std::sin(ax);
  At(x, 2, 1) = -std::sin(ax);
  Identity(y);
  At(y, 0, 0) = At(y, 2, 2) = std::cos(ay);
  At(y, 2, 0) = std::sin(ay);
  At(y, 0, 2) = -std::sin(ay);
  Identity(z);
  At(z, 0, 0) = At(z, 1, 1) = std::cos(az);
  At(z, 0, 1) = std::sin(az);
  At(z, 1, 0) = -std::sin(az);
  Multiply(x, y, xy);
  Multiply(xy, z, m);
}

void MatrixToAngles(const double m[16], double& ax, double& ay, double& az) {
  // m[8] = -sin ay. At the poles cos ay is 0, the matrix only knows ax - az
  // (ay = pi/2) or ax + az (ay = -pi/2): it is given to ax, and from the
  // middle column m[5] = cos ax, m[6] = -sin ax.
  // Rounding may leave m[8] a little beyond +-1: that is the pole too.
  if (m[8] <= -1.0 || m[8] >= 1.0) {
    az = 0;
    ay = m[8] > 0 ? -std::numbers::pi / 2 : std::numbers::pi / 2;
    ax = std::atan2(-m[6], m[5]);
    return;
  }
  ay = -std::asin(m[8]);
  const double s = std::cos(ay) < 0 ? -1.0 : 1.0;
  ax = std::atan2(m[9] * s, m[10] * s);
  az = std::atan2(m[4] * s, m[0] * s);
}

} // namespace Orrin::GUI::OpenGL
