/*
 * Loads a camera's view matrix in place of OpenGL's current one.
 */
#include "views/3d/camera.h"

#include <GL/gl.h>

namespace kq {

void glCamera::ApplyView() { glLoadMatrixf(&View().M[0][0]); }

void glTargetCamera::ApplyView() { glLoadMatrixf(&View().M[0][0]); }

} // namespace kq
