// The views' tests run inside a Qt application (offscreen unless the environment names a
// platform); OpenGL is shut down before the application ends.
#include "tests/gl_test_main.h"

int main(int argc, char** argv) {
    return kq::test::RunGLTests(argc, argv);
}
