/*
 * Lets the user browse the script interpreter's words in a tool window and read the details of
 * one. LoadWordList fills the two combo boxes and lists the words; from then on a change of either
 * box runs FilterWords, which rebuilds the list from both boxes and the last prefix. Choosing a
 * row leads to ShowWord, which gets the details from DescribeWord and writes them into the fields.
 * Loaded_ holds filtering back while the boxes are being filled, and without an interpreter the
 * word list stays empty.
 */
#include "environment/script/script_overview.h"
#include "platform/qt_text.h"

#include <QFormLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

#include "environment/main/window_fit.h"
#include "kernel/base/lang_texts.h"
#include "kernel/authoring/code_completion.h"
#include "kernel/script/interpreter.h"
#include "platform/form_placement.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

// The placement is restored in the constructor and saved in the destructor under this one name;
// the two must stay the same.
constexpr const char* kOverviewFormName = "formQ7ScriptOverview";
constexpr const char* kNoDescription = "Press F1 for Help";
constexpr int kDesignWidth = 300, kDesignHeight = 500;

} // namespace

TformQ7ScriptOverview::TformQ7ScriptOverview(QWidget* owner)
    : QWidget(owner, Qt::Tool), Categories(new QComboBox(this)), Creators(new QComboBox(this)),
      Words(new QListWidget(this)), Word(new QLineEdit(this)), Syntax(new QLineEdit(this)),
      Example(new QLineEdit(this)), Category(new QLineEdit(this)), Creator(new QLineEdit(this)),
      Update(new QCheckBox(QStringLiteral("Update"), this)), Description(new QPlainTextEdit(this)) {
    setObjectName(kOverviewFormName);
    setWindowTitle("Q7Script");
    CloseOnEscape(*this);
    setMinimumSize(kMinWidth, kMinHeight);
    Categories->setMaxVisibleItems(20);
    // Hidden from the user, but FilterWords still reads it; at entry 0 it filters nothing.
    Creators->hide();
    Example->setReadOnly(true);
    Creator->setEnabled(false);
    Update->setEnabled(false);
    Description->setReadOnly(true);
    Description->setPlainText(kNoDescription);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Categories);
    layout->addWidget(Creators);
    layout->addWidget(Words, 3);
    auto* fields = new QFormLayout;
    // Each field's label, by its text's number.
    const std::pair<int, const char*> labels[] = {
        {4304, "Word"}, {4308, "Syntax"}, {4309, "Example"}, {4305, "Category"}, {4306, "Creator"}};
    QLineEdit* const labelled[] = {Word, Syntax, Example, Category, Creator};
    for (std::size_t row = 0; row < std::size(labels); ++row) {
        auto* label = new QLabel(QString::fromUtf8(labels[row].second));
        SetTag(*label, labels[row].first);
        fields->addRow(label, labelled[row]);
    }
    fields->addRow(Update);
    NumberTexts({{this, 4302}, {Update, 4307}});
    layout->addLayout(fields);
    layout->addWidget(Description, 1);
    connect(Words, &QListWidget::currentRowChanged, this, [this] { ShowWord(); });
    // Filling the box also moves its index (the first item added takes it from -1 to 0), so
    // without the Loaded_ test LoadWordList would filter half-filled boxes.
    connect(Categories, &QComboBox::currentIndexChanged, this, [this] {
        if (Loaded_) FilterWords(Prefix_);
    });
    connect(Creators, &QComboBox::currentIndexChanged, this, [this] {
        if (Loaded_) FilterWords(Prefix_);
    });
    TranslateForm(this);
    resize(kDesignWidth, kDesignHeight);
    // Comes after the design size, which therefore holds only when no stored placement replaces
    // it.
    RestoreFormPlacement(*this, kOverviewFormName);
    // Wide enough for the title bar to show the title whole, also after a narrower stored placement.
    resize(std::max(width(), TitleWidth(*this)), height());
}

TformQ7ScriptOverview::~TformQ7ScriptOverview() {
    SaveFormPlacement(*this, kOverviewFormName);
}

void TformQ7ScriptOverview::LoadWordList() {
    Loaded_ = false;
    Categories->clear();
    Creators->clear();
    // Entry 0 of each box means no filter; FilterWords relies on it being first.
    Categories->addItem(Q(" " + GetLangText(4310)));
    Creators->addItem(Q(GetLangText(4311)));
    if (gInterpreter != nullptr) {
        QStringList categories;
        for (const std::string& category : OverviewCategories(*gInterpreter))
            categories << Q(category);
        // Only the category names are sorted, before they join the box, so entry 0 keeps its
        // place.
        categories.sort(Qt::CaseInsensitive);
        Categories->addItems(categories);
        for (const std::string& creator : OverviewCreators(*gInterpreter))
            Creators->addItem(Q(creator));
    }
    Categories->setCurrentIndex(0);
    Creators->setCurrentIndex(0);
    Loaded_ = true;
    show();
    raise();
    FilterWords("");
    CurrentIndex = 0;
}

// Only the first call fills the window; later calls bring it back with its filter and chosen word
// as they were.
void TformQ7ScriptOverview::ShowAndRaise() {
    if (!Loaded_) {
        LoadWordList();
        return;
    }
    show();
    raise();
}

void TformQ7ScriptOverview::SelectCategory(int index) {
    // The list follows through the box's change signal, so choosing the category already current
    // does not filter again.
    Categories->setCurrentIndex(index);
}

void TformQ7ScriptOverview::FilterWords(const std::string& prefix) {
    // Kept so that a later change of category or creator filters with the same prefix.
    Prefix_ = prefix;
    // Clearing and filling the list can move its current row; blocked signals keep ShowWord from
    // running on a half-built list. For the same reason the branches below must update the fields
    // themselves.
    const QSignalBlocker blocker(Words);
    Words->clear();
    if (gInterpreter != nullptr) {
        const std::string category = Categories->currentIndex() > 0 ? Categories->currentText().toStdString() : "";
        const std::string creator = Creators->currentIndex() > 0 ? Creators->currentText().toStdString() : "";
        for (const std::string& word : OverviewWords(*gInterpreter, category, creator, prefix))
            Words->addItem(Q(word));
    }
    // A single match is shown at once. With none or several, say 5, no row is chosen and
    // CurrentIndex becomes -1.
    if (Words->count() == 1) {
        Words->setCurrentRow(0);
        ShowWord();
    } else {
        Words->setCurrentRow(-1);
        CurrentIndex = -1;
        ClearFields();
    }
}

void TformQ7ScriptOverview::StepWord(int direction) {
    if (Words->count() == 0) return;
    Words->setCurrentRow(StepWordIndex(Words->currentRow(), direction, Words->count()));
    // The row signal is not sent when the step ends on the same row, so the fields are filled here
    // in either case.
    ShowWord();
}

std::string TformQ7ScriptOverview::ExampleText() const {
    return Example->text().toStdString();
}

std::string TformQ7ScriptOverview::SelectedWord() const {
    return Words->currentItem() != nullptr ? Words->currentItem()->text().toStdString() : std::string();
}

void TformQ7ScriptOverview::ClearFields() {
    for (QLineEdit* field : {Word, Syntax, Example, Category, Creator})
        field->clear();
    Update->setChecked(false);
    Description->clear();
}

void TformQ7ScriptOverview::ShowWord() {
    const std::string word = SelectedWord();
    if (word.empty() || gInterpreter == nullptr) {
        ClearFields();
        return;
    }
    const TWordDetails details = DescribeWord(*gInterpreter, word);
    CurrentIndex = details.Index;
    CurrentIsConstant = details.IsConstant;
    Description->setPlainText(Q(details.Description));
    // Brings a long description into view from its first line.
    Description->moveCursor(QTextCursor::Start);
    Category->setText(Q(details.Category));
    Update->setChecked(details.Settable);
    Word->setText(Q(details.Word));
    Syntax->setText(Q(details.Syntax));
    Creator->setText(Q(details.Creator));
    Example->setText(Q(details.Example));
}

void TformQ7ScriptOverview::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        // Gets an empty word when no row is chosen. Returning without the base call leaves the
        // event accepted, so F1 does not travel on to a parent.
        ShowHelpTopic(SelectedWord());
        return;
    }
    QWidget::keyPressEvent(event);
}

// Made on first use and freed with the application's other windows.
TformQ7ScriptOverview& ScriptOverview() {
    // Turns null when the window is deleted, so a later call makes a new one instead of returning
    // a dangling reference.
    static QPointer<TformQ7ScriptOverview> overview;
    if (overview.isNull()) {
        overview = new TformQ7ScriptOverview();
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, overview.data(), &QObject::deleteLater);
    }
    return *overview;
}

} // namespace kq
