// The library's only export.

#include <new>

#include "dxflib/drawing_object.h"

extern "C" __attribute__((visibility("default"))) KvResult GetObject(const KvGuid* classId, const KvGuid* interfaceId,
                                                                     void** object) {
    using namespace kq::kelvacad;
    if (!classId || !interfaceId || !(*classId == kClassDxf) || !(*interfaceId == kIidDxf)) {
        *object = nullptr;
        return E_INVALIDARG;
    }
    auto* drawing = new (std::nothrow) TDrawingObject;
    if (!drawing) {
        *object = nullptr;
        return E_FAIL;
    }
    IDxf* dxf = drawing;
    dxf->AddRef(); // the out argument's reference
    dxf->AddRef(); // and the second one the host releases when done
    *object = dxf;
    return S_OK;
}
