/*
 * Turns a request for a screen, light, image or model into an object by way of a table from kind
 * to constructor. Each creation routine settles on one kind and hands it to Make, which runs the
 * constructor entered for it or ends in ClassMissing. The file extension picks the kind for vector
 * images and 3D models. Constructors therefore have to be entered before the first creation call.
 */
#include "views/gl/class_factory.h"

#include "views/gl/ogl_globals.h"

namespace kq {

const char* AnimClassName(TAnimClass kind) {
    switch (kind) {
    case TAnimClass::Screen2D: return "glScreen2D";
    case TAnimClass::Screen3D: return "glScreen3D";
    case TAnimClass::Sprite: return "glSprite";
    case TAnimClass::MetaFile: return "glMetaFile";
    case TAnimClass::DxfVectorImage: return "glDxfVectorImage";
    case TAnimClass::Texture: return "glTexture";
    case TAnimClass::Material: return "glMaterial";
    case TAnimClass::Camera: return "glCamera";
    case TAnimClass::TargetCamera: return "glTargetCamera";
    case TAnimClass::DirectionalLight: return "glDirectionalLight";
    case TAnimClass::OmniLight: return "glOmniLight";
    case TAnimClass::SpotLight: return "glSpotLight";
    case TAnimClass::DrawText: return "glTextureFonts";
    case TAnimClass::Vrml: return "glVRML";
    case TAnimClass::ThreeDS: return "gl3DS";
    case TAnimClass::DxfModel3D: return "glDxfModel3D";
    }
    // Reached just for a value outside the enumeration. Empty text, not null, keeps the string
    // concatenation in ClassMissing valid.
    return "";
}

void glAnimClassFactory::Initialize() { InitOpenGL(); }

IVectorImage* glAnimClassFactory::CreateVectorImage(const std::string& extension) {
    // Whatever is not classed as a metafile goes to the DXF kind, so no extension is refused here.
    const bool metafile = VectorImageClassOf(extension) == TVectorImageClass::MetaFile;
    return Make<IVectorImage>(metafile ? TAnimClass::MetaFile : TAnimClass::DxfVectorImage);
}

IModel3D* glAnimClassFactory::CreateModel3D(const std::string& extension) {
    switch (Model3DClassOf(extension)) {
    case TModel3DClass::Vrml: return Make<IModel3D>(TAnimClass::Vrml);
    case TModel3DClass::ThreeDS: return Make<IModel3D>(TAnimClass::ThreeDS);
    case TModel3DClass::DxfModel: break;
    }
    return Make<IModel3D>(TAnimClass::DxfModel3D);
}

// Has to throw: Make dereferences the lookup result straight after this call, and for a missing
// kind that is the end iterator.
void glAnimClassFactory::ClassMissing(TAnimClass kind) {
    throw EOGLAnimClassFactory(std::string("The class ") + AnimClassName(kind) + " is not available.");
}

} // namespace kq
