/*
 * Holds the run type, speed, slider position, button states and status line of the run controls,
 * and passes commands to an installed handler. Choosing a run type settles Speed_, asking for a
 * number where the type needs one, and ends in RunCommand(0); moving the slider goes through
 * RunCommand too. The button states are read from gSimulator after the handler has returned, so
 * they show what the command achieved.
 */
#include "kernel/simulation/run_controller.h"

#include <algorithm>
#include <cmath>

#include "kernel/base/lang_texts.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

constexpr double kMinimumSpeedInput = 0.01;
constexpr double kMaximumSpeedInput = 1e9;
constexpr int kSpeedInputDecimals = 2;
constexpr double kSecondsPerMinute = 60, kSecondsPerHour = 3600;

// The status texts of the commands reset, run, stop, warm reset and step.
int StatusTextOf(int command) {
    switch (command) {
    case 1: return 4104;
    case 2: return 4105;
    case 3: return 4106;
    case 5: return 4107;
    case RunControl::kStopTimeReachedCommand: return 4118;
    default: return 0;
    }
}

bool SimulatorRunning() {
    return gSimulator != nullptr && gSimulator->Running;
}

bool HistoryRecording() {
    return gSimulator != nullptr && gSimulator->History.Recording();
}

} // namespace

TRunController::TRunController() {
    // The slider shows the speed in force: position 1 would read 0.001 while the speed is 1.0.
    SliderPosition_ = SliderPositionOf(Speed_);
}

// The inverse of SpeedOfSlider: the fourth root of 1000 times the speed. Speed 1.0 gives 5.62,
// rounded to position 6, which reads back as 1.296.
int TRunController::SliderPositionOf(double speed) {
    const double scaled = speed * 1000.0;
    // Negated so that NaN ends here as well as zero and negative speeds.
    if (!(scaled > 0)) return 0;
    const double position = std::nearbyint(std::sqrt(std::sqrt(scaled))); // the default rounding: half to even
    // Clamped while still a double, because casting a value outside the range of int is undefined.
    return static_cast<int>(std::clamp(position, 0.0, static_cast<double>(kSliderMax)));
}

double TRunController::SpeedOfSlider(int position) {
    const double p = position;
    return p * p * p * p / 1e8 * 100000.0;
}

void TRunController::RunCommand(int command) {
    if (Handler_) Handler_(command);
    if (const int text = StatusTextOf(command); text != 0)
        StatusLine_ = GetLangText(text);
    else if (command == 4)
        StatusLine_.clear();
    // Command 7 presses the record button only if the history is recording by now; 8 releases it
    // in any case.
    if (command == 7 || command == 8) RecordButtonDown_ = command == 7 && HistoryRecording();
    RunButtonDown_ = SimulatorRunning();
    Notify();
}

void TRunController::doRunChangeTo(int runType) {
    RunType_ = runType;
    ApplyRunType();
}

void TRunController::ApplyRunType() {
    SliderVisible_ = false;
    // RunType_ is already the new type, so for kRealTime this assigns Speed_ to itself and changes
    // nothing.
    SetSynchro(false, Speed_);
    switch (RunType_) {
    case kFastest:
        Speed_ = kAsFastAsPossible;
        break;
    case kRealTime:
        Speed_ = 1.0;
        break;
    case kSlider:
        SliderVisible_ = true;
        Speed_ = 1.0;
        SliderPosition_ = SliderPositionOf(Speed_);
        break;
    case kSeconds:
        Speed_ = AskSpeed(4111, 1, 1);
        break;
    case kMinutes:
        Speed_ = AskSpeed(4112, kSecondsPerMinute, kSecondsPerMinute);
        break;
    case kHours:
        Speed_ = AskSpeed(4113, kSecondsPerHour, kSecondsPerHour);
        break;
    case kSynchronisedType:
        SetSynchro(true, Speed_);
        break;
    default:
        break;
    }
    RunCommand(0);
}

// The speed in Unit per second of wall-clock time; "as fast as possible" offers FastestReplacement.
double TRunController::AskSpeed(int prompt, double unit, double fastestReplacement) {
    // Replaced first so that an ordinary number can be offered: kMinutes after the fastest mode
    // offers 60 / 60 = 1, and an answer of 2.5 returns 150. Without NumberInput_ the offer itself
    // is taken.
    if (Speed_ == kAsFastAsPossible) Speed_ = fastestReplacement;
    const double offered = Speed_ / unit;
    const double answer = NumberInput_ ? NumberInput_(GetLangText(prompt), offered, kMinimumSpeedInput,
                                                      kMaximumSpeedInput, kSpeedInputDecimals)
                                       : offered;
    return answer * unit;
}

void TRunController::SetSpeedSlider(double speed) {
    RunType_ = kSlider;
    const int position = SliderPositionOf(speed);
    // A move sets the speed of the whole position, not the one passed in: 2.0 gives position 7 and
    // so 2.401.
    if (position != SliderPosition_) MoveSlider(position);
    Notify();
}

void TRunController::MoveSlider(int position) {
    SliderPosition_ = std::clamp(position, 0, kSliderMax);
    // The handler runs once with the old Speed_ still in place and once more with the new one.
    RunCommand(0);
    Speed_ = SpeedOfSlider(SliderPosition_);
    RunCommand(0);
}

void TRunController::SetSynchro(bool synchronised, double speed) {
    Synchronised_ = synchronised;
    if (RunType_ == kRealTime) Speed_ = speed;
    Notify();
}

void TRunController::Notify() {
    if (Changed_) Changed_();
}

} // namespace kq
