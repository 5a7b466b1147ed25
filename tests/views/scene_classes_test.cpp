/*
 * Checks that a factory, once RegisterSceneClasses has filled it, makes the OpenGL class for the
 * material, camera and light kinds.
 */
#include "views/3d/scene_classes.h"

#include <gtest/gtest.h>

#include "views/3d/camera.h"
#include "views/3d/light.h"
#include "views/3d/material.h"

namespace kq {
namespace {

// Takes over the reference the factory returns and releases it. A null result ends this check
// alone, before the release.
template <class Expected, class Made>
void ExpectMadeAs(Made* made) {
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<Expected*>(made), nullptr);
    made->Release();
}

TEST(SceneClasses, TheFactoryMakesTheOpenGLClassOfEachKind) {
    glAnimClassFactory factory;
    RegisterSceneClasses(factory);
    ExpectMadeAs<glMaterial>(factory.CreateMaterial());
    ExpectMadeAs<glCamera>(factory.CreateCamera());
    ExpectMadeAs<glTargetCamera>(factory.CreateTargetCamera());
    ExpectMadeAs<glDirectionalLight>(factory.CreateDirectionalLight());
    ExpectMadeAs<glOmniLight>(factory.CreateOmniLight());
    ExpectMadeAs<glSpotLight>(factory.CreateSpotLight());
}

} // namespace
} // namespace kq
