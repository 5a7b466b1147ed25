#pragma once
// Where the Edit dialog puts its rows, how large the window becomes, and which wizard page shows
// which rows: computed without a window so that every front end lays the dialog out alike.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kernel/services/guibuilder_services.h"

namespace kq {

struct TEditRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TEditRect&) const = default;
};

// One row's caption label (none for a button row) and control.
struct TEditRowPlace {
    std::optional<TEditRect> Caption;
    TEditRect Control;
};

struct TEditLayout {
    std::vector<TEditRowPlace> Rows;
    int Width = 0, Height = 0;
};

// Lays out Rows (their defaults already taken) of the given types. FirstFields holds the first row
// of each wizard page (empty without pages); IconHeight gives the picture height of an icon number.
TEditLayout LayOutEditRows(const std::vector<TEditFieldEntry>& rows, const std::vector<int>& types, TEditStyle style,
                           const std::vector<int>& firstFields, const std::function<int(int icon)>& iconHeight);

// The wizard's state after showing a page.
struct TWizardView {
    int CurrentPage = 0;
    bool BackEnabled = false, NextEnabled = false, FinishEnabled = false;
    int FirstRow = 0, LastRow = 0; // the rows shown, 1-based
    std::string Caption;
};

// Shows page N (clamped to the pages) of a wizard whose pages start at FirstFields; Finish, once
// enabled on the last page, stays enabled.
TWizardView ShowWizardPage(int n, const std::vector<int>& firstFields, const std::string& caption,
                           bool finishEnabled);

// The wizard page that holds Row (1-based): the last page whose first row is not above it; 1 for
// rows before the first page.
int PageOfRow(const std::vector<int>& firstFields, int row);

} // namespace kq
