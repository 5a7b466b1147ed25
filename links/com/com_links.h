#pragma once
// The automation objects, late-bound calls, document windows and type-library windows of the
// links. Without a display the two type-library windows are not available, as in a run without
// links. The variants of OPC keep the behaviour of a run without links.

#include <QPointer>

#include "kernel/services/headless_link_services.h"
#include "links/com/late_bound_calls.h"
#include "links/com/ole_documents.h"

namespace kq::links {

class TObjectBrowser;

class TComOle : public HeadlessOle {
public:
    TComOle();
    ~TComOle() override;

    bool InsertOleDocument(const std::string& name, const std::string& fileName, bool asLink) override;
    bool DeleteOleDocument(const std::string& name) override;
    PInterfaceObject CreateOleObject(const std::string& progID) override;
    int OleExists(long double number) override;
    int GetOleObjectParam(TScriptNode* call, int index, bool makeCurrent) override;
    long double OleDispatchCommand(TScriptNode* call, std::string& text) override;
    void ShowReferences() override;
    void ShowObjectBrowser() override;

    TOleDocuments& Documents() { return Documents_; }

private:
    TUnavailableReporter Reporter_;
    TLateBoundCalls Calls_;
    TOleDocuments Documents_;
    QPointer<TObjectBrowser> Browser_;
};

} // namespace kq::links
