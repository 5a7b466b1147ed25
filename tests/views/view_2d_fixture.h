#pragma once
// A 2D view of a small model, drawn on a 200 x 200 off-screen buffer at 10 pixels per unit with the
// view's top-left corner at the model origin, under the view services of a run with a display.
// Pixel probes count from the top as the view's Y runs.

#include <memory>

#include "kernel/services/service_registry.h"
#include "kernel/atoms/atom_handler.h"
#include "tests/kernel/simulation/simulator_fixture.h"
#include "tests/views/gl_fixture.h"
#include "views/services/gl_view_services.h"
#include "views/2d/view_2d.h"

namespace kq::test {

class View2DTest : public SimulatorTest {
protected:
    static constexpr int kSize = 200;

    void SetUp() override {
        SimulatorTest::SetUp();
        InitOpenGL();
        MakeDummyContextCurrent();
        auto services = std::make_unique<TGLViewServices>();
        Services = services.get();
        Previous_ = InstallViewServices(std::move(services));
        Services->SetTextureFonts(Services->AnimClassFactory().CreateDrawText());
        Services->Layers().RegisterLayer("Default", kLayerVisible, 1);
        Model->Color = {1, 1, 1};
        Buffer.Init(kSize, kSize);
        Buffer.MakeCurrent();
        Info.OffscreenContext = Buffer.Context;
        Info.OffscreenWidth = Info.OffscreenHeight = kSize;
        Info.Scale = 10;
    }
    void TearDown() override {
        if (Engine != nullptr) Services->Registry().DestroyDrawEngine(Engine->WindowKey());
        Engine = nullptr;
        InstallViewServices(std::move(Previous_));
        Buffer.ReleaseBuffer();
        SimulatorTest::TearDown();
    }

    // A child of the model at (X, Y) of W x H units in Colour, drawn as a filled outline only.
    TAtom* Box(const std::string& name, double x, double y, double w, double h, TColor3f colour) {
        TAtom* atom = Make(Model, name);
        TAtomHandler::SetLocation(*atom, x, y, 0, 0);
        atom->Size = {w, h, 1};
        atom->Color = colour;
        atom->DrawFlags = kDraw2DOutline | kDrawFillOutline;
        return atom;
    }
    void OpenView() {
        Engine = static_cast<T2DViewEngine*>(Services->Registry().CreateDrawEngine(TEngineKind::TwoD, Model));
        Engine->Open(Info);
    }
    std::array<int, 3> At(int x, int y) {
        Buffer.MakeCurrent();
        glFinish();
        Pixels = ReadBack(Buffer);
        return PixelAt(Pixels, Buffer, x, kSize - 1 - y);
    }

    TGLViewServices* Services = nullptr;
    T2DViewEngine* Engine = nullptr;
    R2DInfo Info;
    glPBuffer Buffer;
    std::vector<std::uint8_t> Pixels;

private:
    std::unique_ptr<ViewServices> Previous_;
};

inline const std::array<int, 3> kWhite{255, 255, 255}, kRed{255, 0, 0}, kBlue{0, 0, 255};

} // namespace kq::test
