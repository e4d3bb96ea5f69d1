/*
 * Builds the two pages of the export wizard and turns what the user enters into a field list and a
 * TExportOptions. On the first page items travel between a left and a right list, and the right
 * one, in its order, is the result. On the second, edits and combo boxes are read only when the
 * target path or the options are asked for. Both pages route their widget signals into a
 * RefreshState() that recomputes messages, enabled states and SetValid() from scratch, so it can
 * be called at any time after construction.
 */
#include "ui/wizard/nexportwizardpages.h"

#include "core/clock.h"
#include "core/common/ni18n.h"
#include "core/common/nsys.h"
#include "ui/edits/ncombobox.h"
#include "ui/edits/nctrls.h"
#include "ui/forms/modalpresenter.h"
#include "ui/graphics/nbuttons.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {
// A function-local static, so the table is built on the first call rather than at program start
// and then reused.
const Ti18n &page1Table()
{
    static const Ti18n table(QStringLiteral("NEXPORTWIZARDPAGE1"));
    return table;
}

const Ti18n &page2Table()
{
    static const Ti18n table(QStringLiteral("NEXPORTWIZARDPAGE2"));
    return table;
}

QString text1(const char *key)
{
    return page1Table().Get(QLatin1String(key));
}

QString text2(const char *key)
{
    return page2Table().Get(QLatin1String(key));
}

// The button is a square 8 pixels larger than `size`: 32 gives 40 by 40, 24 gives 32 by 32.
// `parent` owns it.
TNTileImageButton *imageButton(QWidget *parent, const char *name, const QString &hint,
                               const char *picture, int size)
{
    auto *button = new TNTileImageButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->ImageBrush().SetImageUp(QLatin1String(picture));
    button->SetCenter(true);
    button->SetPushEffect(true);
    button->setFixedSize(size + 8, size + 8);
    return button;
}

bool hasChecked(const QListWidget *list)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            return true;
    return false;
}

// Returns an item that belongs to no list yet; the list it is added to takes ownership. The
// explicit check state is what makes the checkbox appear, since the flag alone only permits
// toggling.
QListWidgetItem *newItem(const QString &caption, const QString &fieldName)
{
    auto *item = new QListWidgetItem(caption);
    item->setData(Qt::UserRole, fieldName);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    return item;
}
} // namespace

// --- page 1 -------------------------------------------------------------------------------------

TExportWizardPage1::TExportWizardPage1(const TNExportFieldList &fields, QWidget *owner)
    : TWizardPage(owner), FInfoLabel(new QLabel(text1("SInfo"), this)),
      FFromList(new QListWidget(this)), FRightPanel(new QWidget(this)),
      FEmptyLabel(new QLabel(text1("SEmpty"), FRightPanel)), FFields(fields)
{
    setObjectName(QStringLiteral("TExportWizardPage1"));
    FInfoLabel->setObjectName(QStringLiteral("FInfoLabel"));
    FFromList->setObjectName(QStringLiteral("FFromList"));
    FRightPanel->setObjectName(QStringLiteral("FRightPanel"));
    FEmptyLabel->setObjectName(QStringLiteral("FEmptyLabel"));
    FEmptyLabel->setAlignment(Qt::AlignCenter);
    // Created here and not in the initializer list: FToList is declared before FRightPanel, so
    // there it would be built before its parent pointer is set.
    FToList = new QListWidget(FRightPanel);
    FToList->setObjectName(QStringLiteral("FToList"));

    FRefreshButton =
        imageButton(this, "FRefreshButton", text1("SRefresh"), "WIZ_ICON_REFRESH32", 32);
    FAddSelectedButton = imageButton(this, "FAddSelectedButton", text1("SAddSelected"),
                                     "WIZ_ICON_ADD_SELECTED32", 32);
    FRemoveSelectedButton = imageButton(this, "FRemoveSelectedButton", text1("SRemoveSelected"),
                                        "WIZ_ICON_REM_SELECTED32", 32);
    FAddAllButton = imageButton(this, "FAddAllButton", text1("SAddAll"), "WIZ_ICON_ADD_ALL32", 32);
    FRemoveAllButton =
        imageButton(this, "FRemoveAllButton", text1("SRemoveAll"), "WIZ_ICON_REM_ALL32", 32);
    FUpButton = imageButton(this, "FUpButton", text1("SUp"), "WIZ_ICON_UP32", 32);
    FDownButton = imageButton(this, "FDownButton", text1("SDown"), "WIZ_ICON_DOWN32", 32);

    // The caption and the list share one cell: the list hides while empty.
    auto *right = new QGridLayout(FRightPanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(FEmptyLabel, 0, 0);
    right->addWidget(FToList, 0, 0);

    auto *left = new QVBoxLayout();
    left->addWidget(FFromList, 1);
    left->addWidget(FRefreshButton);
    auto *middle = new QVBoxLayout();
    middle->addStretch(1);
    for (QWidget *b : {FAddSelectedButton, FRemoveSelectedButton, FAddAllButton, FRemoveAllButton})
        middle->addWidget(b);
    middle->addStretch(1);
    auto *rightColumn = new QVBoxLayout();
    rightColumn->addWidget(FRightPanel, 1);
    auto *order = new QHBoxLayout();
    order->addWidget(FUpButton);
    order->addWidget(FDownButton);
    order->addStretch(1);
    rightColumn->addLayout(order);
    auto *lists = new QHBoxLayout();
    lists->addLayout(left, 1);
    lists->addLayout(middle);
    lists->addLayout(rightColumn, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FInfoLabel);
    layout->addLayout(lists, 1);

    connect(FAddSelectedButton, &QAbstractButton::clicked, this,
            [this] { Move(FFromList, FToList, false); });
    connect(FRemoveSelectedButton, &QAbstractButton::clicked, this,
            [this] { Move(FToList, FFromList, false); });
    connect(FAddAllButton, &QAbstractButton::clicked, this,
            [this] { Move(FFromList, FToList, true); });
    connect(FRemoveAllButton, &QAbstractButton::clicked, this,
            [this] { Move(FToList, FFromList, true); });
    connect(FUpButton, &QAbstractButton::clicked, this, [this] { MoveCurrent(-1); });
    connect(FDownButton, &QAbstractButton::clicked, this, [this] { MoveCurrent(1); });
    connect(FRefreshButton, &QAbstractButton::clicked, this, [this] { Reload(); });
    // Toggling a checkbox arrives as itemChanged, which is what enables or disables the two
    // "selected" buttons.
    for (QListWidget *list : {FFromList, FToList})
        connect(list, &QListWidget::itemChanged, this, [this] { RefreshState(); });
    // A click can change the selection while the current row stays the same, and then
    // currentRowChanged is not emitted.
    connect(FToList, &QListWidget::itemClicked, this, [this] { RefreshState(); });
    connect(FToList, &QListWidget::currentRowChanged, this, [this] { RefreshState(); });
    // Must stay last: it ends in RefreshState(), which uses both lists, the empty label and all
    // the move buttons.
    Reload();
}

// Puts every field back on the left, unchecked and in the order of FFields, and drops the user's
// choice and ordering. It reads through the reference given to the constructor, so that list has
// to outlive the page.
void TExportWizardPage1::Reload()
{
    // Clearing the lists can emit currentRowChanged; the flag holds RefreshState() back until both
    // lists are consistent, and one explicit call follows.
    FUpdating = true;
    FFromList->clear();
    FToList->clear();
    for (const TNExportField &field : FFields)
        FFromList->addItem(newItem(field.label, field.fieldName));
    FUpdating = false;
    RefreshState();
}

// Appends copies of the checked items, or of all items, to the end of `to`, then deletes the
// originals. The copies come from newItem(), so they arrive unchecked and are not moved back by
// the next "selected" click. With nothing checked and `all` false, both lists stay as they are.
void TExportWizardPage1::Move(QListWidget *from, QListWidget *to, bool all)
{
    FUpdating = true;
    QList<int> moved;
    for (int i = 0; i < from->count(); ++i) {
        const QListWidgetItem *item = from->item(i);
        if (all || item->checkState() == Qt::Checked) {
            to->addItem(newItem(item->text(), item->data(Qt::UserRole).toString()));
            moved << i;
        }
    }
    // Goes from the highest row down because each removal shifts the rows below it. With rows 1
    // and 3 recorded, removing 1 first would turn 3 into 2 and the wrong item would go next.
    // takeItem() gives up ownership, hence the delete.
    for (qsizetype i = moved.size() - 1; i >= 0; --i)
        delete from->takeItem(moved.at(i));
    FUpdating = false;
    RefreshState();
}

// Shifts the current item of the right list by `distance` rows. Without a current row (-1), or
// when the target falls outside the list, nothing happens, so the first item cannot go up nor the
// last one down.
void TExportWizardPage1::MoveCurrent(int distance)
{
    const int row = FToList->currentRow();
    const int target = row + distance;
    if (row < 0 || target < 0 || target >= FToList->count())
        return;
    FUpdating = true;
    // The item is taken out before it is inserted, so `target` is its final row in either
    // direction. In A, B, C, moving A by 1 leaves B, C and inserts at 1, giving B, A, C. Removal
    // also changes the current row, so it is set again for repeated clicks to follow the same
    // item.
    QListWidgetItem *item = FToList->takeItem(row);
    FToList->insertItem(target, item);
    FToList->setCurrentRow(target);
    FUpdating = false;
    RefreshState();
}

TNExportFieldList TExportWizardPage1::SelectedFields() const
{
    TNExportFieldList fields;
    for (int i = 0; i < FToList->count(); ++i)
        fields.append({FToList->item(i)->text(), FToList->item(i)->data(Qt::UserRole).toString()});
    return fields;
}

// Returns at once while FUpdating is set, so code that sets the flag must clear it and call this
// afterwards.
void TExportWizardPage1::RefreshState()
{
    if (FUpdating)
        return;
    const bool leftEmpty = FFromList->count() == 0;
    const bool rightEmpty = FToList->count() == 0;
    FFromList->setVisible(!leftEmpty);
    FToList->setVisible(!rightEmpty);
    FEmptyLabel->setVisible(rightEmpty);
    FAddSelectedButton->setEnabled(hasChecked(FFromList));
    FAddAllButton->setEnabled(!leftEmpty);
    FRemoveSelectedButton->setEnabled(hasChecked(FToList));
    FRemoveAllButton->setEnabled(!rightEmpty);
    const bool selected = !FToList->selectedItems().isEmpty();
    const int current = FToList->currentRow();
    FUpButton->setEnabled(selected && current > 0);
    // `selected` is tested first for a reason: a selected item proves the list is not empty, so
    // item(count - 1) cannot be null here.
    FDownButton->setEnabled(selected && !FToList->item(FToList->count() - 1)->isSelected());
    ShowInfo(QString());
    // One chosen field is enough to make the page valid; TNWizard::Next() refuses to leave a page
    // that is not.
    SetValid(!rightEmpty);
}

void TExportWizardPage1::showEvent(QShowEvent *event)
{
    TWizardPage::showEvent(event);
    RefreshState();
}

// --- page 2 -------------------------------------------------------------------------------------

TExportWizardPage2::TExportWizardPage2(QWidget *owner)
    : TWizardPage(owner), FInfoLabel(new QLabel(text2("SInfo"), this)), FDirEdit(new TNEdit(this)),
      FFileEdit(new TNEdit(this))
{
    setObjectName(QStringLiteral("TExportWizardPage2"));
    FInfoLabel->setObjectName(QStringLiteral("FInfoLabel"));
    FDirEdit->setObjectName(QStringLiteral("FDirEdit"));
    FFileEdit->setObjectName(QStringLiteral("FFileEdit"));
    FFolderButton = imageButton(this, "FFolderButton", text2("SFolderHint"), "COM_ICON_FIND24", 24);

    auto *grid = new QGridLayout();
    int row = 0;
    // Each field takes two grid rows: the label across both columns, then the field with the
    // optional extra widget beside it. The folder label lands in row 0, its edit and button in row
    // 1, and the file label in row 2.
    auto addRow = [&](const char *labelKey, QWidget *field, QWidget *extra = nullptr) {
        auto *label = new QLabel(text2(labelKey), this);
        label->setBuddy(field);
        grid->addWidget(label, row++, 0, 1, 2);
        grid->addWidget(field, row, 0);
        if (extra)
            grid->addWidget(extra, row, 1);
        ++row;
    };
    auto combo = [&](const char *name, const char *itemsKey) {
        auto *box = new TNComboBox(this);
        box->setObjectName(QLatin1String(name));
        // The captions come from the string table, but Options() and RefreshState() interpret only
        // the index. The order of the entries in the table therefore has to match the order
        // assumed there.
        box->addItems(page2Table().LoadStrings(QLatin1String(itemsKey)));
        box->setCurrentIndex(0);
        return box;
    };
    FLimitCombo = combo("FLimitCombo", "SLimitItems");
    FTokenCombo = combo("FTokenCombo", "STokenItems");
    FEscapeCombo = combo("FEscapeCombo", "SEscapeItems");
    FQuoteCombo = combo("FQuoteCombo", "SQuoteItems");
    FHeaderCombo = combo("FHeaderCombo", "SHeaderItems");
    FOpenCombo = combo("FOpenCombo", "SOpenItems");
    addRow("SDir", FDirEdit, FFolderButton);
    addRow("SFile", FFileEdit);
    addRow("SLimit", FLimitCombo);
    addRow("SToken", FTokenCombo);
    addRow("SEscape", FEscapeCombo);
    addRow("SQuote", FQuoteCombo);
    addRow("SHeader", FHeaderCombo);
    addRow("SOpen", FOpenCombo);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FInfoLabel);
    layout->addLayout(grid);
    layout->addStretch(1);

    // The defaults are set before the signals are connected, so the page is evaluated once, by the
    // RefreshState() at the end, when every widget exists.
    FDirEdit->setText(GetSpecialFolder(0));
    // The user name, "_export_" and today's date as day, month and four-digit year, so 5 March
    // gives "0503" followed by the year. Both arguments go into one arg() call, so a "%2" inside
    // the user name is not replaced. The result is checked like typed text.
    FFileEdit->setText(
        QStringLiteral("%1_export_%2")
            .arg(GetWindowsUserName(), Clock::today().toString(QStringLiteral("ddMMyyyy"))));

    connect(FFolderButton, &QAbstractButton::clicked, this, [this] { SelectFolder(); });
    for (TNEdit *edit : {FDirEdit, FFileEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] { RefreshState(); });
    for (TNComboBox *box :
         {FLimitCombo, FTokenCombo, FEscapeCombo, FQuoteCombo, FHeaderCombo, FOpenCombo})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { RefreshState(); });
    RefreshState();
}

// Checks the name without the ".csv" that TargetPath() adds. Slashes and backslashes are among the
// refused characters, so an accepted name cannot contain a path.
bool TExportWizardPage2::IsValidFileName(const QString &name)
{
    static const QString forbidden = QStringLiteral("!\"#%&'*+,/:;<=>?@[\\]{|}");
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (QChar c : trimmed)
        if (forbidden.contains(c))
            return false;
    // Spaces are removed first so that they cannot hide two consecutive dots: "a. .b" becomes
    // "a..b" and is refused. Single inner dots pass, as in "sales.v2".
    QString compact = trimmed;
    compact.remove(QLatin1Char(' '));
    return !compact.contains(QLatin1String("..")) && !compact.startsWith(QLatin1Char('.'));
}

// Looks at the disk, so the answer for the same text can change between calls. Relative paths are
// refused because they would depend on the process's working directory.
bool TExportWizardPage2::IsValidFolder(const QString &folder)
{
    const QString trimmed = folder.trimmed();
    return !trimmed.isEmpty() && QDir::isAbsolutePath(trimmed) && QFileInfo(trimmed).isDir();
}

// Does no checking: an empty folder would yield a path directly under "/". The result is
// meaningful only while the page is valid.
QString TExportWizardPage2::TargetPath() const
{
    QString folder = FDirEdit->text().trimmed();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + FFileEdit->text().trimmed() + QStringLiteral(".csv");
}

// Translates combo box indexes into values. When entries are added or reordered, the arrays, the
// qBound() limits and the index comparisons below have to change with them.
TExportOptions TExportWizardPage2::Options() const
{
    static const int limits[] = {0, 100, 1000, 10000, 100000, 1000000};
    static const char separators[] = {';', ',', '|'};
    TExportOptions options;
    options.path = TargetPath();
    // qBound() keeps the subscript inside the array even for -1, the index of a combo box without
    // a selection: -1 gives the first entry, 0, while 3 gives 10000.
    options.limit = limits[qBound(0, FLimitCombo->currentIndex(), 5)];
    options.separator = QLatin1Char(separators[qBound(0, FTokenCombo->currentIndex(), 2)]);
    options.dayFirst = FEscapeCombo->currentIndex() == 0;
    // Passed even while the list is disabled ("Não formatar").
    options.quote = FQuoteCombo->currentIndex() == 1;
    options.header = FHeaderCombo->currentIndex() == 0;
    options.open = FOpenCombo->currentIndex() == 1;
    return options;
}

// Runs on every keystroke in either edit, and each run queries the file system through
// IsValidFolder().
void TExportWizardPage2::RefreshState()
{
    ShowInfo(QString());
    const QString file = FFileEdit->text().trimmed();
    const QString folder = FDirEdit->text().trimmed();
    const bool fileValid = IsValidFileName(file);
    const bool folderValid = IsValidFolder(folder);
    // Empty is tested before invalid because IsValidFileName() refuses both and the user should
    // get the more precise message. The folder is checked independently, so one pass can report
    // both problems.
    if (file.isEmpty())
        ShowError(text2("SEmptyFile"));
    else if (!fileValid)
        ShowError(text2("SInvalidFile"));
    if (folder.isEmpty())
        ShowError(text2("SEmptyFolder"));
    else if (!folderValid)
        ShowError(text2("SInvalidFolder"));
    // Quoting can be chosen only with the first entry of FEscapeCombo, the same index that
    // Options() maps to dayFirst.
    FQuoteCombo->setEnabled(FEscapeCombo->currentIndex() == 0);
    SetValid(fileValid && folderValid);
}

void TExportWizardPage2::showEvent(QShowEvent *event)
{
    // The folder may have disappeared since the page was last evaluated, so it is checked again on
    // each showing.
    TWizardPage::showEvent(event);
    RefreshState();
    if (!LastFocused())
        FDirEdit->setFocus();
}

void TExportWizardPage2::SelectFolder()
{
    const QString folder = Zemora::getExistingDirectory(this, text2("SSelectFolder"));
    // An empty result leaves the old folder in place. A different folder emits textChanged, which
    // validates it.
    if (!folder.isEmpty())
        FDirEdit->setText(folder);
}
