// The view's rotation as three angles and back, at the poles too.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "gui/opengl/Rotation.h"

namespace Orrin::GUI::OpenGL {
namespace {

constexpr double kDegree = std::numbers::pi / 180;

struct SAngles {
  double ax, ay, az; // degrees
};

class RotationRoundTrip : public ::testing::TestWithParam<SAngles> {};

// Compares matrices and not angles: at a pole, where ay is 90 or -90, many pairs of ax and az
// build the same matrix, so the angles read back may differ from those given, as they do for
// {-130, 90, 25}.
TEST_P(RotationRoundTrip, TheAnglesBuildTheSameMatrix) {
  const SAngles a = GetParam();
  double m[16];
  BuildRotationMatrix(a.ax * kDegree, a.ay * kDegree, a.az * kDegree, m);
  double ax = 0, ay = 0, az = 0;
  MatrixToAngles(m, ax, ay, az);
  double rebuilt[16];
  BuildRotationMatrix(ax, ay, az, rebuilt);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(rebuilt[i], m[i], 1e-6) << "element " << i;
  EXPECT_FALSE(std::isnan(ax) || std::isnan(ay) || std::isnan(az));
}

INSTANTIATE_TEST_SUITE_P(Angles, RotationRoundTrip,
                         ::testing::Values(SAngles{10, 90, 0}, SAngles{10, -90, 0}, SAngles{-130, 90, 25},
                                           SAngles{-130, -90, 25}, SAngles{0, 90, 0}, SAngles{30, 20, 10},
                                           SAngles{-170, 45, 160}, SAngles{100, -80, -35},
                                           SAngles{0, 0, 0}, SAngles{179, 89.9, -179}));

// With ay strictly between -90 and 90 and the other two within half a turn, a matrix belongs to a
// single triple of angles, so the angles themselves can be compared here.
TEST(Rotation, AnglesInsideTheOpenRangeComeBackAsGiven) {
  for (SAngles a : {SAngles{30, 20, 10}, SAngles{-45, -60, 80}, SAngles{89, 89, -89}}) {
    double m[16];
    BuildRotationMatrix(a.ax * kDegree, a.ay * kDegree, a.az * kDegree, m);
    double ax = 0, ay = 0, az = 0;
    MatrixToAngles(m, ax, ay, az);
    EXPECT_NEAR(ax / kDegree, a.ax, 1e-9);
    EXPECT_NEAR(ay / kDegree, a.ay, 1e-9);
    EXPECT_NEAR(az / kDegree, a.az, 1e-9);
  }
}

// At ay = 90 the matrix depends on ax - az alone, so how to split the turn is a convention: az
// becomes 0 and ax takes it all, -130 - 25 = -155. At -90 it depends on ax + az; with az = 0
// there, ax stays 10.
TEST(Rotation, AtThePoleTheZTurnGoesToX) {
  double m[16];
  BuildRotationMatrix(-130 * kDegree, 90 * kDegree, 25 * kDegree, m);
  double ax = 0, ay = 0, az = 0;
  MatrixToAngles(m, ax, ay, az);
  EXPECT_NEAR(ax / kDegree, -155, 1e-9);
  EXPECT_NEAR(ay / kDegree, 90, 1e-9);
  EXPECT_EQ(az, 0);
  BuildRotationMatrix(10 * kDegree, -90 * kDegree, 0, m);
  MatrixToAngles(m, ax, ay, az);
  EXPECT_NEAR(ax / kDegree, 10, 1e-9);
  EXPECT_NEAR(ay / kDegree, -90, 1e-9);
}

TEST(Rotation, RoundingBeyondThePoleGivesNoNaN) {
  double m[16];
  BuildRotationMatrix(10 * kDegree, 90 * kDegree, 0, m);
  // Element 8 is -sin(ay), here just past -1, where an arcsine would be NaN.
  m[8] = -1.0000001; // as a matrix read back in single precision may hold
  double ax = 0, ay = 0, az = 0;
  MatrixToAngles(m, ax, ay, az);
  EXPECT_NEAR(ay / kDegree, 90, 1e-9);
  EXPECT_NEAR(ax / kDegree, 10, 1e-6);
}

TEST(Rotation, TheMatrixIsXThenYThenZ) {
  // A quarter turn about z alone maps the x axis to -y in this layout's rows:
  // Z(az) has (0,1) = sin az.
  double m[16];
  // An element's index is 4 * column + row, so m[4 * 1 + 0] is (0,1). The y turn has its positive
  // sine below the diagonal, at (2,0), unlike the other two.
  BuildRotationMatrix(0, 0, 90 * kDegree, m);
  EXPECT_NEAR(m[4 * 1 + 0], 1, 1e-12);
  EXPECT_NEAR(m[4 * 0 + 1], -1, 1e-12);
  BuildRotationMatrix(90 * kDegree, 0, 0, m);
  EXPECT_NEAR(m[4 * 2 + 1], 1, 1e-12);
  BuildRotationMatrix(0, 90 * kDegree, 0, m);
  EXPECT_NEAR(m[4 * 0 + 2], 1, 1e-12);
  EXPECT_NEAR(m[4 * 2 + 0], -1, 1e-12);
}

} // namespace
} // namespace Orrin::GUI::OpenGL
