#pragma once
// The settable readers of the view, camera, light, selection and grid built-ins: Set writes to the
// views through the view services, and writes nothing when the view, camera or light it needs is
// not there.

#include "builtins/function_table.h"

namespace kq {

class IMaterial;

void RegisterViewTargets(TFunctionTable& table);

// The current material of the 3D view drawing now, made private first when it is shared; nil when
// no 3D view draws.
IMaterial* PrivateMaterial();

} // namespace kq
