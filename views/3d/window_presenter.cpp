/*
 * Maps window handles to the functions that show finished frames, so a screen needs to know just
 * the handle.
 */
#include "views/3d/window_presenter.h"

#include <map>

namespace kq {

namespace {

std::map<TWindowHandle, TWindowPresenter>& Presenters() {
    static std::map<TWindowHandle, TWindowPresenter> presenters;
    return presenters;
}

} // namespace

void SetWindowPresenter(TWindowHandle window, TWindowPresenter presenter) {
    if (presenter)
        Presenters()[window] = std::move(presenter);
    else
        Presenters().erase(window);
}

bool HasWindowPresenter(TWindowHandle window) {
    return Presenters().count(window) != 0;
}

bool PresentToWindow(TWindowHandle window, const TBitmap& picture) {
    // Looked up with find, as operator[] would enter an empty presenter that HasWindowPresenter
    // counts and whose call throws.
    const auto found = Presenters().find(window);
    if (found == Presenters().end()) return false;
    // A copy: the presenter may enter or remove presenters while it runs.
    const TWindowPresenter presenter = found->second;
    presenter(picture);
    return true;
}

} // namespace kq
