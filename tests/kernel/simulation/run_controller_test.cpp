/*
 * Pins down how the run controller turns slider positions, run types and typed numbers into a
 * speed factor, and how commands reach a handler and change the status line. Speed has several
 * sources, so most tests chain calls on one controller and check that a later call replaces or
 * keeps what an earlier one set. Callbacks stand in for the number dialog and the simulator and
 * note what they are given.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/simulation/run_controller.h"

namespace kq {
namespace {

class RunControllerTest : public ::testing::Test {
protected:
    // The status line is compared with texts from the language module, so the module has to be
    // loaded first.
    void SetUp() override { ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage)); }
    TRunController run;
};

TEST_F(RunControllerTest, StartsInSliderModeShowingTheSpeedInForce) {
    EXPECT_EQ(run.RunType(), TRunController::kSlider);
    EXPECT_TRUE(run.SliderVisible());
    EXPECT_EQ(run.SpeedFactor(), 1.0);
    EXPECT_EQ(run.SliderPosition(), 6); // nearest to 1.0
    EXPECT_FALSE(run.Synchronised());
}

TEST_F(RunControllerTest, SliderPositionsAndSpeeds) {
    const struct {
        double Speed;
        int Position;
        double SliderSpeed;
    } cases[] = {
        {6250, 50, 6250}, {6000, 49, 5764.801}, {200000, 100, 100000}, {0.001, 1, 0.001},
        {10, 10, 10},     {0, 0, 0},            {-5, 0, 0},
    };
    // The slider knows only fixed speeds, and a speed goes to the nearest one: 6000 lies 235.199
    // from position 49 and 250 from position 50, so it becomes 5764.801. Speeds beyond either end
    // take the end position.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Speed);
        TRunController fresh;
        // No case ends at 33, so SetSpeedSlider has to move the slider each time; an unmoved
        // slider would leave the speed as it was.
        fresh.MoveSlider(33);
        fresh.SetSpeedSlider(c.Speed);
        EXPECT_EQ(fresh.SliderPosition(), c.Position);
        EXPECT_DOUBLE_EQ(fresh.SpeedFactor(), c.SliderSpeed);
    }
    run.MoveSlider(50);
    EXPECT_DOUBLE_EQ(run.SpeedFactor(), 6250);
    run.MoveSlider(250);
    EXPECT_EQ(run.SliderPosition(), 100);
}

TEST_F(RunControllerTest, AnUnmovedSliderKeepsTheSpeed) {
    run.doRunChangeTo(TRunController::kRealTime);
    run.MoveSlider(6);
    run.SetSynchro(false, 1.0); // real time takes the speed...
    run.SetSpeedSlider(1.0);    // ...and the slider already stands at 6
    EXPECT_EQ(run.SliderPosition(), 6);
    EXPECT_EQ(run.SpeedFactor(), 1.0);
    EXPECT_EQ(run.RunType(), TRunController::kSlider);
}

TEST_F(RunControllerTest, RunTypesSetSpeedAndSynchronisation) {
    std::vector<double> offered;
    double answer = 2;
    run.SetNumberInput([&](const std::string&, double value, double minimum, double maximum, int decimals) {
        offered.push_back(value);
        EXPECT_EQ(minimum, 0.01);
        EXPECT_EQ(maximum, 1e9);
        EXPECT_EQ(decimals, 2);
        return answer;
    });
    run.doRunChangeTo(TRunController::kFastest);
    EXPECT_EQ(run.SpeedFactor(), TRunController::kAsFastAsPossible);
    EXPECT_FALSE(run.SliderVisible());
    // The answer is multiplied by the seconds in the unit: 2 gives 120 for minutes and 7200 for
    // hours.
    run.doRunChangeTo(TRunController::kMinutes); // 60 / 60 offered
    EXPECT_EQ(run.SpeedFactor(), 120);
    run.doRunChangeTo(TRunController::kHours);
    EXPECT_EQ(run.SpeedFactor(), 7200);
    run.doRunChangeTo(TRunController::kFastest);
    run.doRunChangeTo(TRunController::kSeconds);
    EXPECT_EQ(run.SpeedFactor(), 2);
    EXPECT_EQ(offered, (std::vector<double>{1, 120.0 / 3600, 1})); // each in its unit; fastest offers 1
    run.doRunChangeTo(TRunController::kSynchronisedType);
    EXPECT_TRUE(run.Synchronised());
    EXPECT_EQ(run.SpeedFactor(), 2);
    run.SetSynchro(true, 1.0); // run type 6: the speed stays
    EXPECT_EQ(run.SpeedFactor(), 2);
    run.doRunChangeTo(TRunController::kRealTime);
    EXPECT_FALSE(run.Synchronised());
    // In real time the given speed is taken over, whereas run type 6 above ignored it.
    run.SetSynchro(true, 3.0);
    EXPECT_EQ(run.SpeedFactor(), 3.0);
    run.doRunChangeTo(7); // no such type: the speed stays, no synchronisation
    EXPECT_EQ(run.SpeedFactor(), 3.0);
    EXPECT_FALSE(run.Synchronised());
}

TEST_F(RunControllerTest, OfferedValuesAreTheSpeedInTheChosenUnit) {
    std::vector<double> offered;
    run.SetNumberInput([&](const std::string&, double value, double, double, int) {
        offered.push_back(value);
        return value; // cancelled
    });
    run.doRunChangeTo(TRunController::kFastest);
    run.doRunChangeTo(TRunController::kMinutes);
    run.doRunChangeTo(TRunController::kHours);
    EXPECT_EQ(offered, (std::vector<double>{1, 60.0 / 3600}));
    // Minutes offers 1 and gets it back, giving 60; hours then offers 60 / 3600, which times 3600
    // is 60 again.
    EXPECT_EQ(run.SpeedFactor(), 60); // the cancelled default multiplied back
}

TEST_F(RunControllerTest, CommandsReachTheHandlerAndSetTheStatusLine) {
    std::vector<int> commands;
    run.SetCommandHandler([&](int command) { commands.push_back(command); });
    const struct {
        int Command;
        int Text;
    } cases[] = {{1, 4104}, {2, 4105}, {3, 4106}, {5, 4107}};
    for (const auto& c : cases) {
        run.RunCommand(c.Command);
        EXPECT_EQ(run.StatusLine(), GetLangText(c.Text));
    }
    // Command 4 clears the status line, yet it is handed on like the others.
    run.RunCommand(4);
    EXPECT_EQ(run.StatusLine(), "");
    run.RunCommand(7); // no simulator, no history file: recording stays off
    EXPECT_FALSE(run.RecordButtonDown());
    EXPECT_EQ(commands, (std::vector<int>{1, 2, 3, 5, 4, 7}));
}

} // namespace
} // namespace kq
