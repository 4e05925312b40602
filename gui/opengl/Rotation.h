#pragma once
// The rotation of a 3D view as three angles (radians) about the x, y and z
// axes: R(ax, ay, az) = X(ax) * Y(ay) * Z(az), 4 x 4 in OpenGL's column-major
// layout (m[4 * column + row]), and back.

namespace Orrin::GUI::OpenGL {

void BuildRotationMatrix(double ax, double ay, double az, double m[16]);

// The angles of a rotation matrix built as above. For angles in the open
// range (-pi/2, pi/2) they are the ones that built it; at ay = +-pi/2 (the
// poles) the x and z turns are about one axis, so az is 0 and ax carries
// their sum; in every case the matrix the angles build is the given one.
void MatrixToAngles(const double m[16], double& ax, double& ay, double& az);

} // namespace Orrin::GUI::OpenGL
