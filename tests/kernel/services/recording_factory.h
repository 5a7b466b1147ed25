/*
 * Lets a test check which resource calls were made, and in what order, without decoding real
 * files. The test owns one TFactoryLog and passes it to TLoggingFactory, which hands the same
 * reference to the sprites, images, textures, materials and models it makes. These join a kernel
 * interface to TCounted, which does the logging, the counting and the simulated load failure. The
 * log must therefore outlive the factory and the objects made by it.
 */
#pragma once
// A class factory whose resource objects write what they are asked to one shared log, and whose
// loads fail for file names containing "broken"; every object made is counted until released.

#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/services/headless_view_services.h"
#include "kernel/services/view_services.h"

namespace kq::testing {

// Lines from different objects are interleaved in call order. Living back at 0 shows that
// everything created has been deleted.
struct TFactoryLog {
    std::vector<std::string> Lines;
    int Living = 0;
};

// Counts the objects alive, and logs with the object's name.
class TCounted {
public:
    TCounted(std::string name, TFactoryLog& log) : Name_(std::move(name)), Log_(log) { ++Log_.Living; }
    ~TCounted() { --Log_.Living; }
    // With the name "sprite.png", the line "mag 1" is stored as "sprite.png mag 1".
    void Write(const std::string& line) const { Log_.Lines.push_back(Name_ + " " + line); }
    // Throws before writing, so a failed load leaves no line in the log. The search covers the
    // whole path, so a folder named "broken" fails too.
    void Load(const std::string& fileName, const std::string& line) const {
        if (fileName.find("broken") != std::string::npos) throw std::runtime_error("cannot read " + fileName);
        Write(line);
    }

private:
    std::string Name_;
    TFactoryLog& Log_;
};

class TLoggingSprite : public ISprite, public TCounted {
public:
    using TCounted::TCounted;
    // to_string promotes the byte to int, so the log shows a number and not a character.
    void SetMagFilter(std::uint8_t f) override { Write("mag " + std::to_string(f)); }
    void SetMinFilter(std::uint8_t f) override { Write("min " + std::to_string(f)); }
    void LoadFromFile(const std::string& file) override { Load(file, "load " + file); }
    // The key is logged as a signed decimal, so a value with the top bit set appears negative.
    void LoadFromFileColorKey(const std::string& file, std::int32_t key) override {
        Load(file, "load " + file + " key " + std::to_string(key));
    }
    void LoadFromFileAlphaMap(const std::string& file, const std::string& alpha) override {
        Load(file, "load " + file + " alpha " + alpha);
    }
};

// A loaded picture is 4 by 2 units and 400 by 200 pixels; the sizes set are kept.
class TLoggingVectorImage : public IMetaFile, public TCounted {
public:
    using TCounted::TCounted;
    void LoadFromFile(const std::string& file) override {
        Load(file, "load " + file);
        // Reached only when Load did not throw, so a failed load keeps the former sizes. The
        // fields are set directly, without size lines in the log.
        UnitWidth = 4;
        UnitHeight = 2;
        PixelWidth = 400;
        PixelHeight = 200;
    }
    void SetMaxPixels(std::int64_t bytes) override { Write("max " + std::to_string(bytes)); }
    // Width and height are independent: setting one does not rescale the other, so a caller that
    // wants the proportions kept has to set both.
    void SetPixelWidth(std::int32_t v) override {
        Write("pixel width " + std::to_string(v));
        PixelWidth = v;
    }
    void SetPixelHeight(std::int32_t v) override {
        Write("pixel height " + std::to_string(v));
        PixelHeight = v;
    }
    void SetUnitWidth(float v) override {
        // to_string prints six decimals, so 2.5 is logged as "unit width 2.500000".
        Write("unit width " + std::to_string(v));
        UnitWidth = v;
    }
    void SetUnitHeight(float v) override {
        Write("unit height " + std::to_string(v));
        UnitHeight = v;
    }
    void SetInvertBlackAndWhite(bool on) override { Write(on ? "invert 1" : "invert 0"); }
};

// Loads every picture as 128 x 64 unless a size is asked for.
class TLoggingTexture : public ITexture, public TCounted {
public:
    using TCounted::TCounted;
    void SetMagFilter(std::uint8_t f) override { Write("mag " + std::to_string(f)); }
    void SetMinFilter(std::uint8_t f) override { Write("min " + std::to_string(f)); }
    void LoadFromFile(const std::string& file, int width, int height) override {
        Load(file, "load " + file);
        // Zero means no size was asked for, decided per side: width 256 with height 0 gives 256 by
        // 64. The requested size is not logged.
        Width = width != 0 ? width : 128;
        Height = height != 0 ? height : 64;
    }
};

// Of the values set, just the texture can be read back; the other getters return constants, so
// tests check those through the log.
class TLoggingMaterial : public IMaterial, public TCounted {
public:
    using TCounted::TCounted;
    Vector3f Diffuse() const override { return {}; }
    Vector3f Emission() const override { return {}; }
    Vector3f Specular() const override { return {}; }
    Vector3f Ambient() const override { return {}; }
    float Shininess() const override { return 0; }
    float Transparency() const override { return 0; }
    ITexture* Texture() const override { return Texture_; }
    std::uint8_t ShadeModel() const override { return 0; }
    bool Solid() const override { return true; }
    bool CullingEnabled() const override { return true; }
    bool CullFaces() const override { return true; }
    void SetShininess(float v) override { Write("shininess " + std::to_string(v)); }
    void SetTransparency(float v) override { Write("transparency " + std::to_string(v)); }
    void SetTexture(ITexture* t) override {
        // Keeps the bare pointer without owning it; deleting the material leaves the texture
        // alive.
        Texture_ = t;
        Write(t != nullptr ? "texture" : "no texture");
    }
    // Model 1 is logged as smooth and every other value as flat.
    void SetShadeModel(std::uint8_t model) override { Write(model == 1 ? "smooth" : "flat"); }
    void SetSolid(bool on) override { Write(on ? "solid 1" : "solid 0"); }
    void SetCullingEnabled(bool on) override { Write(on ? "culling 1" : "culling 0"); }
    void SetCullFaces(bool on) override { Write(on ? "cull faces 1" : "cull faces 0"); }
    void SetCullBack(bool back) override { Write(back ? "cull back 1" : "cull back 0"); }
    // The four colour setters below log the X component alone, so a test has to vary X to tell two
    // colours apart.
    void SetDiffuse(const Vector3f& c) override { Write("diffuse " + std::to_string(c.X)); }
    void SetEmission(const Vector3f& c) override { Write("emission " + std::to_string(c.X)); }
    void SetSpecular(const Vector3f& c) override { Write("specular " + std::to_string(c.X)); }
    void SetAmbient(const Vector3f& c) override { Write("ambient " + std::to_string(c.X)); }
    // Leaves no line in the log, so a test cannot see this call.
    void SetAmbientAndDiffuse(const Vector3f&) override {}

private:
    ITexture* Texture_ = nullptr;
};

// A box of size 2 x 4 x 6 whose lower corner is at (1, 1, 1).
class TLoggingModel : public IModel3D, public TCounted {
public:
    TLoggingModel(std::string name, TFactoryLog& log) : TCounted(std::move(name), log) {
        // Set in the constructor, so the bounds are there before a load and after a failed one.
        // The opposite corner is at (3, 5, 7).
        BoundsPosition = {1, 1, 1};
        BoundsSize = {2, 4, 6};
    }
    void Draw() override {}
    void LoadFromFile(const std::string& file, const Matrix4f& m) override {
        // Of the matrix just the first diagonal element is logged; an identity matrix gives
        // "x-scale 1.000000".
        Load(file, "load " + file + " x-scale " + std::to_string(m.M[0][0]));
    }
};

// Kinds of object not overridden here still come from the headless factory and do not appear in
// the log or the count.
class TLoggingFactory : public THeadlessAnimClassFactory {
public:
    TLoggingFactory(TUnavailableReporter& reporter, TFactoryLog& log)
        : THeadlessAnimClassFactory(reporter), Log_(log) {}
    ISprite* CreateSprite(const std::string& ext) override {
        // The caller gets a bare pointer, and Living falls only once that object is deleted. The
        // extension becomes part of the logged name.
        return new TLoggingSprite("sprite" + ext, Log_);
    }
    IVectorImage* CreateVectorImage(const std::string& ext) override {
        return new TLoggingVectorImage("vector" + ext, Log_);
    }
    ITexture* CreateTexture(const std::string& ext) override {
        return new TLoggingTexture("texture" + ext, Log_);
    }
    IMaterial* CreateMaterial() override { return new TLoggingMaterial("material", Log_); }
    IModel3D* CreateModel3D(const std::string& ext) override {
        return new TLoggingModel("model" + ext, Log_);
    }
    // A fixed one-by-one picture returned by value, neither logged nor counted.
    TBitmap CreatePreviewBitmap(const std::string&) override { return {1, 1, {0, 0, 0}}; }

private:
    TFactoryLog& Log_;
};

} // namespace kq::testing
