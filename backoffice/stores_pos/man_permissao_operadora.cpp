/*
 * Edits the services and payment means permitted to each store, with their limits, and copies one
 * store's whole set to another. All stores' rows sit in QRY_PERMISSOES and a filter follows the
 * chosen unit. Saving runs through the dataset's events: AfterEdit keeps the old values in
 * FBefore, BeforePost validates and prepares the log text in FPendingEvent, AfterPost applies the
 * row and only then writes that text. Replication bypasses the dataset with four SQL statements in
 * one transaction and reopens it afterwards. The tick list for multiples is not bound to its
 * field, so LoadMultiplos() and validateRow() carry values between the two.
 */
#include "stores_pos/man_permissao_operadora.h"

#include "core/common/nfiles.h"
#include "core/common/nsys.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/dm_usrlog.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_save_refusal.h"
#include "stores_pos/card_form_parts.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/ntagselection.h"
#include "ui/helpers/nprocsui.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

const QString SQL_PERMISSOES = QStringLiteral(
    "SELECT TCXA_UNIDADE_FK_PK, TCXA_OPERADORA_FK, TCXA_MEIO_PAGAMENTO, TCXA_VALOR_LIMITE, "
    "TCXA_HABILITADO, TCXA_VALORES_MULTIPLOS FROM TCXA_OPERADORA_MEIO_PGTO ORDER BY "
    "TCXA_UNIDADE_FK_PK, TCXA_OPERADORA_FK, TCXA_MEIO_PAGAMENTO");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TCXA_OPERADORA_MEIO_PGTO (TCXA_UNIDADE_FK_PK, TCXA_OPERADORA_FK, "
    "TCXA_MEIO_PAGAMENTO, TCXA_VALOR_LIMITE, TCXA_HABILITADO, TCXA_VALORES_MULTIPLOS) VALUES "
    "(:TCXA_UNIDADE_FK_PK, :TCXA_OPERADORA_FK, :TCXA_MEIO_PAGAMENTO, :TCXA_VALOR_LIMITE, "
    ":TCXA_HABILITADO, :TCXA_VALORES_MULTIPLOS)");
// The row is found by the OLD_ values because the service and the means can themselves be edited;
// searching by the new values would miss it.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TCXA_OPERADORA_MEIO_PGTO SET TCXA_UNIDADE_FK_PK = :TCXA_UNIDADE_FK_PK, "
    "TCXA_OPERADORA_FK = :TCXA_OPERADORA_FK, TCXA_MEIO_PAGAMENTO = :TCXA_MEIO_PAGAMENTO, "
    "TCXA_VALOR_LIMITE = :TCXA_VALOR_LIMITE, TCXA_HABILITADO = :TCXA_HABILITADO, "
    "TCXA_VALORES_MULTIPLOS = :TCXA_VALORES_MULTIPLOS WHERE TCXA_UNIDADE_FK_PK = "
    ":OLD_TCXA_UNIDADE_FK_PK AND TCXA_OPERADORA_FK = :OLD_TCXA_OPERADORA_FK AND "
    "TCXA_MEIO_PAGAMENTO = :OLD_TCXA_MEIO_PAGAMENTO");
// Only units linked to the user are offered, both as the unit to edit and as the replication
// target, since the two edits share this query through FKeyUnit.
const QString SQL_UNIDADES = QStringLiteral(
    "SELECT TUND_UNIDADE.TUND_UNIDADE_PK, TUND_UNIDADE.TUND_FANTASIA FROM TUND_UNIDADE JOIN "
    "TLNK_USUARIO_UNIDADE ON TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = TUND_UNIDADE.TUND_UNIDADE_PK "
    "WHERE TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :USUARIO");

// The replication, in order: removal audit, removal, inclusion audit, copy.
const QString SQL_AUDIT_EXCLUSAO = QStringLiteral(
    "INSERT INTO tsys_usuario_audit (tsys_usuario_fk, tsys_unidade_fk, tsys_tipo, tsys_data, "
    "tsys_hora, tsys_valor_anter, tsys_valor_atual, tsys_historico, tsys_nome, tsys_modulo) "
    "SELECT CAST(:USUARIO AS integer), t.tcxa_unidade_fk_pk, 'E', CURRENT_DATE, "
    "to_char(LOCALTIMESTAMP, 'HH24:MI:SS'), NULL, NULL, 'USUÀRIO: ' || CAST(:NOME AS varchar) || "
    "' EXCLUIU A PERMISSÃO ' || t.tcxa_operadora_fk || '(' || t.tcxa_meio_pagamento || ', ' || "
    "coalesce(t.tcxa_valor_limite::text, '') || ', ' || coalesce(t.tcxa_habilitado, '') || ', ' "
    "|| coalesce(t.tcxa_valores_multiplos, '') || ') DA UNIDADE: ' || t.tcxa_unidade_fk_pk, "
    "CAST(:NOME AS varchar), 'Configurações' FROM tcxa_operadora_meio_pgto t WHERE "
    "t.tcxa_unidade_fk_pk = CAST(:DESTINO AS integer)");
// Clears the target before the copy, so permissions it had and the source lacks do not survive.
// The audit above reads these same rows, hence it has to run first.
const QString SQL_EXCLUSAO = QStringLiteral(
    "delete from tcxa_operadora_meio_pgto t where t.tcxa_unidade_fk_pk = CAST(:DESTINO AS "
    "integer)");
// Reads the source's rows but records them under the target, one audit row per permission that the
// copy will add. The coalesce calls matter because in SQL joining text with NULL gives NULL, and a
// single empty multiple would wipe out the whole history text.
const QString SQL_AUDIT_INCLUSAO = QStringLiteral(
    "INSERT INTO tsys_usuario_audit (tsys_usuario_fk, tsys_unidade_fk, tsys_tipo, tsys_data, "
    "tsys_hora, tsys_valor_anter, tsys_valor_atual, tsys_historico, tsys_nome, tsys_modulo) "
    "SELECT CAST(:USUARIO AS integer), CAST(:DESTINO AS integer), 'I', CURRENT_DATE, "
    "to_char(LOCALTIMESTAMP, 'HH24:MI:SS'), NULL, NULL, 'USUÀRIO: ' || CAST(:NOME AS varchar) || "
    "' INCLUIU A PERMISSÃO ' || t.tcxa_operadora_fk || '(' || t.tcxa_meio_pagamento || ', ' || "
    "coalesce(t.tcxa_valor_limite::text, '') || ', ' || coalesce(t.tcxa_habilitado, '') || ', ' "
    "|| coalesce(t.tcxa_valores_multiplos, '') || ') NA UNIDADE: ' || CAST(:DESTINO AS integer), "
    "CAST(:NOME AS varchar), 'Configurações' FROM tcxa_operadora_meio_pgto t WHERE "
    "t.tcxa_unidade_fk_pk = CAST(:ORIGEM AS integer)");
const QString SQL_COPIA = QStringLiteral(
    "INSERT INTO tcxa_operadora_meio_pgto (tcxa_unidade_fk_pk, tcxa_operadora_fk, "
    "tcxa_meio_pagamento, tcxa_habilitado, tcxa_valor_limite, tcxa_valores_multiplos) SELECT "
    "CAST(:DESTINO AS integer), t.tcxa_operadora_fk, t.tcxa_meio_pagamento, t.tcxa_habilitado, "
    "t.tcxa_valor_limite, t.tcxa_valores_multiplos FROM tcxa_operadora_meio_pgto t WHERE "
    "t.tcxa_unidade_fk_pk = CAST(:ORIGEM AS integer)");

const QString PixSaque = QStringLiteral("@PIXSAQUE");
const QString SOperadora = QStringLiteral("Informar o nome da Operadora.");
const QString SMeio = QStringLiteral(
    "Meios de Pagamento disponíveis: A-Dinheiro, B-Débito, C-Crédito, D-Rotativo, E-Dotz, F-Vale "
    "compras, G-Marketplace, H-Carteira Digital, I - Pix.");
const QString SLimite =
    QStringLiteral("Informar um limite para não solicitar senha de supervisor.");
const QString SLimiteZero =
    QStringLiteral("O limite para solicitar senha precisa ser maior que ZERO.");
const QString SHabilitado =
    QStringLiteral("Informar na opção Habilitado os valores S-Sim ou N-Não.");
const QString SSemMultiplo = QStringLiteral("Selecionar o múltiplo para validação.");
const QString SUmMultiplo = QStringLiteral(
    "Selecione apenas um valor de múltiplo que será usado como valor mínimo de saque.");
const QString SPixExiste =
    QStringLiteral("Já existe um registro de Pix Saque para a unidade selecionada.");
const QString SUnidadesIguais =
    QStringLiteral("Selecionar unidades de negócios diferentes para replicar as permissões!");
const QString SModulo = QStringLiteral("Configurações");

// The code in front of the first " - ": "10 - R$ 10,00" gives "10". A line without that separator
// comes back whole, trimmed.
QString tagCode(const QString &line)
{
    return line.section(QStringLiteral(" - "), 0, 0).trimmed();
}

} // namespace

TManPermissaoOperadora::TManPermissaoOperadora(QWidget *owner)
    : TTPLDataForm(owner), FUpdate(new TNUpdateSQL)
{
    setObjectName(QStringLiteral("ManPermissaoOperadora"));
    setWindowTitle(QStringLiteral("Permissões para Vendas de Serviços "));

    // The user's units.
    QRY_UNIDADES = ManNamed(new TNQuery(nullptr, SQL_UNIDADES, this), "QRY_UNIDADES");
    QRY_UNIDADES->AddField(QStringLiteral("TUND_UNIDADE_PK"), TNFieldType::Integer)
        ->SetDisplayLabel(QStringLiteral("Unidade"));
    QRY_UNIDADES->AddField(QStringLiteral("TUND_FANTASIA"), TNFieldType::String, 60)
        ->SetDisplayLabel(QStringLiteral("Fantasia"));
    for (const char *name : {"TUND_UNIDADE_PK", "TUND_FANTASIA"})
        QRY_UNIDADES->FieldByName(QLatin1String(name))
            ->SetOrigin(QStringLiteral("TUND_UNIDADE.") + QLatin1String(name));
    // One provider serves both unit edits, so a change to its keys or query affects the
    // replication target too.
    FKeyUnit = ManNamed(new TNKeyProvider(this), "FKeyUnit");
    FKeyUnit->SetQuery(QRY_UNIDADES);
    FKeyUnit->KeyList().Strings() = {QStringLiteral("0=TUND_UNIDADE.TUND_UNIDADE_PK"),
                                     QStringLiteral("1=TUND_UNIDADE.TUND_FANTASIA")};
    FKeyUnit->SearchField = QStringLiteral("TUND_UNIDADE_PK");
    FKeyUnit->InfoField = QStringLiteral("TUND_FANTASIA");
    FKeyUnit->Caption = QStringLiteral("Consulta de Unidades de Acesso do Usuário");
    // The user is looked up each time the parameters are asked for, not once at construction.
    FKeyUnit->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        TInstanceUserInfo info;
        GetInstanceUserInfo(info);
        q.SetParam(QStringLiteral("USUARIO"), info.UserID);
    };

    // The permissions of every store; the grid shows those of the chosen one.
    QRY_PERMISSOES = ManNamed(new TNQuery(nullptr, SQL_PERMISSOES, this), "QRY_PERMISSOES");
    const struct
    {
        const char *name, *title;
        TNFieldType type;
        int size;
    } columns[] = {{"TCXA_UNIDADE_FK_PK", "Unidade", TNFieldType::Integer, 0},
                   {"TCXA_OPERADORA_FK", "Operadora", TNFieldType::String, 30},
                   {"TCXA_MEIO_PAGAMENTO", "Meio Pagto.", TNFieldType::String, 1},
                   {"TCXA_VALOR_LIMITE", "Valor Limite (Senha)", TNFieldType::Currency, 0},
                   {"TCXA_HABILITADO", "Habilitado (S/N)", TNFieldType::String, 1},
                   {"TCXA_VALORES_MULTIPLOS", "", TNFieldType::String, 250}};
    for (const auto &c : columns) {
        TNField *f = QRY_PERMISSOES->AddField(QLatin1String(c.name), c.type, c.size);
        f->SetDisplayLabel(QString::fromUtf8(c.title));
        f->SetOrigin(QStringLiteral("TCXA_OPERADORA_MEIO_PGTO.") + QLatin1String(c.name));
    }
    // The unit is not typed in the grid; AfterInsert fills it from FEditUnit, which keeps a new
    // row inside the current filter.
    QRY_PERMISSOES->FieldByName(QStringLiteral("TCXA_UNIDADE_FK_PK"))->SetReadOnly(true);
    QRY_PERMISSOES->FieldByName(QStringLiteral("TCXA_VALOR_LIMITE"))
        ->SetDisplayFormat(QStringLiteral(",0.00"));
    // Hidden from the grid because it is edited through the tick list; validateRow() writes it.
    QRY_PERMISSOES->FieldByName(QStringLiteral("TCXA_VALORES_MULTIPLOS"))->SetVisible(false);
    FUpdate->InsertSQL = SQL_INSERT;
    FUpdate->ModifySQL = SQL_MODIFY;
    // With cached updates Post() alone does not reach the database. applyRow() sends the row on,
    // using the two statements in FUpdate.
    QRY_PERMISSOES->SetCachedUpdates(true);
    QRY_PERMISSOES->SetUpdateObject(FUpdate);

    TAG_VALORES_MULTIPLOS = ManNamed(new TNTagProvider(this), "TAG_VALORES_MULTIPLOS");
    TAG_VALORES_MULTIPLOS->SetCaption(QStringLiteral("Selecione os valores"));
    TAG_VALORES_MULTIPLOS->TagList().Strings() = {
        QStringLiteral("10 - R$ 10,00"), QStringLiteral("20 - R$ 20,00"),
        QStringLiteral("50 - R$ 50,00"), QStringLiteral("100 - R$ 100,00"),
        QStringLiteral("200 - R$ 200,00")};

    // Layout: units on top, the grid on the left, buttons and guides on the right.
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    root->addLayout(top);
    top->addWidget(ManLabel(this, "", QStringLiteral("&Unidade de Negócios")));
    FEditUnit = ManNamed(new TNKeyEdit(this), "FEditUnit");
    FEditUnit->SetMaxLength(4);
    FEditUnit->SetKeyProvider(FKeyUnit);
    FEditUnit->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    FEditUnit->OnValidate = [this](QWidget *s) { TPLValidateKeyExist(s); };
    FEditUnit->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    FEditUnit->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    top->addWidget(FEditUnit);
    PNL_REPLICAR = ManPanel(this, "PNL_REPLICAR");
    auto *repl = new QHBoxLayout(PNL_REPLICAR);
    repl->setContentsMargins(0, 0, 0, 0);
    repl->addWidget(ManLabel(PNL_REPLICAR, "", QStringLiteral("R&eplicar para:")));
    EDT_UNIT_REPL = ManNamed(new TNKeyEdit(PNL_REPLICAR), "EDT_UNIT_REPL");
    EDT_UNIT_REPL->SetMaxLength(4);
    EDT_UNIT_REPL->SetKeyProvider(FKeyUnit);
    EDT_UNIT_REPL->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_UNIT_REPL->OnValidate = [this](QWidget *s) { TPLValidateKeyExist(s); };
    EDT_UNIT_REPL->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_UNIT_REPL->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    repl->addWidget(EDT_UNIT_REPL);
    top->addWidget(PNL_REPLICAR);

    QVBoxLayout *side = AddSaveReplicateGrid(*this, root, QRY_PERMISSOES);
    side->addWidget(ManLabel(this, "", QStringLiteral("Serviços de permissão fixa")));
    side->addWidget(ManLabel(
        this, "LBL_SERVICOS",
        QStringLiteral("Troco Premiado: @TROCOPREMIADO\nDoação Premiado: @DOACAOPREMIADA\n"
                       "Pagamento IBI: @PAGAMENTOIBI\nSaque IBI: @SAQUEIBI\nDotz: @DOTZ\n"
                       "Seguro de Celular: @SEGURO\nGarantia Estendida: @GARANTIAESTENDIDA\n"
                       "Crédito: @CREDITO\nGift: @GIFT\nCartão Presente: @CARTAOPRESENTE\n"
                       "Pix Saque: @PIXSAQUE")));
    side->addWidget(ManLabel(this, "", QStringLiteral("Meios de pagamento")));
    side->addWidget(ManLabel(
        this, "LBL_MEIOS",
        QStringLiteral("A - Dinheiro\nB - Cartão de Débito\nC - Cartão de Crédito\n"
                       "D - Crédito Rodativo\nE - Pagamento em Dotz\nF - Vale compras (voucher)\n"
                       "G - Marketplace\nH - Carteira Digital\nI - Pix")));
    PNL_TPAR_TIPO_PAGAMENTO = ManPanel(this, "PNL_TPAR_TIPO_PAGAMENTO");
    auto *multiples = new QVBoxLayout(PNL_TPAR_TIPO_PAGAMENTO);
    multiples->setContentsMargins(0, 0, 0, 0);
    multiples->addWidget(
        ManLabel(PNL_TPAR_TIPO_PAGAMENTO, "", QStringLiteral("Valores Múltiplos")));
    EDT_TCXA_VALORES_MULTIPLOS =
        ManNamed(new TNTagSelection(PNL_TPAR_TIPO_PAGAMENTO), "EDT_TCXA_VALORES_MULTIPLOS");
    EDT_TCXA_VALORES_MULTIPLOS->SetTagProvider(TAG_VALORES_MULTIPLOS);
    EDT_TCXA_VALORES_MULTIPLOS->LoadTags();
    EDT_TCXA_VALORES_MULTIPLOS->setMinimumHeight(110);
    EDT_TCXA_VALORES_MULTIPLOS->OnClickCheck = [this](QWidget *, int, bool) {
        // Ticking a value puts the row into edit.
        if (!FLoading && QRY_PERMISSOES->Active() && !QRY_PERMISSOES->IsEditing())
            QRY_PERMISSOES->Edit();
    };
    multiples->addWidget(EDT_TCXA_VALORES_MULTIPLOS);
    side->addWidget(PNL_TPAR_TIPO_PAGAMENTO);
    side->addStretch();

    // The filter follows each keystroke, so the grid may pass through other stores while a number
    // is typed: "12" shows unit 1 first and then unit 12.
    connect(FEditUnit, &QLineEdit::textChanged, this, [this] { ApplyUnitFilter(); });
    connect(QRY_PERMISSOES, &TNQuery::stateChanged, this, [this] { UpdateScreen(); });
    connect(QRY_PERMISSOES, &TNQuery::dataChanged, this, [this] { UpdateScreen(); });
}

// FUpdate has no Qt parent and is deleted here. The query is a child of the form and outlives this
// body, so it must let go of the pointer first.
TManPermissaoOperadora::~TManPermissaoOperadora()
{
    QRY_PERMISSOES->SetUpdateObject(nullptr);
    delete FUpdate;
}

// Hooks up the dataset's events before opening it, so they already apply to the first row. The
// unit is set while the query is still closed, when ApplyUnitFilter() returns at once; that is why
// the filter is applied again after the opening.
void TManPermissaoOperadora::NFormCreate()
{
    TTPLDataForm::NFormCreate();
    TNQuery &q = *QRY_PERMISSOES;
    // A new row takes its unit from FEditUnit, so the insert is refused until that holds an
    // existing unit.
    q.BeforeInsert = [this](TNQuery &) { TPLForceValidateKeyExist(FEditUnit); };
    q.AfterInsert = [this](TNQuery &d) {
        d.FieldByName(QStringLiteral("TCXA_UNIDADE_FK_PK"))
            ->SetValue(FEditUnit->Text().trimmed().toInt());
        // A new row has no earlier values, and its empty multiples field clears the ticks left by
        // the row before.
        FBefore.clear();
        LoadMultiplos();
    };
    q.AfterEdit = [this](TNQuery &d) {
        // Taken before the user changes anything; validateRow() compares against it to decide
        // whether there is something to log.
        FBefore = currentValues(d);
        LoadMultiplos();
    };
    q.AfterScroll = [this](TNQuery &d) {
        // The tick list is shown for Pix withdrawals only, so other rows need no reload.
        if (d.FieldByName(QStringLiteral("TCXA_OPERADORA_FK"))->AsString().trimmed() == PixSaque)
            LoadMultiplos();
        UpdateScreen();
    };
    q.BeforePost = [this](TNQuery &d) { validateRow(d); };
    q.AfterPost = [this](TNQuery &d) { applyRow(d); };

    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FEditUnit->SetText(QString::number(info.UnitID));
    OpenWithWait(*QRY_PERMISSOES, QStringLiteral("Carregando as permissões"));
    ApplyUnitFilter();
    LoadMultiplos();
}

// Narrows the rows to the unit typed. " 12 " filters on 12. Empty or non-numeric text filters on
// -99 instead, which leaves the grid empty unless a unit bears that number, rather than showing
// every store.
void TManPermissaoOperadora::ApplyUnitFilter()
{
    if (!QRY_PERMISSOES->Active())
        return;
    bool ok = false;
    const int unit = FEditUnit->Text().trimmed().toInt(&ok);
    QRY_PERMISSOES->SetFilter(QStringLiteral("TCXA_UNIDADE_FK_PK = ") +
                              (ok ? QString::number(unit) : QStringLiteral("-99")));
    QRY_PERMISSOES->SetFiltered(true);
    UpdateScreen();
}

// Brings buttons and panels in line with the dataset; it is called on each change of state or data
// and so has to stay cheap and must not alter the row. Replication is shut during an edit because
// it closes and reopens the query, which would lose what was typed.
void TManPermissaoOperadora::UpdateScreen()
{
    const bool editing = QRY_PERMISSOES->Active() && QRY_PERMISSOES->IsEditing();
    BTN_GRAVAR->setEnabled(editing);
    BTN_REPLICAR->setEnabled(!editing);
    ExpandPanels({PNL_REPLICAR}, !editing, false);
    // The multiples belong to a Pix withdrawal only.
    const bool pix = QRY_PERMISSOES->Active() && !QRY_PERMISSOES->IsEmpty() &&
                     QRY_PERMISSOES->FieldByName(QStringLiteral("TCXA_OPERADORA_FK"))
                             ->AsString()
                             .trimmed()
                             .toUpper() == PixSaque;
    ExpandPanels({PNL_TPAR_TIPO_PAGAMENTO}, pix, false);
}

// Sets the ticks from the stored text of the current row, after clearing all, so a closed or empty
// query leaves none.
void TManPermissaoOperadora::LoadMultiplos()
{
    FLoading = true;
    EDT_TCXA_VALORES_MULTIPLOS->SetAllChecked(false);
    if (QRY_PERMISSOES->Active() && !QRY_PERMISSOES->IsEmpty()) {
        // The comma added at the end closes the last code, so each can be searched with its comma.
        // "20, 50" becomes "20, 50," and matches "20," and "50,". Without commas, "100" would also
        // tick 10. This holds as long as no code in TAG_VALORES_MULTIPLOS is the ending of
        // another.
        const QString stored =
            QRY_PERMISSOES->FieldByName(QStringLiteral("TCXA_VALORES_MULTIPLOS"))->AsString() +
            QLatin1Char(',');
        QListWidget *list = EDT_TCXA_VALORES_MULTIPLOS->CheckList();
        for (int i = 0; i < EDT_TCXA_VALORES_MULTIPLOS->Count(); ++i)
            EDT_TCXA_VALORES_MULTIPLOS->SetChecked(
                i, stored.contains(tagCode(list->item(i)->text()) + QLatin1Char(',')));
    }
    FLoading = false;
}

// Joins the ticked codes as "20, 50", the form LoadMultiplos() reads back; with no tick the text
// is empty.
QString TManPermissaoOperadora::checkedMultiplos() const
{
    QStringList codes;
    QListWidget *list = EDT_TCXA_VALORES_MULTIPLOS->CheckList();
    for (int i = 0; i < EDT_TCXA_VALORES_MULTIPLOS->Count(); ++i)
        if (EDT_TCXA_VALORES_MULTIPLOS->Checked(i))
            codes << tagCode(list->item(i)->text());
    return codes.join(QStringLiteral(", "));
}

// The six values in a fixed order that validateRow() relies on: it takes the unit and then the
// service off the front, and expects exactly six in FBefore. A new column has to be matched there.
QStringList TManPermissaoOperadora::currentValues(TNQuery &q) const
{
    QStringList values;
    for (const char *name : {"TCXA_UNIDADE_FK_PK", "TCXA_OPERADORA_FK", "TCXA_MEIO_PAGAMENTO",
                             "TCXA_VALOR_LIMITE", "TCXA_HABILITADO", "TCXA_VALORES_MULTIPLOS"})
        values << q.FieldByName(QLatin1String(name))->AsString();
    return values;
}

// Runs before each post and stops it by raising. It first normalises the text, then checks each
// field, turns the ticks into the multiples field and finally prepares the log entry. The order
// matters, since the checks and the comparison with FBefore work on the normalised values.
void TManPermissaoOperadora::validateRow(TNQuery &q)
{
    TPLForceValidateKeyExist(FEditUnit);
    TNField *service = q.FieldByName(QStringLiteral("TCXA_OPERADORA_FK"));
    TNField *means = q.FieldByName(QStringLiteral("TCXA_MEIO_PAGAMENTO"));
    TNField *limit = q.FieldByName(QStringLiteral("TCXA_VALOR_LIMITE"));
    TNField *enabled = q.FieldByName(QStringLiteral("TCXA_HABILITADO"));
    TNField *multiples = q.FieldByName(QStringLiteral("TCXA_VALORES_MULTIPLOS"));
    // Typed " s " becomes "S" here, so the exact comparisons below accept it. Null fields stay
    // null and are caught by their own checks.
    for (TNField *f : {service, means, enabled})
        if (!f->IsNull())
            f->SetValue(f->AsString().trimmed().toUpper());
    RaiseValidationIf(SOperadora, service->AsString().isEmpty(), FGRD);
    const QString meansText = means->AsString();
    // The length is tested along with the range because text compares character by character: "AB"
    // lies between "A" and "I" and would pass on range alone.
    RaiseValidationIf(SMeio,
                      meansText.size() != 1 || meansText < QLatin1String("A") ||
                          meansText > QLatin1String("I"),
                      FGRD);
    // A missing limit and a limit of zero or less are told apart only to give the fitting message;
    // neither is accepted.
    RaiseValidationIf(SLimite, limit->IsNull(), FGRD);
    RaiseValidationIf(SLimiteZero, limit->AsCurrency() <= TCurrency(), FGRD);
    RaiseValidationIf(SHabilitado,
                      enabled->AsString() != QLatin1String("S") &&
                          enabled->AsString() != QLatin1String("N"),
                      FGRD);
    const bool pix = service->AsString() == PixSaque;
    const bool inserting = q.State() == TNDataSetState::Insert;
    // A Pix withdrawal needs exactly one multiple, used as the lowest amount. The search for an
    // enabled one in the same unit is made on insert only, since an edited row could find itself.
    // It asks the database rather than the filtered grid.
    if (pix) {
        const int ticked = EDT_TCXA_VALORES_MULTIPLOS->GetCheckedCount();
        RaiseValidationIf(SSemMultiplo, ticked == 0, EDT_TCXA_VALORES_MULTIPLOS);
        RaiseValidationIf(SUmMultiplo, ticked > 1, EDT_TCXA_VALORES_MULTIPLOS);
        if (inserting) {
            const int unit = q.FieldByName(QStringLiteral("TCXA_UNIDADE_FK_PK"))->AsInteger();
            const QString count =
                SelectValue(*GetDatabase(), QStringLiteral("TCXA_OPERADORA_MEIO_PGTO"),
                            QStringLiteral("COUNT(*)"),
                            QStringLiteral("TCXA_UNIDADE_FK_PK = ") + QString::number(unit) +
                                QStringLiteral(" AND TCXA_OPERADORA_FK = '@PIXSAQUE' AND "
                                               "TCXA_HABILITADO = 'S'"));
            RaiseValidationIf(SPixExiste, count.toInt() > 0, EDT_TCXA_VALORES_MULTIPLOS);
        }
    }
    // Only a Pix withdrawal keeps multiples.
    const QString ticked = pix ? checkedMultiplos() : QString();
    // No ticks are stored as null rather than as an empty text. A row changed from Pix to another
    // service loses its multiple here.
    multiples->SetValue(ticked.isEmpty() ? QVariant() : QVariant(ticked));

    // The change is logged once the database took it; a log that cannot be written stops the
    // save before anything is written.
    FPendingEvent.reset();
    checkLogWritable();
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    QStringList now = currentValues(q);
    // Taking off the unit and the service leaves means, limit, enabled flag and multiples for the
    // list in the log text.
    const QString unit = now.takeFirst();
    const QString serviceText = now.takeFirst();
    if (inserting) {
        FPendingEvent.emplace(0, info.UserName + QStringLiteral(" incluiu a permissão ") +
                                     serviceText + QLatin1Char('(') + means->AsString() +
                                     QStringLiteral(") na unidade ") + unit + QStringLiteral(" (") +
                                     now.join(QStringLiteral(", ")) + QLatin1Char(')'));
        return;
    }
    // An edit that changed nothing leaves no event. As both sides are compared after normalising,
    // typing "s" over a stored "S" counts as no change. The size test skips the comparison when no
    // earlier values were kept.
    if (FBefore.size() == 6 && FBefore != currentValues(q)) {
        // Drops the unit and the service, so the old list lines up with the four values left in
        // `now`.
        const QStringList before = FBefore.mid(2);
        FPendingEvent.emplace(1, info.UserName + QStringLiteral(" alterou a permissão ") +
                                     serviceText + QLatin1Char('(') + means->AsString() +
                                     QStringLiteral(") na unidade ") + unit +
                                     QStringLiteral(" de (") + before.join(QStringLiteral(", ")) +
                                     QStringLiteral(") para (") + now.join(QStringLiteral(", ")) +
                                     QStringLiteral(")\r"));
    }
}

void TManPermissaoOperadora::applyRow(TNQuery &q)
{
    // Each saved row is applied and committed on its own; a refused one is edited again, its
    // values as typed compared with the stored ones at the next save.
    const QStringList before = FBefore;
    const std::optional<std::pair<quint8, QString>> event = std::exchange(FPendingEvent, {});
    try {
        ApplyPostedRow(this, q, SAlertHeader);
    } catch (...) {
        FBefore = before;
        UpdateScreen();
        throw;
    }
    FBefore.clear();
    UpdateScreen();
    if (event)
        writeEvent(event->first, event->second);
}

QString TManPermissaoOperadora::LogFileName()
{
    // Where the client's other logs go: the program's folder may be read-only.
    return ClientLogFile();
}

// Makes the folder if needed and appends zero bytes, which proves that the file can be opened for
// writing without adding to it. Raises on failure, which in validateRow() stops the post.
void TManPermissaoOperadora::checkLogWritable()
{
    const QString log = LogFileName();
    QDir().mkpath(QFileInfo(log).absolutePath());
    QString error;
    if (!AppendToFile(log, QByteArray(), &error))
        throw std::runtime_error(error.toStdString());
}

// Writes the event to the log file first and then, if DM_USRLOG exists, to the audit. A failed
// file write raises and the audit is not reached. The folder is made again here because
// replication comes straight to this method, without checkLogWritable().
void TManPermissaoOperadora::writeEvent(quint8 kind, const QString &text)
{
    const QString log = LogFileName();
    QDir().mkpath(QFileInfo(log).absolutePath());
    const QByteArray line =
        (QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
         QStringLiteral(" : ") + text + QLatin1Char('\n'))
            .toUtf8();
    QString error;
    if (!AppendToFile(log, line, &error))
        throw std::runtime_error(error.toStdString());
    if (!DM_USRLOG)
        return;
    TArchLogInfo info;
    info.Kind = kind;
    // The audit takes the first 255 characters; the log file keeps the full text, which matters
    // for the long replication statement.
    info.ObjectText = text.left(255);
    info.Module = SModulo;
    info.Instance = windowTitle();
    DM_USRLOG->WriteAudit(info);
}

// Builds the inclusion statement with its values filled in, as text for the log; the statement
// actually run keeps its parameters. Each whole CAST expression is replaced, at every place it
// occurs, so its wording here must match SQL_AUDIT_INCLUSAO to the letter. The user's name goes in
// last and quoted, so nothing inside it is taken for a placeholder.
QString TManPermissaoOperadora::replicationInsertText(int source, int target) const
{
    TInstanceUserInfo info;
    const_cast<TManPermissaoOperadora *>(this)->GetInstanceUserInfo(info);
    QString text = SQL_AUDIT_INCLUSAO;
    text.replace(QStringLiteral("CAST(:USUARIO AS integer)"), QString::number(info.UserID));
    text.replace(QStringLiteral("CAST(:DESTINO AS integer)"), QString::number(target));
    text.replace(QStringLiteral("CAST(:ORIGEM AS integer)"), QString::number(source));
    text.replace(QStringLiteral("CAST(:NOME AS varchar)"), QuoteSQL(info.UserName));
    return text;
}

void TManPermissaoOperadora::BTN_GRAVARClick()
{
    if (QRY_PERMISSOES->Active() && QRY_PERMISSOES->IsEditing()) {
        // Sent before Post() so that listeners can still put a value being typed into the row.
        // Post() then brings in validateRow() and applyRow() through the events.
        emit QRY_PERMISSOES->updateRecordRequested();
        QRY_PERMISSOES->Post();
    }
}

// Replaces the target's permissions with the source's. Both units must exist, and the wait window
// is closed on success and failure alike.
void TManPermissaoOperadora::BTN_REPLICARClick()
{
    TPLForceValidateKeyExist(FEditUnit);
    TPLForceValidateKeyExist(EDT_UNIT_REPL);
    RaiseValidationIf(SUnidadesIguais,
                      FEditUnit->Text().trimmed() == EDT_UNIT_REPL->Text().trimmed(), FEditUnit);
    const int source = FEditUnit->Text().trimmed().toInt();
    const int target = EDT_UNIT_REPL->Text().trimmed().toInt();
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    Wait.Show(QStringLiteral("Replicando permissões"), false);
    try {
        TNSession &session = *GetDatabase();
        const QVariantMap params{{QStringLiteral("USUARIO"), info.UserID},
                                 {QStringLiteral("NOME"), info.UserName},
                                 {QStringLiteral("ORIGEM"), source},
                                 {QStringLiteral("DESTINO"), target}};
        // All four or none.
        TNTransaction transaction(session);
        // Each statement gets only the parameters it names: the removal receives DESTINO alone,
        // the copy DESTINO and ORIGEM. The test is a plain text search, so no parameter name may
        // be the beginning of another.
        for (const QString &sql :
             {SQL_AUDIT_EXCLUSAO, SQL_EXCLUSAO, SQL_AUDIT_INCLUSAO, SQL_COPIA}) {
            QVariantMap used;
            for (auto it = params.begin(); it != params.end(); ++it)
                if (sql.contains(QLatin1Char(':') + it.key()))
                    used.insert(it.key(), it.value());
            session.ExecSQL(sql, used);
        }
        // Logged with the change: a log that cannot be written rolls it back.
        writeEvent(0, replicationInsertText(source, target));
        transaction.commit();
    } catch (...) {
        // The transaction object is gone by the time this handler runs, so the rollback is done
        // and the reopened query reads the rows as they stand in the database. The exception goes
        // on to the caller after the screen is restored.
        Wait.Hide();
        QRY_PERMISSOES->Close();
        QRY_PERMISSOES->Open();
        ApplyUnitFilter();
        throw;
    }
    Wait.Hide();
    // The rows were changed behind the dataset, so it has to be read again before the target's new
    // permissions can appear.
    QRY_PERMISSOES->Close();
    QRY_PERMISSOES->Open();
    ApplyUnitFilter();
}

// Closing during an edit only cancels the edit and keeps the form open; a second attempt, with no
// edit left, follows the base's answer.
void TManPermissaoOperadora::QueryClose(QObject *sender, bool &canClose)
{
    TTPLDataForm::QueryClose(sender, canClose);
    if (QRY_PERMISSOES->Active() && QRY_PERMISSOES->IsEditing()) {
        QRY_PERMISSOES->Cancel();
        canClose = false;
    }
}
