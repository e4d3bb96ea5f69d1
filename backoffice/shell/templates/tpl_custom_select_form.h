#pragma once

#include "shell/templates/tpl_data_form.h"

#include <QPointer>
#include <QString>

#include <memory>

class QPushButton;
class QScrollArea;
class TNKeyEdit;
class TNKeyProvider;
class QLabel;
class TNLogControl;
class TNQuery;
class TNStoredProc;

// The user's business units for a unit edit: FQA_ and FKeyUnit as every template has them.
void SetupUnitLookup(TTPLDataForm *form, TNKeyProvider *keyUnit, TNQuery *unitQuery);

// The selection screen: a main, a default and a custom (local parameters) panel, validated per
// panel on Confirm, then Execute; the base SQL of FQS_ and its WHERE assembly.
class TTPLCustomSelectForm : public TTPLDataForm
{
public:
    explicit TTPLCustomSelectForm(QWidget *owner = nullptr);
    ~TTPLCustomSelectForm() override;

    void NFormCreate() override;
    void LoadResources() override;
    void QueryClose(QObject *sender, bool &canClose) override;
    // Inherited, then every control of FButtonsPanel shown, respectively hidden.
    void NFormShow() override;
    void NFormHide() override;

    // Hooks, in slot order.
    virtual void HandleSelectKey(int key, Qt::KeyboardModifiers shift);
    virtual void ValidatePanelOrAbort(int panel);
    virtual void ShowPanel(int panel);
    virtual void SetPanelMode(int panel, bool clear);
    virtual void Execute(bool &found);
    virtual void ValidatePanel(int panel);
    virtual void InitSelection();
    virtual void SetProcParams(const QString &filter);
    virtual void HandleScrollKey(int key, Qt::KeyboardModifiers shift);
    virtual void ScrollTopAndFocus();
    virtual void FocusFirstField();
    virtual void GetWhereClause(QString &text);
    virtual void GetProcFilter(QString &text);
    virtual bool RunQuery();
    virtual bool RunProcedure();
    virtual bool Confirm();
    virtual void WherePrefix(QString &text);

    void SaveParamsIfModified();
    // The remembered control of the current panel, else its first field.
    void FocusPanel();
    int CurrentPanel() const { return FCurrentPanel; }
    QString BaseSQL() const { return FBaseSQL; }
    bool HasLocalParams() const { return FHasLocalParams; }
    QScrollArea *PanelScrollBox(int panel) const;

    // Handlers.
    void FSelectButtonClick();
    void FDefaultButtonClick();
    void FCustomButtonClick();
    void FConfirmButtonClick();
    void FSelectTopPanelEnter();
    void FDefaultTopPanelEnter();
    void FCustomTopPanelEnter();
    void FLG_GetValues(const QString &value, QWidget *control);
    void FLG_SetValues(QString &value, QWidget *control);

    TNPanel *FButtonsPanel;
    QPushButton *FSelectButton;
    TNPanel *FButtonsSpacer;
    QPushButton *FDefaultButton;
    QPushButton *FCustomButton;
    QPushButton *FConfirmButton;
    TNPanel *FSelectPanel;
    TNPanel *FSelectTopPanel;
    TNPanel *FSelectInfoPanel;
    TNPanel *FMainHeaderPanel;
    QScrollArea *FSelScrollBox;
    QWidget *FSelContent; // descendants add their main fields here
    TNPanel *FUnitPanel;
    QLabel *FUnitLabel;
    TNKeyEdit *FEditUnit;
    TNPanel *FDefaultPanel;
    TNPanel *FDefaultTopPanel;
    TNPanel *FDefaultInfoPanel;
    TNPanel *FDefaultHeaderPanel;
    QScrollArea *FDefScrollBox;
    QWidget *FDefContent;
    TNPanel *FCustomPanel;
    TNPanel *FCustomTopPanel;
    TNPanel *FCustomInfoPanel;
    TNPanel *FCustomHeaderPanel;
    QScrollArea *FCusScrollBox;
    QWidget *FCusContent;
    TNQuery *FQS_;
    std::unique_ptr<TNStoredProc> FSP_; // created by a descendant with its procedure's name
    TNKeyProvider *FKO_;
    TNKeyProvider *FKeyUnit;
    TNQuery *FQA_;
    TNLogControl *FLG_;

    // Texts of the unit.
    QString SNoData;
    QString SSaveParams;
    QString SLoadParams;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The report templates' runner: the wait window with `waitText` around RunQuery or
    // RunProcedure (by FUseProcedure), hidden also on an exception.
    void RunWithWait(const QString &waitText, bool &found);
    bool RunSelectQuery();
    bool RunSelectProcedure();

    // Settings, set by descendants before the inherited NFormCreate.
    bool FUseUnit = false;
    bool FUseDefault = false;
    bool FUseLocalParams = false;
    bool FUseProcedure = false;

    QString FBaseSQL;
    bool FSingleUnit = false;
    bool FHasLocalParams = false;
    int FCurrentPanel = 0;
    int FScrollStep = 8;
    QPointer<QWidget> FPanelFocus[3];

private:
    TNPanel *panel(int index) const;
    void buildPanel(int index, const QString &info, const QString &title, const QString &line1,
                    const QString &line2);
};
