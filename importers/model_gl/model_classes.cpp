/*
 * Gives the class factory a creator for each imported model kind, which returns a new object at
 * every call.
 */
#include "importers/model_gl/model_classes.h"

#include "importers/model_gl/gl_3ds_model.h"
#include "importers/model_gl/gl_vrml_model.h"
#include "views/gl/class_factory.h"

namespace kq {

void RegisterModelClasses(glAnimClassFactory& factory) {
    factory.RegisterAnimClass<IModel3D>(TAnimClass::ThreeDS, [] { return new gl3DS; });
    factory.RegisterAnimClass<IModel3D>(TAnimClass::Vrml, [] { return new glVRML; });
}

} // namespace kq
