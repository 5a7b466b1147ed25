#include "guibuilder/core/design/design_values.h"

#include <algorithm>

#include "guibuilder/core/design/builder_dialogs.h"
#include "guibuilder/core/forms/gui_text_form.h"
#include "guibuilder/core/forms/image_picture.h"
#include "guibuilder/core/kinds/tab_order.h"
#include "guibuilder/core/design/virtual_control.h"
#include "guibuilder/core/instances/control_layout.h"
#include "kernel/base/text_routines.h"

namespace kq::gui {

namespace {

// The ids whose shown values follow from a change of another, by the property changed.
struct TLinkedIds {
    int Id;
    std::vector<int> Changed;
};
const TLinkedIds kLinkedIds[] = {
    {kPropAlign, {kPropAnchors, kPropLeft, kPropHeight, kPropTop, kPropWidth}},
    {kPropCaption, {kPropWidth, kPropHeight}},
    {kPropText, {kPropWidth, kPropHeight}},
    {kPropFormStyle, {kPropPosition}},
    {kPropImage, {kPropHeight, kPropInMemory, kPropWidth}},
    {kPropInMemory, {kPropImage}},
    {kPropMaxHeight, {kPropHeight, kPropLeft, kPropTop, kPropWidth}},
    {kPropMaxWidth, {kPropHeight, kPropLeft, kPropTop, kPropWidth}},
    {kPropMinHeight, {kPropHeight, kPropLeft, kPropTop, kPropWidth}},
    {kPropMinWidth, {kPropHeight, kPropLeft, kPropTop, kPropWidth}},
    {kPropPassword, {kPropBinary}},
    {kPropBinary, {}},
};

void Store(const TFormInfo& form, TControlInfo& entry, int propertyId, const TVariant& value) {
    const int position = entry.Kind->IndexOfStoredProperty(propertyId);
    if (position >= 0) SetStoredValue(&form, entry, position, value);
}

std::int32_t StoredInt(const TFormInfo& form, const TControlInfo& entry, int propertyId) {
    const int position = entry.Kind->IndexOfStoredProperty(propertyId);
    return position >= 0 ? StoredValue(&form, entry, position).Int : 0;
}

// A password of 8 to 255 characters (and bytes, which the binary form counts) protects the class
// and makes it binary; a shorter text changes nothing. The password never goes into the packed
// values, from which the file writers read.
void SetPassword(TFormInfo& form, const std::string& password) {
    if (!PasswordAcceptable(password) || password.size() > 255) return;
    form.Password = password;
    form.Flags |= kFormBinary | kFormProtected | kFormUnlocked | kFormPasswordGiven;
}

// True makes the class binary; false makes it text again unless a password protects it.
void SetBinary(TFormInfo& form, bool binary) {
    if (binary)
        form.Flags |= kFormBinary;
    else if ((form.Flags & kFormProtected) == 0)
        form.Flags &= static_cast<std::uint16_t>(~kFormBinary);
}

// The grid's fixed columns or rows stay below its column or row count.
std::int32_t ClampedFixed(const TFormInfo& form, const TControlInfo& entry, int propertyId,
                          std::int32_t value) {
    const int countId = propertyId == kPropFixedCols ? kPropColCount : kPropRowCount;
    return std::clamp(value, 0, std::max(0, StoredInt(form, entry, countId) - 1));
}

// A track bar's or progress bar's position stays within Min .. Max, as its class keeps it.
void KeepPositionInRange(const TFormInfo& form, TControlInfo& entry) {
    const int position = RangedPositionProperty(entry.Kind->Kind);
    if (position < 0) return;
    const std::int32_t at = StoredInt(form, entry, position);
    const std::int32_t kept =
        PositionInRange(at, StoredInt(form, entry, kPropMin), StoredInt(form, entry, kPropMax));
    if (kept != at) Store(form, entry, position, TVariant::Of(kept));
}

std::string StoredDesignImageName(const TFormInfo& form, const TControlInfo& entry) {
    const int position = entry.Kind->IndexOfStoredProperty(kPropImage);
    return position >= 0 ? StoredValue(&form, entry, position).Text : std::string();
}

void ForgetDesignPicture(TControlInfo& entry) {
    entry.StreamData.clear();
    entry.StreamClass.clear();
}

// The picture a control holds in memory: its stream data when they load as a graphic of their
// class, else the picture of the file it names, else none.
void CaptureDesignPicture(const TFormInfo& form, TControlInfo& entry) {
    TImagePicture picture;
    if (LoadPictureStream(entry.StreamClass, entry.StreamData, picture)) {
        entry.StreamClass = picture.ClassName;
        return;
    }
    ForgetDesignPicture(entry);
    const std::string name = FullPictureFileName(form.FileName, StoredDesignImageName(form, entry));
    if (name.empty() || !LoadPictureFile(name, picture)) return;
    entry.StreamClass = picture.ClassName;
    entry.StreamData = std::move(picture.Bytes);
}

// The picture of a new file is loaded and then comes from the file; a file that does not load
// changes nothing. The name is kept relative to the definition's folder.
void SetDesignImageName(TFormInfo& form, TControlInfo& entry, const std::string& text) {
    const std::string name = FullPictureFileName(form.FileName, text);
    const std::string current = FullPictureFileName(form.FileName, StoredDesignImageName(form, entry));
    TImagePicture picture;
    if (!name.empty() && !SameTextAscii(name, current) && !LoadPictureFile(name, picture)) return;
    Store(form, entry, kPropImage, TVariant::OfText(RelativeFileName(form.FileName, name)));
    Store(form, entry, kPropInMemory, TVariant::Of(0));
    ForgetDesignPicture(entry);
}

// While designing, a picture that came from a file may be kept in memory: its bytes are captured.
void SetDesignInMemory(TFormInfo& form, TControlInfo& entry, bool on) {
    if (on == (StoredInt(form, entry, kPropInMemory) != 0)) return;
    if (on)
        CaptureDesignPicture(form, entry);
    else
        ForgetDesignPicture(entry);
    Store(form, entry, kPropInMemory, TVariant::Of(on ? 1 : 0));
}

void SetDesignTabPlace(const TFormInfo& form, TControlInfo& entry, int place) {
    MoveInTabOrder(
        TabSiblings(entry), entry, place,
        [&form](const TControlInfo& child) { return StoredInt(form, child, kPropTabOrder); },
        [&form](TControlInfo& child, int at) { Store(form, child, kPropTabOrder, TVariant::Of(at)); });
}

template <typename TVisit> void ForEachDesignImage(TFormInfo& form, TVisit visit) {
    for (void* item : form.AllControls.Items)
        if (auto* entry = static_cast<TControlInfo*>(item); entry->Kind->Kind == kKindImage) visit(*entry);
}

} // namespace

void StorePictures(TFormInfo& form) {
    ForEachDesignImage(form, [&](TControlInfo& entry) {
        if (StoredInt(form, entry, kPropInMemory) != 0)
            CaptureDesignPicture(form, entry);
        else
            ForgetDesignPicture(entry);
    });
}

void RebasePictureNames(TFormInfo& form, const std::string& newFileName) {
    ForEachDesignImage(form, [&](TControlInfo& entry) {
        const std::string name = StoredDesignImageName(form, entry);
        if (name.empty()) return;
        Store(form, entry, kPropImage,
              TVariant::OfText(RelativeFileName(newFileName, ResolveFileName(form.FileName, name))));
    });
}

std::vector<int> DesignChangedIds(int propertyId) {
    std::vector<int> ids{propertyId};
    for (const TLinkedIds& linked : kLinkedIds)
        if (linked.Id == propertyId) ids.insert(ids.end(), linked.Changed.begin(), linked.Changed.end());
    return ids;
}

TVariant DesignValue(const TFormInfo& form, const TControlInfo& entry, int propertyId) {
    if (&entry == &form && propertyId == kPropBinary)
        return TVariant::Of((form.Flags & kFormBinary) != 0 ? 1 : 0);
    if (&entry == &form && propertyId == kPropPassword) return TVariant::OfText(form.Password);
    if (propertyId == kPropName) return TVariant::OfText(entry.Name);
    if (propertyId == kPropTabOrder && entry.Kind->IndexOfStoredProperty(propertyId) >= 0)
        return TVariant::Of(StoredTabPlace(form, entry));
    if (propertyId == kPropActivePage && entry.Kind->IndexOfStoredProperty(propertyId) >= 0)
        return TVariant::Of(ActivePageOf(entry) + 1);
    // A picture held in memory names no file.
    if (propertyId == kPropImage && StoredInt(form, entry, kPropInMemory) != 0) return TVariant::OfText({});
    const int position = entry.Kind->IndexOfStoredProperty(propertyId);
    return position >= 0 ? StoredValue(&form, entry, position) : TVariant{};
}

void WriteDesignValue(TFormInfo& form, TControlInfo& entry, int propertyId, const TVariant& value) {
    const bool isForm = &entry == &form;
    TVariant stored = value;
    if (isForm && propertyId == kPropPassword) {
        SetPassword(form, value.Text);
        stored = TVariant::Of((form.Flags & kFormBinary) != 0 ? 1 : 0);
        propertyId = kPropBinary; // the packed Password stays empty
    } else if (isForm && propertyId == kPropBinary) {
        SetBinary(form, value.Int != 0);
        stored = TVariant::Of((form.Flags & kFormBinary) != 0 ? 1 : 0);
    } else if (isForm && propertyId == kPropInstanceOptions) {
        SetInstanceOptionFlags(form, value.Int);
    } else if (propertyId == kPropImage) {
        return SetDesignImageName(form, entry, value.Text);
    } else if (propertyId == kPropInMemory) {
        return SetDesignInMemory(form, entry, value.Int != 0);
    } else if (propertyId == kPropTabOrder) {
        return SetDesignTabPlace(form, entry, value.Int);
    } else if (propertyId == kPropBevelWidth) {
        stored = TVariant::Of(std::max(1, value.Int));
    } else if (propertyId == kPropFixedCols || propertyId == kPropFixedRows) {
        stored = TVariant::Of(ClampedFixed(form, entry, propertyId, value.Int));
    }
    if (IsPlacingProperty(propertyId)) return WritePlacingValue(form, entry, propertyId, stored);
    Store(form, entry, propertyId, stored);
    KeepPositionInRange(form, entry);
}

} // namespace kq::gui
