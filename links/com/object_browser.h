#pragma once
// "ActiveX Object Browser": for each chosen reference, the classes of its type library, their
// members with parameters and types, and the selected member described below.

#include <QWidget>
#include <vector>

#include "links/com/class_members.h"
#include "links/com/type_libraries.h"

class QComboBox;
class QListWidget;
class QSplitter;
class QTextEdit;

namespace kq::links {

class TObjectBrowser : public QWidget {
public:
    explicit TObjectBrowser(QWidget* parent = nullptr);
    ~TObjectBrowser() override;

    QComboBox& References() { return *cbReferences_; }
    QListWidget& Classes() { return *lvLibrary_; }
    QListWidget& Members() { return *lvMembers_; }
    QTextEdit& Info() { return *rtfInfo_; }

    void ReferenceChanged();
    void ClassClicked();
    void MemberClicked();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::vector<TRegEntry> Entries_;
    std::vector<TDBusInterface> Interfaces_;
    std::vector<TClassInfo> MemberInfos_;
    QComboBox* cbReferences_;
    QListWidget* lvLibrary_;
    QListWidget* lvMembers_;
    QTextEdit* rtfInfo_;
    QSplitter* Vertical_;
    QSplitter* Horizontal_;
};

} // namespace kq::links
