// Times one frame of 10,000 icons with names on the 2D screen (a 32 x 32 sprite and a text each,
// drawn through glSprite::DrawAtPoint and glTextureFonts::DrawText) against two bare OpenGL loops
// on the same context: one draws the same textured quads and glyph quads from the same textures in
// immediate mode, the other batched (every icon quad in one vertex array drawn with one call on the
// icon's texture, every glyph quad in another drawn with one call on the glyph page); then one frame
// of the 2D view of a model of 10,000 atoms with the same icon and their names.
// Prints "name value" lines: milliseconds per frame (mean over N frames, argument 1, default 10),
// the process's CPU milliseconds per frame (the rasteriser's threads included) of the batched loop
// and the view, and the 2D view's frames per second. Argument 2: a PNG file that receives the view's
// last frame.
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "kernel/services/service_registry.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_tree.h"
#include "views/gl/anim_globals.h"
#include "views/services/gl_view_services.h"
#include "views/gl/offscreen_buffer.h"
#include "views/gl/ogl_globals.h"
#include "views/2d/screen_2d.h"
#include "views/2d/sprite.h"
#include "views/2d/texture_fonts.h"
#include "views/2d/view_2d.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kIcons = 10000, kWidth = 1024, kHeight = 768;

// CPU time of the whole process (the rasteriser's threads with it), in milliseconds.
double ProcessCpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall-clock milliseconds per frame; CpuMs receives the process's CPU milliseconds per frame,
// which a machine busy with other work stretches less.
template <class F> double MeanMilliseconds(int frames, F&& frame, double* cpuMs = nullptr) {
    frame(); // warm up: glyphs and textures made once
    glFinish();
    const auto start = Clock::now();
    const double cpuStart = ProcessCpuMilliseconds();
    for (int i = 0; i < frames; ++i) {
        frame();
        glFinish();
    }
    if (cpuMs != nullptr) *cpuMs = (ProcessCpuMilliseconds() - cpuStart) / frames;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

kq::TBitmap IconBitmap() {
    kq::TBitmap bitmap;
    bitmap.Width = bitmap.Height = 32;
    bitmap.Pixels.assign(32 * 96, 0);
    for (std::size_t i = 0; i < bitmap.Pixels.size(); ++i)
        bitmap.Pixels[i] = static_cast<std::uint8_t>(i * 7);
    return bitmap;
}

struct TIcon {
    float X, Y;
    std::string Name;
};

struct TCorner {
    float X, Y, S, T;
};

// The glyph quads of the icon's name under the icon, in drawing order: Quad(glyph, corners).
template <class F> void ForEachGlyphQuad(const TIcon& icon, const kq::RTextureFont& glyphs, F&& quad) {
    float pen = icon.X;
    const float top = icon.Y + 32;
    for (unsigned char ch : icon.Name) {
        const kq::TABCWidth& abc = glyphs.Abc(ch);
        pen += float(abc.A);
        const kq::RFontGlyph& g = glyphs.Glyphs[static_cast<std::size_t>(glyphs.GlyphOf[ch]) - 1];
        const float right = pen + float(abc.B), bottom = top + float(g.Height);
        quad(g, std::array<TCorner, 4>{{{pen, top, g.S, g.T},
                                         {pen, bottom, g.S, g.T + g.TExtent},
                                         {right, bottom, g.S + g.SExtent, g.T + g.TExtent},
                                         {right, top, g.S + g.SExtent, g.T}}});
        pen += float(abc.B + abc.C);
    }
}

// Draws Corners (four a quad) with one vertex-array call on the bound texture.
void DrawQuads(const std::vector<TCorner>& corners) {
    glVertexPointer(2, GL_FLOAT, sizeof(TCorner), &corners[0].X);
    glTexCoordPointer(2, GL_FLOAT, sizeof(TCorner), &corners[0].S);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(corners.size()));
}

// The bare loop batched: every icon's quad in one vertex array drawn with one call on the icon's
// texture, then every glyph's quad in another, drawn with one call on the glyph page (all names
// fit on one page), the arrays filled anew each frame.
void DrawBatched(const std::vector<TIcon>& icons, const kq::glSprite& sprite, const kq::RTextureFont& glyphs) {
    static std::vector<TCorner> iconCorners, glyphCorners;
    iconCorners.clear();
    glyphCorners.clear();
    for (const TIcon& icon : icons) {
        for (const kq::TSpriteCorner& c : sprite.Tiles[0])
            iconCorners.push_back({icon.X + c.X * 32, icon.Y + c.Y * 32, c.S, c.T});
        ForEachGlyphQuad(icon, glyphs, [](const kq::RFontGlyph&, const std::array<TCorner, 4>& corners) {
            glyphCorners.insert(glyphCorners.end(), corners.begin(), corners.end());
        });
    }
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glColor3f(1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, sprite.Textures[0]);
    DrawQuads(iconCorners);
    glEnable(GL_ALPHA_TEST);
    glColor3f(0, 0, 0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(glyphs.Pages[0].TextureName));
    DrawQuads(glyphCorners);
    glDisable(GL_ALPHA_TEST);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
}

// The 2D view of a model of 10,000 atoms (icon and name each, on a 100 x 100 grid as above).
double ViewMilliseconds(int frames, kq::glPBuffer& buffer, double& cpuMs, const char* pictureFile) {
    auto services = std::make_unique<kq::TGLViewServices>();
    kq::TGLViewServices& views = *services;
    auto previous = kq::InstallViewServices(std::move(services));
    views.Layers().RegisterLayer("Default", kq::kLayerVisible, 1);
    views.SetTextureFonts(views.AnimClassFactory().CreateDrawText());
    QTemporaryDir folder;
    QImage picture(32, 32, QImage::Format_RGB888);
    picture.fill(Qt::darkCyan);
    const QString file = folder.filePath(QStringLiteral("icon.bmp"));
    picture.save(file);
    const std::int32_t icon = views.Icons2D().AddIcon(file.toStdString(), "icon", {});
    kq::TAtomHandler atoms; // disposes the model's tree when the run ends
    kq::TAtom* model = kq::NewAtomRecord();
    model->Name = "Model";
    atoms.MainRoot = model;
    for (int i = 0; i < kIcons; ++i) {
        kq::TAtom* atom = kq::NewAtomRecord();
        atom->Name = "Atom" + std::to_string(i);
        atom->Location = {float(i % 100) * 10, float(i / 100) * 7.5f, 0};
        atom->Icon = icon;
        atom->DrawFlags = kq::kDrawIcon | kq::kDrawName;
        kq::AppendChild(*model, *atom);
    }
    auto* view = static_cast<kq::T2DViewEngine*>(views.Registry().CreateDrawEngine(kq::TEngineKind::TwoD, model));
    kq::R2DInfo info;
    info.OffscreenContext = buffer.Context;
    info.OffscreenWidth = kWidth;
    info.OffscreenHeight = kHeight;
    view->Open(info);
    const double ms = MeanMilliseconds(frames, [&] { view->Paint(); }, &cpuMs);
    if (pictureFile != nullptr) {
        const std::unique_ptr<kq::TBitmap> frame = view->Screen2D()->GetBitmap();
        QImage(frame->Pixels.data(), frame->Width, frame->Height, frame->Width * 3, QImage::Format_RGB888)
            .save(QString::fromLocal8Bit(pictureFile));
    }
    views.Registry().DestroyDrawEngine(view->WindowKey());
    kq::InstallViewServices(std::move(previous));
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 10;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    kq::InitOpenGL();
    kq::glPBuffer buffer;
    buffer.Init(kWidth, kHeight);
    buffer.MakeCurrent();
    {
        kq::glScreen2D screen;
        kq::TScreen2DSettings settings;
        settings.Width = kWidth;
        settings.Height = kHeight;
        settings.OffscreenContext = buffer.Context;
        screen.Initialize(settings);
        kq::glSprite sprite;
        sprite.LoadFromBitmap(IconBitmap());
        kq::glTextureFonts fonts;
        const int font = fonts.AddFont("Arial", 13, false);
        std::vector<TIcon> icons;
        for (int i = 0; i < kIcons; ++i)
            icons.push_back({float(i % 100) * 10, float(i / 100) * 7.5f, "Atom" + std::to_string(i)});

        const double screenMs = MeanMilliseconds(frames, [&] {
            screen.BeginScene();
            for (const TIcon& icon : icons) {
                glPushMatrix();
                sprite.DrawAtPoint({icon.X, icon.Y}, false, 1, 1, 0);
                glPopMatrix();
                fonts.SetPosition(icon.X, icon.Y + 32);
                fonts.DrawText(font, icon.Name, {0, 0, 0}, 1, 1, 0, 0, std::nullopt, std::nullopt, 1, false);
            }
            screen.EndScene();
        });

        const kq::RTextureFont& glyphs = fonts.Font(font);
        const double bareMs = MeanMilliseconds(frames, [&] {
            screen.BeginScene();
            glEnable(GL_TEXTURE_2D);
            glEnable(GL_ALPHA_TEST);
            for (const TIcon& icon : icons) {
                glColor3f(1, 1, 1);
                glBindTexture(GL_TEXTURE_2D, sprite.Textures[0]);
                glBegin(GL_QUADS);
                for (const kq::TSpriteCorner& c : sprite.Tiles[0]) {
                    glTexCoord2f(c.S, c.T);
                    glVertex2f(icon.X + c.X * 32, icon.Y + c.Y * 32);
                }
                glEnd();
                glColor3f(0, 0, 0);
                ForEachGlyphQuad(icon, glyphs, [&](const kq::RFontGlyph& g, const std::array<TCorner, 4>& corners) {
                    glBindTexture(
                        GL_TEXTURE_2D,
                        static_cast<GLuint>(glyphs.Pages[static_cast<std::size_t>(g.Page)].TextureName));
                    glBegin(GL_QUADS);
                    for (const TCorner& c : corners) {
                        glTexCoord2f(c.S, c.T);
                        glVertex2f(c.X, c.Y);
                    }
                    glEnd();
                });
            }
            glDisable(GL_ALPHA_TEST);
            glDisable(GL_TEXTURE_2D);
        });
        double batchedCpuMs = 0;
        const double batchedMs = MeanMilliseconds(
            frames,
            [&] {
                screen.BeginScene();
                DrawBatched(icons, sprite, glyphs);
            },
            &batchedCpuMs);
        std::printf("backend %s\n", kq::gGLPlatform->Name().c_str());
        std::printf("screen2d-icons-ms %.2f\n", screenMs);
        std::printf("bare-gl-icons-ms %.2f\n", bareMs);
        std::printf("ratio %.2f\n", screenMs / bareMs);
        std::printf("batched-gl-icons-ms %.2f\n", batchedMs);
        std::printf("batched-gl-icons-cpu-ms %.2f\n", batchedCpuMs);
    }
    double viewCpuMs = 0;
    const double viewMs = ViewMilliseconds(frames, buffer, viewCpuMs, argc > 2 ? argv[2] : nullptr);
    std::printf("view2d-atoms-ms %.2f\n", viewMs);
    std::printf("view2d-atoms-cpu-ms %.2f\n", viewCpuMs);
    std::printf("view2d-fps %.1f\n", 1000 / viewMs);
    buffer.ReleaseBuffer();
    kq::DoneOpenGL();
    return 0;
}
