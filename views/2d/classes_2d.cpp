/*
 * Pairs five drawing interfaces with functions that each return a new object on the heap, chosen
 * by TAnimClass value. The lambdas capture nothing, so they hold no reference to anything in this
 * call.
 */
#include "views/2d/classes_2d.h"

#include "views/2d/metafile.h"
#include "views/2d/screen_2d.h"
#include "views/2d/sprite.h"
#include "views/pictures/texture.h"
#include "views/2d/texture_fonts.h"

namespace kq {

void Register2DClasses(glAnimClassFactory& factory) {
    factory.RegisterAnimClass<IScreen2D>(TAnimClass::Screen2D, [] { return new glScreen2D; });
    factory.RegisterAnimClass<ISprite>(TAnimClass::Sprite, [] { return new glSprite; });
    factory.RegisterAnimClass<ITexture>(TAnimClass::Texture, [] { return new glTexture; });
    factory.RegisterAnimClass<IVectorImage>(TAnimClass::MetaFile, [] { return new glMetaFile; });
    factory.RegisterAnimClass<IDrawText>(TAnimClass::DrawText, [] { return new glTextureFonts; });
}

} // namespace kq
