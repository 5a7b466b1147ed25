/*
 * Checks the spot, omni and directional lights, first as plain objects and then against the state
 * OpenGL reports. Setters clamp and store values and, for colours and the light number, clear
 * ParametersApplied. SwitchOn then sends the stored parameters to the OpenGL light chosen by
 * SetLightNumber. The GLLight tests need a current context, and they share one OpenGL state, so
 * they switch their lights off again at the end.
 */
#include "views/3d/light.h"

#include "gl_fixture.h"

namespace kq {
namespace {

float LightValue(GLenum light, GLenum name) {
    // Colours and positions fill four floats while cut-off, exponent and attenuation fill one, so
    // the array has room for the largest answer and the first float serves for both.
    float value[4] = {};
    glGetLightfv(light, name, value);
    return value[0];
}

TEST(LightClamps, CutOffExponentAndAttenuation) {
    struct Case {
        float CutOff, StoredCutOff;
        float Exponent, StoredExponent;
        float Attenuation, StoredAttenuation;
    };
    // The second case goes over every upper limit: a cut-off of 120 is stored as 90, 2 and 3 as 1.
    // A cut-off of 180 is above 90 too but is kept, as OpenGL takes it to mean no cone at all.
    for (const Case& c : {Case{180, 180, 0.5f, 0.5f, 0.25f, 0.25f}, Case{120, 90, 2, 1, 3, 1},
                          Case{-5, 0, -1, 0, -2, 0}, Case{45, 45, 0, 0, 0, 0}}) {
        glSpotLight spot;
        spot.SetCutOff(c.CutOff);
        spot.SetExponent(c.Exponent);
        spot.SetAttenuation(c.Attenuation);
        EXPECT_EQ(spot.CutOff(), c.StoredCutOff) << c.CutOff;
        EXPECT_EQ(spot.Exponent(), c.StoredExponent) << c.Exponent;
        EXPECT_EQ(spot.Attenuation(), c.StoredAttenuation) << c.Attenuation;
    }
    glOmniLight omni;
    omni.SetAttenuation(5); // the omni light keeps any value
    EXPECT_EQ(omni.Attenuation(), 5);
}

TEST(LightState, StartsDarkWithDefaults) {
    glSpotLight spot;
    EXPECT_TRUE(spot.Enabled());
    EXPECT_FALSE(spot.SwitchedOn);
    EXPECT_FALSE(spot.ParametersApplied);
    EXPECT_EQ(spot.CutOff(), 90);
    EXPECT_FLOAT_EQ(spot.Exponent(), 0.1f);
    EXPECT_EQ(spot.Diffuse().A, 1);
    EXPECT_EQ(spot.LightNumber(), static_cast<GLenum>(GL_LIGHT0));
}

TEST(LightState, PositionKeepsParametersButColoursClearThem) {
    glOmniLight omni;
    omni.ParametersApplied = true;
    omni.SetPosition({1, 2, 3});
    EXPECT_TRUE(omni.ParametersApplied);
    // The fourth coordinate tells OpenGL the kind of light: 1 for a place in the scene, 0 for a
    // direction, as the directional light below gives.
    EXPECT_EQ(omni.GLPosition()[3], 1);
    omni.SetDiffuseRGB({0.5f, 0.5f, 0.5f});
    EXPECT_FALSE(omni.ParametersApplied);
    EXPECT_EQ(omni.Diffuse().A, 1); // alpha kept

    glDirectionalLight directional;
    directional.ParametersApplied = true;
    directional.SetDirection({0, 0, -4});
    EXPECT_TRUE(directional.ParametersApplied);
    EXPECT_NEAR(directional.Direction().Z, -1, 1e-4); // normalised
    EXPECT_EQ(directional.GLPosition()[2], -4); // as given
    EXPECT_EQ(directional.GLPosition()[3], 0);
    // Another OpenGL light has not received these parameters, so a new number must clear the flag
    // even though no value changed.
    directional.SetLightNumber(GL_LIGHT3);
    EXPECT_FALSE(directional.ParametersApplied);
}

TEST(LightAssign, CopiesWhatTheKindsShare) {
    glSpotLight spot;
    spot.SetPosition({1, 2, 3});
    spot.SetDirection({0, 2, 0});
    spot.SetAttenuation(0.5f);
    spot.SetCutOff(30);
    spot.SetExponent(0.75f);
    spot.SetDiffuse({0.2f, 0.3f, 0.4f, 1});
    spot.SetLightNumber(GL_LIGHT2);

    glOmniLight omni;
    omni.Assign(spot);
    EXPECT_EQ(omni.Position().Y, 2);
    EXPECT_EQ(omni.Attenuation(), 0.5f);
    EXPECT_EQ(omni.Diffuse().B, 0.4f);
    EXPECT_EQ(omni.LightNumber(), static_cast<GLenum>(GL_LIGHT2));

    glDirectionalLight directional;
    directional.Assign(spot);
    // The spot's direction was set as (0, 2, 0), and the copy reads back with unit length.
    EXPECT_NEAR(directional.Direction().Y, 1, 1e-4);

    glSpotLight copy;
    copy.Assign(spot);
    EXPECT_EQ(copy.CutOff(), 30);
    EXPECT_EQ(copy.Exponent(), 0.75f);
    EXPECT_EQ(copy.Position().Z, 3);

    // A directional light gives an omni light only colours, Enabled and the light number.
    glDirectionalLight dark;
    dark.SetEnabled(false);
    dark.SetDirection({1, 0, 0});
    dark.SetLightNumber(GL_LIGHT5);
    glOmniLight target;
    // The position is set beforehand so that the test can see it survive: the directional source
    // has none to give.
    target.SetPosition({7, 7, 7});
    target.Assign(dark);
    EXPECT_FALSE(target.Enabled());
    EXPECT_EQ(target.Position().X, 7);
    EXPECT_EQ(target.LightNumber(), static_cast<GLenum>(GL_LIGHT5));
}

using GLLight = test::GLTest;

TEST_F(GLLight, SpotSendsScaledParametersAndEnables) {
    glSpotLight spot;
    spot.SetLightNumber(GL_LIGHT1);
    spot.SetExponent(0.5f);
    spot.SetAttenuation(0.25f);
    spot.SetCutOff(30);
    spot.SetDiffuse({0.5f, 0.25f, 1, 1});
    spot.SwitchOn();
    EXPECT_TRUE(spot.SwitchedOn);
    EXPECT_TRUE(spot.ParametersApplied);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    // The stored range of 0 to 1 is stretched by 128 on sending, the largest exponent OpenGL
    // accepts: 0.5 gives 64, and the attenuation of 0.25 gives 32.
    EXPECT_EQ(LightValue(GL_LIGHT1, GL_SPOT_EXPONENT), 64);
    EXPECT_EQ(LightValue(GL_LIGHT1, GL_QUADRATIC_ATTENUATION), 32);
    EXPECT_EQ(LightValue(GL_LIGHT1, GL_SPOT_CUTOFF), 30);
    EXPECT_EQ(LightValue(GL_LIGHT1, GL_DIFFUSE), 0.5f);

    // Switched on twice sends nothing: a change made meanwhile stays unsent.
    spot.SetCutOff(10);
    spot.SwitchOn();
    EXPECT_EQ(LightValue(GL_LIGHT1, GL_SPOT_CUTOFF), 30);
    spot.SwitchOff();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    spot.SwitchOn();
    // The cut-off of 10 arrives only now, because SwitchOff made the next SwitchOn a real one.
    EXPECT_EQ(LightValue(GL_LIGHT1, GL_SPOT_CUTOFF), 10);
    spot.SwitchOff();
}

TEST_F(GLLight, OmniAndDirectionalSendTheirOwnParameters) {
    // OpenGL multiplies a light position by the modelview matrix of the moment it is sent, so only
    // the identity lets the values be read back as given.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glOmniLight omni;
    omni.SetLightNumber(GL_LIGHT2);
    omni.SetAttenuation(3);
    omni.SetPosition({1, 2, 3});
    omni.SwitchOn();
    EXPECT_EQ(LightValue(GL_LIGHT2, GL_QUADRATIC_ATTENUATION), 3); // unscaled
    EXPECT_EQ(LightValue(GL_LIGHT2, GL_SPOT_CUTOFF), 180);
    float position[4] = {};
    glGetLightfv(GL_LIGHT2, GL_POSITION, position);
    EXPECT_EQ(position[1], 2);
    EXPECT_EQ(position[3], 1);
    omni.SwitchOff();

    glDirectionalLight directional;
    directional.SetLightNumber(GL_LIGHT3);
    directional.SetDirection({0, 0, 2});
    directional.SwitchOn();
    glGetLightfv(GL_LIGHT3, GL_POSITION, position);
    EXPECT_EQ(position[2], 2);
    EXPECT_EQ(position[3], 0);
    EXPECT_EQ(LightValue(GL_LIGHT3, GL_QUADRATIC_ATTENUATION), 0);
    directional.SwitchOff();
}

TEST_F(GLLight, DisabledLightStaysDarkAndIsSwitchedOffInOpenGLWhenDestroyed) {
    // Starting with the OpenGL light on shows that a disabled light ends up dark, and is not
    // merely left as it was found.
    glEnable(GL_LIGHT4);
    {
        glOmniLight omni;
        omni.SetLightNumber(GL_LIGHT4);
        omni.SetEnabled(false);
        omni.SwitchOn();
        EXPECT_TRUE(omni.SwitchedOn);
        EXPECT_FALSE(glIsEnabled(GL_LIGHT4));
        glEnable(GL_LIGHT4);
        omni.SwitchOff(); // a disabled light makes no call
        EXPECT_TRUE(glIsEnabled(GL_LIGHT4));
        glDisable(GL_LIGHT4);
    }
    {
        glOmniLight omni;
        omni.SetLightNumber(GL_LIGHT4);
        // There is no SwitchOff in this block, so the light must be turned off by the destructor.
        omni.SwitchOn();
        EXPECT_TRUE(glIsEnabled(GL_LIGHT4));
    }
    EXPECT_FALSE(glIsEnabled(GL_LIGHT4));
}

} // namespace
} // namespace kq
