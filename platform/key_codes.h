#pragma once
// Key codes as scripts, settings and files see them: Windows virtual-key numbers. The one table
// between them and Qt's keys.

namespace kq {

// The virtual-key number of a Qt key (Qt::Key); 0 for a key without one.
int VirtualKeyOfQtKey(int qtKey);
// The Qt key of a virtual-key number; 0 for a number without one.
int QtKeyOfVirtualKey(int virtualKey);

} // namespace kq
