/*
 * Packs process id, kind and handle number into a byte stream for a drag, and unpacks them in the
 * same order on a drop. StartAtomDrag gets its data from MakeDragData; DroppedAtom looks the
 * handle up only once process and kind match.
 */
#include "views/2d/atom_drag.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QDrag>
#include <QMimeData>

#include "kernel/atoms/atom_handles.h"

namespace kq {

QMimeData* MakeDragData(std::int32_t kind, std::uint32_t data) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The cast fixes the first field at the 64 bits DroppedAtom reads.
    out << static_cast<qint64>(QCoreApplication::applicationPid()) << kind << data;
    auto* mime = new QMimeData;
    mime->setData(kAtomMimeType, bytes);
    return mime;
}

TAtom* DroppedAtom(const QMimeData* data) {
    if (data == nullptr || !data->hasFormat(kAtomMimeType)) return nullptr;
    QDataStream in(data->data(kAtomMimeType));
    qint64 process = 0;
    std::int32_t kind = 0;
    std::uint32_t handle = 0;
    in >> process >> kind >> handle;
    // A stream cut short fails the status test.
    if (in.status() != QDataStream::Ok || process != QCoreApplication::applicationPid() || kind != kDragAtom)
        return nullptr;
    return AtomFromHandle(handle);
}

bool StartAtomDrag(QObject* source, std::uint32_t handle) {
    if (handle == 0) return false;
    auto* drag = new QDrag(source);
    drag->setMimeData(MakeDragData(kDragAtom, handle));
    return drag->exec(Qt::CopyAction) == Qt::CopyAction;
}

} // namespace kq
