#pragma once
// The settable readers of the view, camera, light, selection and grid built-ins: Set writes to the
// views through the view services, and writes nothing when the view, camera or light it needs is
// not there.

#include "builtins/function_table.h"

namespace kq {

void RegisterViewTargets(TFunctionTable& table);

} // namespace kq
