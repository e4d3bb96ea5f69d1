// The page that replicates a user: the model user, the units chosen as destinations and the call
// that copies the rights.
#include "shell/users/man_acesso_usuario_light.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_mark_grids.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Appends the replication page as a further tab of Panel4. The ids given to the radio buttons are
// the option numbers that ReplicationOptionChanged and RunReplication branch on, and they reach
// the procedure unchanged as PI_ACAO. UserLookup hands back both the provider and, through its
// reference argument, the query behind it.
void TManAcessoUsuarioLight::BuildReplicationPage(TTPLEditBuilder &rows)
{
    auto *replication = new QWidget;
    auto *replicationLayout = new QVBoxLayout(replication);
    auto *options = ManNamed(new QGroupBox(replication), "GRP_OPCAO");
    auto *optionsLayout = new QVBoxLayout(options);
    TGOpcao = new QButtonGroup(options);
    TGOpcao->setObjectName(QStringLiteral("TGOpcao"));
    // The position of a caption is its option number: "Criar novo Usuário" is 0 and "Retirar
    // Acesso" is 3. Reordering them would change what each button makes the procedure do.
    const QString captions[] = {
        QStringLiteral("Criar novo Usuário"), QStringLiteral("Replicar para outra Unidade"),
        QStringLiteral("Atualizar Perfil"), QStringLiteral("Retirar Acesso")};
    for (int i = 0; i < 4; ++i) {
        auto *radio = new QRadioButton(captions[i], options);
        radio->setObjectName(QStringLiteral("TGOpcao%1").arg(i));
        TGOpcao->addButton(radio, i);
        optionsLayout->addWidget(radio);
    }
    // Checked before the signal is connected, so this does not run ReplicationOptionChanged, whose
    // panels are created further down.
    TGOpcao->button(0)->setChecked(true);
    // A change of option toggles two buttons: going from 0 to 2 reports 0 as off and 2 as on.
    // Reacting to the one that goes on updates the panels once.
    connect(TGOpcao, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            ReplicationOptionChanged();
    });
    replicationLayout->addWidget(options);

    KP_USUARIO_ORIGEM =
        UserLookup(this, "KP_USUARIO_ORIGEM", QRY_USUARIO_ORIGEM, "QRY_USUARIO_ORIGEM");
    EDT_USUARIO_ORIGEM = ManNamed(new TNKeyEdit, "EDT_USUARIO_ORIGEM");
    EDT_USUARIO_ORIGEM->SetKeyProvider(KP_USUARIO_ORIGEM);
    PNL_USUARIO_ORIGEM = rows.Row(ManNamed(new TNPanel(replication), "PNL_USUARIO_ORIGEM"),
                                  QStringLiteral("Usuário de Origem"), EDT_USUARIO_ORIGEM, 160);
    // The join restricts the source units to those linked to the user bound as :USUARIO.
    QRY_UNIDADE = ManQuery(this, "QRY_UNIDADE",
                           QStringLiteral("SELECT TUND_UNIDADE.TUND_UNIDADE_PK, "
                                          "TUND_UNIDADE.TUND_FANTASIA FROM TUND_UNIDADE, "
                                          "TLNK_USUARIO_UNIDADE WHERE "
                                          "TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = "
                                          "TUND_UNIDADE.TUND_UNIDADE_PK AND "
                                          "TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :USUARIO"));
    QRY_UNIDADE->AddField(QStringLiteral("TUND_UNIDADE_PK"), TNFieldType::Integer)
        ->SetOrigin(QStringLiteral("TUND_UNIDADE.TUND_UNIDADE_PK"));
    QRY_UNIDADE->AddField(QStringLiteral("TUND_FANTASIA"), TNFieldType::String, 60)
        ->SetOrigin(QStringLiteral("TUND_UNIDADE.TUND_FANTASIA"));
    KP_UNIDADE = ManNamed(new TNKeyProvider(this), "KP_UNIDADE");
    KP_UNIDADE->SetQuery(QRY_UNIDADE);
    KP_UNIDADE->KeyList().Strings() = {QStringLiteral("0=TUND_UNIDADE.TUND_UNIDADE_PK"),
                                       QStringLiteral("1=TUND_UNIDADE.TUND_FANTASIA")};
    KP_UNIDADE->SearchField = QStringLiteral("TUND_UNIDADE_PK");
    KP_UNIDADE->InfoField = QStringLiteral("TUND_FANTASIA");
    KP_UNIDADE->Caption = QStringLiteral("Consulta de Unidades de Negócios");
    // The origin user is read when the lookup asks for its parameters, so the units follow the
    // code typed at that moment. An empty edit gives 0.
    KP_UNIDADE->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("USUARIO"), EDT_USUARIO_ORIGEM->Text().toInt());
    };
    EDT_UNIDADE = ManNamed(new TNKeyEdit, "EDT_UNIDADE");
    EDT_UNIDADE->SetKeyProvider(KP_UNIDADE);
    PNL_UNIDADE = rows.Row(ManNamed(new TNPanel(replication), "PNL_UNIDADE"),
                           QStringLiteral("Unidade de Origem"), EDT_UNIDADE, 160);
    KP_USUARIO_DESTINO =
        UserLookup(this, "KP_USUARIO_DESTINO", QRY_USUARIO_DESTINO, "QRY_USUARIO_DESTINO");
    EDT_USUARIO_DESTINO = ManNamed(new TNKeyEdit, "EDT_USUARIO_DESTINO");
    EDT_USUARIO_DESTINO->SetKeyProvider(KP_USUARIO_DESTINO);
    PNL_USUARIO_DESTINO = rows.Row(ManNamed(new TNPanel(replication), "PNL_USUARIO_DESTINO"),
                                   QStringLiteral("Usuário de Destino"), EDT_USUARIO_DESTINO, 160);
    EDT_NOME_USUARIO = ManNamed(new TNEdit, "EDT_NOME_USUARIO");
    EDT_NOME_USUARIO->SetMaxLength(30);
    PNL_NOME_USUARIO = rows.Row(ManNamed(new TNPanel(replication), "PNL_NOME_USUARIO"),
                                QStringLiteral("Nome do Novo Usuário"), EDT_NOME_USUARIO, 160);
    // The mark is worked out per unit from REST_SELE_UNID: no row for the unit gives '[ ]',
    // otherwise '[X]', the text ToggleDestination compares with Marked. The selection therefore
    // lives in that table and not in the grid.
    QRY_SELE_UNID = ManQuery(
        this, "QRY_SELE_UNID",
        QStringLiteral("select decode((select count(*) from rest_sele_unid s where "
                       "s.rest_unidade_fk_pk = u.tund_unidade_pk),0,'[ ]','[X]') Selecionado, "
                       "u.tund_unidade_pk cod, u.tund_fantasia unidade from tund_unidade u"));
    GRID_UNIDADES_DESTINO = ManNamed(new TNDBGrid(replication), "GRID_UNIDADES_DESTINO");
    GRID_UNIDADES_DESTINO->SetDataSet(QRY_SELE_UNID);
    GRID_UNIDADES_DESTINO->SetSortByTitle(true);
    // ToggleDestination can raise a validation error, and an exception must not travel through
    // Qt's signal dispatch, so the call goes through the guard.
    connect(GRID_UNIDADES_DESTINO, &QAbstractItemView::doubleClicked, this, [this] {
        Zemora::guarded([this] {
            ToggleDestination();
            return true;
        });
    });
    replicationLayout->addWidget(GRID_UNIDADES_DESTINO, 1);
    PNL_EXECUTA = ManNamed(new TNPanel(replication), "PNL_EXECUTA");
    // Takes the focus by Tab but not by a click, so that it can close the tab order set below.
    PNL_EXECUTA->setFocusPolicy(Qt::TabFocus);
    PNL_EXECUTA->setMinimumHeight(4);
    replicationLayout->addWidget(PNL_EXECUTA);
    Panel4->addTab(replication, QStringLiteral("Replicação de usuário"));
    // Each call places its second widget after its first, so the pairs have to run in the order
    // the user visits them.
    QWidget::setTabOrder(EDT_USUARIO_ORIGEM, EDT_UNIDADE);
    QWidget::setTabOrder(EDT_UNIDADE, EDT_USUARIO_DESTINO);
    QWidget::setTabOrder(EDT_USUARIO_DESTINO, EDT_NOME_USUARIO);
    QWidget::setTabOrder(EDT_NOME_USUARIO, GRID_UNIDADES_DESTINO);
    QWidget::setTabOrder(GRID_UNIDADES_DESTINO, PNL_EXECUTA);
}

// The first call just opens the query. Later calls reload it and use COD to return to the same
// unit, so the cursor does not jump after a toggle. No parameter changes between loads, hence the
// empty prepare function.
void TManAcessoUsuarioLight::ReopenDestinations()
{
    if (!QRY_SELE_UNID->Active()) {
        QRY_SELE_UNID->Open();
        return;
    }
    reopenKeeping(*QRY_SELE_UNID, *GRID_UNIDADES_DESTINO, QStringLiteral("COD"), {});
}

// Flips the unit under the cursor by deleting or inserting its row in REST_SELE_UNID. Without a
// current row it does nothing.
void TManAcessoUsuarioLight::ToggleDestination()
{
    if (!QRY_SELE_UNID->Active() || QRY_SELE_UNID->IsEmpty())
        return;
    // Converted from an integer, so just the digits of the key are joined to the statement text:
    // unit 12 ends the delete with "= 12".
    const QString code =
        QString::number(QRY_SELE_UNID->FieldByName(QStringLiteral("COD"))->AsInteger());
    const bool selected =
        QRY_SELE_UNID->FieldByName(QStringLiteral("SELECIONADO"))->AsString() == Marked;
    // The insert names no column, so it depends on the unit key being what the table's first
    // column takes.
    const QString sql = selected ? QString(QStringLiteral("DELETE FROM REST_SELE_UNID s WHERE "
                                                          "s.rest_unidade_fk_pk = ") +
                                           code)
                                 : QString(QStringLiteral("INSERT INTO REST_SELE_UNID values ( ") +
                                           code + QStringLiteral(")"));
    // A failed statement raises the message at the grid before the reload. After a successful one
    // the reload is needed, because the mark is computed by the query.
    RaiseValidationIf(SLinkFailed, !ExecuteSQL(*GetDatabase(), sql), GRID_UNIDADES_DESTINO);
    ReopenDestinations();
}

// Commits after the call has returned, so an exception from the procedure leaves this method
// before the commit. If the output has no PO_RETORNO, the result is an empty string.
QString TManAcessoUsuarioLight::callReplication(const QVariantMap &params)
{
    TNSession &db = *GetDatabase();
    TNTransaction transaction(db);
    const QVariantMap out = CallStoredProc(db, QStringLiteral("PACD_REPLICA_USUARIO"), params);
    transaction.commit();
    return out.value(QStringLiteral("PO_RETORNO")).toString();
}

int TManAcessoUsuarioLight::ReplicationOption() const
{
    return TGOpcao->checkedId();
}

// Shows the inputs the option needs. Option 0 has source unit and new name, 1 the source unit, 2
// the source unit and target user, and 3 neither of these. The origin user stays visible
// throughout. RunReplication tests the same numbers, so the two must change together.
void TManAcessoUsuarioLight::ReplicationOptionChanged()
{
    const int option = ReplicationOption();
    ExpandPanels({PNL_UNIDADE}, option != 3, false);
    ExpandPanels({PNL_USUARIO_DESTINO}, option == 2, false);
    ExpandPanels({PNL_NOME_USUARIO}, option == 0, false);
}

void TManAcessoUsuarioLight::RunReplication()
{
    const int option = ReplicationOption();
    TPLForceValidateKeyExist(EDT_USUARIO_ORIGEM);
    if (option != 3)
        TPLForceValidateKeyExist(EDT_UNIDADE);
    if (option == 0)
        ValidateEmpty(EDT_NOME_USUARIO);
    if (option == 2)
        ValidateEmpty(EDT_USUARIO_DESTINO);
    // Counts the stored selection, the same rows ToggleDestination writes, and stops here when no
    // unit is ticked.
    RaiseValidationIf(SNoDestination,
                      SelectCount(*GetDatabase(), QStringLiteral("REST_SELE_UNID"), QString()) == 0,
                      GRID_UNIDADES_DESTINO);
    if (ShowDialog(SConfirm, SAttention, doYesNo, diQuestion, dbNo) != drYes)
        return;
    // All parameters are passed for every option, including those whose panel is collapsed. An
    // empty numeric edit goes as 0.
    const QString result =
        callReplication({{QStringLiteral("PI_ACAO"), option},
                         {QStringLiteral("PI_UNIDADE_ORI"), EDT_UNIDADE->Text().toInt()},
                         {QStringLiteral("PI_USUARIO_ORI"), EDT_USUARIO_ORIGEM->Text().toInt()},
                         {QStringLiteral("PI_USUARIO_DEST"), EDT_USUARIO_DESTINO->Text().toInt()},
                         {QStringLiteral("PI_NOME_USU"), EDT_NOME_USUARIO->Text()},
                         {QStringLiteral("PI_OPCAO"), 0}});
    ShowDialog(result, QString(), doOk, diInformation, dbOk);
    // The copied rights may touch the user shown in the rights grid, so it is reloaded; FUser 0
    // means that no user is chosen there.
    if (FUser != 0)
        ReopenGrid();
}
