#pragma once

#include "shell/templates/tpl_data_form.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>
#include <initializer_list>
#include <utility>

class QLabel;
class TNKeyEdit;
class TNKeyProvider;
class TNLogControl;

// What the templates share of their panels, texts, modes and local parameters. The builders
// fill the form's members of the same names and add the panels to `client`, the layout of the
// form's FClientConteinerPanel.

// Sets a flag for its scope; the earlier value comes back on leaving it, thrown or not.
class TTPLTransitionScope
{
public:
    explicit TTPLTransitionScope(bool &flag) : m_flag(flag), m_was(flag) { flag = true; }
    ~TTPLTransitionScope() { m_flag = m_was; }
    TTPLTransitionScope(const TTPLTransitionScope &) = delete;
    TTPLTransitionScope &operator=(const TTPLTransitionScope &) = delete;

private:
    bool &m_flag;
    bool m_was;
};

// Hides the shown children of `bar` with the form (`visible` false); shown with the form again,
// only those come back: a child the form hid itself stays hidden.
void ShowBarButtons(QWidget *bar, bool visible);
// ShowBarButtons for each of `bars`; a spontaneous show or hide (the window minimised or
// restored) changes nothing.
void ManShowBars(const QEvent *event, std::initializer_list<QWidget *> bars, bool visible);

// The unit row of the selection and view forms, added to `parent`'s layout: panel FUnitPanel
// with label FUnitLabel and the two-digit unit edit FEditUnit.
TNKeyEdit *AddUnitRow(QWidget *parent, const QString &caption, TNPanel *&panel, QLabel *&label);
// The unit edit on the user's units (SetupUnitLookup), validated, browsed and left through the
// form's TPL handlers.
void BindUnitEdit(TTPLDataForm *form, TNKeyEdit *edit, TNKeyProvider *keyUnit, TNQuery *unitQuery);
// The code edit `editName` on `lookup` under its caption `labelName`, both added to `parent`'s
// layout: digits only, at most `maxLength`; its button browses the lookup (refreshed), the info
// key shows the code's record, and it is left and checked to exist through the form's TPL
// handlers.
TNKeyEdit *ManCodeKeyEdit(TTPLDataForm *form, QWidget *parent, const char *labelName,
                          const QString &caption, const char *editName, int maxLength,
                          TNKeyProvider *lookup);

// Reads each text of the message table `section` into its member.
void ManLoadTexts(const QString &section,
                  std::initializer_list<std::pair<QString *, const char *>> texts);

// The maintenance core's texts from the form's text members of the same names.
template <class Form>
TTPLManTexts ManCoreTexts(const Form &form, const QString &cancelHeader, const QString &emptyHeader)
{
    return {form.SConfirmHeader, form.SInsert,        form.SEdit,     form.SBrowse,
            form.SSearch,        form.SCannotDelete,  form.SEmpty,    form.SConfirmCancel,
            form.SConfirmDelete, form.SConfirmCommit, form.SSeqError, cancelHeader,
            emptyHeader};
}

// A search that failed after opening the record's query on no row: the query closed again
// (`closeRecord`), so the form is back in search mode with what was typed there, not on an
// empty record that offers Editar and Excluir.
void ManSearchFailed(TNQuery *query, QWidget *searchPanel,
                     const std::function<void()> &closeRecord);

// Focus reaching the strip under the search edits: the search runs when the user moved forward
// onto it, else the focus goes back. Focus that arrives while the form switches modes (the
// record panel hidden under the focus) is not the user leaving the search edits.
template <class Form> void ManSearchStripEnter(Form &form)
{
    if (form.InTransition())
        return;
    if (!form.LastKeyAdvances()) {
        form.FocusActiveControl(&form);
        return;
    }
    try {
        form.SearchRecord();
    } catch (...) {
        ManSearchFailed(form.FQM_, form.FSearchPanel, [&form] { form.CloseRecord(); });
        throw;
    }
}

// When the local parameters of `log` changed, asks `question` under the user's name and saves
// them on Yes.
void ManSaveLocalParams(TTPLCustomForm &form, TNLogControl &log, const QString &question);

// Scrolls `box` (if any) back to its top left corner.
void ManScrollToTop(QScrollArea *box);

// The search panel with its unit row and, under the form's own search edits, the strip whose
// focus runs the form's FSearchSubPanelEnter; returns the panel's layout.
template <class Form> QVBoxLayout *ManAddSearchPanel(Form &form, QVBoxLayout *client)
{
    QVBoxLayout *search = nullptr;
    form.FSearchPanel = ManSearchPanel(client->parentWidget(), search);
    form.FEditUnit = ManSearchUnitRow(form, form.FSearchPanel, kSearchUnitRow,
                                      QStringLiteral("Pesquisar Unidade"), QStringLiteral("00;0; "),
                                      form.FKeyUnit, form.FUnitPanel, form.FUnitLabel);
    form.FSearchSubPanel = ManNamed(new TTPLFocusStrip(form.FSearchPanel), "FSearchSubPanel");
    form.FSearchSubPanel->setFixedHeight(8);
    form.FSearchSubPanel->OnEnter = [&form] { form.FSearchSubPanelEnter(); };
    search->addWidget(form.FSearchSubPanel);
    client->addWidget(form.FSearchPanel);
    return search;
}

// The header panel of the detail templates: image, info and value columns.
template <class Form> void ManAddHeader(Form &form, QVBoxLayout *client)
{
    const TTPLManHeader header = ManHeaderPanel(client->parentWidget());
    form.FHeaderConteinerPanel = header.Container;
    form.FImage = header.Image;
    form.FHeaderInfoPanel = header.Info;
    form.FHeaderValuePanel = header.Value;
    client->addWidget(form.FHeaderConteinerPanel);
}

// The status strip (its focus runs the form's FStatusPanelEnter) and under it the record's
// scroll box, which starts with the record's unit row.
template <class Form> void ManAddRecordPanels(Form &form, QVBoxLayout *client)
{
    QWidget *parent = client->parentWidget();
    form.FStatusPanel = ManStatusStrip(parent, form.FStatusLabel, form.FStatusValueLabel,
                                       [&form] { form.FStatusPanelEnter(); });
    client->addWidget(form.FStatusPanel);
    form.FManScrollBox = ManRecordScrollBox(parent);
    form.FManEditUnit = ManRecordUnitRow(form, form.FManScrollBox->widget(), kManUnitRow,
                                         QStringLiteral("Pesquisar Unidade"), form.FKeyUnit,
                                         form.FManUnitPanel, form.FManUnitLabel);
    client->addWidget(form.FManScrollBox, 1);
}

// The read-only grid of the detail rows (FQD_), a line above it.
template <class Form> void ManAddDetailGrid(Form &form, QVBoxLayout *client)
{
    QWidget *parent = client->parentWidget();
    form.FGridBevel = ManNamed(new QFrame(parent), "FGridBevel");
    form.FGridBevel->setFrameShape(QFrame::HLine);
    client->addWidget(form.FGridBevel);
    form.FGrid = ManNamed(new TNDBGrid(parent), "FGrid");
    form.FGrid->SetDataSet(form.FQD_);
    form.FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    form.FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    form.FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    form.FGrid->setTabKeyNavigation(false);
    form.FGrid->OnBeforeExit = [&form](QWidget *s, bool &v) { form.TPLBeforeExit(s, v); };
    client->addWidget(form.FGrid, 1);
}

// A key on the detail grid: Enter edits the current row (and is consumed), Insert adds a row,
// Delete deletes the current one, each while its button is enabled. True when Enter was taken.
template <class Form> bool ManDetailGridKey(Form &form, int key)
{
    if (form.focusWidget() != form.FGrid)
        return false;
    if (IsEnterKey(key)) {
        if (form.FEditButton->isEnabled() && !form.IsEmpty()) {
            form.ConsumeKey();
            form.ExecuteAction(2);
            return true;
        }
    } else if (key == Qt::Key_Insert) {
        if (form.FNewButton->isEnabled())
            form.ExecuteAction(0);
    } else if (key == Qt::Key_Delete) {
        if (form.FDeleteButton->isEnabled())
            form.ExecuteAction(3);
    }
    return false;
}
