#pragma once

#include "core/db/nsql.h"
#include "ui/wizard/nwizardpage.h"

class QLabel;
class QListWidget;
class TNComboBox;
class TNEdit;
class TNTileImageButton;

// Page 1 of the query export wizard: chooses the fields to export and their order. Items carry
// the field's caption as text and its field name as Qt::UserRole data.
class TExportWizardPage1 : public TWizardPage
{
public:
    // Keeps a reference to `fields` (the full list) and copies it into the left list.
    explicit TExportWizardPage1(const TNExportFieldList &fields, QWidget *owner = nullptr);

    QLabel *FInfoLabel;
    QListWidget *FFromList;
    QListWidget *FToList;
    QWidget *FRightPanel;
    QLabel *FEmptyLabel;
    TNTileImageButton *FRefreshButton;
    TNTileImageButton *FAddSelectedButton;
    TNTileImageButton *FRemoveSelectedButton;
    TNTileImageButton *FAddAllButton;
    TNTileImageButton *FRemoveAllButton;
    TNTileImageButton *FUpButton;
    TNTileImageButton *FDownButton;

    // The fields of the right list, in its order.
    TNExportFieldList SelectedFields() const;
    void RefreshState();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Reload();
    void Move(QListWidget *from, QListWidget *to, bool all);
    void MoveCurrent(int distance);

    const TNExportFieldList &FFields;
    bool FUpdating = false;
};

// What page 2 hands to the writer.
struct TExportOptions
{
    QString path;
    QChar separator;
    bool dayFirst = true; // SQL formatting
    bool quote = false;
    int limit = 0;
    bool header = true;
    bool open = false;
};

// Page 2 of the query export wizard: destination folder, file name and format options.
class TExportWizardPage2 : public TWizardPage
{
public:
    explicit TExportWizardPage2(QWidget *owner = nullptr);

    QLabel *FInfoLabel;
    TNEdit *FDirEdit;
    TNTileImageButton *FFolderButton;
    TNEdit *FFileEdit;
    TNComboBox *FLimitCombo;
    TNComboBox *FTokenCombo;
    TNComboBox *FEscapeCombo;
    TNComboBox *FQuoteCombo;
    TNComboBox *FHeaderCombo;
    TNComboBox *FOpenCombo;

    // The trimmed folder, "/" unless it ends with one, the trimmed name and ".csv".
    QString TargetPath() const;
    TExportOptions Options() const;
    void RefreshState();

    static bool IsValidFileName(const QString &name);
    // An existing folder given by an absolute path.
    static bool IsValidFolder(const QString &folder);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void SelectFolder();
};
