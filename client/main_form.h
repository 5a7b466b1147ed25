#pragma once
// TformMain, the one window of Tavroclient: buttons that create kq's automation object, here or on
// another machine, and call its five operations. It holds nothing but the reference to the object.

#include <QWidget>

#include <functional>
#include <memory>

#include "kq_tlb.h"

class QLineEdit;
class QPushButton;
class TClientDialogs;

class TformMain : public QWidget {
public:
    explicit TformMain(TClientDialogs& dialogs);
    ~TformMain() override;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void PlaceAtTheRightEdge();
    QPushButton* AddButton(const char* name, const QString& caption, int top, void (TformMain::*click)());
    // Runs Handler; an error it raises is shown in a message box and the window goes on as it was.
    void Guarded(const std::function<void()>& handler);
    // Runs Call on the object; nothing while none has been created.
    void WithObject(const std::function<void(KQ_TLB::IKQApp&)>& call);
    // Asks for a file with Filter and, when one was chosen, calls Operation with its name.
    void RunFileOperation(const QString& filter,
                          QDBusPendingReply<QDBusVariant> (KQ_TLB::IKQApp::*operation)(const QString&));

    void cmdCreateClick();
    void cmdRunClick();
    void cmdNewModelClick();
    void cmdOpenModelClick();
    void cmdAddLibraryClick();
    void cmdSaveModelClick();

    TClientDialogs& Dialogs_;
    std::unique_ptr<KQ_TLB::IKQApp> App_;
    QLineEdit* edRunCode_ = nullptr;
    QLineEdit* edDValue_ = nullptr;
    QLineEdit* edSValue_ = nullptr;
    bool PlaceWhenFramed_ = false;
};
