#pragma once
// Resources shown outside the model views: the hidden window that renders the 100 x 100 previews
// of materials (a sphere) and 3D models, the panel that shows one 3D model and lets the user move,
// turn and zoom it, the tool window that holds that panel for the 3D model editor, and the 2D
// preview window with its zoom bar and background colour for the icon and texture editor.

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "kernel/services/view_services.h"

class QLabel;
class QSlider;
class QWindow;

namespace kq {

class TColorBox;

// A copy of the picture as a Qt image; none for an empty picture or one whose pixels fall short.
QImage BitmapImage(const TBitmap& bitmap);

// Renders the previews that entries of the material and 3D model lists lack. An entry that has a
// preview keeps it. The screen is made at the first preview and kept; it draws off screen, and
// into this window (shown while it renders) where off-screen drawing cannot start.
class TPreviewCreatorForm : public QWidget {
public:
    explicit TPreviewCreatorForm(QWidget* owner = nullptr);
    ~TPreviewCreatorForm() override;

    void CreateMissingMaterialPreviews();
    void CreateMissingModelPreviews();
    void CreateMaterialPreview(std::int32_t id);
    void CreateModelPreview(std::int32_t id);

    // 255 before the first preview, 1 after a material, 2 after a model.
    std::uint8_t LastKind() const { return LastKind_; }
    bool RendersOffScreen() const { return OffScreen_; }
    IScreen3D* Screen() const { return Screen_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void CreateScreen();
    bool BeginPreviews();
    void EndPreviews();
    void RenderMaterialPreview(std::int32_t id);
    void RenderModelPreview(std::int32_t id);
    template <class List> void CreateMissing(List& list, void (TPreviewCreatorForm::*render)(std::int32_t));
    void InitializeScreen(bool offScreen);

    IScreen3D* Screen_ = nullptr;
    TBitmap Bitmap_;
    std::uint8_t LastKind_ = 255;
    bool OffScreen_ = true;
    QImage Shown_;
};

// The instance made at start-up; nil until then.
extern TPreviewCreatorForm* gPreviewCreatorForm;

// A 3D screen shown in a panel: the screen draws off screen at the panel's size and the panel
// shows the last picture. Without a screen the panel stays white.
class T3DScreenPanel : public QWidget {
public:
    ~T3DScreenPanel() override;
    IScreen3D* Screen() const { return Screen_; }
    const QImage& Picture() const { return Picture_; }
    // Draws the scene into Picture and repaints.
    void Redraw();

protected:
    explicit T3DScreenPanel(QWidget* parent);
    // A white, mirrored screen of the panel's size with Camera (whose reference it takes over); an
    // error is shown with "Could not create preview window, error: " and leaves the panel without one.
    void MakeScreen(ICamera* camera);
    // The scene at the panel's size as a picture; empty without a screen.
    TBitmap Snapshot();
    virtual void DrawScene() = 0;
    // Work with the screen current (and the screen active before put back); an error is shown.
    void OnScreen(const std::function<void(IScreen3D& screen)>& work);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    IScreen3D* Screen_ = nullptr;

private:
    void FitScreenToPanel();
    QImage Picture_;
};

// One 3D model on a white background. The left button drags the model, the right one turns it about
// its centre, both (or the middle one) zoom.
class T3DModelPanel : public T3DScreenPanel {
public:
    explicit T3DModelPanel(QWidget* parent = nullptr) : T3DScreenPanel(parent) {}
    ~T3DModelPanel() override;

    void CreateScreen();
    void SetModel(IModel3D* model);
    // The model from the fitted camera, without the user's turning; empty without a screen.
    TBitmap GetSnapshot();
    void FitCamera(ICamera& camera);

    IModel3D* Model() const { return Model_; }
    float AngleX() const { return AngleX_; }
    float AngleY() const { return AngleY_; }
    float ZoomStep() const { return ZoomStep_; }

protected:
    void DrawScene() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    IModel3D* Model_ = nullptr;
    Vector3f Centre_;
    float AngleX_ = 0, AngleY_ = 0, AngleZ_ = 0;
    bool Turned_ = true; // false while a snapshot is drawn
    float ZoomStep_ = 0;
    std::uint8_t MouseMode_ = 0; // 0 none, 1 zoom, 2 move, 3 rotate
    int LastX_ = 0, LastY_ = 0;
};

// The tool window "Preview" of the 3D model editor.
class TPreviewForm3D : public QWidget {
public:
    explicit TPreviewForm3D(QWidget* owner = nullptr);
    void SetupPanel();
    void SetModel(IModel3D* model);
    // Nothing without a panel.
    std::optional<TBitmap> GetSnapshot();
    T3DModelPanel* Panel() const { return Panel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* Client_;
    T3DModelPanel* Panel_ = nullptr;
    std::vector<QLabel*> Hints_;
};

// The tool window "Preview" of the icon and texture editor, which draws into its OpenGL Canvas itself:
// OnPaint runs when the canvas shows, OnResize (with the new size in pixels) when it changes size.
class TPreview2DForm : public QWidget {
public:
    TPreview2DForm(QWidget* owner, std::int32_t backgroundColor, float initialZoom, float maxZoom);
    void SetZoom(float zoom);
    QWindow* Canvas() const { return Canvas_; }
    QSlider* ZoomBar() const { return tbZoom; }
    QLabel* ZoomFactorLabel() const { return lbZoomFactor; }
    TColorBox* BackgroundBox() const { return pnBgColor; }

    float MaxZoom;
    std::function<void(float zoom)> OnZoom;
    std::function<void(std::int32_t color)> OnBackgroundColor;
    std::function<void()> OnPaint;
    std::function<void(int width, int height)> OnResize;

private:
    class TCanvas;
    void ZoomChanged(int position);
    QSlider* tbZoom;
    QLabel* lbZoomFactor;
    TColorBox* pnBgColor;
    QWindow* Canvas_;
};

} // namespace kq
