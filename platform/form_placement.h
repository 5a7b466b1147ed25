#pragma once
// Tool windows keep their placement in the settings: restored when made (centred on the screen
// when none is stored), saved when they go if they were shown meanwhile.

#include <string>

class QWidget;

namespace kq {

// Moves Form to the middle of the primary screen; a window not shown yet goes there when it is first
// shown, at the size it then has.
void CentreOnScreen(QWidget& form);

void RestoreFormPlacement(QWidget& form, const std::string& formName);
// Stores nothing for a window that is hidden and was not shown since RestoreFormPlacement.
void SaveFormPlacement(const QWidget& form, const std::string& formName);

// A panel of the window FormName, stored under its object name: its bounds within the window. A
// panel of a splitter takes its stored size along the splitter, the other panel the rest.
void RestorePanelPlacement(QWidget& panel, const std::string& formName);
void SavePanelPlacement(const QWidget& panel, const std::string& formName);

} // namespace kq
