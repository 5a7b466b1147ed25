#pragma once
// The two passes that turn a VRML scene into what glVRML draws. The mesh pass makes a mesh per
// face set and primitive shape and registers materials, textures and fonts; the display-list pass
// issues the OpenGL calls of transformations, materials, textures, lines and texts and draws the
// opaque meshes in place. The passes meet through the nodes' sequence numbers.

namespace kq {

namespace vrml {
class TVRML;
}
class glVRML;

// Raises EOGLVRML or the nodes' EVRML; needs a current context (fonts and textures).
void ConvertVRMLMeshes(glVRML& model, vrml::TVRML& scene);
// Runs inside the model's display list.
void DrawVRMLScene(glVRML& model, vrml::TVRML& scene);

} // namespace kq
