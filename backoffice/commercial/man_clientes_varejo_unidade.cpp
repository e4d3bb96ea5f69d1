/*
 * Shows one customer's link rows, one for each unit, in a grid where links can be added or deleted
 * but not changed. A single column table feeds the select list, the grid fields, the insert
 * parameters and the copying of values, so these four stay in step. The constructor prepares the
 * statements, and NFormCreate then ties the unit edit to the grid's query. When a row is applied,
 * BeforeApply checks the unit and fills in its names, and a new row also takes its values from the
 * customer's link in the login's unit.
 */
#include "commercial/man_clientes_varejo_unidade.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// One entry drives both queries, so a column added to the table is selected, inserted and copied
// without further code.
struct Column
{
    // Kept without a table prefix because it also serves as field name and as insert parameter
    // name.
    const char *name;
    TNFieldType type;
    // Text length for String columns; the other types in the table leave it at 0.
    int size;
};

// The link row's columns written by this form (the default route is not copied).
const Column Columns[] = {
    {"TLNK_CLIENTE_FK_PK", TNFieldType::LargeInt, 0},
    {"TLNK_UNIDADE_FK_PK", TNFieldType::Integer, 0},
    {"TLNK_REGIAO_FK", TNFieldType::String, 3},
    {"TLNK_GRUPO_COMISSAO_FK", TNFieldType::Integer, 0},
    {"TLNK_VENDEDOR_PADRAO_FK", TNFieldType::Integer, 0},
    {"TLNK_NATUREZA_MOVIMENTACAO", TNFieldType::String, 2},
    {"TLNK_TIPO_VENDA_PADRAO", TNFieldType::String, 1},
    {"TLNK_DESC_PROMOCIONAL", TNFieldType::Currency, 0},
    {"TLNK_TIPO_COBRANCA", TNFieldType::String, 2},
    {"TLNK_PORTADOR_BANCO_FKN", TNFieldType::Integer, 0},
    {"TLNK_PORTADOR_CARTEIRA_FKN", TNFieldType::Integer, 0},
    {"TLNK_CLASSE_ABC", TNFieldType::String, 1},
    {"TLNK_VALOR_COMPRAS_MES", TNFieldType::Currency, 0},
    {"TLNK_DATA_ULTIMO_CHEQUE_SEMFUN", TNFieldType::Date, 0},
    {"TLNK_DATA_ULTIMA_COMPRA", TNFieldType::Date, 0},
    {"TLNK_QTDE_COMPRAS_MES", TNFieldType::Integer, 0},
    {"TLNK_POSICAO_ABC", TNFieldType::Integer, 0},
    {"TLNK_QTDE_CHEQUES_SEMFUNDO", TNFieldType::Integer, 0},
    {"TLNK_QTDE_TITULOS_ABERTO", TNFieldType::Integer, 0},
    {"TLNK_VALOR_ULTIMA_COMPRA", TNFieldType::Currency, 0},
    {"TLNK_DATA_ULTIMO_PAGAMENTO", TNFieldType::Date, 0},
    {"TLNK_ATRASO_MEDIO", TNFieldType::Currency, 0},
    {"TLNK_SALDO_DEVEDOR", TNFieldType::Currency, 0},
    {"TLNK_VALOR_ULTIMO_PAGAMENTO", TNFieldType::Currency, 0},
    {"TLNK_VALOR_TITULOS_ABERTO", TNFieldType::Currency, 0},
    {"TLNK_DATA_ULTIMA_ALTERACAO", TNFieldType::Date, 0},
    {"TLNK_DESCONTOS_TOTALIZADOS", TNFieldType::Currency, 0},
    {"TLNK_JUROS_TOTALIZADOS", TNFieldType::Currency, 0},
    {"TLNK_VALOR_MAIOR_COMPRA", TNFieldType::Currency, 0},
    {"TLNK_RECEBIMENTOS_TOTALIZADOS", TNFieldType::Currency, 0},
    {"TLNK_VALOR_MEDIO_TITULO", TNFieldType::Currency, 0},
    {"TLNK_MAIOR_ACUMULO_ABERTO", TNFieldType::Currency, 0},
    {"TLNK_LIMITE_CREDITO", TNFieldType::Currency, 0},
    {"TLNK_LIMITE_ANTERIOR", TNFieldType::Currency, 0},
    {"TLNK_USUARIO_ALT_LIMITE_FKN", TNFieldType::Integer, 0},
    {"TLNK_DATA_ALT_LIMITE", TNFieldType::Date, 0},
    {"TLNK_HORA_ALT_LIMITE", TNFieldType::String, 8},
    {"TLNK_BLOQUEIO_VENDA", TNFieldType::String, 1},
    {"TLNK_ATIVO", TNFieldType::String, 1},
    {"TLNK_VALOR_TOTAL_COMPRAS_MES", TNFieldType::Currency, 0},
    {"TLNK_CLIENTE_ESPECIAL", TNFieldType::String, 1},
    {"TLNK_TIPO_PAGAMENTO", TNFieldType::String, 200},
    {"TLNK_CODIGO_CONTABIL1", TNFieldType::String, 30},
    {"TLNK_CODIGO_CONTABIL2", TNFieldType::String, 30},
    {"TLNK_DESC_COND_VENDA_LOJA_ENTR", TNFieldType::String, 1},
    {"TLNK_MENSAGEM_IMPRESSA_PEDIDO", TNFieldType::String, 200},
    {"TLNK_DESPESA_ACESSORIA", TNFieldType::Currency, 0},
    {"TLNK_OBSERVACAO_GERAL", TNFieldType::String, 50},
    {"TLNK_TIPO_ENTREGA_PADRAO", TNFieldType::String, 1},
};

// Joins the names in table order, each with the prefix in front. With "TLNK_CLIENTE_UNIDADE." the
// list starts "TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK, "; with an empty prefix it starts
// "TLNK_CLIENTE_FK_PK, ".
QString columnList(const QString &prefix)
{
    QStringList list;
    for (const Column &c : Columns)
        list << prefix + QLatin1String(c.name);
    return list.join(QStringLiteral(", "));
}

} // namespace

TManClientesVarejoUnidade::TManClientesVarejoUnidade(QWidget *owner) : TTPLDetailGridForm(owner)
{
    setObjectName(QStringLiteral("ManClientesVarejoUnidade"));
    setWindowTitle(QStringLiteral("Cadastro de Cliente por Unidade de Negócios"));

    // The inner join supplies the unit's names for display, so a link whose unit has no
    // TUND_UNIDADE row is not listed.
    FQD_->SetSQL(QStringLiteral("SELECT ") + columnList(QStringLiteral("TLNK_CLIENTE_UNIDADE.")) +
                 QStringLiteral(", TUND_UNIDADE.TUND_RAZAO_SOCIAL, TUND_UNIDADE.TUND_FANTASIA "
                                "FROM TLNK_CLIENTE_UNIDADE JOIN TUND_UNIDADE ON "
                                "TUND_UNIDADE.TUND_UNIDADE_PK = "
                                "TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK WHERE "
                                "TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = :TLNK_CLIENTE_FK_PK "
                                "ORDER BY TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK"));
    // Filled in the same order as columnList, so that each placeholder of the insert stands
    // opposite its own column.
    QStringList params;
    for (const Column &c : Columns) {
        const QString name = QLatin1String(c.name);
        TNField *f = FQD_->AddField(name, c.type, c.size);
        f->SetOrigin(QStringLiteral("TLNK_CLIENTE_UNIDADE.") + name);
        // Hidden by default, as the grid would otherwise show the whole link row; the two key
        // columns are made visible again below.
        f->SetVisible(false);
        params << QLatin1Char(':') + name;
    }
    FQD_->FieldByName(QStringLiteral("TLNK_CLIENTE_FK_PK"))
        ->SetDisplayLabel(QStringLiteral("Cliente"));
    FQD_->FieldByName(QStringLiteral("TLNK_CLIENTE_FK_PK"))->SetVisible(true);
    FQD_->FieldByName(QStringLiteral("TLNK_UNIDADE_FK_PK"))
        ->SetDisplayLabel(QStringLiteral("Unidade"));
    FQD_->FieldByName(QStringLiteral("TLNK_UNIDADE_FK_PK"))->SetVisible(true);
    // The two unit names come from the join and are kept out of Columns, because the insert must
    // not name columns that the link table does not own.
    FQD_->AddField(QStringLiteral("TUND_RAZAO_SOCIAL"), TNFieldType::String, 60)
        ->SetDisplayLabel(QStringLiteral("Razão Social"));
    FQD_->AddField(QStringLiteral("TUND_FANTASIA"), TNFieldType::String, 25)
        ->SetDisplayLabel(QStringLiteral("Fantasia"));
    // An INSERT column list takes bare names, hence the empty prefix here, unlike in the select.
    FUpdateQD.InsertSQL = QStringLiteral("INSERT INTO TLNK_CLIENTE_UNIDADE (") +
                          columnList(QString()) + QStringLiteral(") VALUES (") +
                          params.join(QStringLiteral(", ")) + QLatin1Char(')');
    // Both keys are needed: with the customer alone, deleting one link would remove the customer
    // from every unit.
    FUpdateQD.DeleteSQL = QStringLiteral(
        "DELETE FROM TLNK_CLIENTE_UNIDADE WHERE TLNK_CLIENTE_FK_PK = :OLD_TLNK_CLIENTE_FK_PK AND "
        "TLNK_UNIDADE_FK_PK = :OLD_TLNK_UNIDADE_FK_PK");
    FKD->KeyList().Strings() = {QStringLiteral(
        "0=TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK:TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK")};

    // The customer's link row of the login's unit, copied into each new row.
    QS_CLIENTE_UNIDADE_ = new TNQuery(
        nullptr,
        QStringLiteral("SELECT ") + columnList(QString()) +
            QStringLiteral(" FROM TLNK_CLIENTE_UNIDADE WHERE TLNK_CLIENTE_FK_PK = :CLIENTE AND "
                           "TLNK_UNIDADE_FK_PK = :UNIDADE"),
        this);
    QS_CLIENTE_UNIDADE_->setObjectName(QStringLiteral("QS_CLIENTE_UNIDADE_"));
    // Declared with the same names and types as the grid's fields, which lets BeforeApply copy
    // values by name.
    for (const Column &c : Columns)
        QS_CLIENTE_UNIDADE_->AddField(QLatin1String(c.name), c.type, c.size);
    QS_UNIDADE_ = new TNQuery(nullptr,
                              QStringLiteral("SELECT TUND_RAZAO_SOCIAL, TUND_FANTASIA FROM "
                                             "TUND_UNIDADE WHERE TUND_UNIDADE_PK = :UNIDADE"),
                              this);
    QS_UNIDADE_->setObjectName(QStringLiteral("QS_UNIDADE_"));

    auto header = [this](const QString &caption, const char *name) {
        return ManHeaderLine(FHeaderInfoPanel, FHeaderValuePanel, caption, name);
    };
    LBL_CODIGO_A = header(QStringLiteral("Código"), "LBL_CODIGO_A");
    LBL_NOME_A = header(QStringLiteral("Nome"), "LBL_NOME_A");
    LBL_APELIDO_A = header(QStringLiteral("Apelido"), "LBL_APELIDO_A");
    resize(640, 480);
}

void TManClientesVarejoUnidade::NFormCreate()
{
    TTPLDetailGridForm::NFormCreate();
    Settings.DuplicateCheck = true;
    FManUnitLabel->setText(QStringLiteral("Código da Unidade"));
    // With this binding the unit typed by the user lands in the row itself, where BeforeApply
    // reads it back.
    FManEditUnit->SetDataSet(FQD_);
    FManEditUnit->SetDataField(QStringLiteral("TLNK_UNIDADE_FK_PK"));
    FFitToScreen = false;
    UpdateButtons();
}

// The base class runs first, so whatever state it gives the edit button is overridden here.
void TManClientesVarejoUnidade::UpdateButtons()
{
    TTPLDetailGridForm::UpdateButtons();
    FEditButton->setEnabled(false);
}

// Drops action 2 before the base class sees it, so a change cannot start even if the action
// arrives by a way other than the disabled button.
void TManClientesVarejoUnidade::ExecuteAction(quint8 action)
{
    if (action == 2)
        return; // links are added or deleted, never changed
    TTPLDetailGridForm::ExecuteAction(action);
}

// Completes the row before it is written. The unit is checked first because the name lookup
// depends on it, and the copying comes last because it concerns new rows only.
void TManClientesVarejoUnidade::BeforeApply(TNQuery *dataSet)
{
    TTPLDetailGridForm::BeforeApply(dataSet);
    ValidateEmpty(FManEditUnit);
    ValidateKeyExist(FManEditUnit); // one of the user's units
    const int unit = FQD_->FieldByName(QStringLiteral("TLNK_UNIDADE_FK_PK"))->AsInteger();
    // The names are for display only, and setting them here lets the grid show them for the new
    // row. If the lookup gives false, both fields keep what they had.
    if (OpenQuery(*QS_UNIDADE_, unit)) {
        FQD_->FieldByName(QStringLiteral("TUND_RAZAO_SOCIAL"))
            ->SetValue(QS_UNIDADE_->FieldByName(QStringLiteral("TUND_RAZAO_SOCIAL"))->Value());
        FQD_->FieldByName(QStringLiteral("TUND_FANTASIA"))
            ->SetValue(QS_UNIDADE_->FieldByName(QStringLiteral("TUND_FANTASIA"))->Value());
    }
    // Past this point the row's values are overwritten, which must happen only to a row being
    // inserted.
    if (FQD_->State() != TNDataSetState::Insert)
        return;
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    // The query object is reused for each new link, so it is closed before it gets another
    // customer.
    QS_CLIENTE_UNIDADE_->Close();
    QS_CLIENTE_UNIDADE_->SetParam(
        QStringLiteral("CLIENTE"),
        FQD_->FieldByName(QStringLiteral("TLNK_CLIENTE_FK_PK"))->AsLargeInt());
    // The source is the login's unit, not the unit being added. For example, with login unit 1 and
    // customer 120 linked to unit 3, the values are read from row (120, 1).
    QS_CLIENTE_UNIDADE_->SetParam(QStringLiteral("UNIDADE"), info.UnitID);
    QS_CLIENTE_UNIDADE_->Open();
    // A customer without a link in the login's unit has nothing to copy, and the new row goes on
    // with the values it already holds.
    if (QS_CLIENTE_UNIDADE_->IsEmpty())
        return;
    for (const Column &c : Columns) {
        const QString name = QLatin1String(c.name);
        // The unit must keep the user's choice. In the example above, copying it would turn the
        // new key (120, 3) into (120, 1), which already exists. The customer key can be copied
        // freely, as the query selected on that same value.
        if (name != QLatin1String("TLNK_UNIDADE_FK_PK"))
            FQD_->FieldByName(name)->SetValue(QS_CLIENTE_UNIDADE_->FieldByName(name)->Value());
    }
}

// Expects code, name and nickname in that order, and changes only the header labels, not the
// query's customer parameter. A missing entry gives an empty text instead of an index error, so a
// list of two values leaves the third label blank.
void TManClientesVarejoUnidade::SetMasterKeys(const QStringList &values)
{
    LBL_CODIGO_A->setText(values.value(0));
    LBL_NOME_A->setText(values.value(1));
    LBL_APELIDO_A->setText(values.value(2));
}
