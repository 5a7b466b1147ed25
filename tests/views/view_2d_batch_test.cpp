// The 2D view gathers icons and names into batches drawn by texture: its picture must be the one
// that drawing each atom's outline, icon and name in turn through the screen's immediate primitives
// gives, overlaps and all.

#include <gtest/gtest.h>

#include <cstdlib>
#include <numbers>

#include "kernel/atoms/atom_handler.h"
#include "tests/views/view_2d_fixture.h"
#include "views/2d/screen_2d.h"

namespace kq::test {
namespace {

class GL2DViewBatchTest : public View2DTest {
protected:
    void SetUp() override {
        View2DTest::SetUp();
        TBitmap picture;
        picture.Width = picture.Height = 16;
        picture.Pixels.resize(16 * 16 * 3);
        for (std::size_t i = 0; i < picture.Pixels.size(); ++i)
            picture.Pixels[i] = static_cast<std::uint8_t>(i * 37 % 251);
        ISprite* sprite = Services->AnimClassFactory().CreateSprite(".bmp");
        sprite->LoadFromBitmap(picture);
        Icon = Services->Icons2D().AddIcon("icon.bmp", "icon", {}, sprite);
        Sprite = sprite;
        sprite->Release();
    }

    // Atoms close enough that icons and names overlap; some with a filled outline drawn between
    // them, some turned (their icons are drawn under the turned matrix).
    void MakeAtoms(int count) {
        for (int i = 0; i < count; ++i) {
            TAtom* atom = Make(Model, "Atom" + std::to_string(i));
            TAtomHandler::SetLocation(*atom, (i % 12) * 1.3, (i / 12) * 0.9 + 0.23, 0, 0);
            atom->Size = {1, 1, 1};
            atom->Icon = Icon;
            atom->Color = {float(i % 3) / 2, float(i % 5) / 4, float(i % 7) / 6};
            atom->DrawFlags = kDrawIcon | kDrawName;
            if (i % 5 == 4) atom->DrawFlags |= kDraw2DOutline | kDrawFillOutline;
            if (i % 7 == 6) TAtomHandler::SetRotation(*atom, false, 30, 0);
        }
    }

    // The frame as the view drew it before batching: each atom's parts sent one after the other.
    void DrawImmediately() {
        glScreen2D& screen = *Engine->GLScreen();
        IDrawText& fonts = *Services->TextureFonts();
        const int font = fonts.FindFont("Arial", -12, false);
        screen.BeginScene();
        screen.FillRectangle({Model->Color.R, Model->Color.G, Model->Color.B}, 0, 0, float(Model->Size.X),
                             float(Model->Size.Y));
        for (TAtom* atom = Model->FirstChild; atom != nullptr; atom = atom->NextSibling) {
            const bool filled = atom->DrawFlags & kDrawFillOutline;
            const Vector3f colour{atom->Color.R, atom->Color.G, atom->Color.B};
            screen.PushMatrix();
            screen.Translate(float(atom->Location.X), float(atom->Location.Y), 0);
            const double degrees = atom->RotationAs * 180 / std::numbers::pi; // the atom keeps radians
            if (degrees != 0) screen.Rotate(float(degrees), 0, 0, 1);
            Matrix4d placed;
            screen.GetMatrix(placed);
            if (filled) screen.FillRectangle(colour, 0, 0, 1, 1);
            if (atom->RotationAs != 0) {
                screen.PushMatrix();
                Sprite->DrawAtPoint({0, 0}, false, 1, 1, 0);
                screen.PopMatrix();
            } else {
                const int px = screen.UnitToWindowX(atom->DrawOrigin2D.X), py = screen.UnitToWindowY(atom->DrawOrigin2D.Y);
                screen.SetPixelProjection();
                Sprite->Draw(px, py, false);
                screen.SetSceneProjection();
                screen.LoadMatrix(placed);
            }
            fonts.SetPosition(0, 0);
            fonts.DrawText(font, atom->Name, filled ? Vector3f{1 - colour.X, 1 - colour.Y, 1 - colour.Z} : colour, 1, 1,
                           0, 0, std::nullopt, std::nullopt, 1, false);
            screen.PopMatrix();
        }
        screen.EndScene();
    }

    std::vector<std::uint8_t> Frame() {
        Buffer.MakeCurrent();
        glFinish();
        return ReadBack(Buffer);
    }

    std::int32_t Icon = 0;
    ISprite* Sprite = nullptr; // the icon table keeps it
};

TEST_F(GL2DViewBatchTest, BatchedFrameIsTheFrameDrawnAtomByAtom) {
    MakeAtoms(200);
    OpenView();
    Engine->Paint();
    const std::vector<std::uint8_t> batched = Frame();
    DrawImmediately();
    const std::vector<std::uint8_t> immediate = Frame();
    ASSERT_EQ(batched.size(), immediate.size());
    int differing = 0, inked = 0;
    for (std::size_t i = 0; i < batched.size(); i += 3) {
        int most = 0;
        for (std::size_t c = 0; c < 3; ++c)
            most = std::max(most, std::abs(int(batched[i + c]) - int(immediate[i + c])));
        differing += most > 2;
        inked += immediate[i] != 255 || immediate[i + 1] != 255 || immediate[i + 2] != 255;
    }
    EXPECT_GT(inked, kSize * kSize / 4) << "the atoms cover the picture";
    // Rounding of the rasteriser may change a pixel at an edge by a shade; a change of order would
    // show widely. (An edge exactly on pixel centres may round the other way: a glyph then moves by
    // a pixel, which the places above avoid.)
    EXPECT_LE(differing, kSize * kSize / 1000) << differing << " pixels differ";
}

} // namespace
} // namespace kq::test
