#pragma once
// Dragging atoms between the program's windows: the drag carries the kind of thing dragged and the
// atom's handle number in a MIME type of the program's own, marked with the process id so that a
// drop from another process (or any other data) is refused.

#include <QString>

#include <cstdint>

class QMimeData;
class QObject;

namespace kq {

struct TAtom;

inline const QString kAtomMimeType = QStringLiteral("application/x-kq-dragged-atom");
inline constexpr std::int32_t kDragAtom = 1;

// The drag data of Kind and Data; the caller owns it.
QMimeData* MakeDragData(std::int32_t kind, std::uint32_t data);
// The atom a drop carries: only data of this process with kind 1 and a living atom's handle.
TAtom* DroppedAtom(const QMimeData* data);

// Runs Qt's drag loop from Source with the atom's handle (copy only); nothing when Handle is 0.
// The drop effect: true when a target took it.
bool StartAtomDrag(QObject* source, std::uint32_t handle);

} // namespace kq
