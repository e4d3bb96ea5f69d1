#pragma once

#include "shell/templates/tpl_view_form.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <functional>

class QButtonGroup;
class QTabWidget;
class TNCustomDBGrid;
class TNDBGrid;
class TNEdit;
class TNTagProvider;
class TTPLEditBuilder;

// The menu rights of one user as a grid: every option of the main menu a row (top-level options
// first, expanded on demand), every business unit a column; a click grants or revokes an option
// in one unit or in all of them. Further pages edit the user's special accesses per unit and
// create, copy, update or remove users from a model user.
class TManAcessoUsuarioLight : public TTPLViewForm
{
public:
    explicit TManAcessoUsuarioLight(QWidget *owner = nullptr);
    ~TManAcessoUsuarioLight() override;

    void NFormCreate() override;
    void NFormShow() override;
    // Remembers the control the user leaves the form on, which the show handler refocuses.
    void NFormHide() override;
    void SearchRecord() override;
    void SetMode(int mode) override;

    // Rebuilds TSYS_ACESSO_LIGHT from the main menu in one locked transaction; a failure keeps
    // the old tree.
    void RebuildOptionTree();
    // Reopens the grid of the chosen user on the current option and column.
    void ReopenGrid();
    bool IsExpanded(int option) const;
    void Expand(int option);
    void Collapse(int option);
    // Grants or revokes the current row's option in the unit of `column` of GridAcessos (all
    // units for Todas).
    void ToggleRight(int column);
    // Grants or revokes every option in the unit of `column` (all units for Todas), by the mark
    // of the current row in that column.
    void BulkRight(int column);

    void ReopenSpecial();
    // Opens EDT_TAG over the current cell of GRID_ACESSOS_ESP.
    void EditSpecial();
    void WriteSpecial();

    void ReopenDestinations();
    void ToggleDestination();
    void ReplicationOptionChanged();
    void RunReplication();

    int ChosenUser() const { return FUser; }
    int ReplicationOption() const;

    TNKeyEdit *EDT_USUARIO;
    TNKeyProvider *KP_USUARIO;
    TNQuery *QRY_USUARIO;
    QLabel *LBL_DESC_USUARIO;
    QTabWidget *Panel4;
    TNDBGrid *GridUnidades, *GridAcessos;
    QLabel *PnlBottomGrid;
    QPushButton *BtnFechar;

    TNQuery *QRY_ESPECIAIS, *QRY_DADOS_OPCAO_ESPECIAL;
    TNDBGrid *GRID_ACESSOS_ESP, *GRID_ACESSOS_ESP_OPCAO;
    TNTagProvider *TAG_OPCAO;
    TNTagEdit *EDT_TAG;
    QLabel *PnlBottomEsp;

    QButtonGroup *TGOpcao;
    TNPanel *PNL_USUARIO_ORIGEM, *PNL_UNIDADE, *PNL_USUARIO_DESTINO, *PNL_NOME_USUARIO;
    TNKeyEdit *EDT_USUARIO_ORIGEM, *EDT_UNIDADE, *EDT_USUARIO_DESTINO;
    TNEdit *EDT_NOME_USUARIO;
    TNKeyProvider *KP_USUARIO_ORIGEM, *KP_UNIDADE, *KP_USUARIO_DESTINO;
    TNQuery *QRY_USUARIO_ORIGEM, *QRY_UNIDADE, *QRY_USUARIO_DESTINO, *QRY_SELE_UNID;
    TNDBGrid *GRID_UNIDADES_DESTINO;
    TNPanel *PNL_EXECUTA;

    QString SAllUnitsCell, SUnitCell, SAllUnitsHover, SUnitHover, SAllUnitsTitle, SUnitTitle,
        SSpecialAll, SSpecialUnit, SLinkFailed, SNoDestination, SConfirm, SAttention;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A cell of a selection column that is ticked.
    static inline const QString Marked = QStringLiteral("[X]");

    // A user lookup over TSYS_USUARIO, its query given back in `query`.
    static TNKeyProvider *UserLookup(QObject *owner, const char *name, TNQuery *&query,
                                     const char *queryName);
    // The third page: a model user's rights copied into a new, another unit's or another user.
    void BuildReplicationPage(TTPLEditBuilder &rows);
    void loadUnits();
    // Runs PACD_REPLICA_USUARIO and commits; its PO_RETORNO.
    QString callReplication(const QVariantMap &params);
    QString gridSQL() const;
    QString specialSQL() const;
    void applyFilter();
    void hideColumns(TNCustomDBGrid &grid, const QStringList &shown, bool keep);
    int currentOption() const;
    // The unit of a grid column: 0 for Todas, -1 for a column that is neither.
    int unitOfColumn(TNCustomDBGrid &grid, int column) const;
    void showCellStatus();
    void gridKey(TNCustomDBGrid &grid, int key);
    // Reopens `query` (prepare runs while it is closed) on the same record and grid column.
    void reopenKeeping(TNQuery &query, TNCustomDBGrid &grid, const QString &keyField,
                       const std::function<void()> &prepare);
    void restoreColumn(TNCustomDBGrid &grid, int column);
    // The logged user changes no rights of his own (the rights form's refusal).
    void refuseOwnRights() const;
    // Applies the expanded options' filter, on `option` and the grids' columns.
    void refilter(int option);

    int FUser = 0;
    bool FReloading = false;
    QList<int> FExpanded;
    QList<int> FUnits;
    QMap<int, QString> FUnitNames;
};
