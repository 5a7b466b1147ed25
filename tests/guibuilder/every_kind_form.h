/*
 * Builds the definition text at run time from the control vocabulary, so a kind added below
 * kControlKindSlots joins the form without a change here. EveryKindForm walks the kind numbers and
 * picks the values a kind needs, EveryKindControl adds the name and the grid place, and
 * UndefaultedValues fills in what is still unset. EveryKindTest writes that text into the sandbox,
 * registers it and creates the instance its tests look controls up in.
 */
#pragma once
// A form class text with one control of every kind (two sheets on the MultiPage), laid out on a
// grid so that a screenshot shows them all.

#include <fstream>
#include <string>

#include "guibuilder/core/kinds/control_kinds.h"
#include "guibuilder/core/instances/instance.h"

namespace kq::gui {

// The stored properties without a default that Extra does not give: a file must name them all.
inline std::string UndefaultedValues(const TControlClassInfo& info, const std::string& extra) {
    std::string text;
    for (std::size_t i = 1; i < info.Properties.size(); ++i) {
        const TPropertyInfo& property = *info.Properties[i];
        // The search includes the leading space and the " =", so ", TrackPosition = 3" does not
        // count as giving a property named Position. Extra must keep exactly that spacing, or the
        // property is written twice.
        if (!property.Stored() || info.Defaults[i].Assigned() ||
            extra.find(" " + property.Name + " =") != std::string::npos)
            continue;
        const bool isText = (property.Type->Flags & kTypeObject) == kTypeText;
        const std::string caption = property.Id == kPropCaption ? info.Name : "";
        text += ", " + property.Name + " = " +
                (isText ? "str('" + caption + "')" : property.Type->ValueToText(nullptr, TVariant::Of(0)));
    }
    return text;
}

inline std::string EveryKindControl(int kind, int place, std::string extra = {}) {
    const TControlClassInfo& info = *Vocabulary().Kind(kind);
    // The place goes into extra before UndefaultedValues sees it, so Left and Top are not written
    // again as zeros. Six controls make a row: place 8 is column 2 of row 1, giving Left = 8 + 2 *
    // 125 = 258 and Top = 30 + 110 = 140.
    if (info.IndexOfProperty(kPropLeft) >= 0)
        extra = ", Left = " + std::to_string(8 + place % 6 * 125) +
                ", Top = " + std::to_string(30 + place / 6 * 110) + extra;
    return "KQControl(" + info.Name + ":\r\n  Name = str('" + info.Name + "1')" +
           UndefaultedValues(info, extra) + extra + ")";
}

inline std::string EveryKindForm() {
    std::string controls;
    int place = 0;
    // Kind 0 is the form itself and is written at the end. Place counts apart from kind, so the
    // skipped SinglePage leaves no gap in the grid.
    for (int kind = 1; kind < kControlKindSlots; ++kind) {
        if (kind == kKindSinglePage) continue;
        std::string extra;
        if (kind == kKindMultiPage)
            extra = ", Width = 115, Height = 100, Controls(\r\n" +
                    EveryKindControl(kKindSinglePage, 0, ", Caption = str('One')") + ",\r\n" +
                    EveryKindControl(kKindSinglePage, 0, ", Caption = str('Two')") + ")";
        if (kind == kKindStatusBar)
            extra =
                ", Width = 760, StatusPanels = str(#1'objectstart'#1'text:Ready'#1'width:120'#1'bevel:1'#1"
                "'alignment:0'#1'objectend')";
        if (kind == kKindRadioGroup || kind == kKindTabs || kind == kKindListBox)
            extra = ", Items = str('First'#13#10'Second')";
        if (kind == kKindTrackbar) extra = ", Max = 10, TrackPosition = 3";
        if (kind == kKindProgressbar) extra = ", Max = 10, Progress = 6";
        const TControlClassInfo& info = *Vocabulary().Kind(kind);
        // The status bar and the MultiPage already have their sizes in extra; a second Width or
        // Height would name the property twice.
        if (info.IndexOfProperty(kPropWidth) >= 0 && kind != kKindStatusBar && kind != kKindMultiPage)
            extra += ", Width = 115";
        if (info.IndexOfProperty(kPropHeight) >= 0 && kind != kKindStatusBar && kind != kKindMultiPage)
            extra += kind == kKindLabel || kind == kKindCheckBox ? ", Height = 17" : ", Height = 60";
        controls += (controls.empty() ? "" : ",\r\n") + EveryKindControl(kind, place++, extra);
    }
    // The second sheet's name differs from the first's.
    const std::string first = "str('SinglePage1'), Caption = str('Two')";
    // The match includes the caption to pass over the first sheet. It needs Caption to follow Name
    // directly: if a SinglePage gained another value in between, find would return npos and
    // replace would throw std::out_of_range.
    controls.replace(controls.find(first), first.size(), "str('SinglePage2'), Caption = str('Two')");
    const std::string form = ", Visible = False, Width = 770, Height = 620";
    return "KQControl(EditForm:\r\n  Name = str('All')" + UndefaultedValues(*Vocabulary().Kind(0), form) +
           form + ",\r\n  Controls(\r\n" + controls + "))";
}

// A script fixture (Base) with a live instance "all" of the form with every kind.
template <class Base> class EveryKindTest : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // GuiRegister reads it. Binary mode keeps the \r\n as written.
        std::ofstream(this->sandbox->PathOf("all.gui"), std::ios::binary) << EveryKindForm();
        ASSERT_EQ(this->Run("GuiRegister(" + this->sandbox->Q("all.gui") + ")").Number, 1);
        ASSERT_NE(this->Run("GuiCreate([All], [all])").Number, 0);
    }
    // The live control of that name; nil when none.
    TLiveControl* Control(const std::string& name) {
        // Searches the inspector's current instance, which need not be the one SetUp made, and
        // needs one to be current. Entries count from 1.
        TInstance& instance = *this->inspector->Current();
        for (int i = 1; i <= instance.ControlCount(); ++i)
            if (instance.Entry(i).Name == name) return &instance.Control(i);
        return nullptr;
    }
};

} // namespace kq::gui
