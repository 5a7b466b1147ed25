#include "importers/model_gl/model_file_checks.h"

#include "importers/3ds/file3ds.h"
#include "importers/model_gl/gl_3ds_model.h"
#include "importers/vrml/vrml_node.h"
#include "kernel/documents/resource_lists.h"

namespace kq {

// A drawing is read by the drawings' class of the importers, which this one does not reach: only
// 3DS and VRML files are read.
void CheckModelFile(const std::string& fileName) {
    const std::string extension = Model3DExtension(Find3DFileType(fileName));
    if (extension == ".3ds") {
        f3ds::TFile3DS file;
        Load3dsModelFile(file, fileName);
    } else if (extension == ".wrl") {
        vrml::TVRML scene;
        scene.LoadFromFile(fileName);
    }
}

} // namespace kq
