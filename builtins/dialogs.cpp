/*
 * Lets scripts show message, input, file, colour, print and help windows and read back the user's
 * answer. Each built-in that takes parameters evaluates them first and then calls the environment
 * services, so no window opens before its inputs are known. The text argument is both scratch
 * space for evaluating parameters and the text result of the call; functions that answer with a
 * number alone therefore clear it. Texts needed together are kept in strings of their own, because
 * a further evaluation may overwrite the scratch. The table at the end ties the functions to their
 * numbers.
 */
#include "builtins/dialogs.h"

#include <string>

#include "kernel/documents/window_commands.h"
#include "kernel/files/bounded_input.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/settings/preferences_routines.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_references.h"

namespace kq {

namespace {

// The type (0 plain, 1 information, 2 warning, 3 error) first; the text only for a valid type.
long double Msg(int, TScriptNode* node, std::string& text) {
    const std::int32_t type = Int(node, 2, text);
    // Evaluating the type may leave characters in text, which would otherwise become the text
    // result when an invalid type returns early.
    text.clear();
    if (type < 0 || type > 3) return 0;
    Text(node, 1, text);
    const int result = Environment().ShowMessageBox(text, type);
    text.clear();
    return result;
}

// The question is built in text and cleared after the box closes, leaving only the number: 1 for
// OK, 0 for Cancel.
long double Confirm(int, TScriptNode* node, std::string& text) {
    Text(node, 1, text);
    const bool ok = Environment().ConfirmOkCancel(text);
    text.clear();
    return ok ? 1 : 0;
}

// 1 yes, 0 no, 2 cancel (also when no box could be shown).
long double Confirmync(int, TScriptNode* node, std::string& text) {
    Text(node, 1, text);
    const TAnswer answer = Environment().AskWarning(text, TQuestionButtons::YesNoCancel);
    text.clear();
    return answer == TAnswer::Yes ? 1 : answer == TAnswer::No ? 0 : 2;
}

// The parameters are evaluated in the order 3, 4, 2, 1.
long double InputText(int, TScriptNode* node, std::string& text) {
    const long double minLength = Num(node, 3, text);
    const long double maxLength = Num(node, 4, text);
    std::string prompt;
    std::string initial;
    Text(node, 2, prompt);
    Text(node, 1, initial);
    // The entered text replaces whatever the evaluations left in the scratch. The number is 0
    // whatever the user does, so a script has to look at the text.
    text = InputTextBounded(Environment(), initial, prompt, minLength, maxLength);
    return 0;
}

// The parameters are evaluated in the order 1 to 5, unlike in InputText. Here the number is the
// answer, so the text is cleared before the box opens.
long double InputNum(int, TScriptNode* node, std::string& text) {
    const long double initial = Num(node, 1, text);
    std::string prompt;
    Text(node, 2, prompt);
    const long double min = Num(node, 3, text);
    const long double max = Num(node, 4, text);
    const std::int32_t decimals = Int(node, 5, text);
    text.clear();
    return InputNumberBounded(Environment(), prompt, decimals, initial, min, max);
}

// [file name [, filter [, picture [, multiple]]]]: the chosen name as text; 1 when one was chosen.
long double GetFileOpen(int, TScriptNode* node, std::string& text) {
    std::string fileName;
    std::string filter;
    Text(node, 1, fileName);
    Text(node, 2, filter);
    // The two flags are read differently: picture needs exactly 1, while multiple is switched on
    // by any value above 0, such as 0.5.
    const bool picture = Int(node, 3, text) == 1;
    const bool multiple = Num(node, 4, text) > 0;
    text = Environment().ExecuteOpenDialog(fileName, filter, multiple, picture);
    return text.empty() ? 0 : 1;
}

long double GetFileSave(int, TScriptNode* node, std::string& text) {
    std::string fileName;
    std::string filter;
    Text(node, 1, fileName);
    Text(node, 2, filter);
    // An empty name from the dialog means that nothing was chosen and gives 0; a name gives 1 and
    // stays in text.
    text = Environment().ExecuteSaveDialog(fileName, filter);
    return text.empty() ? 0 : 1;
}

// The chosen colour; the given one when cancelled.
long double SelectColor(int, TScriptNode* node, std::string& text) {
    // Passed by reference to the dialog, which changes it in place; this is why it is not const.
    std::int32_t color = Int(node, 1, text);
    text.clear();
    Environment().ExecuteColorDialog(color);
    return color;
}

long double SelectFont(int, TScriptNode*, std::string&) {
    Environment().ModelTree().SelectFont();
    return 0;
}

long double PrinterSetup(int, TScriptNode*, std::string&) {
    Environment().PrinterSetup();
    return 0;
}

// The window of the active 2D view is printed as its drawing, fitted to the page; any other window
// as a form image.
long double Print(int, TScriptNode* node, std::string& text) {
    // The parameter is evaluated for its effects only; its value is not used.
    Num(node, 1, text);
    text.clear();
    // Copied before the dialog opens, so the window printed is the one that was the target when
    // the call began.
    const TWindowHandle target = gPrintTarget.Control;
    EnvironmentServices& environment = Environment();
    if (target == 0) {
        environment.ShowInformation("Nothing to print");
        return 0;
    }
    // A cancelled dialog gives 0 and prints nothing; 1 stands for a confirmed one.
    if (!environment.ExecutePrintDialog()) return 0;
    IDrawEngine* view = Views().Engines().Active2D;
    // The handle of the view belongs to a window inside a form, while the target is compared as a
    // top-level window, so the view's handle is first traced up to its top-level window.
    if (view != nullptr && view->Screen() != nullptr && Views().GetTopLevelWindow(view->WindowHandle()) == target) {
        if (std::unique_ptr<TBitmap> bitmap = view->Screen()->GetBitmap()) PrintBitmapFitted(*bitmap);
        return 1;
    }
    environment.PrintWindow(target);
    return 1;
}

// Root, preselected atom (as a), information text [, channel mode]: a := the chosen atom. The lowest
// byte of the channel mode is the selector's: 0 no channel list, 1 inputs, 2 outputs.
long double SelectAtom(int, TScriptNode* node, std::string& text) {
    TAtom* root = nullptr;
    if (!AtomParameter(node, 1, root)) return 0;
    // Evaluated for the atom it leaves as the last one, not for its number. LastAtom must be read
    // directly afterwards, because evaluating parameters 3 and 4 may refer to other atoms.
    Num(node, 2, text);
    TAtom* preselected = LastAtom();
    std::string info;
    Text(node, 3, info);
    // Keeps the lowest byte: 258 becomes 2, and 256 becomes 0.
    const int channelMode = Int(node, 4, text) & 0xFF;
    text.clear();
    int choice = 0;
    // The call fills choice by reference and returns the atom, so choice may be read only after
    // it.
    SetLastAtom(Environment().SelectAtom(root, preselected, choice, info, channelMode));
    return choice;
}

// The topic stays the call's text.
long double Help(int, TScriptNode* node, std::string& text) {
    std::string helpFile;
    Text(node, 1, helpFile);
    Text(node, 2, text);
    Environment().ShowHelp(helpFile, text);
    return 0;
}

// The picture window shows the file for a pause of counted steps, then closes.
long double Splash(int, TScriptNode* node, std::string& text) {
    std::string fileName;
    Text(node, 1, fileName);
    const long double duration = Num(node, 2, text);
    text.clear();
    EnvironmentServices& environment = Environment();
    environment.ShowPictureWindow(fileName);
    // One is added to the duration, so 0 still counts 10,000,000 steps and 2 counts 30,000,000; at
    // -1 or below the loop does not run. The time this takes depends on the speed of the machine.
    const long double steps = (duration + 1) * 10000000.0L;
    // Volatile, so that the compiler must keep the stores and cannot drop the otherwise empty
    // loop.
    [[maybe_unused]] volatile long double counted = 0;
    for (long double step = 0; step < steps; step += 1)
        counted = step;
    environment.ClosePictureWindow();
    return 0;
}

// Opens or closes the same picture window as Splash but returns at once, leaving it to the script
// to close it with a later call. Any value other than 1 closes it, and the file name is evaluated
// in that case too.
long double DisplaySplash(int, TScriptNode* node, std::string& text) {
    const bool on = Int(node, 1, text) == 1;
    std::string fileName;
    Text(node, 2, fileName);
    text.clear();
    if (on)
        Environment().ShowPictureWindow(fileName);
    else
        Environment().ClosePictureWindow();
    return 0;
}

long double Information(int, TScriptNode* node, std::string& text) {
    TPresentation presentation;
    Text(node, 1, presentation.BaseName);
    // Only the value 1 makes the window modal. Position and size are handed on as given, without a
    // range check here.
    presentation.Modal = Int(node, 2, text) == 1;
    presentation.Left = Int(node, 3, text);
    presentation.Top = Int(node, 4, text);
    presentation.Width = Int(node, 5, text);
    presentation.Height = Int(node, 6, text);
    text.clear();
    Environment().ShowPresentation(presentation);
    return 0;
}

long double CloseInfoWindows(int, TScriptNode*, std::string&) {
    Environment().CloseInfoWindows();
    return 0;
}

long double About(int, TScriptNode*, std::string&) {
    Environment().ShowAboutBox();
    return 0;
}

// The member function is a template argument, so each cursor gets a function of its own with the
// plain signature the table requires.
template <void (MainWindow::*Cursor)()> long double SetCursor(int, TScriptNode*, std::string&) {
    (Environment().Main().*Cursor)();
    return 0;
}

const TFunctionTableRow kDialogRoutines[] = {
    {6, Msg},
    {7, Confirm},
    {512, Confirmync},
    {71, InputText},
    {72, InputNum},
    {14, GetFileOpen},
    {15, GetFileSave},
    {17, SelectColor},
    {48, SelectFont},
    {49, PrinterSetup},
    {16, Print},
    {513, SelectAtom},
    {425, Help},
    {268, Splash},
    {823, DisplaySplash},
    {625, Information},
    {1057, CloseInfoWindows},
    {541, About},
    {484, SetCursor<&MainWindow::WaitCursor>},
    {485, SetCursor<&MainWindow::NormalCursor>},
};

} // namespace

void RegisterDialogBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kDialogRoutines);
}

} // namespace kq
