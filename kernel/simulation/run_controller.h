#pragma once
// The run control as data: the speed at which simulated time advances against the wall clock, the
// synchronisation with the wall clock, the run type and speed slider that choose them, and the run
// commands (reset, run, stop, step, recording) handed to the simulator. The frame loop reads Speed
// and Synchronised; the run control window and runs without a display share this one controller.

#include <functional>
#include <string>

#include "kernel/services/environment_services.h"

namespace kq {

class TRunController : public RunControl {
public:
    static constexpr double kAsFastAsPossible = 1e40;
    // The run types in the order of the run-type list.
    enum : int {
        kFastest = 0, kRealTime = 1, kSlider = 2, kSeconds = 3, kMinutes = 4, kHours = 5, kSynchronisedType = 6,
        kRunTypeCount = 7
    };
    static constexpr int kSliderMax = 100;

    // Asks for a number between Minimum and Maximum with Decimals places, Value offered; Value when
    // cancelled.
    using TNumberInput =
        std::function<double(const std::string& prompt, double value, double minimum, double maximum, int decimals)>;

    // Starts in slider mode at speed 1.0, the slider at the position nearest to it.
    TRunController();

    void SetCommandHandler(std::function<void(int)> handler) { Handler_ = std::move(handler); }
    void SetNumberInput(TNumberInput input) { NumberInput_ = std::move(input); }
    // Called after every change a window shows.
    void SetChangeListener(std::function<void()> listener) { Changed_ = std::move(listener); }

    // 0 refresh, 1 reset, 2 run, 3 stop, 4 warm reset, 5 one step, 6 running, 7 recording on, 8 off,
    // 9 the stop time reached.
    void RunCommand(int command) override;
    // Selects RunType in the list and applies it.
    void doRunChangeTo(int runType) override;
    // Slider mode at the position nearest to Speed; Speed becomes the position's speed.
    void SetSpeedSlider(double speed) override;
    void SetSynchro(bool synchronised, double speed) override;
    bool Synchronised() const override { return Synchronised_; }
    double SpeedFactor() const override { return Speed_; }

    // The slider was moved to Position (clamped to 0..100).
    void MoveSlider(int position);

    int RunType() const { return RunType_; }
    int SliderPosition() const { return SliderPosition_; }
    bool SliderVisible() const { return SliderVisible_; }
    bool RunButtonDown() const { return RunButtonDown_; }
    bool RecordButtonDown() const { return RecordButtonDown_; }
    const std::string& StatusLine() const { return StatusLine_; }

    // Position = fourth root of Speed x 1000, rounded half to even, clamped; Speed = position^4 / 1000.
    static int SliderPositionOf(double speed);
    static double SpeedOfSlider(int position);

private:
    void ApplyRunType();
    double AskSpeed(int prompt, double unit, double fastestReplacement);
    void Notify();

    std::function<void(int)> Handler_;
    TNumberInput NumberInput_;
    std::function<void()> Changed_;
    double Speed_ = 1.0;
    bool Synchronised_ = false;
    int RunType_ = kSlider;
    int SliderPosition_ = 1;
    bool SliderVisible_ = true;
    bool RunButtonDown_ = false;
    bool RecordButtonDown_ = false;
    std::string StatusLine_;
};

} // namespace kq
