#pragma once
// The edit-code dialog: one piece of script code edited in a small modal window, accepted only when
// every statement compiles.

#include <QDialog>

#include <functional>
#include <string>

#include "environment/script/script_editor.h"

namespace kq {

class TformScriptEditor : public QDialog {
public:
    TformScriptEditor();
    TScriptEditor& Panel() { return *Panel_; }
    // "&Ok": closes with OK when the code compiles, otherwise shows the error and stays open.
    void cmdOkClick();
    void cmdCancelClick() { reject(); }
    // The editor's lines, each followed by a CR, with one trailing CR removed.
    std::string ResultCode() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TScriptEditor* Panel_;
};

// Shows Code in the dialog titled Caption (one leading line break dropped). True with the edited
// code in Result on OK; false with Code unchanged on Cancel, on closing and on any failure. Run
// shows the dialog modally and gives its result; the default runs its own event loop.
using TDialogRunner = std::function<int(TformScriptEditor&)>;
bool EditScriptCode(const std::string& caption, const std::string& code, std::string& result,
                    const TDialogRunner& run = {});

} // namespace kq
