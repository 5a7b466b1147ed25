/*
 * Moves the user settings and the appearance schemes between memory and the settings store. One
 * set of Visit functions names the stored values with their fields and ranges and hands them to a
 * visitor: TLoader fills the fields, TSaver writes them, so both directions share the same names.
 * Loading relies on the fields already holding their defaults, because a missing or damaged value
 * leaves its field untouched. The preferences are loaded before the scheme, since they name it,
 * and the scheme's look is applied last. The mail password stays apart and is fetched by
 * ReadMailPassword.
 */
#include "kernel/settings/preferences_store.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "kernel/base/lang_texts.h"
#include "kernel/services/settings_services.h"
#include "kernel/services/trace.h"

namespace kq {

namespace {

constexpr std::int32_t kStoredNoMinimum = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kStoredNoMaximum = std::numeric_limits<std::int32_t>::max();

// Walks every stored value of the settings, handing each field to the loader or the saver.
class TValueVisitor {
public:
    virtual ~TValueVisitor() = default;
    // The two default limits belong to this declaration; the overrides have none. They apply to
    // calls through a TValueVisitor reference, while a call on a TLoader itself must pass both.
    virtual void Integer(const std::string& subkey, const std::string& name, std::int32_t& field,
                         std::int32_t minimum = kStoredNoMinimum, std::int32_t maximum = kStoredNoMaximum) = 0;
    virtual void Boolean(const std::string& subkey, const std::string& name, bool& field) = 0;
    virtual void Text(const std::string& subkey, const std::string& name, std::string& field) = 0;
    virtual void Number(const std::string& subkey, const std::string& name, float& field) = 0;
    // Stored as a whole number: the value times Factor.
    virtual void Scaled(const std::string& subkey, const std::string& name, float& field, int factor) = 0;
    virtual void Secret(const std::string& subkey, const std::string& name, std::optional<std::string>& field) = 0;
};

// The float's shortest decimal form read as a double, so that 0.1f is stored as "0.1".
double FloatAsDouble(float value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // Plain widening would turn 0.1f into about 0.10000000149. That value remains the answer only
    // if the text form cannot be made.
    double result = value;
    if (error == std::errc()) std::from_chars(buffer, end, result);
    return result;
}

std::string Path(const std::string& subkey, const std::string& name) {
    return subkey + "\\" + name;
}

void ReportDamaged(const std::string& subkey, const std::string& name, const std::string& stored,
                   const std::string& defaultText) {
    AddTraceLine("Setting " + Path(subkey, name) + " holds \"" + stored +
                     "\", which is not valid; the default " + defaultText + " is used instead.",
                 true);
}

template <class T, class Text>
bool Take(const TSettingValue<T>& read, const std::string& subkey, const std::string& name,
          const Text& defaultText) {
    // Three outcomes meet here: a found value returns true, a damaged one is reported and returns
    // false, and a missing one returns false silently. The default's text comes from a callable,
    // so it is built only when a report needs it.
    if (read.Status == TSettingStatus::Damaged) ReportDamaged(subkey, name, read.Stored, defaultText());
    return read.Status == TSettingStatus::Found;
}

// Replaces a field only with a value that was found. The field must hold its default beforehand,
// both as the fallback and as the text shown in a damage report. The services are held by
// reference and must outlive the loader.
class TLoader : public TValueVisitor {
public:
    explicit TLoader(SettingsServices& settings) : Settings_(settings) {}
    void Integer(const std::string& subkey, const std::string& name, std::int32_t& field,
                 std::int32_t minimum, std::int32_t maximum) override {
        auto read = Settings_.ReadInteger(subkey, name);
        // A found value outside the range is pulled to the nearer limit without a report: a stored
        // "Trace Lines" of 0 becomes 1. The default itself is not clamped.
        if (Take(read, subkey, name, [&] { return IntegerSettingText(field); }))
            field = std::clamp(read.Value, minimum, maximum);
    }
    void Boolean(const std::string& subkey, const std::string& name, bool& field) override {
        auto read = Settings_.ReadBoolean(subkey, name);
        if (Take(read, subkey, name, [&] { return BooleanSettingText(field); })) field = read.Value;
    }
    void Text(const std::string& subkey, const std::string& name, std::string& field) override {
        auto read = Settings_.ReadText(subkey, name);
        // Text does not go through Take, so a status other than Found keeps the default without a
        // trace line.
        if (read.Status == TSettingStatus::Found) field = read.Value;
    }
    void Number(const std::string& subkey, const std::string& name, float& field) override {
        auto read = Settings_.ReadNumber(subkey, name);
        // Infinity and numbers such as 1e39 exceed the largest float, about 3.4e38, and NaN fails
        // the comparison too. They are turned into a damaged reading, so the cast below sees only
        // values that fit.
        bool inRange = std::fabs(read.Value) <= std::numeric_limits<float>::max();
        if (!inRange) read = {TSettingStatus::Damaged, 0, NumberSettingText(read.Value)};
        if (Take(read, subkey, name, [&] { return NumberSettingText(FloatAsDouble(field)); }))
            field = static_cast<float>(read.Value);
    }
    void Scaled(const std::string& subkey, const std::string& name, float& field, int factor) override {
        auto read = Settings_.ReadInteger(subkey, name);
        auto defaultText = [&] {
            // The report shows the default in stored units, as the user would find it in the
            // store: 0.25 with factor 100 reads "25".
            return IntegerSettingText(static_cast<std::int32_t>(std::lround(field * factor)));
        };
        // The cast comes before the division, which would otherwise drop the fraction: a stored 25
        // with factor 100 gives 0.25, not 0.
        if (Take(read, subkey, name, defaultText)) field = static_cast<float>(read.Value) / factor;
    }
    // Left in the secret store until it is needed: asking for it may start the secret service.
    void Secret(const std::string&, const std::string&, std::optional<std::string>& field) override {
        // The defaults put an empty string here. Clearing it marks the password as not set in this
        // run; otherwise the next save would overwrite the stored secret with an empty one.
        field.reset();
    }

private:
    SettingsServices& Settings_;
};

// Writes the fields as they stand, without applying the ranges. It takes them by non-const
// reference because it shares the loader's interface, but it changes none of them.
class TSaver : public TValueVisitor {
public:
    explicit TSaver(SettingsServices& settings) : Settings_(settings) {}
    // Stays true when no secret had to be written, and once a write has failed it stays false for
    // the rest of the walk.
    bool SecretsLast = true;
    void Integer(const std::string& subkey, const std::string& name, std::int32_t& field, std::int32_t,
                 std::int32_t) override {
        Settings_.WriteInteger(subkey, name, field);
    }
    void Boolean(const std::string& subkey, const std::string& name, bool& field) override {
        Settings_.WriteBoolean(subkey, name, field);
    }
    void Text(const std::string& subkey, const std::string& name, std::string& field) override {
        Settings_.WriteText(subkey, name, field);
    }
    void Number(const std::string& subkey, const std::string& name, float& field) override {
        // Goes through the short decimal form, so the store shows the number a user would type and
        // not the digits of the widened float.
        Settings_.WriteNumber(subkey, name, FloatAsDouble(field));
    }
    void Scaled(const std::string& subkey, const std::string& name, float& field, int factor) override {
        // Precision finer than one step of the factor is lost: 0.125 times 100 is 12.5, is stored
        // as 13 and loads as 0.13.
        Settings_.WriteInteger(subkey, name, static_cast<std::int32_t>(std::lround(field * factor)));
    }
    // Written only when set in this run; never left in the clear: a plain value of an older version
    // is removed.
    void Secret(const std::string& subkey, const std::string& name, std::optional<std::string>& field) override {
        // The test is for presence, not for content: an empty password set in this run is still
        // written, while an unset one leaves the stored secret as it is.
        if (!field) return;
        // The write stands to the left of && so that it runs even after an earlier failure.
        SecretsLast = Settings_.WriteSecret(subkey, name, *field) && SecretsLast;
        Settings_.DeleteValue(subkey, name);
    }

private:
    SettingsServices& Settings_;
};

// The subkeys and names in these Visit functions are the storage format. A changed name makes the
// loader miss what was saved before, and the field falls back to its default.
void VisitGeneral(TPreferences& p, TValueVisitor& v) {
    v.Integer("\\General", "Updates", p.Updates);
    v.Boolean("\\General", "Auto Update", p.AutoUpdate);
    v.Text("\\General", "Work Directory", p.WorkDirectory);
    v.Text("\\General", "Column Reference", p.ColumnReference);
    v.Text("\\General", "Row Reference", p.RowReference);
    v.Integer("\\Q7 Script", "Message Nesting", p.MessageNesting);
    v.Integer("\\Q7 Script", "Script Nesting", p.ScriptNesting);
    v.Integer("\\Q7 Script", "Table Cells", p.TableCells);
    v.Integer("\\Q7 Script", "Text Bytes", p.TextBytes);
    v.Boolean("\\Errors/Tracer", "Fit Method", p.FitMethod);
    v.Integer("\\Errors/Tracer", "Trace Lines", p.TraceLineLimit, 1);
    // LoadPreferences uses the name read here to choose which scheme to load next.
    v.Text("\\Appearances", "Current Scheme", p.CurrentScheme);
}

// Shared by VisitInternet and ReadMailPassword, so that the password is written and read under the
// same key and name.
constexpr char kInternetKey[] = "\\Internet";
constexpr char kMailPasswordName[] = "Password";

void VisitInternet(TPreferences& p, TValueVisitor& v) {
    const std::string key = kInternetKey;
    v.Text(key, "Mail In Host", p.MailInHost);
    v.Text(key, "Mail In Port", p.MailInPort);
    v.Text(key, "Mail Out Host", p.MailOutHost);
    v.Text(key, "Mail Out Port", p.MailOutPort);
    v.Text(key, "User ID", p.UserID);
    v.Secret(key, kMailPasswordName, p.Password);
    v.Text(key, "Email", p.Email);
    v.Text(key, "Socket Out Host", p.SocketOutHost);
    v.Text(key, "Socket Out Port", p.SocketOutPort);
    v.Text(key, "Socket In Port", p.SocketInPort);
}

// The window and full-screen values, named alike in "\2D" and "\3D".
void VisitWindow(const std::string& key, std::int32_t* const* window, std::int32_t* const* fullscreen,
                 TValueVisitor& v) {
    // The names pair with the caller's pointers by position, so both arrays passed in must have
    // four entries in exactly this order.
    static const char* const kWindow[] = {"WindowX", "WindowY", "WindowWidth", "WindowHeight"};
    static const char* const kFullscreen[] = {"FullscreenX", "FullscreenY", "FullscreenColorDepth",
                                              "FullscreenFreq"};
    for (int i = 0; i < 4; ++i)
        v.Integer(key, kWindow[i], *window[i]);
    for (int i = 0; i < 4; ++i)
        v.Integer(key, kFullscreen[i], *fullscreen[i]);
}

void Visit2D(TPreferences& p, TValueVisitor& v) {
    const std::string key = "\\2D";
    v.Integer(key, "Max FPS", p.MaxFPS, 1);
    v.Integer(key, "MaxMemUsagePerFont", p.MaxMemUsagePerFont);
    v.Integer(key, "MaxMemUsagePerMetafile", p.MaxMemUsagePerMetafile);
    // Only the upper end is limited: a stored 150 loads as 100, while low values pass unchanged.
    v.Integer(key, "ArcQuality", p.ArcQuality, kStoredNoMinimum, 100);
    v.Integer(key, "DefMagFilter", p.DefMagFilter);
    v.Integer(key, "DefMinFilter", p.DefMinFilter);
    v.Integer(key, "Zoomspeed", p.Zoomspeed, kStoredNoMinimum, 100);
    v.Integer(key, "MousewheelSpeed", p.MousewheelSpeed, kStoredNoMinimum, 100);
    v.Integer(key, "PanAndDragSpeed", p.PanAndDragSpeed);
    v.Number(key, "StartScale", p.StartScale);
    v.Number(key, "SelectRectTransparency", p.SelectRectTransparency);
    v.Number(key, "StartX", p.StartX);
    v.Number(key, "StartY", p.StartY);
    v.Boolean(key, "ShowStatusBar", p.ShowStatusBar);
    v.Boolean(key, "ShowFPS", p.ShowFPS);
    v.Boolean(key, "StartFullscreen", p.StartFullscreen);
    v.Boolean(key, "PanAndDrag", p.PanAndDrag);
    v.Boolean(key, "SnapToGrid", p.SnapToGrid);
    v.Boolean(key, "ShowGrid", p.ShowGrid);
    v.Boolean(key, "AntiAlias", p.AntiAlias);
    // Pointers are collected because the 2D and 3D fields have different names in the record but
    // the same names in the store.
    std::int32_t* window[] = {&p.WindowX, &p.WindowY, &p.WindowWidth, &p.WindowHeight};
    std::int32_t* fullscreen[] = {&p.FullscreenX, &p.FullscreenY, &p.FullscreenColorDepth, &p.FullscreenFreq};
    VisitWindow(key, window, fullscreen, v);
}

void VisitControls3D(TPreferences& p, TValueVisitor& v) {
    for (int i = 0; i < kControls3DCount; ++i) {
        // The action's text becomes part of the value name, as in "primary_Move forward", so saved
        // keys follow the action and not its position in the list.
        v.Integer("\\3D\\Controls", std::string("primary_") + gControl3DNames[i], p.Controls3D[i].Primary);
        v.Integer("\\3D\\Controls", std::string("secondary_") + gControl3DNames[i],
                  p.Controls3D[i].Secondary);
    }
}

void Visit3D(TPreferences& p, TValueVisitor& v) {
    // Several names below, such as "DefMagFilter" and "StartFullscreen", also occur under "\2D";
    // the subkey is what keeps the two views apart.
    const std::string key = "\\3D";
    v.Boolean(key, "InvertMouse", p.InvertMouse);
    v.Scaled(key, "MoveSpeed", p.MoveSpeed, 100);
    v.Scaled(key, "RotateSpeed", p.RotateSpeed, 100);
    v.Scaled(key, "FlyStartSpeed", p.FlyStartSpeed, 100);
    v.Scaled(key, "FlyAcceleration", p.FlyAcceleration, 100);
    v.Number(key, "FogDistance", p.FogDistance);
    v.Number(key, "CameraNearPlane", p.CameraNearPlane);
    v.Number(key, "CameraFarPlane", p.CameraFarPlane);
    v.Number(key, "CameraFOV", p.CameraFOV);
    // This speed is stored in tenths, unlike the hundredths above: the default 5.0 is stored as
    // 50. Changing a factor would change the meaning of values already saved.
    v.Scaled(key, "KeyboardSpeed", p.KeyboardSpeed, 10);
    v.Integer(key, "DefMagFilter", p.DefMagFilter3D);
    v.Integer(key, "DefMinFilter", p.DefMinFilter3D);
    v.Boolean(key, "ShowStatusBar", p.ShowStatusBar3D);
    v.Boolean(key, "Fog", p.Fog);
    v.Boolean(key, "StartFullscreen", p.StartFullscreen3D);
    v.Boolean(key, "TargetCamera", p.TargetCamera);
    v.Number(key, "CameraPostionX", p.CameraPosition.X);
    v.Number(key, "CameraPostionY", p.CameraPosition.Y);
    v.Number(key, "CameraPostionZ", p.CameraPosition.Z);
    v.Number(key, "CameraRotationX", p.CameraRotation.X);
    v.Number(key, "CameraRotationY", p.CameraRotation.Y);
    v.Number(key, "CameraRotationZ", p.CameraRotation.Z);
    std::int32_t* window[] = {&p.WindowX3D, &p.WindowY3D, &p.WindowWidth3D, &p.WindowHeight3D};
    std::int32_t* fullscreen[] = {&p.FullscreenX3D, &p.FullscreenY3D, &p.FullscreenColorDepth3D,
                                  &p.FullscreenFreq3D};
    VisitWindow(key, window, fullscreen, v);
}

// The editor's colours and font are not visited here; a scheme stores colours and fonts through
// VisitSchemeItem.
void VisitEditor(TEditorSettings& e, TValueVisitor& v) {
    const std::string key = "\\Editor";
    v.Integer(key, "Tabsize", e.Tabsize, 1);
    v.Integer(key, "Codecompletion Minimum", e.CodecompletionMinimum, 1);
    v.Integer(key, "Codecompletion Delay", e.CodecompletionDelay, 0);
    v.Boolean(key, "Auto Indent", e.AutoIndent);
    v.Boolean(key, "Auto Brackets", e.AutoBrackets);
    v.Boolean(key, "Backspace selects block", e.BackspaceSelectsBlock);
    v.Boolean(key, "Convert Spaces To Tabs", e.ConvertSpacesToTabs);
    v.Boolean(key, "Force Code Completion", e.ForceCodeCompletion);
    v.Integer(key, "Undo Limit", e.UndoLimit);
}

// Covers the preferences alone. The scheme has its own load and save, because it is stored under
// its name and several can exist side by side.
void VisitPreferences(TPreferences& prefs, TValueVisitor& v) {
    VisitGeneral(prefs, v);
    VisitInternet(prefs, v);
    Visit2D(prefs, v);
    VisitControls3D(prefs, v);
    Visit3D(prefs, v);
    VisitEditor(prefs.Editor, v);
}

std::string SchemeItemKey(const std::string& name, const TAppearanceItem& item) {
    // For the scheme "Default" the key starts with "\Appearances\Default\", followed by the
    // category and the item, so each scheme has a subtree of its own.
    return "\\Appearances\\" + name + "\\" + AppearanceCategoryName(item.Category) + "\\" + item.Name;
}

// Only the values the item uses: its colours, its font, its sizes as far as it has them.
void VisitSchemeItem(const std::string& key, const TAppearanceItem& item, TAppearanceSetting& setting,
                     TValueVisitor& v) {
    if (item.ColorCount >= 1) v.Integer(key, "Color1", setting.Color1);
    if (item.ColorCount >= 2) v.Integer(key, "Color2", setting.Color2);
    if (item.HasFont) {
        v.Text(key, "FontName", setting.Font.Name);
        v.Integer(key, "FontSize", setting.Font.Size);
        v.Integer(key, "FontStyle", setting.Font.Style);
    }
    static const char* const kSizeNames[] = {"Width", "Height", "Depth"};
    float* const sizes[] = {&setting.Width, &setting.Height, &setting.Depth};
    // An item without a size stores none, whatever its count says. A count of 1 stores the width
    // alone and 2 adds the height; the count must not exceed the three names above.
    const int sizeCount = item.HasSize ? item.SizeCount : 0;
    for (int i = 0; i < sizeCount; ++i)
        v.Number(key, kSizeNames[i], *sizes[i]);
}

} // namespace

TAppScheme LoadAppearanceScheme(SettingsServices& settings, const std::string& name) {
    // Starting from the built-in scheme means that a name with nothing stored yields that scheme
    // complete. Entry i of a scheme belongs to entry i of gAppearanceItems.
    TAppScheme scheme = DefaultAppScheme();
    TLoader loader(settings);
    for (int i = 0; i < kAppearanceItemCount; ++i) {
        const TAppearanceItem& item = gAppearanceItems[i];
        const std::string key = SchemeItemKey(name, item);
        if (settings.ValueNames(key).empty()) continue; // an item not stored keeps the built-in values
        // A stored item's font starts from "Arial" at size 8, not from the built-in font, so that a
        // font name stored without its size reads as that font at 8 points.
        if (item.HasFont) scheme[i].Font = {"Arial", 8, scheme[i].Font.Style};
        VisitSchemeItem(key, item, scheme[i], loader);
    }
    return scheme;
}

void SaveAppearanceScheme(SettingsServices& settings, const std::string& name, const TAppScheme& scheme) {
    // The visitors take fields by non-const reference, so a copy is walked and the caller's scheme
    // can stay const.
    TAppScheme copy = scheme;
    TSaver saver(settings);
    for (int i = 0; i < kAppearanceItemCount; ++i)
        VisitSchemeItem(SchemeItemKey(name, gAppearanceItems[i]), gAppearanceItems[i], copy[i], saver);
}

void LoadPreferences(SettingsServices& settings, TPreferences& prefs, TAppScheme& scheme) {
    // A fresh record also clears the fields that the defaults do not assign, so nothing from
    // earlier use of the record survives the load.
    prefs = TPreferences();
    SetDefaultPreferences(prefs);
    TLoader loader(settings);
    VisitPreferences(prefs, loader);
    scheme = LoadAppearanceScheme(settings, prefs.CurrentScheme);
    // The defaults already carried the look of gAppScheme; applying the loaded scheme last
    // replaces it with the one the user chose.
    ApplyAppearanceScheme(scheme, prefs);
}

std::vector<std::string> ListSchemes(SettingsServices& settings) {
    return settings.SubkeyNames("\\Appearances");
}

void ReadSettings(SettingsServices& settings, TPreferences& prefs, TAppScheme& scheme) {
    // On a first run no scheme is listed, so the built-in one is stored as "Default". This has to
    // come before the load, which then finds it under the default scheme name.
    if (ListSchemes(settings).empty()) SaveAppearanceScheme(settings, "Default", DefaultAppScheme());
    LoadPreferences(settings, prefs, scheme);
}

TSavedPreferences SavePreferences(SettingsServices& settings, const TPreferences& prefs, const TAppScheme& scheme) {
    TPreferences copy = prefs;
    TSaver saver(settings);
    VisitPreferences(copy, saver);
    // Saved under the current scheme's name, the one the next load will look up; values stored
    // there before are overwritten.
    SaveAppearanceScheme(settings, prefs.CurrentScheme, scheme);
    // Sync comes after the last write, so its result covers the preferences and the scheme
    // together. The outcome for the password is returned separately.
    const bool written = settings.Sync();
    return {written, saver.SecretsLast};
}

// A password that an older version kept in the clear is read too, and moved into the secret store
// where one keeps it for later runs.
std::string ReadMailPassword(SettingsServices& settings) {
    // The loader leaves the password unset, so this direct read is how the stored one is obtained.
    return settings.ReadPassword(kInternetKey, kMailPasswordName);
}

// Kept by start-up alone: the options never write it.
std::int32_t ReadApplicationLanguage(SettingsServices& settings) {
    std::int32_t number = kDefaultLanguage;
    // A missing or damaged value leaves the number at kDefaultLanguage. The call is made on
    // TLoader itself, hence the two explicit limits, which restrict nothing.
    TLoader(settings).Integer("\\General", "Application Language", number, kStoredNoMinimum,
                              kStoredNoMaximum);
    return number;
}

} // namespace kq
