/*
 * Renders materials and 3D models through 3D screens, shows the results as ordinary Qt pictures,
 * and hosts an OpenGL canvas for 2D previews. For list entries, control runs from the public
 * Create methods through BeginPreviews, a render method and EndPreviews, and the finished bitmap
 * lands in the entry's Preview. The panels work the other way round: Redraw draws the scene and
 * keeps it in Picture_, and paintEvent copies that picture to the window. The active screen is
 * state outside these classes, so 3D work is bracketed by PushActiveScreen and PopActiveScreen. A
 * model panel needs CreateScreen before it can draw anything.
 */
#include "environment/resources/resource_previews.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <numbers>

#include "environment/main/color_box.h"
#include "kernel/base/number_text.h"
#include "kernel/documents/resource_lists.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "views/gl/anim_globals.h"
#include "views/3d/screen3d.h"
#include "views/3d/window_presenter.h"

namespace kq {

TPreviewCreatorForm* gPreviewCreatorForm = nullptr;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The handle is the widget's address and not a native window handle, so it serves as a key: the
// screen settings and SetWindowPresenter must get the same value for one widget.
TWindowHandle HandleOf(const QWidget* widget) {
    return reinterpret_cast<TWindowHandle>(widget);
}

// Makes Screen current for the work of one scope and puts the screen active before back.
class TScreenScope {
public:
    explicit TScreenScope(IScreen& screen) {
        PushActiveScreen();
        try {
            screen.MakeCurrent();
        } catch (...) {
            // A constructor that throws gets no destructor call, so the push has to be undone
            // here.
            PopActiveScreen(true);
            throw;
        }
    }
    ~TScreenScope() { PopActiveScreen(true); }
    TScreenScope(const TScreenScope&) = delete;
    TScreenScope& operator=(const TScreenScope&) = delete;
};

// A camera with Z up that looks along +Y at pitch 90.
ICamera* NewPreviewCamera() {
    ICamera* camera = Views().AnimClassFactory().CreateCamera();
    camera->SetAxes({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    return camera;
}

// Makes and initialises a 3D screen with Settings and its camera; the camera's reference is let go.
IScreen3D* NewScreen(TScreen3DSettings settings, ICamera* camera) {
    // The settings are a by-value copy, so the caller's stay as they are. The caller must not use
    // its camera pointer after this call, whether it returns or throws.
    settings.Camera = camera;
    IScreen3D* screen = nullptr;
    try {
        screen = Views().AnimClassFactory().CreateScreen3D();
        screen->Initialize(settings);
    } catch (...) {
        // The screen is still null when CreateScreen3D itself threw; it exists when Initialize
        // failed.
        if (screen != nullptr) screen->Release();
        camera->Release();
        throw;
    }
    camera->Release();
    return screen;
}

float LargestSize(const IModel3D& model) {
    return std::max({model.BoundsSize.X, model.BoundsSize.Y, model.BoundsSize.Z});
}

void ShowScreenError(const std::string& prefix, const std::exception& error) {
    // The prefix goes before engine errors; other exceptions show their own text alone.
    Environment().ShowError(dynamic_cast<const EAnimEngine*>(&error) != nullptr ? prefix + error.what() : error.what());
}

} // namespace

QImage BitmapImage(const TBitmap& bitmap) {
    // Rows are packed at 3 bytes a pixel without padding, so a 100 x 100 picture needs 30000
    // bytes. The row length is passed to QImage because Qt otherwise assumes rows aligned to 4
    // bytes.
    const auto rowBytes = static_cast<qsizetype>(bitmap.Width) * 3;
    if (bitmap.Width <= 0 || bitmap.Height <= 0 ||
        bitmap.Pixels.size() < static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(bitmap.Height))
        return {};
    // A QImage built over foreign memory does not own it; copy() detaches the result from the
    // bitmap's buffer.
    return QImage(bitmap.Pixels.data(), bitmap.Width, bitmap.Height, rowBytes, QImage::Format_RGB888).copy();
}

// --- Preview creator ---

TPreviewCreatorForm::TPreviewCreatorForm(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
    setFixedSize(100, 100);
    // The callback captures this, which is why the destructor clears the presenter before anything
    // else.
    SetWindowPresenter(HandleOf(this), [this](const TBitmap& picture) {
        Shown_ = BitmapImage(picture);
        update();
    });
    // The first instance becomes the global one; later instances leave it alone, and the
    // destructor clears it just for the instance that holds it.
    if (gPreviewCreatorForm == nullptr) gPreviewCreatorForm = this;
}

TPreviewCreatorForm::~TPreviewCreatorForm() {
    SetWindowPresenter(HandleOf(this), nullptr);
    if (Screen_ != nullptr) Screen_->Release();
    if (gPreviewCreatorForm == this) gPreviewCreatorForm = nullptr;
}

void TPreviewCreatorForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!Shown_.isNull()) painter.drawImage(0, 0, Shown_);
}

void TPreviewCreatorForm::InitializeScreen(bool offScreen) {
    ICamera* camera = NewPreviewCamera();
    camera->SetFieldOfView(67.5f);
    camera->SetNearPlane(0.1f);
    TScreen3DSettings settings;
    settings.Window = HandleOf(this);
    settings.Width = settings.Height = 100;
    settings.BackgroundColor = {1, 1, 1};
    settings.Mirrored = true;
    settings.DoubleBuffered = false;
    settings.OffScreen = offScreen;
    // Both fields are set after NewScreen has succeeded. When both attempts of CreateScreen fail,
    // Screen_ stays null and the next BeginPreviews tries again.
    Screen_ = NewScreen(settings, camera);
    OffScreen_ = offScreen;
}

// Off screen first; where that cannot start, into this window.
void TPreviewCreatorForm::CreateScreen() {
    PushActiveScreen();
    try {
        try {
            InitializeScreen(true);
        } catch (...) {
            InitializeScreen(false);
        }
    } catch (...) {
        PopActiveScreen(true);
        throw;
    }
    PopActiveScreen(true);
}

// True means that Screen_ exists and rendering may start; each success is to be paired with
// EndPreviews. After a failure the error has already been shown.
bool TPreviewCreatorForm::BeginPreviews() {
    if (Screen_ == nullptr) {
        try {
            CreateScreen();
        } catch (const std::exception& error) {
            ShowScreenError("Could not create 3D screen for the creation of previews. ", error);
            return false;
        }
    }
    if (!OffScreen_) {
        show();
        setFocus();
        // Lets Qt handle the pending show and paint events before the first picture is drawn into
        // the window.
        QApplication::processEvents();
    }
    return true;
}

void TPreviewCreatorForm::EndPreviews() {
    if (!OffScreen_) hide();
}

void TPreviewCreatorForm::RenderMaterialPreview(std::int32_t id) {
    RMaterial* entry = Views().Materials().Modify(id);
    if (entry == nullptr || entry->Preview.Width > 0) return;
    try {
        TScreenScope scope(*Screen_);
        ICamera* camera = Screen_->CurrentCamera();
        // Model previews move the camera, so the sphere's viewpoint is set again unless the last
        // finished preview was a material too. The far plane a model left behind can stay, since
        // it is at least 500 and the camera stands just 2 units from the origin.
        if (LastKind_ != 1) {
            camera->SetPosition({0, -2, 0});
            camera->SetPitch(90);
        }
        Screen_->BeginScene();
        Screen_->SetMaterial(entry->Material);
        Screen_->DrawSphere(1, 1, 1, 2 * kPi, kPi);
        Screen_->EndScene();
        Screen_->CopyToBitmap(Bitmap_);
        // A width above 0 marks the entry as done, so later calls pass over it.
        entry->Preview = Bitmap_;
        LastKind_ = 1;
    } catch (const std::exception&) {
        // The entry stays without a preview; the lists show their "no preview" picture instead.
    }
}

void TPreviewCreatorForm::RenderModelPreview(std::int32_t id) {
    R3DModel* entry = Views().Models3D().Modify(id);
    if (entry == nullptr || entry->Preview.Width > 0 || entry->Model == nullptr) return;
    try {
        TScreenScope scope(*Screen_);
        ICamera* camera = Screen_->CurrentCamera();
        camera->SetPitch(90);
        // The fit depends on the size and shape of each model, so unlike the material viewpoint it
        // is worked out anew every time.
        camera->SetPosition(FitCameraToModel(*entry->Model, camera->FieldOfView(), camera->NearPlane(), 1));
        // The far plane grows with the model but has a floor: a largest side of 50 gives 200 and
        // so 500, a side of 300 gives 1200.
        camera->SetFarPlane(std::max(4 * LargestSize(*entry->Model), 500.0f));
        Screen_->BeginScene();
        entry->Model->Draw();
        Screen_->EndScene();
        Screen_->CopyToBitmap(Bitmap_);
        entry->Preview = Bitmap_;
        LastKind_ = 2;
    } catch (const std::exception&) {
        // As with materials: no preview.
    }
}

// Walks the list by id until 0 and puts off BeginPreviews until an entry without a preview turns
// up, so a complete list neither creates a screen nor shows the window. If the start fails, the
// walk ends after one error message instead of one for each entry.
template <class List>
void TPreviewCreatorForm::CreateMissing(List& list, void (TPreviewCreatorForm::*render)(std::int32_t)) {
    bool begun = false;
    for (std::int32_t id = list.First(); id != 0; id = list.Next()) {
        if (list.Get(id)->Preview.Width > 0) continue;
        if (!begun) {
            if (!BeginPreviews()) return;
            begun = true;
        }
        // Rendering walks no list, so the walk's position stays.
        (this->*render)(id);
    }
    if (begun) EndPreviews();
}

void TPreviewCreatorForm::CreateMissingMaterialPreviews() {
    CreateMissing(Views().Materials(), &TPreviewCreatorForm::RenderMaterialPreview);
}

void TPreviewCreatorForm::CreateMissingModelPreviews() {
    CreateMissing(Views().Models3D(), &TPreviewCreatorForm::RenderModelPreview);
}

void TPreviewCreatorForm::CreateMaterialPreview(std::int32_t id) {
    if (!BeginPreviews()) return;
    RenderMaterialPreview(id);
    EndPreviews();
}

void TPreviewCreatorForm::CreateModelPreview(std::int32_t id) {
    if (!BeginPreviews()) return;
    RenderModelPreview(id);
    EndPreviews();
}

// --- Panels of a 3D screen ---

T3DScreenPanel::T3DScreenPanel(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole rectangle itself, so Qt need not erase the background first,
    // which would flicker on redraws.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

T3DScreenPanel::~T3DScreenPanel() {
    if (Screen_ != nullptr) Screen_->Release();
}

void T3DScreenPanel::MakeScreen(ICamera* camera) {
    PushActiveScreen();
    try {
        TScreen3DSettings settings;
        settings.Window = HandleOf(this);
        // A panel without any extent yet still gets a screen of 1 x 1 pixel.
        settings.Width = std::max(width(), 1);
        settings.Height = std::max(height(), 1);
        settings.BackgroundColor = {1, 1, 1};
        settings.Mirrored = true;
        settings.DoubleBuffered = true;
        Screen_ = NewScreen(settings, camera);
    } catch (const std::exception& error) {
        // A null screen is the mark of failure that Redraw, Snapshot and the mouse handlers test
        // for.
        Screen_ = nullptr;
        ShowScreenError("Could not create preview window, error: ", error);
    }
    PopActiveScreen(true);
}

void T3DScreenPanel::Redraw() {
    OnScreen([this](IScreen3D& screen) {
        FitScreenToPanel();
        screen.BeginScene();
        DrawScene();
        screen.EndScene();
        // Taken while the screen is still current. If drawing throws before this, the last good
        // picture stays and is painted again.
        Picture_ = BitmapImage(*screen.GetBitmap());
    });
    update();
}

// Unlike Redraw this leaves Picture_ alone and lets exceptions pass to the caller. The returned
// copy is made before the scope gives the active screen back.
TBitmap T3DScreenPanel::Snapshot() {
    if (Screen_ == nullptr) return {};
    TScreenScope scope(*Screen_);
    FitScreenToPanel();
    Screen_->BeginScene();
    DrawScene();
    Screen_->EndScene();
    return *Screen_->GetBitmap();
}

void T3DScreenPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!Picture_.isNull()) painter.drawImage(0, 0, Picture_);
}

// Needs a screen, which the callers have checked. It runs before BeginScene so that the drawing
// has the panel's present size.
void T3DScreenPanel::FitScreenToPanel() {
    Screen_->SetWidth(std::max(width(), 1));
    Screen_->SetHeight(std::max(height(), 1));
}

void T3DScreenPanel::OnScreen(const std::function<void(IScreen3D& screen)>& work) {
    if (Screen_ == nullptr) return;
    try {
        TScreenScope scope(*Screen_);
        work(*Screen_);
    } catch (const std::exception& error) {
        Environment().ShowError(error.what());
    }
}

void T3DScreenPanel::resizeEvent(QResizeEvent*) {
    Redraw();
}

// --- Model panel ---

T3DModelPanel::~T3DModelPanel() {
    // This runs before the base destructor, so the model is let go before the screen.
    if (Model_ != nullptr) Model_->Release();
}

void T3DModelPanel::CreateScreen() {
    ICamera* camera = NewPreviewCamera();
    camera->SetPitch(90);
    // The camera is fitted before MakeScreen because that call gives up the reference to it.
    FitCamera(*camera);
    MakeScreen(camera);
}

// Undoes the user's moving and zooming. Field of view and near plane come first, as the fit reads
// them back from the camera. Pitch is left alone; CreateScreen has set it to 90.
void T3DModelPanel::FitCamera(ICamera& camera) {
    camera.SetRoll(0);
    camera.SetYaw(0);
    camera.SetFieldOfView(67.5f);
    camera.SetNearPlane(0.1f);
    if (Model_ == nullptr) return;
    Centre_ = GetModelCentre(*Model_);
    camera.SetPosition(FitCameraToModel(*Model_, camera.FieldOfView(), camera.NearPlane(), 1));
    camera.SetFarPlane(std::max(4 * LargestSize(*Model_), 500.0f));
    // Ties mouse speed to model size: a largest side of 200 gives a step of 2, so zooming moves 2
    // units a pixel and dragging 0.6.
    ZoomStep_ = 0.01f * LargestSize(*Model_);
}

void T3DModelPanel::SetModel(IModel3D* model) {
    // The new reference is taken before the old one is dropped; otherwise passing the model
    // already shown could destroy it in between. Null clears the panel.
    if (model != nullptr) model->AddRef();
    if (Model_ != nullptr) Model_->Release();
    Model_ = model;
    AngleX_ = AngleY_ = AngleZ_ = 0;
    if (Screen_ != nullptr) FitCamera(*Screen_->CurrentCamera());
    Redraw();
}

// The model turns about its own centre.
void T3DModelPanel::DrawScene() {
    if (Model_ == nullptr) return;
    if (!Turned_) return Model_->Draw();
    // The transformations reach the model in reverse order: centre to the origin, turns about Z, Y
    // and X, then back. The push and pop keep them out of the next drawing. AngleZ_ stays 0, since
    // the mouse changes just X and Y.
    Screen_->PushMatrix();
    Screen_->Translate(Centre_.X, Centre_.Y, Centre_.Z);
    Screen_->Rotate(AngleX_, 1, 0, 0);
    Screen_->Rotate(AngleY_, 0, 1, 0);
    Screen_->Rotate(AngleZ_, 0, 0, 1);
    Screen_->Translate(-Centre_.X, -Centre_.Y, -Centre_.Z);
    Model_->Draw();
    Screen_->PopMatrix();
}

// Refits the camera, so the user's moving and zooming are lost, while the angles are merely
// skipped through Turned_ and return with the next Redraw. Turned_ must be put back on the error
// path too, or the panel would stop turning.
TBitmap T3DModelPanel::GetSnapshot() {
    if (Screen_ == nullptr) return {};
    FitCamera(*Screen_->CurrentCamera());
    Turned_ = false;
    try {
        TBitmap picture = Snapshot();
        Turned_ = true;
        return picture;
    } catch (...) {
        Turned_ = true;
        throw;
    }
}

void T3DModelPanel::mousePressEvent(QMouseEvent* event) {
    if (Screen_ == nullptr) return;
    const Qt::MouseButtons buttons = event->buttons();
    // buttons() includes the button just pressed. With left held and right pressed now, both bits
    // are set and the mode becomes 1; right alone gives 3.
    const bool zoom = (buttons & Qt::LeftButton && buttons & Qt::RightButton) || buttons == Qt::MiddleButton;
    if (event->button() == Qt::LeftButton)
        MouseMode_ = zoom ? 1 : 2;
    else if (event->button() == Qt::RightButton)
        MouseMode_ = zoom ? 1 : 3;
    else if (zoom)
        MouseMode_ = 1;
    LastX_ = event->position().toPoint().x();
    LastY_ = event->position().toPoint().y();
    // Keeps the moves coming to this panel when the pointer leaves it during a drag; the release
    // handler ends the grab.
    grabMouse();
}

void T3DModelPanel::mouseMoveEvent(QMouseEvent* event) {
    if (Screen_ == nullptr) return;
    const int x = event->position().toPoint().x(), y = event->position().toPoint().y();
    // Old minus new, so dx is positive to the left and dy positive upwards. Dragging up 10 pixels
    // with a step of 2 moves the camera by 20 in zoom mode; in rotate mode it adds 3 to AngleX_.
    const float dx = static_cast<float>(LastX_ - x), dy = static_cast<float>(LastY_ - y);
    ICamera* camera = Screen_->CurrentCamera();
    switch (MouseMode_) {
    case 1:
        camera->MoveBy(0, 0, dy * ZoomStep_);
        break;
    case 2:
        camera->MoveBy(-dx * ZoomStep_ * 0.3f, -dy * ZoomStep_ * 0.3f, 0);
        break;
    case 3:
        AngleX_ += dy * 0.3f;
        AngleY_ += dx * 0.3f;
        break;
    default:
        break;
    }
    Redraw();
    LastX_ = x;
    LastY_ = y;
}

void T3DModelPanel::mouseReleaseEvent(QMouseEvent*) {
    // Letting go of one button ends the drag even if another is still down; the next press chooses
    // a mode again.
    MouseMode_ = 0;
    releaseMouse();
}

// --- 3D preview window ---

TPreviewForm3D::TPreviewForm3D(QWidget* owner) : QWidget(owner, Qt::Tool), Client_(new QWidget(this)) {
    setWindowTitle("Preview");
    resize(520, 389);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Client_);
    int top = 4;
    for (const char* text : {"Move: Drag with left mouse button ", "Rotate: Drag with right mouse button ",
                             "Zoom: Drag up with left and right mouse button down"}) {
        auto* hint = new QLabel(text, Client_);
        // White on a dark band, so that the texts stay readable over the white picture.
        hint->setStyleSheet("color: white; background: rgba(64, 64, 64, 160); padding: 1px 3px;");
        // The hints are in no layout, so they need their size set here, before height() places the
        // next one.
        hint->adjustSize();
        hint->move(4, top);
        top += hint->height() + 2;
        Hints_.push_back(hint);
    }
}

void TPreviewForm3D::SetupPanel() {
    Panel_ = new T3DModelPanel(Client_);
    // The size is set before CreateScreen, which makes the screen in the panel's size.
    Panel_->setGeometry(Client_->rect());
    Panel_->CreateScreen();
    Panel_->show();
    // The panel was created after the hints and would cover them.
    for (QLabel* hint : Hints_) hint->raise();
}

void TPreviewForm3D::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (Panel_ != nullptr) Panel_->setGeometry(Client_->rect());
}

void TPreviewForm3D::SetModel(IModel3D* model) {
    if (Panel_ != nullptr) Panel_->SetModel(model);
}

std::optional<TBitmap> TPreviewForm3D::GetSnapshot() {
    if (Panel_ == nullptr) return std::nullopt;
    // Snapshot draws at the panel's size, so the panel is first shrunk to that of a preview. The
    // next resizeEvent fits it to the client area again.
    Panel_->setGeometry(0, 0, 100, 100);
    return Panel_->GetSnapshot();
}

// --- 2D preview window ---

// The OpenGL surface the owner of the preview draws into.
class TPreview2DForm::TCanvas : public QWindow {
public:
    explicit TCanvas(TPreview2DForm& form) : Form_(form) { setSurfaceType(QSurface::OpenGLSurface); }

protected:
    void exposeEvent(QExposeEvent*) override {
        // Qt sends this event on hiding as well, so isExposed() is checked. OnPaint may still be
        // unset.
        if (isExposed() && Form_.OnPaint) Form_.OnPaint();
    }
    void resizeEvent(QResizeEvent*) override {
        // OnResize runs first so that the owner knows the new size when it paints, and it runs
        // even while the canvas is not exposed.
        if (Form_.OnResize) Form_.OnResize(width(), height());
        if (isExposed() && Form_.OnPaint) Form_.OnPaint();
    }

private:
    TPreview2DForm& Form_;
};

TPreview2DForm::TPreview2DForm(QWidget* owner, std::int32_t backgroundColor, float initialZoom, float maxZoom)
    : QWidget(owner, Qt::Tool), MaxZoom(maxZoom), tbZoom(new QSlider(Qt::Horizontal)),
      lbZoomFactor(new QLabel("1.0x")), pnBgColor(new TColorBox), Canvas_(new TCanvas(*this)) {
    setWindowTitle("Preview");
    resize(494, 281);
    auto* panel = new QWidget;
    auto* row = new QHBoxLayout(panel);
    row->addWidget(new QLabel("Zoom"));
    tbZoom->setRange(0, 100);
    tbZoom->setTickPosition(QSlider::TicksBelow);
    tbZoom->setTickInterval(10);
    row->addWidget(tbZoom, 1);
    row->addWidget(lbZoomFactor);
    row->addWidget(new QLabel("Background Color"));
    row->addWidget(pnBgColor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    // The container takes over ownership of the canvas window.
    layout->addWidget(QWidget::createWindowContainer(Canvas_, this), 1);
    pnBgColor->Select(backgroundColor);
    // A start zoom of 2 with a maximum of 10 gives 0.2 and slider position 20; a zoom of 0 gives
    // the left end.
    const float fraction = initialZoom != 0 ? initialZoom / MaxZoom : 0;
    tbZoom->setValue(static_cast<int>((tbZoom->maximum() - tbZoom->minimum()) * fraction + tbZoom->minimum()));
    // Connected after the start value is set, so that value does not run ZoomChanged.
    connect(tbZoom, &QSlider::valueChanged, this, &TPreview2DForm::ZoomChanged);
    pnBgColor->OnChange = [this](std::int32_t color) {
        if (OnBackgroundColor) OnBackgroundColor(color);
    };
}

// Maps the position linearly to 0..MaxZoom: position 25 with a maximum of 8 reports a zoom of 2.
void TPreview2DForm::ZoomChanged(int position) {
    const float range = static_cast<float>(tbZoom->maximum() - tbZoom->minimum());
    const float zoom = static_cast<float>(position - tbZoom->minimum()) / range * MaxZoom;
    lbZoomFactor->setText(QString::fromStdString(FormatFixed(zoom, 2) + "x"));
    if (OnZoom) OnZoom(zoom);
}

// Works through the slider, so the label and OnZoom follow by way of ZoomChanged, and just when
// the position changes. The position is cut to a whole number: zoom 1 of 3 becomes 33 and is
// reported as 0.99. The slider limits values outside its range. MaxZoom must not be 0.
void TPreview2DForm::SetZoom(float zoom) {
    tbZoom->setValue(
        static_cast<int>(zoom / MaxZoom * (tbZoom->maximum() - tbZoom->minimum()) + tbZoom->minimum()));
}

} // namespace kq
