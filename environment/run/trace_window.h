#pragma once
// The trace windows: the error tracer, which pops up with each error line unless the program is
// silent, and the message tracer, shown on request. Closing one only hides it.

#include <QWidget>

#include <memory>

#include "environment/run/trace_lines.h"
#include "kernel/services/environment_services.h"

class QLabel;
class QPlainTextEdit;

namespace kq {

class TformTrace : public QWidget {
public:
    TformTrace(const std::string& caption, bool errors);

    void AddLine(const std::string& text, bool highlight);
    void ClearLines();
    // Writes every line to FileName with CR LF line ends; false when it could not.
    bool SaveLines(const std::string& fileName) const;
    TTraceLines& Lines() { return Lines_; }
    QPlainTextEdit& Memo() { return *memTrace_; }
    QLabel& LastErrorLabel() { return *lastError_; }
    bool StatusBarShown() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void ShowContextMenu(const QPoint& position);
    void SaveWithDialog();
    void ApplyFitPreference();
    void ApplyBackground();

    TTraceLines Lines_;
    QPlainTextEdit* memTrace_;
    QWidget* sbTrace_;
    QLabel* lastError_;
};

class TQtTraceWindows : public TraceWindows {
public:
    TQtTraceWindows();
    ~TQtTraceWindows() override;
    void AddTraceLine(const std::string& text, bool isError) override;
    void CreateTracer() override;
    void CreateErrorTracer() override;
    void ShowTracer() override;
    void ShowErrorTracer() override;
    void ClearTracer() override;
    void TraceNumbers(bool on) override;
    void SetNextLineNumber(int number) override;

    TformTrace* MessageTracer() const { return Messages_.get(); }
    TformTrace* ErrorTracer() const { return Errors_.get(); }
    // Error lines written since start; the close question asks whether its script failed.
    int ErrorLineCount() const { return ErrorLines_; }

private:
    std::unique_ptr<TformTrace> Messages_;
    std::unique_ptr<TformTrace> Errors_;
    int ErrorLines_ = 0;
};

} // namespace kq
