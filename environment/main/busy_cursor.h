#pragma once
// The mouse shows the hourglass over every window of the program for the life of a TBusyCursor: a
// task that keeps the program busy shows it is working.

#include <QApplication>

namespace kq {

class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace kq
