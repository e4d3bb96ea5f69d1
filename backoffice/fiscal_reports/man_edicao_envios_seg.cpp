/*
 * Lets the user correct up to four values of an item that was sent to the insurer, and marks the
 * item 'RP' once a value is written. OpenCorrection fills the four slots from a flat list of texts
 * and shows the form; the Gravar button then checks the slots, asks for confirmation and has
 * saveRow write them in one transaction. A fixed list maps each field code to a table, a column
 * and a kind of value. An empty query per slot describes the target column, and the typing limits,
 * the checks and the conversion on saving all use it. The slots have to be prepared before
 * anything can be saved.
 */
#include "fiscal_reports/man_edicao_envios_seg.h"

#include "core/common/ncurrency.h"
#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "core/db/nsession.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_save_refusal.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// This text and the next are compared as well as shown: a slot holding either of them is skipped
// on Gravar, so changing the wording also changes which slots are saved.
const QString SIndisponivel = QStringLiteral("INDISPONIVEL");
const QString SSemErro = QStringLiteral("SEM ERRO");
const QString SEdicao = QStringLiteral("Edição");
const QString SCorrigir =
    QStringLiteral("Existe(m) campo(s) com erro(s) que precisa(m) ser(em) corrigido(s).");
const QString SConfirmar = QStringLiteral("Os dados estão corretos? ");
const QString SSucesso = QStringLiteral("Edição realizada com sucesso.");
const QString SSemRegistro = QStringLiteral("Não foi encontrado o registro do campo %1. Nenhuma "
                                            "alteração foi gravada.");
const QString SRecusado =
    QStringLiteral("O valor informado em \"%1\" não é válido para o campo. Nenhuma alteração foi "
                   "gravada.");
const QString SErroSlots[4] = {QStringLiteral("Erro I"), QStringLiteral("Erro II"),
                               QStringLiteral("Erro III"), QStringLiteral("Erro IV")};

// Used for corrections outside the item's own row; an update of the item sets the mark in the same
// statement.
const QString SQL_SET_RP = QStringLiteral(
    "UPDATE TTRANSACAO_ITEM SET EXPORTACAO = 'RP' WHERE TTRANSACAO_ITEM.ID_PK = :ITEM");
// A transaction may have several customer rows; the order and the limit pick the one with the
// lowest key, so repeated corrections reach the same row.
const QString SQL_CLIENTE = QStringLiteral(
    "SELECT TTRANSACAO_CLIENTE_SEGCEL.ID_PK FROM TTRANSACAO_ITEM JOIN TTRANSACAO ON "
    "(TTRANSACAO_ITEM.TRANSACAO_FK_UK = TTRANSACAO.ID_PK) JOIN TTRANSACAO_CLIENTE_SEGCEL ON "
    "(TTRANSACAO_CLIENTE_SEGCEL.TRANSACAO_FK_UK = TTRANSACAO.ID_PK) WHERE "
    "TTRANSACAO_ITEM.ID_PK = :ITEM ORDER BY TTRANSACAO_CLIENTE_SEGCEL.ID_PK LIMIT 1");
const QString SQL_RECEBIMENTO = QStringLiteral(
    "SELECT TTRANSACAO_RECEBIMENTOS.ID_PK FROM TTRANSACAO_ITEM JOIN TTRANSACAO ON "
    "(TTRANSACAO_ITEM.TRANSACAO_FK_UK = TTRANSACAO.ID_PK) JOIN TTRANSACAO_RECEBIMENTOS ON "
    "(TTRANSACAO_RECEBIMENTOS.TRANSACAO_FK_UK = TTRANSACAO.ID_PK) WHERE "
    "TTRANSACAO_ITEM.ID_PK = :ITEM ORDER BY TTRANSACAO_RECEBIMENTOS.ID_PK LIMIT 1");
const QString SQL_TRANSACAO =
    QStringLiteral("SELECT TTRANSACAO_ITEM.TRANSACAO_FK_UK FROM TTRANSACAO_ITEM WHERE "
                   "TTRANSACAO_ITEM.ID_PK = :ITEM");
// The goods have a key of two parts, and both are needed to bind the update. An item whose codes
// match no goods gives no row, which saveRow reports as a missing record.
const QString SQL_MERCADORIA = QStringLiteral(
    "SELECT TMER_MERCADORIA.TMER_CODIGO_PRI_PK, TMER_MERCADORIA.TMER_CODIGO_SEC_PK FROM "
    "TTRANSACAO_ITEM JOIN TMER_MERCADORIA ON (TMER_MERCADORIA.TMER_CODIGO_PRI_PK = "
    "TTRANSACAO_ITEM.CODIGO_PRIMARIO_UK AND TMER_MERCADORIA.TMER_CODIGO_SEC_PK = "
    "TTRANSACAO_ITEM.CODIGO_SECUNDARIO_UK) WHERE TTRANSACAO_ITEM.ID_PK = :ITEM");

// Accepts only the ASCII digits; QChar::isDigit would also accept digits of other scripts.
bool isDigit(QChar key)
{
    return key >= QLatin1Char('0') && key <= QLatin1Char('9');
}

} // namespace

// Several codes may write the same column: 036 and 037 share GARANTIA_FAB, and 023, 040 and 047
// share the net premium. If two of them come in one correction, the later slot's value remains.
// The list is static, so pointers into it stay valid.
const QList<TSeguradoraCampo> &SeguradoraCampos()
{
    using C = TSeguradoraCampo;
    static const QList<C> list = {
        {QStringLiteral("005"), C::Item, QStringLiteral("NUMERO_BILHETE"), C::Text},
        {QStringLiteral("007"), C::Customer, QStringLiteral("NOME"), C::Text},
        {QStringLiteral("010"), C::Customer, QStringLiteral("CEP"), C::Text},
        {QStringLiteral("011"), C::Customer, QStringLiteral("ENDERECO"), C::Text},
        {QStringLiteral("013"), C::Customer, QStringLiteral("CIDADE"), C::Text},
        {QStringLiteral("014"), C::Customer, QStringLiteral("UF"), C::Text},
        {QStringLiteral("017"), C::Item, QStringLiteral("GARANTIA_CATEGORIA"), C::Text},
        {QStringLiteral("018"), C::Item, QStringLiteral("SEGCEL_MARCA"), C::Text},
        {QStringLiteral("019"), C::Item, QStringLiteral("DESCR_COMPLEMENTAR"), C::Text},
        // Shown as the net premium and typed as a decimal: written there too.
        {QStringLiteral("023"), C::Item, QStringLiteral("GARANTIA_PREMIO_LIQUIDO"), C::Decimal},
        {QStringLiteral("025"), C::Item, QStringLiteral("GARANTIA_PRAZO"), C::Whole},
        {QStringLiteral("027"), C::Transaction, QStringLiteral("SEGCEL_CUPOM_ORIGEM"), C::Free},
        {QStringLiteral("028"), C::Customer, QStringLiteral("NUM_DOCUMENTO"), C::Free},
        {QStringLiteral("029"), C::Receipt, QStringLiteral("NUMERO_PARCELA"), C::Whole},
        {QStringLiteral("034"), C::Goods, QStringLiteral("TMER_REFERENCIA"), C::Free},
        {QStringLiteral("035"), C::Item, QStringLiteral("SEGCEL_VALOR_PRODUTO"), C::Decimal},
        {QStringLiteral("036"), C::Item, QStringLiteral("GARANTIA_FAB"), C::Whole},
        {QStringLiteral("037"), C::Item, QStringLiteral("GARANTIA_FAB"), C::Whole},
        {QStringLiteral("038"), C::Item, QStringLiteral("GARANTIA_PLANO"), C::Free},
        {QStringLiteral("040"), C::Item, QStringLiteral("GARANTIA_PREMIO_LIQUIDO"), C::Decimal},
        {QStringLiteral("047"), C::Item, QStringLiteral("GARANTIA_PREMIO_LIQUIDO"), C::Decimal},
    };
    return list;
}

QString SeguradoraTabela(TSeguradoraCampo::TRow row)
{
    switch (row) {
    case TSeguradoraCampo::Item:
        return QStringLiteral("TTRANSACAO_ITEM");
    case TSeguradoraCampo::Customer:
        return QStringLiteral("TTRANSACAO_CLIENTE_SEGCEL");
    case TSeguradoraCampo::Receipt:
        return QStringLiteral("TTRANSACAO_RECEBIMENTOS");
    case TSeguradoraCampo::Transaction:
        return QStringLiteral("TTRANSACAO");
    case TSeguradoraCampo::Goods:
        return QStringLiteral("TMER_MERCADORIA");
    }
    return {};
}

// The code must match exactly, leading zeros included: "005" is found, "5" is not. A null result
// means that the code has no column to write, and saveRow then leaves the slot alone.
const TSeguradoraCampo *FindSeguradoraCampo(const QString &code)
{
    for (const TSeguradoraCampo &c : SeguradoraCampos())
        if (c.Code == code)
            return &c;
    return nullptr;
}

TManEdicaoEnviosSeg::TManEdicaoEnviosSeg(QWidget *owner) : TTPLDataForm(owner)
{
    setObjectName(QStringLiteral("ManEdicaoEnviosSeg"));
    setWindowTitle(QStringLiteral("Edição de Dados Enviados Seguradora"));
    SetTopBarCaption(windowTitle());

    // The cast is unchecked and relies on the panel's layout being a vertical box.
    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());
    FButtonsPanel = ManButtonsPanel(FClientConteinerPanel);
    btnBtnGravar = ManButton(FButtonsPanel, "btnBtnGravar", QStringLiteral("Gr&avar"),
                             [this] { btnBtnGravarClick(); });
    client->addWidget(FButtonsPanel);

    auto *rows = new QWidget(FClientConteinerPanel);
    auto *grid = new QGridLayout(rows);
    // The index 0 to 3 ties together the label, the edit and the entries of the name, code, column
    // and initial value arrays.
    for (int i = 0; i < 4; ++i) {
        LBL_TBAS_NOME_CAMPO[i] = new QLabel(SErroSlots[i], rows);
        LBL_TBAS_NOME_CAMPO[i]->setObjectName(QStringLiteral("LBL_TBAS_NOME_CAMPO_%1").arg(i));
        EDT_NOME_CAMPO[i] = new TNEdit(rows);
        EDT_NOME_CAMPO[i]->setObjectName(QStringLiteral("EDT_NOME_CAMPO_%1").arg(i));
        EDT_NOME_CAMPO[i]->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        grid->addWidget(LBL_TBAS_NOME_CAMPO[i], i, 0);
        grid->addWidget(EDT_NOME_CAMPO[i], i, 1);
    }
    client->addWidget(rows);
    client->addStretch();
}

TManEdicaoEnviosSeg::~TManEdicaoEnviosSeg() = default;

// Null while the slot has no open query. The field belongs to the query in FColumns, so the
// pointer must not be kept after that query is replaced.
const TNField *TManEdicaoEnviosSeg::columnOf(int index) const
{
    const TNQuery *q = FColumns[index].get();
    return q && q->Active() && q->FieldCount() > 0 ? q->Fields(0) : nullptr;
}

// The texts come in three groups of four: names at 0 to 3, codes at 4 to 7 and sent values at 8 to
// 11. Slot 1 therefore uses entries 1, 5 and 9. An entry beyond the end of the list reads as
// empty, and an empty sent value disables its slot.
void TManEdicaoEnviosSeg::PrepareCorrection(const QString &itemId, const QStringList &texts)
{
    FItemID = itemId;
    for (int i = 0; i < 4; ++i) {
        FNames[i] = texts.value(i);
        FCodes[i] = texts.value(4 + i).trimmed();
        const QString sent = texts.value(8 + i);
        TNEdit *edit = EDT_NOME_CAMPO[i];
        FInitial[i].clear();
        // Drops the key filter of an earlier correction, which would otherwise stay on a slot that
        // is not set up again below.
        edit->OnKeyPress = nullptr;
        if (sent == SIndisponivel || sent.isEmpty()) {
            LBL_TBAS_NOME_CAMPO[i]->setText(SErroSlots[i]);
            edit->setEnabled(false);
            edit->SetText(sent.isEmpty() ? SSemErro : SIndisponivel);
            continue;
        }
        LBL_TBAS_NOME_CAMPO[i]->setText(FNames[i]);
        edit->setEnabled(true);
        edit->SetText(sent);
        FInitial[i] = sent;
        const TSeguradoraCampo *field = FindSeguradoraCampo(FCodes[i]);
        // The edit takes no more than the column it writes: its length, or its longest number,
        // and only the characters of a number for a number column.
        FColumns[i].reset();
        const TNField *column = nullptr;
        if (field) {
            // The condition is never true, so no row is fetched; the query is opened only to learn
            // the type and size of the column.
            FColumns[i] = std::make_unique<TNQuery>(
                GetDatabase(), QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0")
                                   .arg(field->Column, SeguradoraTabela(field->Row)));
            FColumns[i]->Open();
            column = columnOf(i);
        }
        edit->SetMaxLength(0);
        if (column) {
            const int length =
                IsTextType(column->DataType()) ? column->Size() : column->NumberLength();
            if (length > 0)
                edit->SetMaxLength(length);
        }
        const bool integerColumn = column && IsIntegerType(column->DataType());
        const bool floatColumn = column && IsFloatType(column->DataType());
        // The column's own type goes before the kind in the list: a Decimal field on an integer
        // column takes digits only, and a Whole field on a float column also takes a comma.
        // Without a column, the kind alone decides.
        const bool decimal =
            (field && field->Kind == TSeguradoraCampo::Decimal && !integerColumn) || floatColumn;
        const bool whole =
            !decimal && ((field && field->Kind == TSeguradoraCampo::Whole) || integerColumn);
        edit->OnKeyPress = [decimal, whole](QWidget *, QChar &key) {
            key = key.toUpper();
            if (!decimal && !whole)
                return;
            // 8 is Backspace and 13 is Enter, which have to pass for editing to work. Anything
            // else, a minus sign or a point included, is replaced by a null character.
            if (isDigit(key) || key == QChar(8) || key == QChar(13) ||
                (decimal && key == QLatin1Char(',')))
                return;
            key = QChar();
        };
    }
}

void TManEdicaoEnviosSeg::OpenCorrection(const QString &itemId, const QStringList &texts)
{
    PrepareCorrection(itemId, texts);
    ShowModal();
}

// Writes one slot and returns false when the row to change is not found. A refusal by the database
// comes out as an exception. It may run two updates, so the caller has to hold a transaction
// around it.
bool TManEdicaoEnviosSeg::saveRow(int index)
{
    const TSeguradoraCampo *field = FindSeguradoraCampo(FCodes[index]);
    if (!field)
        return true; // a code that cannot be edited writes nothing
    TNSession &session = *GetDatabase();
    const qlonglong item = FItemID.trimmed().toLongLong();
    const QString text = EDT_NOME_CAMPO[index]->Text();
    QVariant value = text;
    const TNField *column = columnOf(index);
    // A number column takes the value in its own type (checked against it on Gravar).
    bool typed = false;
    // The flag stays false for a text column, a blank text or a slot without a column; the kind in
    // the list then decides the conversion. A blank Whole value becomes 0 that way.
    if (column && !IsTextType(column->DataType()) && !text.trimmed().isEmpty())
        value = column->FromText(text, &typed);
    if (!typed && field->Kind == TSeguradoraCampo::Decimal)
        value = QVariant::fromValue(TCurrency::FromText(text));
    else if (!typed && field->Kind == TSeguradoraCampo::Whole)
        value = text.trimmed().toLongLong();

    // The row to change: found by the item, bound by its own key.
    auto lookup = [&session, item](const QString &sql) {
        auto q = std::make_unique<TNQuery>(&session, sql);
        q->SetParam(QStringLiteral("ITEM"), item);
        q->Open();
        return q;
    };
    QVariantMap params{{QStringLiteral("V"), value}};
    QString update;
    switch (field->Row) {
    case TSeguradoraCampo::Item:
        // Table and column names cannot be bound, so they are put into the text; they come from
        // the fixed list, while the typed value and the key are always bound.
        update = QStringLiteral("UPDATE TTRANSACAO_ITEM SET %1 = :V, EXPORTACAO = 'RP' WHERE "
                                "TTRANSACAO_ITEM.ID_PK = :K")
                     .arg(field->Column);
        params.insert(QStringLiteral("K"), item);
        break;
    case TSeguradoraCampo::Customer:
    case TSeguradoraCampo::Receipt:
    case TSeguradoraCampo::Transaction: {
        const bool customer = field->Row == TSeguradoraCampo::Customer;
        const bool receipt = field->Row == TSeguradoraCampo::Receipt;
        auto q = lookup(customer ? SQL_CLIENTE : receipt ? SQL_RECEBIMENTO : SQL_TRANSACAO);
        if (q->IsEmpty() || q->Fields(0)->IsNull())
            return false;
        update = QStringLiteral("UPDATE %1 SET %2 = :V WHERE ID_PK = :K")
                     .arg(customer  ? QStringLiteral("TTRANSACAO_CLIENTE_SEGCEL")
                          : receipt ? QStringLiteral("TTRANSACAO_RECEBIMENTOS")
                                    : QStringLiteral("TTRANSACAO"),
                          field->Column);
        params.insert(QStringLiteral("K"), q->Fields(0)->AsLargeInt());
        break;
    }
    case TSeguradoraCampo::Goods: {
        // This changes the goods' own row, not a copy kept with the item, so other items with the
        // same two codes see the new value too.
        auto q = lookup(SQL_MERCADORIA);
        if (q->IsEmpty())
            return false;
        update = QStringLiteral("UPDATE TMER_MERCADORIA SET %1 = :V WHERE TMER_CODIGO_PRI_PK = "
                                ":K AND TMER_CODIGO_SEC_PK = :K2")
                     .arg(field->Column);
        params.insert(QStringLiteral("K"), q->Fields(0)->AsLargeInt());
        params.insert(QStringLiteral("K2"), q->Fields(1)->AsLargeInt());
        break;
    }
    }
    // No row changed counts as a missing record, and the caller then undoes the slots written
    // before this one.
    if (session.ExecSQL(update, params) == 0)
        return false;
    if (field->Row != TSeguradoraCampo::Item)
        session.ExecSQL(SQL_SET_RP, {{QStringLiteral("ITEM"), item}});
    return true;
}

// Works in three passes: all slots are checked, the user confirms, and only then is anything
// written. A problem in the last slot is therefore found before the first one is saved.
void TManEdicaoEnviosSeg::btnBtnGravarClick()
{
    auto editable = [this](int i) {
        const QString text = EDT_NOME_CAMPO[i]->Text();
        return EDT_NOME_CAMPO[i]->isEnabled() && text != SIndisponivel && text != SSemErro;
    };
    for (int i = 0; i < 4; ++i) {
        if (!editable(i))
            continue;
        TNEdit *edit = EDT_NOME_CAMPO[i];
        // A value left as it was sent is refused, since every enabled slot stands for an error to
        // correct. The comparison is exact, so even an added blank counts as a change.
        if (edit->Text() == FInitial[i]) {
            ShowDialog(SCorrigir, SEdicao, doOk, diWarning, dbOk);
            edit->setFocus();
            return;
        }
        const TSeguradoraCampo *field = FindSeguradoraCampo(FCodes[i]);
        // A code outside the list has no column or kind to check against; saveRow will skip it as
        // well.
        if (!field)
            continue;
        // What the column cannot hold is refused here, as in a bound edit.
        if (const TNField *column = columnOf(i)) {
            CheckFieldText(edit, *column, edit->Text());
            if (IsTextType(column->DataType()) && column->Size() > 0 &&
                edit->Text().size() > column->Size())
                FailValidation(edit, FieldOverflowMessage(*column, edit));
        }
        switch (field->Kind) {
        case TSeguradoraCampo::Decimal:
        case TSeguradoraCampo::Whole:
            TPLForceValidateZero(edit);
            break;
        case TSeguradoraCampo::Text:
            TPLForceValidateEmpty(edit);
            break;
        // Free values get neither the zero check nor the empty check.
        case TSeguradoraCampo::Free:
            break;
        }
    }
    // Any answer but yes leaves the form open with the typed values and writes nothing.
    if (ShowDialog(SConfirmar, QStringLiteral("Confirmar"), doYesNo, diQuestion, dbNo) != drYes)
        return;
    // Kept outside the block so that the message is shown only after the transaction has been
    // rolled back.
    int refused = -1; // the row whose value the database refused
    {
        // One transaction covers all the slots: either every correction is stored or none is.
        // Leaving the block without the commit undoes them.
        TNTransaction transaction(*GetDatabase());
        for (int i = 0; i < 4; ++i) {
            if (!editable(i))
                continue;
            try {
                if (saveRow(i))
                    continue;
            } catch (...) {
                // Only a refusal of the value is turned into a message for the user; other errors
                // go on to the caller, and the rollback happens on the way out.
                if (!IsSaveRefusal(std::current_exception()))
                    throw;
                refused = i;
                break; // rolled back below
            }
            ShowDialog(SSemRegistro.arg(FNames[i]), SEdicao, doOk, diWarning, dbOk);
            return; // rolled back
        }
        // The loop also ends here after a refusal, when earlier slots may already be written, so
        // the commit depends on the flag.
        if (refused < 0)
            transaction.commit();
    }
    // The index leads back to the slot, so the message names the refused field and points to its
    // edit. The form stays open for another try.
    if (refused >= 0)
        FailValidation(EDT_NOME_CAMPO[refused], SRecusado.arg(FNames[refused]), SEdicao);
    ShowDialog(SSucesso, SEdicao, doOk, diWarning, dbOk);
    close();
}
