// The day-close register's mirror in the SAP day-close tables: what a save or a delete writes.
#include "fiscal_reports/man_registro60m.h"

#include "core/clock.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "shell/templates/tpl_save_refusal.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/edits/nkeyctrls.h"

#include <QDateTime>

#include <exception>

namespace {

// The SAP day-close tables; every value is bound with its column's type. A day-close is
// identified there by store, printer, serial and day (the table's unique key), whatever its
// counter.
const QString SQL_IDENTIDADE =
    QStringLiteral("SELECT ID_PK FROM TREDUCAOZ WHERE NUMERO_LOJA_UK = :UNIDADE "
                   "AND NUMERO_IMPRESSORA_UK = :TFIS_NUMERO_MAQUINA_PK "
                   "AND NUMERO_SERIE_IMPRESSORA_UK = :TFIS_NUMERO_SERIE_PK "
                   "AND DATA_HORA_MOVIMENTO_UK >= :DIA AND DATA_HORA_MOVIMENTO_UK < :DIA_SEGUINTE");
// The parameters have the names of their columns; afterPost binds every one of them, so a column
// added here needs a value there too.
const QString STR_INS_REDUCAO = QStringLiteral(
    "INSERT INTO TREDUCAOZ (ID_PK, NUMERO_LOJA_UK, NUMERO_PDV_UK, NUMERO_IMPRESSORA_UK, "
    "NUMERO_SERIE_IMPRESSORA_UK, DATA_HORA_MOVIMENTO_UK, COO, DATA_HORA_GRAVACAO, COO_INICIAL, "
    "COO_FINAL, GT_INICIAL, GT_FINAL, CONTADOR_REDUCAO_Z, CRO, VALOR_ACUMULADO, DESCONTOS_ICMS, "
    "ACRESCIMOS_ICMS, CANCELAMENTOS_ICMS, SANGRIA, SUPRIMENTO, INTEGRADO, DIGITADA) VALUES "
    "(:ID_PK, :NUMERO_LOJA_UK, :NUMERO_PDV_UK, :NUMERO_IMPRESSORA_UK, "
    ":NUMERO_SERIE_IMPRESSORA_UK, :DATA_HORA_MOVIMENTO_UK, :COO, :DATA_HORA_GRAVACAO, "
    ":COO_INICIAL, :COO_FINAL, :GT_INICIAL, :GT_FINAL, :CONTADOR_REDUCAO_Z, :CRO, "
    ":VALOR_ACUMULADO, :DESCONTOS_ICMS, :ACRESCIMOS_ICMS, :CANCELAMENTOS_ICMS, :SANGRIA, "
    ":SUPRIMENTO, :INTEGRADO, :DIGITADA)");
// The item's own ID comes from the sequence inside the statement and so is not bound.
// NUMERO_REDUCAOZ_FK_UK takes the ID of the header, which ties the item to it.
const QString STR_INS_ITEM = QStringLiteral(
    "INSERT INTO TREDUCAOZ_ITEM (ID_PK, NUMERO_REDUCAOZ_FK_UK, COO_UK, SEQUENCIA_UK, "
    "CODIGO_IMPOSTO_SAP, ALIQUOTA, DIREITO_FISCAL, SITUACAO_TRIBUTARIA, VALOR_IMPOSTO) VALUES "
    "(nextval('seq_reducaoz_item'), :NUMERO_REDUCAOZ_FK_UK, :COO_UK, :SEQUENCIA_UK, "
    ":CODIGO_IMPOSTO_SAP, :ALIQUOTA, :DIREITO_FISCAL, :SITUACAO_TRIBUTARIA, :VALOR_IMPOSTO)");
// The items point to the header by its ID, so this statement is queued ahead of the one that
// deletes the header.
const QString STR_DEL_ITENS =
    QStringLiteral("DELETE FROM TREDUCAOZ_ITEM WHERE NUMERO_REDUCAOZ_FK_UK = :ID_PK");
const QString STR_DEL_REDUCAOZ = QStringLiteral("DELETE FROM TREDUCAOZ WHERE ID_PK = :ID_PK");
const QString SRegistroCadastrado = QStringLiteral("Registro já Cadastrado.");
// Shared by the edit and the delete: both need the existing SAP header's ID and stop before any
// statement is run when it is not found.
const QString SSemCopiaSap =
    QStringLiteral("Esta Redução Z não foi encontrada nas tabelas de integração com o SAP. "
                   "Nenhuma alteração foi gravada.");
const QString SModulo = QStringLiteral("Exportação Fiscal");

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// The SAP tax-law code and tax situation of a totalizer code.
std::pair<QString, QString> sapTaxCodes(const QString &code)
{
    if (code == QLatin1String("I"))
        return {QStringLiteral("IC4"), QStringLiteral("4")};
    if (code == QLatin1String("F"))
        return {QStringLiteral("IC6"), QStringLiteral("6")};
    if (code == QLatin1String("N"))
        return {QStringLiteral("I09"), QStringLiteral("A")};
    // The one numeric code with a pair of its own; it has to be compared as text, leading zero
    // included.
    if (code == QLatin1String("0712"))
        return {QStringLiteral("IC2"), QStringLiteral("2")};
    // Every other code ends here, which takes in the ordinary rates: 1200 gives IC0 and 0.
    return {QStringLiteral("IC0"), QStringLiteral("0")};
}

} // namespace

// --- SAP day-close tables ---------------------------------------------------------------------

QVariant TManRegistro60M::FindIdentity(const TIdentity &identity)
{
    TNQuery q(GetDatabase(), SQL_IDENTIDADE);
    q.SetParam(QStringLiteral("UNIDADE"), identity.Unit);
    q.SetParam(QStringLiteral("TFIS_NUMERO_MAQUINA_PK"), identity.Printer);
    q.SetParam(QStringLiteral("TFIS_NUMERO_SERIE_PK"), identity.Serial);
    // The day is a half-open range from its midnight up to the next one, because the column holds
    // a time as well. A header written by afterPost at 23:59:59 falls inside it, and one of the
    // following midnight does not.
    q.SetParam(QStringLiteral("DIA"), QDateTime(identity.Date, QTime(0, 0)));
    q.SetParam(QStringLiteral("DIA_SEGUINTE"), QDateTime(identity.Date.addDays(1), QTime(0, 0)));
    q.Open();
    // A null result means no header was found; the callers test it with isNull before they queue
    // any statement.
    return q.IsEmpty() ? QVariant() : QVariant(q.Fields(0)->AsLargeInt());
}

// Records, while the dataset is still unposted, whether this save is an edit and which SAP header
// it replaces. afterPost relies on both, when the state and the old values can no longer be asked
// for in the same way.
void TManRegistro60M::beforePost()
{
    // A new day-close whose earlier save failed is still new.
    FSavingEdit =
        FQM_->State() == TNDataSetState::Edit && FQM_->UpdateStatus() != TNUpdateStatus::Inserted;
    // The SAP copy of an edited day-close is the one of the day-close as it was read: the unit
    // may have been changed since.
    FSavedIdentity = TIdentity();
    // For a new day-close the identity stays blank, and afterPost does not look at it.
    if (FSavingEdit) {
        auto old = [this](const char *name) {
            return FQM_->FieldByName(QLatin1String(name))->OldValue();
        };
        FSavedIdentity.Unit = old("TFIS_UNIDADE_FK_PK").toInt();
        FSavedIdentity.Date = old("TFIS_DATA_EMISSAO_PK").toDate();
        FSavedIdentity.Serial = old("TFIS_NUMERO_SERIE_PK").toString();
        FSavedIdentity.Printer = old("TFIS_NUMERO_MAQUINA_PK").toLongLong();
        FSavedIdentity.Counter = old("TFIS_CONTADOR_REDUCAO_Z").toLongLong();
    }
}

// Turns the posted record and the totalizer table into SQL statements and has ApplyMirror run
// them. An edit is a replacement: the old items and header are deleted, then everything is
// inserted again.
void TManRegistro60M::afterPost()
{
    // runStatements empties the lists only after a commit, so a refused save leaves them filled.
    // Without clearing them here, the next try would run the old statements along with the new
    // ones.
    FPreStatements.clear();
    FPostStatements.clear();
    QVariant identity;
    quint8 kind = 0;
    try {
        if (FSavingEdit) {
            identity = FindIdentity(FSavedIdentity);
            // Without its SAP copy an edit has nothing to replace: refused, nothing written.
            if (identity.isNull())
                FailValidation(nullptr, SSemCopiaSap, SAlertHeader);
            // The ID found is also used for the new header below, so an edited day-close keeps its
            // ID in the SAP tables.
            FPreStatements << TStatement{STR_DEL_ITENS, {{QStringLiteral("ID_PK"), identity}}}
                           << TStatement{STR_DEL_REDUCAOZ, {{QStringLiteral("ID_PK"), identity}}};
            // The audit kind: 0 stays for a new day-close, 1 marks an edit, and ApplyMirrorDelete
            // passes 2.
            kind = 1;
        } else {
            // A new header's ID is taken beforehand because the header and its items all need the
            // same value. A number drawn for a save that then fails is not given back by the
            // sequence.
            identity = SelectValue(*GetDatabase(), QStringLiteral("DUAL"),
                                   QStringLiteral("nextval('seq_reducaoz')"), QStringLiteral("1=1"))
                           .toLongLong();
        }
    } catch (...) {
        // The record has already been posted at this point, so it is put back in edit before the
        // error goes on, and the user can correct it and save again.
        FMan.ApplyError = true;
        FQM_->Edit();
        throw;
    }
    auto value = [this](const char *name) { return FQM_->FieldByName(QLatin1String(name)); };
    const TCurrency gross = value("TFIS_VENDA_BRUTA")->AsCurrency();
    const TCurrency gt = value("TFIS_VALOR_TOTALIZADOR")->AsCurrency();
    // The day-close counts as the document right after the last one: with 1500 as last document
    // this is 1501. The header and its items carry the same number.
    const qint64 coo = value("TFIS_ULTIMO_DOCUMENTO")->AsLargeInt() + 1;

    // The last non-zero discount and cancellation totalizers.
    const TNQuery &t = *CDS_TOTALIZADORES_;
    // The column positions are looked up once and the rows read by number, which leaves the grid's
    // current row where it is.
    const int codeAt = t.FieldByName(QStringLiteral("TOT_DESC_PK"))->Index();
    const int valueAt = t.FieldByName(QStringLiteral("TOT_VALOR"))->Index();
    TCurrency discounts, cancellations;
    for (int row = 0; row < t.RecordCount(); ++row) {
        const QString code = t.RowValue(row, codeAt).toString();
        const TCurrency amount = t.RowValue(row, valueAt).value<TCurrency>();
        // Skipping zeros keeps a later empty row from wiping an amount already found. With no
        // amount at all both values stay at zero.
        if (amount == TCurrency())
            continue;
        if (code == QLatin1String("DESC"))
            discounts = amount;
        else if (code == QLatin1String("CANC"))
            cancellations = amount;
    }

    const QDate day = value("TFIS_DATA_EMISSAO_PK")->AsDate();
    QDateTime now = Clock::now();
    // Drops the milliseconds, so the recorded time is in whole seconds.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    // The header goes first in the list, before the items that refer to it. The opening grand
    // total is derived: a totalizer of 10500 with gross sales of 1500 gives 9000 as GT_INICIAL and
    // 10500 as GT_FINAL. INTEGRADO is written as N on edits too, since the header is inserted anew
    // each time.
    FPostStatements << TStatement{
        STR_INS_REDUCAO,
        {{QStringLiteral("ID_PK"), identity},
         {QStringLiteral("NUMERO_LOJA_UK"), value("TFIS_UNIDADE_FK_PK")->AsLargeInt()},
         {QStringLiteral("NUMERO_PDV_UK"), value("TFIS_CAIXA_FK")->AsLargeInt()},
         {QStringLiteral("NUMERO_IMPRESSORA_UK"), value("TFIS_NUMERO_MAQUINA_PK")->AsLargeInt()},
         {QStringLiteral("NUMERO_SERIE_IMPRESSORA_UK"), value("TFIS_NUMERO_SERIE_PK")->AsString()},
         {QStringLiteral("DATA_HORA_MOVIMENTO_UK"), QDateTime(day, QTime(23, 59, 59))},
         {QStringLiteral("COO"), coo},
         {QStringLiteral("DATA_HORA_GRAVACAO"), now},
         {QStringLiteral("COO_INICIAL"), value("TFIS_PRIMEIRO_DOCUMENTO")->AsLargeInt()},
         {QStringLiteral("COO_FINAL"), value("TFIS_ULTIMO_DOCUMENTO")->AsLargeInt()},
         {QStringLiteral("GT_INICIAL"), QVariant::fromValue(gt - gross)},
         {QStringLiteral("GT_FINAL"), QVariant::fromValue(gt)},
         {QStringLiteral("CONTADOR_REDUCAO_Z"), value("TFIS_CONTADOR_REDUCAO_Z")->AsLargeInt()},
         {QStringLiteral("CRO"), value("TFIS_CONTADOR_REINICIO")->AsLargeInt()},
         {QStringLiteral("VALOR_ACUMULADO"), QVariant::fromValue(gross)},
         {QStringLiteral("DESCONTOS_ICMS"), QVariant::fromValue(discounts)},
         {QStringLiteral("ACRESCIMOS_ICMS"),
          QVariant::fromValue(value("TFIS_VALOR_ACRESCIMO")->AsCurrency())},
         {QStringLiteral("CANCELAMENTOS_ICMS"), QVariant::fromValue(cancellations)},
         {QStringLiteral("SANGRIA"),
          QVariant::fromValue(value("TFIS_VALOR_SANGRIA")->AsCurrency())},
         {QStringLiteral("SUPRIMENTO"),
          QVariant::fromValue(value("TFIS_VALOR_SUPRIMENTO")->AsCurrency())},
         {QStringLiteral("INTEGRADO"), QStringLiteral("N")},
         {QStringLiteral("DIGITADA"), value("TFIS_DIGITADA")->AsString()}}};

    // One item per taxed totalizer, numbered in table order.
    int sequence = 0;
    for (int row = 0; row < t.RecordCount(); ++row) {
        const QString code = t.RowValue(row, codeAt).toString();
        const TCurrency amount = t.RowValue(row, valueAt).value<TCurrency>();
        // Discounts and cancellations went into the header, so they make no item. The number grows
        // only for rows that pass: with 0700 at zero, 1200 at 50 and F at 20, the item of 1200
        // gets 1 and that of F gets 2, without a gap.
        if (amount == TCurrency() || code == QLatin1String("CANC") || code == QLatin1String("DESC"))
            continue;
        bool numeric = false;
        const qint64 rateCode = code.toLongLong(&numeric);
        const auto [law, situation] = sapTaxCodes(code);
        FPostStatements << TStatement{
            STR_INS_ITEM,
            {{QStringLiteral("NUMERO_REDUCAOZ_FK_UK"), identity},
             {QStringLiteral("COO_UK"), coo},
             {QStringLiteral("SEQUENCIA_UK"), ++sequence},
             {QStringLiteral("CODIGO_IMPOSTO_SAP"), QStringLiteral("ICM3")},
             {QStringLiteral("ALIQUOTA"),
              QVariant::fromValue(numeric ? TCurrency::FromScaled(rateCode * 100) : TCurrency())},
             {QStringLiteral("DIREITO_FISCAL"), law},
             {QStringLiteral("SITUACAO_TRIBUTARIA"), situation},
             {QStringLiteral("VALOR_IMPOSTO"), QVariant::fromValue(amount)}}};
    }
    // The text is prepared here and kept in a field, because the audit is written only after the
    // statements are committed.
    FAuditObject = QStringLiteral(" dados referente a redução Z da ECF ") +
                   value("TFIS_NUMERO_MAQUINA_PK")->AsString() + QStringLiteral(" COO: ") +
                   value("TFIS_CONTADOR_REDUCAO_Z")->AsString() +
                   QStringLiteral("Data do Movimento: ") +
                   value("TFIS_DATA_EMISSAO_PK")->AsString() + QStringLiteral(" LOJA: ") +
                   value("TFIS_UNIDADE_FK_PK")->AsString();
    FAuditKind = kind;
    ApplyMirror();
}

// Runs the statements of a save and settles the form's state by the outcome. The updates are
// committed, the details closed and the audit written only when runStatements returns; any failure
// leaves through an exception with the record in edit.
void TManRegistro60M::ApplyMirror()
{
    // Clears the mark of an earlier refused save, so a successful retry does not still count as
    // failed.
    FMan.ApplyError = false;
    try {
        runStatements();
    } catch (const EDatabaseError &e) {
        // Nothing was written: the day-close goes back to edit with the user's values. The same
        // day-close saved first by another workstation (or the service) is refused by the
        // unique key of its identity.
        FMan.ApplyError = true;
        FQM_->Edit();
        // The duplicate key comes first because it has a message and a field of its own. Other
        // database errors go to the general refusal handling, and if that returns, the original
        // error is thrown again.
        RaiseValidationIf(SRegistroCadastrado, e.nativeCode() == QLatin1String("23505"),
                          EDT_TFIS_CONTADOR_REDUCAO_Z);
        FailOnSaveRefusal(this, FQM_, GetDatabase(), std::current_exception(), SAlertHeader);
        throw;
    } catch (...) {
        FMan.ApplyError = true;
        FQM_->Edit();
        throw;
    }
    FQM_->CommitUpdates();
    CloseDetails();
    WriteDayCloseAudit(FAuditKind);
}

// Runs both lists in one transaction, deletions first. On an edit the new header has the ID, and
// usually the identity, of the old one, so inserting before deleting would break the unique key.
// An exception leaves before the commit.
void TManRegistro60M::runStatements()
{
    TNSession &session = *GetDatabase();
    TNTransaction transaction(session);
    for (const TStatement &s : std::as_const(FPreStatements))
        session.ExecSQL(s.SQL, s.Params);
    for (const TStatement &s : std::as_const(FPostStatements))
        session.ExecSQL(s.SQL, s.Params);
    transaction.commit();
    FPreStatements.clear();
    FPostStatements.clear();
}

// Prepares the deletion while the record can still be read: its identity, the two statements and
// the audit text. afterDelete then runs what was queued here.
void TManRegistro60M::beforeDelete()
{
    FPreStatements.clear();
    FPostStatements.clear();
    FDeleteIdentity = recordIdentity();
    const QVariant identity = FindIdentity(FDeleteIdentity);
    // Without its SAP copy there is nothing to delete: refused, rather than a deletion noted
    // and nothing deleted.
    if (identity.isNull())
        FailValidation(nullptr, SSemCopiaSap, SAlertHeader);
    FPreStatements << TStatement{STR_DEL_ITENS, {{QStringLiteral("ID_PK"), identity}}}
                   << TStatement{STR_DEL_REDUCAOZ, {{QStringLiteral("ID_PK"), identity}}};
    // Built from the saved identity and not from the fields, as the record is gone by the time the
    // audit is written.
    FAuditObject = QStringLiteral(" dados referente a redução Z da ECF ") +
                   QString::number(FDeleteIdentity.Printer) + QStringLiteral(" COO: ") +
                   QString::number(FDeleteIdentity.Counter) +
                   QStringLiteral("Data do Movimento: ") + QLatin1Char('\'') +
                   dateText(FDeleteIdentity.Date) + QLatin1Char('\'') + QStringLiteral(" LOJA: ") +
                   FEditUnit->Text();
}

void TManRegistro60M::afterDelete()
{
    // Throws when the deletion is refused, so the totalizers below are emptied only once the
    // day-close is really deleted.
    ApplyMirrorDelete();
    CDS_TOTALIZADORES_->EmptyDataSet();
    UpdateTotals();
}

void TManRegistro60M::ApplyMirrorDelete()
{
    FMan.ApplyError = false;
    try {
        runStatements();
    } catch (const std::exception &) {
        FMan.ApplyError = true;
        // The row has already left the dataset, so it is restored before the message.
        // FailValidation then ends the method, and neither the commit of the updates nor the audit
        // is reached.
        RestoreRefusedDelete(*FQM_, {FQM_});
        FailValidation(nullptr, SCannotDelete, SAlertHeader);
    }
    FQM_->CommitUpdates();
    CloseRecord();
    WriteDayCloseAudit(2);
}

void TManRegistro60M::WriteDayCloseAudit(quint8 kind)
{
    WriteAudit(kind, QString());
}

// Hands the audit the text prepared by afterPost or beforeDelete. The code is left empty because
// the text itself names the printer, the counter, the day and the unit.
bool TManRegistro60M::FillAuditInfo(TArchLogInfo &info)
{
    info.Module = SModulo;
    info.ObjectText = FAuditObject;
    info.Code.clear();
    return true;
}
