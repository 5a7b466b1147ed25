/*
 * Supplies a sample definition text and a reader that parses any such text in its constructor. A
 * test builds a TReadForms, checks Count and inspects the forms through Form; these belong to the
 * reader, so references to them end with it.
 */
#pragma once
// A form class text with a button, an edit, a panel holding a label and a timer, and event code,
// as the tests read and write it; and a reader that keeps what it read.

#include <gtest/gtest.h>

#include <string>

#include "guibuilder/core/forms/gui_text_form.h"

namespace kq::gui {

// Covers the notation's less plain cases. The form's caption joins quoted pieces with character
// codes and doubles a quote, so it reads "Orders ", CR, LF, "it's late". The timer's event is the
// bare name Ok_Click, a link to the button's click instead of code of its own. Hint sits one level
// deeper, inside Box, while its FocusControl names Amount outside that panel.
inline const std::string kSampleForm = "KQControl(EditForm:\r\n"
                                       "  Name = str('Form1'), ShowHint = False, Visible = False,\r\n"
                                       "  Caption = str('Orders '#13#10'it''s late'),\r\n"
                                       "  InstanceOptions = DestroyOnHide,\r\n"
                                       "  BorderIcons = set(SystemMenu,Maximize),\r\n"
                                       "  Controls(\r\n"
                                       "    KQControl(Button:\r\n"
                                       "      Name = str('Ok'), Left = 0, Top = 0,\r\n"
                                       "      Caption = str('OK'),\r\n"
                                       "      Events(\r\n"
                                       "        Click = str('GuiSet([Caption], [pressed])'))),\r\n"
                                       "    KQControl(Edit:\r\n"
                                       "      Name = str('Amount'), Left = 0, Top = 0,\r\n"
                                       "      Text = str('12')),\r\n"
                                       "    KQControl(Panel:\r\n"
                                       "      Name = str('Box'), Caption = str(''), Left = 0, Top = 0,\r\n"
                                       "      BevelOuter = Lowered,\r\n"
                                       "      Controls(\r\n"
                                       "        KQControl(Label:\r\n"
                                       "          Name = str('Hint'), Caption = str(''), Left = 0, Top = 0,\r\n"
                                       "          FocusControl = str('Amount')))),\r\n"
                                       "    KQControl(Timer:\r\n"
                                       "      Name = str('Tick'),\r\n"
                                       "      Interval = 250,\r\n"
                                       "      Events(\r\n"
                                       "        Timer = Ok_Click))),\r\n"
                                       "  Events(\r\n"
                                       "    Init = str('x := 1')))";

// Reads Text in file mode; the forms read are freed with the reader.
class TReadForms {
public:
    // Result is already constructed when this body runs, as member initializers come first.
    explicit TReadForms(const std::string& text) { Count = ReadDefinitionText(text, Result); }
    ~TReadForms() {
        // The result holds plain pointers, so the forms and the library must be released here by
        // hand. A text without a library is fine if Library is null, since delete then does
        // nothing.
        for (TFormInfo* form : Result.Forms)
            FreeFormInfo(form);
        delete Result.Library;
    }
    // A copy would hold the same pointers and free them a second time.
    TReadForms(const TReadForms&) = delete;
    TReadForms& operator=(const TReadForms&) = delete;
    // An index past the forms read throws std::out_of_range, so a test that got too few forms
    // fails there instead of reading beyond the vector.
    TFormInfo& Form(std::size_t i = 0) { return *Result.Forms.at(i); }

    int Count = 0;
    TReadResult Result;
};

} // namespace kq::gui
