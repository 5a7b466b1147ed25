#include <QApplication>
#include <QResizeEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "guibuilder/core/design/form_designer.h"
#include "tests/guibuilder/every_kind_form.h"
#include "tests/guibuilder/gui_script_fixture.h"
#include "tests/guibuilder/qt/qt_gui_fixture.h"

namespace kq::gui {
namespace {

// A control of Kind named Name with the given values (", Left = 8, ..."), and its children.
std::string ControlText(int kind, const std::string& name, const std::string& values,
                        const std::vector<std::string>& children = {}) {
    const TControlClassInfo& info = *Vocabulary().Kind(kind);
    std::string text = "KQControl(" + info.Name + ":\r\n  Name = str('" + name + "')" +
                       UndefaultedValues(info, values) + values;
    for (std::size_t i = 0; i < children.size(); ++i)
        text += (i == 0 ? ", Controls(\r\n" : ",\r\n") + children[i];
    return text + (children.empty() ? ")" : "))");
}

// A form of 240 by 320 (its client area) with the given controls.
std::string FormText(const std::string& name, const std::vector<std::string>& controls) {
    const std::string values = ", Visible = False, Width = 240, Height = 320";
    std::string text = "KQControl(EditForm:\r\n  Name = str('" + name + "')" +
                       UndefaultedValues(*Vocabulary().Kind(kKindForm), values) + values;
    for (std::size_t i = 0; i < controls.size(); ++i)
        text += (i == 0 ? ",\r\n  Controls(\r\n" : ",\r\n") + controls[i];
    return text + (controls.empty() ? ")" : "))");
}

std::string Panel(const std::string& name, const std::string& align, int left, int top, int width, int height,
                  const std::vector<std::string>& children = {}) {
    return ControlText(kKindPanel, name,
                       ", Align = " + align + ", Left = " + std::to_string(left) + ", Top = " + std::to_string(top) +
                           ", Width = " + std::to_string(width) + ", Height = " + std::to_string(height),
                       children);
}

struct TBounds {
    long double Left, Top, Width, Height;
    bool operator==(const TBounds&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TBounds& b) {
    return out << b.Left << "/" << b.Top << "/" << b.Width << "/" << b.Height;
}

// Base: the windowless script fixture, or the one whose instances Qt shows.
template <class Base> class TLayoutFixture : public Base {
protected:
    // Registers the form class of Text and makes an instance of it current.
    void Create(const std::string& name, const std::string& text) {
        std::ofstream(this->sandbox->PathOf(name + ".gui"), std::ios::binary) << text;
        ASSERT_GT(this->Run("GuiRegister(" + this->sandbox->Q(name + ".gui") + ")").Number, 0);
        ASSERT_NE(this->Run("GuiCreate([" + name + "], [" + name + "])").Number, 0);
    }
    long double Get(const std::string& control, const std::string& property) {
        return this->Run("GuiControl([" + control + "], GuiGet([" + property + "]))").Number;
    }
    TBounds Bounds(const std::string& control) {
        return {Get(control, "Left"), Get(control, "Top"), Get(control, "Width"), Get(control, "Height")};
    }
    void Set(const std::string& control, const std::string& property, const std::string& value) {
        this->Run("GuiControl([" + control + "], GuiSet([" + property + "], " + value + "))");
    }
};

using ControlLayoutTest = TLayoutFixture<GuiScriptTest>;
using QtControlLayoutTest = TLayoutFixture<QtGuiTest>;

// A panel aligned to the client area of a form of 240 by 320 fills what the status bar, aligned to
// the bottom, leaves; neither reads the numbers it was stored with.
TEST_F(ControlLayoutTest, AlignedControlsReadWhereTheyStand) {
    Create("Aligned", FormText("Aligned", {Panel("Body", "Client", 8, 80, 185, 41),
                                           ControlText(kKindStatusBar, "Status", ", Top = 200, Width = 10")}));
    EXPECT_EQ(Bounds("Status"), (TBounds{0, 301, 240, 19}));
    EXPECT_EQ(Bounds("Body"), (TBounds{0, 0, 240, 301}));
    EXPECT_EQ(Get("Body", "Anchors"), 3) << "the file's anchors are kept";
}

// The class library's order: the top side, then bottom, left and right, each in the order of the
// places the controls stood at, then the client; equal places keep the child order at the top
// and the left, and put the later control nearer to the bottom and the right.
TEST_F(ControlLayoutTest, SidesTakeTheirRoomInTheClassLibrarysOrder) {
    Create("Sides", FormText("Sides", {
                                          Panel("Fill", "Client", 0, 0, 10, 10),
                                          Panel("Second", "Top", 0, 50, 10, 20),
                                          Panel("First", "Top", 0, 10, 10, 30),
                                          Panel("Third", "Top", 0, 50, 10, 5),
                                          Panel("Low", "Bottom", 0, 300, 10, 20),
                                          Panel("Lowest", "Bottom", 0, 305, 10, 15),
                                          Panel("West", "Left", 5, 0, 40, 10),
                                          Panel("East", "Right", 200, 0, 30, 10),
                                          Panel("Free", "None", 7, 9, 11, 13),
                                      }));
    const struct {
        const char* Name;
        TBounds Bounds;
    } cases[] = {
        {"First", {0, 0, 240, 30}},  {"Second", {0, 30, 240, 20}},  {"Third", {0, 50, 240, 5}},
        {"Lowest", {0, 305, 240, 15}}, {"Low", {0, 285, 240, 20}},  {"West", {0, 55, 40, 230}},
        {"East", {210, 55, 30, 230}}, {"Fill", {40, 55, 170, 230}}, {"Free", {7, 9, 11, 13}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bounds(c.Name), c.Bounds) << c.Name;
}

// Children align inside their parent's client area: a panel's border and bevels, a page control's
// and a tab control's frame and row of tabs.
TEST_F(ControlLayoutTest, ChildrenAlignInsideTheirParentsClientArea) {
    const std::string sheet = ControlText(kKindSinglePage, "Sheet", ", Caption = str('One')",
                                          {Panel("OnSheet", "Client", 0, 0, 10, 10)});
    Create("Inside",
           FormText("Inside",
                    {ControlText(kKindPanel, "Framed",
                                 ", Align = Top, Height = 100, BorderWidth = 3, BevelWidth = 2, BevelInner = Lowered",
                                 {Panel("InPanel", "Client", 0, 0, 10, 10)}),
                     ControlText(kKindMultiPage, "Pages", ", Left = 0, Top = 100, Width = 200, Height = 150", {sheet}),
                     ControlText(kKindTabs, "Tabs", ", Left = 0, Top = 250, Width = 100, Height = 60",
                                 {Panel("OnTabs", "Bottom", 0, 0, 10, 10)})}));
    // Border 3, outer bevel 2 and inner bevel 2 on each side.
    EXPECT_EQ(Bounds("InPanel"), (TBounds{7, 7, 226, 86}));
    EXPECT_EQ(Bounds("OnSheet"), (TBounds{0, 0, 192, 122}));
    EXPECT_EQ(Bounds("OnTabs"), (TBounds{4, 46, 92, 10}));
}

// A script that moves, sizes, aligns, hides or limits a control, or sizes the form, finds every
// control where it then stands, as a window would show it.
TEST_F(ControlLayoutTest, ChangesLayTheControlsOutAnew) {
    Create("Changed", FormText("Changed", {Panel("Head", "Top", 0, 0, 100, 40), Panel("Body", "Client", 0, 0, 10, 10),
                                           Panel("Corner", "None", 200, 280, 30, 30),
                                           ControlText(kKindStatusBar, "Status", "")}));
    Run("GuiControl([Corner], GuiSet([Anchors], [(Right,Bottom)]))");
    EXPECT_EQ(Bounds("Body"), (TBounds{0, 40, 240, 261}));

    Set("Head", "Height", "60"); // the client control gives it room
    EXPECT_EQ(Bounds("Body"), (TBounds{0, 60, 240, 241}));
    Set("Head", "Top", "500"); // an aligned control keeps to its side
    EXPECT_EQ(Bounds("Head"), (TBounds{0, 0, 240, 60}));
    Set("Head", "MaxHeight", "45");
    EXPECT_EQ(Bounds("Head"), (TBounds{0, 0, 240, 45}));
    EXPECT_EQ(Bounds("Body"), (TBounds{0, 45, 240, 256}));
    Set("Head", "Visible", "[False]"); // a hidden control takes no room
    EXPECT_EQ(Bounds("Body"), (TBounds{0, 0, 240, 301}));
    Set("Head", "Visible", "[True]");
    Set("Head", "MaxHeight", "0"); // no limit: the size it has stays
    EXPECT_EQ(Bounds("Head"), (TBounds{0, 0, 240, 45}));

    Run("GuiSet([Width], 300)");
    Run("GuiSet([Height], 400)");
    EXPECT_EQ(Bounds("Status"), (TBounds{0, 381, 300, 19}));
    EXPECT_EQ(Bounds("Body"), (TBounds{0, 45, 300, 336}));
    EXPECT_EQ(Bounds("Corner"), (TBounds{260, 360, 30, 30})) << "anchored to the right and the bottom";

    // Aligned to the left, the head turns: its height becomes its width; its anchors are its side's.
    Set("Head", "Align", "[Left]");
    EXPECT_EQ(Bounds("Head"), (TBounds{0, 0, 45, 381}));
    EXPECT_EQ(Get("Head", "Anchors"), 11) << "(Left,Top,Bottom)";
    EXPECT_EQ(Bounds("Body"), (TBounds{45, 0, 255, 381}));
    Set("Head", "Align", "[None]");
    EXPECT_EQ(Get("Head", "Anchors"), 3);
    EXPECT_EQ(Bounds("Body"), (TBounds{0, 0, 300, 381}));
}

// A control added by script aligns once it shows; removing one gives its room to the others.
TEST_F(ControlLayoutTest, AddedAndDeletedControlsTakeAndGiveRoom) {
    Create("Built", FormText("Built", {Panel("Body", "Client", 0, 0, 10, 10)}));
    Run("GuiAdd([StatusBar], [Status], 1)");
    EXPECT_EQ(Bounds("Status"), (TBounds{0, 301, 240, 19}));
    EXPECT_EQ(Bounds("Body"), (TBounds{0, 0, 240, 301}));
    Run("GuiDelete([Status])");
    EXPECT_EQ(Bounds("Body"), (TBounds{0, 0, 240, 320}));
}

// While a form is designed its aligned controls stand where they are laid out, so the selection
// marks, which follow the controls' bounds, and the inspector's Left, Top, Width and Height agree.
TEST_F(ControlLayoutTest, ADesignedFormIsLaidOutAsItIsDesigned) {
    TFormInfo* form = NewFormDefinition();
    {
        TFormEditor editor(*form);
        editor.Form().SetBounds({0, 0, 240, 320});
        editor.PaletteKind = kKindStatusBar;
        editor.MouseDown({20, 100}, kDesignLeft);
        editor.MouseUp({20, 100}, 0);
        TVirtualControl& status = *editor.Primary();
        EXPECT_EQ(editor.Form().FormBounds(status), (TDesignRect{0, 301, 240, 19}));
        editor.PaletteKind = kKindPanel;
        editor.MouseDown({40, 40}, kDesignLeft);
        editor.MouseUp({40, 40}, 0);
        TVirtualControl& panel = *editor.Primary();
        editor.SetSelectionValue(kPropAlign, TVariant::Of(5));
        EXPECT_EQ(editor.Form().FormBounds(panel), (TDesignRect{0, 0, 240, 301}));
        EXPECT_EQ(panel.IntValue(kPropAnchors), 15);
        panel.SetBounds({30, 30, 20, 20}); // a drag leaves it where its side keeps it
        EXPECT_EQ(panel.Bounds(), (TDesignRect{0, 0, 240, 301}));
        editor.Form().SetBounds({0, 0, 300, 200});
        EXPECT_EQ(status.Bounds(), (TDesignRect{0, 181, 300, 19}));
        EXPECT_EQ(panel.Bounds(), (TDesignRect{0, 0, 300, 181}));
    }
    FreeFormInfo(form);
}

// On the screen the widgets stand where the controls read, and when the modeller sizes the form
// the controls follow as they would without a display.
TEST_F(QtControlLayoutTest, WidgetsStandWhereTheirControlsRead) {
    Create("Shown", FormText("Shown", {Panel("Head", "Top", 0, 0, 100, 40), Panel("Body", "Client", 8, 80, 185, 41),
                                       ControlText(kKindPanel, "Corner",
                                                   ", Left = 200, Top = 260, Width = 30, Height = 30,"
                                                   " Anchors = set(Right,Bottom)"),
                                       ControlText(kKindStatusBar, "Status", ", Top = 200, Width = 10")}));
    Run("GuiShow([Shown])");
    TInstance& instance = *inspector->Current();
    QWidget* form = InstanceWidget(instance);
    auto widgetOf = [&](const std::string& name) -> QWidget* {
        for (int i = 1; i <= instance.ControlCount(); ++i)
            if (instance.Entry(i).Name == name)
                for (QWidget* widget : form->findChildren<QWidget*>())
                    if (widget->property("kqControl").toInt() == i) return widget;
        return nullptr;
    };
    auto shown = [&](const std::string& name) {
        const QRect r = widgetOf(name)->geometry();
        return TBounds{static_cast<long double>(r.left()), static_cast<long double>(r.top()),
                       static_cast<long double>(r.width()), static_cast<long double>(r.height())};
    };
    const struct {
        const char* Name;
        TBounds Before, After;
    } cases[] = {
        {"Head", {0, 0, 240, 40}, {0, 0, 300, 40}},
        {"Body", {0, 40, 240, 261}, {0, 40, 300, 321}},
        {"Corner", {200, 260, 30, 30}, {260, 320, 30, 30}},
        {"Status", {0, 301, 240, 19}, {0, 361, 300, 19}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Bounds(c.Name), c.Before) << c.Name;
        EXPECT_EQ(shown(c.Name), c.Before) << c.Name;
    }
    // The window system sizes the form's client area.
    QWidget* client = widgetOf("Head")->parentWidget();
    const QSize old = client->size();
    form->resize(300, form->height() + 60);
    QResizeEvent resized(client->size(), old);
    QApplication::sendEvent(client, &resized);
    EXPECT_EQ(Run("GuiGet([Height])").Number, 380);
    for (const auto& c : cases) {
        EXPECT_EQ(Bounds(c.Name), c.After) << c.Name;
        EXPECT_EQ(shown(c.Name), c.After) << c.Name;
    }
}

} // namespace
} // namespace kq::gui
