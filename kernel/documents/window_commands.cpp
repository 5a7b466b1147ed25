/*
 * Runs one numbered command on the window held in gPrintTarget, and prints a bitmap as large as
 * the page allows. WindowCommand takes the target, clears it and reads the window's placement;
 * QueryWindow answers the reading commands, and the rest go to ChangeWindow, which edits its copy
 * of the placement and hands it back through PlaceTarget. Both entry points reach the window
 * system and the printer through Environment().
 */
#include "kernel/documents/window_commands.h"

#include <cmath>
#include <optional>

#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/preferences_routines.h"

namespace kq {

namespace {

// Value rounded into Low .. High; a value that is not a number gives Low.
int Clamped(double value, int low, int high) {
    // Written as a negated test so that NaN, which fails every comparison, also ends here. The
    // upper limit is tested before the cast, since converting a double too large for int is
    // undefined.
    if (!(value > low)) return low;
    return value > high ? high : static_cast<int>(std::nearbyint(value));
}

// Applies a command that changes the window; the result stays 1.
void ChangeWindow(int command, double x, double y, bool resizable, TWindowHandle window,
                  TWindowPlacement placement) {
    EnvironmentServices& environment = Environment();
    // Cases that break have edited the placement and go on to PlaceTarget; cases that return leave
    // it unapplied.
    switch (command) {
    case kWindowRestore:
        placement.State = kWindowNormal;
        break;
    case kWindowMove:
        placement.Left = Clamped(x, 0, 1600);
        placement.Top = Clamped(y, 0, 1200);
        break;
    case kWindowSize:
        if (!resizable) return;
        placement.Width = Clamped(x, 100, 1600);
        placement.Height = Clamped(y, 50, 1200);
        break;
    case kWindowMinimize:
    case kWindowMaximize:
        if (!resizable) return;
        placement.State = command == kWindowMinimize ? kWindowMinimized : kWindowMaximized;
        break;
    case kWindowClose:
        if (placement.Visible) environment.CloseTarget(window);
        return;
    case kWindowActivate:
        environment.FocusTarget(window);
        return;
    default:
        return;
    }
    environment.PlaceTarget(window, placement);
}

// The value that a query command reads; nothing for the other commands.
std::optional<double> QueryWindow(int command, const TWindowPlacement& placement) {
    // An empty result, not 0, marks a command that is no query, because 0 is a valid answer for a
    // hidden window or a left edge.
    switch (command) {
    case kWindowVisible:
        return placement.Visible ? 1 : 0;
    case kWindowWidth:
        return placement.Width;
    case kWindowHeight:
        return placement.Height;
    case kWindowLeft:
        return placement.Left;
    case kWindowTop:
        return placement.Top;
    default:
        return std::nullopt;
    }
}

} // namespace

void WindowCommand(int command, double x, double y, double& result) {
    const TPrintTarget target = gPrintTarget;
    // Cleared before anything can fail, so a selected target serves one command only, even an
    // unknown one.
    SetPrintTarget(0, 0);
    const std::optional<TWindowPlacement> placement =
        target.Control != 0 ? Environment().TargetPlacement(target.Control) : std::nullopt;
    if (!placement) {
        result = 0;
        return;
    }
    // Stays 1 when ChangeWindow ignores the command, for example a resize of a window that is not
    // resizable.
    result = 1;
    if (const std::optional<double> value = QueryWindow(command, *placement))
        result = *value;
    else
        ChangeWindow(command, x, y, target.Flag == 1, target.Control, *placement);
}

void PrintBitmapFitted(const TBitmap& bitmap) {
    std::unique_ptr<PrintJob> job = Environment().NewPrintJob();
    if (!job) return;
    job->SetTitle("Korvantile Velastro");
    const double pageWidth = job->PageWidth();
    const double pageHeight = job->PageHeight();
    // Guards the divisions below and leaves before BeginDoc, so no document is started.
    if (bitmap.Width <= 0 || bitmap.Height <= 0 || pageWidth <= 0 || pageHeight <= 0) return;
    int right = static_cast<int>(pageWidth);
    int bottom = static_cast<int>(pageHeight);
    // The smaller scale wins. A 400 by 300 bitmap on a 2000 by 3000 page scales by 5 and 10, so
    // the full width is used and bottom becomes 1500.
    if (pageWidth / bitmap.Width >= pageHeight / bitmap.Height)
        right = static_cast<int>(std::nearbyint(pageHeight / bitmap.Height * bitmap.Width));
    else
        bottom = static_cast<int>(std::nearbyint(pageWidth / bitmap.Width * bitmap.Height));
    Environment().ProcessMessages();
    job->Refresh();
    job->BeginDoc();
    const int copies = job->Copies();
    for (int copy = 1; copy <= copies; ++copy) {
        job->StretchDraw(1, 1, right, bottom, bitmap);
        if (job->Aborted()) break;
        // No new page after the last copy, which would add a blank sheet.
        if (copy < copies) job->NewPage();
    }
    job->EndDoc();
}

} // namespace kq
