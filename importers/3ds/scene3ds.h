#pragma once
// What the OpenGL model of a 3DS file draws, worked out without OpenGL: the model's materials (the
// file's, or one grey default, then the "flat_" copies), and per mesh three vertices per face with
// their normals and texture coordinates and the face groups that draw them with a material.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "importers/3ds/file3ds.h"

namespace kq::f3ds {

class EModel3DS : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

extern const char* const kBrokenMesh;

struct TSceneMaterial3DS {
    std::string Name;
    TColor3DS Ambient{0.1f, 0.1f, 0.1f}, Diffuse{0.5f, 0.5f, 0.5f}, Specular{1, 1, 1}, Emission{0, 0, 0};
    float Shininess = 1;
    bool Smooth = true;
    bool Solid = true;
    bool CullingEnabled = true;
    bool CullFaces = false; // false: both sides drawn
    bool CullBack = true;
    float Transparency = 0;
    // Texture map 1: the file to load (empty: none) and its placement.
    std::string TextureFile;
    float UOffset = 0, VOffset = 0, UScale = 1, VScale = 1, Rotation = 0;
};

struct TSceneGroup3DS {
    std::size_t Material = 0; // into the scene's materials
    bool HasTexCoords = false;
    std::vector<std::uint32_t> Indices; // three per face, into the mesh's vertices
};

struct TSceneMesh3DS {
    std::string Name;
    bool Visible = true;
    std::vector<TPoint3DS> Positions, Normals; // vertex 3f + c is corner c of face f
    std::vector<TTexVert3DS> TexCoords;
    std::vector<TSceneGroup3DS> Groups;
};

struct TScene3DS {
    std::vector<TSceneMaterial3DS> Materials;
    std::vector<TSceneMesh3DS> Meshes;
    TPoint3DS BoundsPosition, BoundsSize;
    std::int32_t FaceCount = 0, VertexCount = 0;
};

// Reads every material and mesh of the loaded file. Texture names without a folder are looked up
// in the folder of the model file, ignoring case.
TScene3DS BuildScene3DS(TFile3DS& file);

// The normal of face (A, B, C); its winding follows the file's release.
TPoint3DS FaceNormal3DS(const TMesh3DS& mesh, const TFace3DS& face, int release);

// Per corner (3f + c) the normal: the face normal without smoothing groups, else the normalised sum
// of the normals of all faces sharing a smoothing bit, once per corner of theirs on the vertex.
std::vector<TPoint3DS> CornerNormals3DS(const TMesh3DS& mesh, int release);

// Bounds, face and vertex totals over all mesh vertices.
void ComputeBounds3DS(TScene3DS& scene);

} // namespace kq::f3ds
