#pragma once

#include "ui/forms/nbasedialogform.h"

#include <QList>
#include <QPointer>
#include <QVariant>

class QLabel;
class TNComboBox;
class TNDBGridView;
class TNEdit;
class TNField;
class TNFrame;
class TNKeyProvider;
class TNPanel;
class TNQuery;
class TNQueryExportWizard;
class TNTilePushButton;

// The browse dialog: a read-only grid over a key provider's query, the search key chosen in a
// combo box (each key its own sort order), incremental search of the typed text in the key's
// first field, an object container the provider's OnInitObjectInstance may fill, and export of
// the rows through the query export wizard. Choosing or cancelling reads the first SearchField
// of the current row into Value.
class TNFBrowse : public TBaseDialogForm
{
public:
    explicit TNFBrowse(QWidget *owner = nullptr);
    ~TNFBrowse() override;

    // Binds the dialog to the provider: key captions, grid, first key, header, object container.
    void SetProvider(TNKeyProvider *provider);
    TNKeyProvider *Provider() const { return FProvider; }
    // Puts the text into the filter edit without searching; blank text puts the focus in the
    // edit on show, otherwise in the grid.
    void SetInitialFilter(const QString &text);
    // Runs modally; then frees the provider's object instance. Answers the OK flag.
    bool Execute();
    bool Ok() const { return FOk; }
    QVariant Value() const { return FValue; }

    TNPanel *pnlTop;
    QLabel *lblSearch;
    TNComboBox *cbxSearch;
    QLabel *lblValues;
    TNEdit *edtValues;
    TNFrame *pnlObject;
    TNDBGridView *grdBrowse;
    TNTilePushButton *btnOk;
    TNTilePushButton *btnCancel;
    TNTilePushButton *btnExport;
    TNQueryExportWizard *FExportWizard;

protected:
    void LoadTexts() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void KeyChanged(int index);
    void KeyExit();
    void FilterChanged(const QString &text);
    void RowChanged();
    void ExportClick();
    void Choose(bool ok);
    TNQuery *Query() const;

    QPointer<TNKeyProvider> FProvider;
    QList<TNField *> FKeyFields;
    QVariant FValue;
    bool FOk = false;
    QString FInitialFilter;
    bool FSettingText = false; // the filter edit's text is set from outside
    bool FFiltering = false;   // no row-change event while searching
};

// Opens the browse dialog over the provider's query and answers true when the user chose a
// row, with `value` its first SearchField. The query is reopened when a search text is given,
// or when `reopen` is set, the query is closed or the provider inactive (with the wait window
// when `showWait`). A query without rows shows "Não existem dados disponíveis para consulta."
// and answers false without the dialog.
bool BrowseKeyProvider(TNKeyProvider *provider, QVariant &value, bool reopen = false,
                       const QString &searchText = QString(), bool showWait = true);
