#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <string>
#include <utility>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/files/bounded_input.h"
#include "tests/environment/window_script_fixture.h"

namespace kq {
namespace {

class RunControlWindowTest : public WindowScriptTest {
protected:
    TformRun& Window() { return Env().RunWindow(); }
};

TEST_F(RunControlWindowTest, ButtonsDriveTheModel) {
    Run("CreateModel");
    Run("CreateEvent(5, Model, 0)");
    Window().RunButton().click();
    EXPECT_TRUE(gSimulator->Running);
    EXPECT_TRUE(Window().RunButton().isChecked());
    Window().RunButton().click(); // a click does not release it
    EXPECT_TRUE(Window().RunButton().isChecked());
    Window().StopButton().click();
    EXPECT_FALSE(gSimulator->Running);
    EXPECT_FALSE(Window().RunButton().isChecked());
    EXPECT_EQ(Window().StatusLine().text().toStdString(), GetLangText(4106));
    Window().StepButton().click();
    EXPECT_EQ(gSimulator->Time, 5);
    EXPECT_FALSE(Window().RunButton().isChecked());
    EXPECT_EQ(Window().StatusLine().text().toStdString(), GetLangText(4107));
    Window().ResetButton().click();
    EXPECT_EQ(gSimulator->Time, 0);
    EXPECT_EQ(Window().StatusLine().text().toStdString(), GetLangText(4104));
}

TEST_F(RunControlWindowTest, SliderAndRunTypesShowTheController) {
    EXPECT_TRUE(Window().Slider().isVisibleTo(&Window()));
    EXPECT_EQ(Window().Slider().value(), 6);
    Window().Slider().setValue(50);
    EXPECT_DOUBLE_EQ(Env().Run().SpeedFactor(), 6250);
    Env().Run().SetSpeedSlider(6000);
    EXPECT_EQ(Window().Slider().value(), 49);
    Window().RunTypes().setCurrentIndex(0);
    emit Window().RunTypes().activated(0);
    EXPECT_EQ(Env().Run().SpeedFactor(), TRunController::kAsFastAsPossible);
    EXPECT_FALSE(Window().Slider().isVisibleTo(&Window()));
    Env().Run().doRunChangeTo(TRunController::kSynchronisedType);
    EXPECT_EQ(Window().RunTypes().currentIndex(), TRunController::kSynchronisedType);
    EXPECT_TRUE(Env().Run().Synchronised());
}

// The client area is 237 x 47 pixels: the five buttons side by side from the left edge (Run at 26,
// Record at 101), the run-type list to the right edge, the status line or the slider across the
// bottom.
TEST_F(RunControlWindowTest, ItsControlsStandWhereItsFormPutsThem) {
    EXPECT_EQ(Window().size(), QSize(237, 47));
    EXPECT_EQ(Window().RunButton().geometry(), QRect(26, 1, 25, 25));
    EXPECT_EQ(Window().RecordButton().geometry(), QRect(101, 1, 25, 25));
    EXPECT_EQ(Window().RunTypes().geometry(), QRect(126, 1, 110, 25));
    EXPECT_EQ(Window().StatusLine().geometry(), QRect(0, 26, 237, 21));
    EXPECT_EQ(Window().Slider().geometry(), Window().StatusLine().geometry());
}

// The speed of run types 3 to 5 is asked in the number input box, under its own caption.
TEST_F(RunControlWindowTest, TheSpeedIsAskedInTheNumberInputBox) {
    QString caption;
    QTimer::singleShot(0, [&caption] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        caption = box->windowTitle();
        box->reject();
    });
    Env().Run().doRunChangeTo(TRunController::kSeconds);
    EXPECT_EQ(caption.toStdString(), GetLangText(kInputNumberCaptionText));
}

// Answers the boxes that come up while it lives, each as it shows: an input box gets the next typed
// text and OK (Cancel when no text is left), a message box OK, its text noted.
class TBoxAnswers {
public:
    explicit TBoxAnswers(std::vector<QString> typed) : Typed_(std::move(typed)) {
        QObject::connect(&Timer_, &QTimer::timeout, [this] { AnswerTheBoxShown(); });
        Timer_.start(10);
    }
    std::vector<std::string> Warnings;

private:
    void AnswerTheBoxShown() {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || !box->isVisible()) return;
        if (auto* message = qobject_cast<QMessageBox*>(box)) {
            Warnings.push_back(message->text().toStdString());
            message->accept();
        } else if (auto* input = qobject_cast<QInputDialog*>(box)) {
            if (Typed_.empty()) return input->reject();
            input->setTextValue(Typed_.front());
            Typed_.erase(Typed_.begin());
            input->accept();
        }
    }

    std::vector<QString> Typed_;
    QTimer Timer_;
};

// The speed of run types 3 to 5 is asked until it lies between 0.01 and 1e9: a number outside brings
// a warning with both bounds and the box again. Cancel keeps the speed, also after a number outside
// the bounds was refused (a speed of 0 would stop the clock).
TEST_F(RunControlWindowTest, TheSpeedIsAskedAgainUntilItLiesWithinItsBounds) {
    struct TCase {
        std::vector<QString> Typed;
        double Speed;
        std::size_t Warnings;
    };
    const TCase cases[] = {
        {{"2"}, 120, 0},            // minutes per second
        {{"0", "2"}, 120, 1},       // below the bounds, then within
        {{"2e9", "1e3"}, 60000, 1}, // above, then within with an exponent
        {{"0.01"}, 0.6, 0},         // the lower bound itself
        {{"0"}, 60, 1},             // refused, then cancelled: the speed offered stays
        {{}, 60, 0},                // cancelled at once
    };
    for (const TCase& row : cases) {
        Env().Run().doRunChangeTo(TRunController::kFastest);
        TBoxAnswers answers(row.Typed);
        Env().Run().doRunChangeTo(TRunController::kMinutes);
        const std::string typed = row.Typed.empty() ? "" : row.Typed.front().toStdString();
        EXPECT_DOUBLE_EQ(Env().Run().SpeedFactor(), row.Speed) << typed;
        ASSERT_EQ(answers.Warnings.size(), row.Warnings) << typed;
        if (row.Warnings > 0) {
            EXPECT_NE(answers.Warnings.front().find(" 0.01 "), std::string::npos) << answers.Warnings.front();
            EXPECT_NE(answers.Warnings.front().find(" 1000000000.00"), std::string::npos)
                << answers.Warnings.front();
        }
    }
}

TEST_F(RunControlWindowTest, IsASystemWindowThatCanBeShownAndClosed) {
    Env().FocusWindow(TSystemWindow::RunControl);
    EXPECT_TRUE(Window().isVisible());
    const std::optional<TWindowPlacement> placement = Env().WindowPlacement(TSystemWindow::RunControl);
    ASSERT_TRUE(placement.has_value());
    EXPECT_TRUE(placement->Visible);
    EXPECT_FALSE(placement->Resizable);
    Env().CloseWindow(TSystemWindow::RunControl);
    EXPECT_FALSE(Window().isVisible());
    Env().CloseWindow(TSystemWindow::Main); // never the main window
    EXPECT_FALSE(Env().WindowPlacement(TSystemWindow::Debugger).has_value());
}

} // namespace
} // namespace kq
