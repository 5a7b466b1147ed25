#pragma once
// The images of the chart windows' tool bar and menus, drawn by the program at 16 x 16 pixels.

#include <QIcon>

namespace kq {

// The images by their index in the chart tool bar's image list.
enum TChartToolBarIcon {
    kIconOpen,
    kIconSave,
    kIconPrint,
    kIconLine,
    kIconBar,
    kIconPoints,
    kIconPie,
    kIconArea,
    kIconStairs,
    kIconThreeD,
    kIconViewpoint,
    kIconLegend,
    kIconXGrid,
    kIconYGrid,
    kIconTitles,
    kIconResetZoom,
    kIconZoomIn,
    kIconZoomOut,
    kIconNames, // the Gantt window's switches
    kIconConnections,
    kIconSwap,
    kChartToolBarIconCount
};

// Painted on each call; an index outside the list gives an empty icon.
QIcon ChartToolBarIcon(int index);

} // namespace kq
