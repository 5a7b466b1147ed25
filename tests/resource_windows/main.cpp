// The resource windows' tests run inside a Qt widget application on the offscreen platform unless
// the environment names another; OpenGL is shut down before the application ends.
#include "tests/gl_test_main.h"

int main(int argc, char** argv) {
    return kq::test::RunGLTests(argc, argv);
}
