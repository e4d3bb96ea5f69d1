// Goods of a family that takes promotional prices together: an item saved or deleted carries
// its change over to the family's other goods of the same sale package.
#include "commercial/man_promocao_itens.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "ui/edits/nmercedit.h"
#include "ui/forms/ndialog.h"

#include <QLabel>
#include <QRegularExpression>

namespace {

const QString SResponda = QStringLiteral("Responda");

// Substitute leaves these placeholders in the statement because their values belong to each family
// member. Filled in earlier, they would make every member's statement address the saved item
// instead.
const char *const FamilyExcluded[] = {"TPED_CODIGO_PRI_FK_PK", "TPED_CODIGO_SEC_FK_PK",
                                      "TPED_FAMILIA_FKN", "TPED_QTDE_EMB_VENDA"};

// The other goods of the store in the same family and sale package, when the family takes
// promotional prices together.
const QString SQL_QRY_FAMILIA = QStringLiteral(
    "SELECT M.TMER_CODIGO_CALC AS CODIGO, M.TMER_NOME AS DESCRICAO, M.TMER_QTDE_EMB_VENDA AS "
    "EMB_VDA, E.TMER_FAMILIA_FKN AS FAMILIA, M.TMER_CODIGO_PRI_PK AS CODPRI, "
    "M.TMER_CODIGO_SEC_PK AS CODSEC FROM TMER_ESTOQUE E, TMER_MERCADORIA M, TMER_FAMILIA F, "
    "TMER_ESTOQUE S, TMER_MERCADORIA SM WHERE S.TMER_UNIDADE_FK_PK = :UNIDADE AND "
    "S.TMER_CODIGO_PRI_FK_PK = :CODPRI AND S.TMER_CODIGO_SEC_FK_PK = :CODSEC AND "
    "SM.TMER_CODIGO_PRI_PK = S.TMER_CODIGO_PRI_FK_PK AND SM.TMER_CODIGO_SEC_PK = "
    "S.TMER_CODIGO_SEC_FK_PK AND E.TMER_UNIDADE_FK_PK = S.TMER_UNIDADE_FK_PK AND "
    "E.TMER_FAMILIA_FKN = S.TMER_FAMILIA_FKN AND M.TMER_CODIGO_PRI_PK = E.TMER_CODIGO_PRI_FK_PK "
    "AND M.TMER_CODIGO_SEC_PK = E.TMER_CODIGO_SEC_FK_PK AND M.TMER_QTDE_EMB_VENDA = "
    "SM.TMER_QTDE_EMB_VENDA AND F.TMER_FAMILIA_PK = E.TMER_FAMILIA_FKN AND "
    "COALESCE(F.TMER_APLICA_PRECO_PROM_EVDA, 'N') = 'S' AND M.TMER_CODIGO_PRI_PK || '.' || "
    "M.TMER_CODIGO_SEC_PK <> :CODCALC ORDER BY M.TMER_CODIGO_CALC");
// The other items of the promotion in the same family and sale package, when the family takes
// promotional prices together (a family column stamped otherwise carries nothing over).
const QString SQL_QRY_FAM_PROM = QStringLiteral(
    "SELECT M.TMER_CODIGO_CALC AS CODIGO, M.TMER_NOME AS DESCRICAO, I.TPED_QTDE_EMB_VENDA AS "
    "EMB_VDA, I.TPED_FAMILIA_FKN AS FAMILIA, I.TPED_CODIGO_PRI_FK_PK AS CODPRI, "
    "I.TPED_CODIGO_SEC_FK_PK AS CODSEC FROM TPED_PROMOCAO_ITEM I, TPED_PROMOCAO_ITEM S, "
    "TMER_MERCADORIA M, TMER_FAMILIA F WHERE S.TPED_PROMOCAO_ITEM_FK_PK = :PROMOCAO AND "
    "S.TPED_CODIGO_PRI_FK_PK = :CODPRI AND S.TPED_CODIGO_SEC_FK_PK = :CODSEC AND "
    "I.TPED_PROMOCAO_ITEM_FK_PK = S.TPED_PROMOCAO_ITEM_FK_PK AND I.TPED_FAMILIA_FKN = "
    "S.TPED_FAMILIA_FKN AND I.TPED_QTDE_EMB_VENDA = S.TPED_QTDE_EMB_VENDA AND "
    "F.TMER_FAMILIA_PK = S.TPED_FAMILIA_FKN AND COALESCE(F.TMER_APLICA_PRECO_PROM_EVDA, 'N') = "
    "'S' AND "
    "M.TMER_CODIGO_PRI_PK = I.TPED_CODIGO_PRI_FK_PK AND M.TMER_CODIGO_SEC_PK = "
    "I.TPED_CODIGO_SEC_FK_PK AND I.TPED_CODIGO_PRI_FK_PK || '.' || I.TPED_CODIGO_SEC_FK_PK <> "
    ":CODCALC ORDER BY M.TMER_CODIGO_CALC");

// Both family queries return the same columns, so one field list serves them and the loops can
// read CODPRI and CODSEC from either.
void familyFields(TNQuery *q)
{
    auto add = [q](const char *name, TNFieldType type, const QString &caption) {
        TNField *f = q->AddField(QLatin1String(name), type, type == TNFieldType::String ? 45 : 0);
        f->SetDisplayLabel(caption);
        return f;
    };
    add("CODIGO", TNFieldType::String, QStringLiteral("Código"));
    add("DESCRICAO", TNFieldType::String, QStringLiteral("Descrição da Mercadoria"));
    add("EMB_VDA", TNFieldType::Currency, QStringLiteral("Emb Vda"));
    add("FAMILIA", TNFieldType::Integer, QStringLiteral("Família"));
    // The two codes stay hidden because CODIGO already shows the goods code; they are there for
    // the statements built from each row.
    add("CODPRI", TNFieldType::Integer, QString())->SetVisible(false);
    add("CODSEC", TNFieldType::Integer, QString())->SetVisible(false);
}

// A field's value as an SQL literal: NULL, a number with ".", or a quoted text.
QString literal(const TNField &field)
{
    // Null is tested before the type, so a null text becomes NULL and not an empty quoted string.
    if (field.IsNull())
        return QStringLiteral("NULL");
    if (IsTextType(field.DataType()))
        return QuoteSQL(field.AsString());
    return SQLFieldValue(field, false);
}

// The code as primary "." secondary, without leading zeros.
QString codeCalc(int primary, int secondary)
{
    // The form must match the one the queries build with || '.' ||, for example 15 and 2 give
    // "15.2". With padded codes the comparison with CODCALC would no longer leave out the item
    // itself, and it would be listed as its own family member.
    return QString::number(primary) + QLatin1Char('.') + QString::number(secondary);
}

// Replaces every occurrence of the placeholder. The word boundary protects longer names: without
// it, replacing :TPED_PROMOCAO_ITEM would also hit the start of :TPED_PROMOCAO_ITEM_FK_PK. The
// name goes into the pattern unescaped, which suits plain column names.
QString replaceParam(QString text, const QString &name, const QString &value)
{
    text.replace(QRegularExpression(QLatin1Char(':') + name + QStringLiteral("\\b")), value);
    return text;
}

// Opens `members` on the other items of `promotion` in the family of the item
// `primary`.`secondary`; false when there are none.
bool openFamilyMembers(TNQuery &members, const QString &promotion, int primary, int secondary)
{
    // The query is left open for the caller, who reads the rows and closes it, also when the
    // result is false.
    members.SetParam(QStringLiteral("PROMOCAO"), promotion.toInt());
    members.SetParam(QStringLiteral("CODPRI"), primary);
    members.SetParam(QStringLiteral("CODSEC"), secondary);
    members.SetParam(QStringLiteral("CODCALC"), codeCalc(primary, secondary));
    return OpenQuery(members, {}, RaiseOpenError);
}

// `statement` once for each member `members` holds, with the member's codes written in.
QStringList memberStatements(TNQuery &members, const QString &statement)
{
    // The statement must still hold both code placeholders. Members 15.3 and 15.4 give two
    // statements that differ only in those codes. Starting with First makes the result independent
    // of where an earlier reader, such as ShowInfo, left the cursor.
    QStringList statements;
    for (members.First(); !members.Eof(); members.Next()) {
        const QString member = replaceParam(
            statement, QStringLiteral("TPED_CODIGO_PRI_FK_PK"),
            QString::number(members.FieldByName(QStringLiteral("CODPRI"))->AsInteger()));
        statements << replaceParam(
            member, QStringLiteral("TPED_CODIGO_SEC_FK_PK"),
            QString::number(members.FieldByName(QStringLiteral("CODSEC"))->AsInteger()));
    }
    return statements;
}

} // namespace

// The templates keep named placeholders that are filled as text in stages: first the values shared
// by the family, then the codes of each member.
void TManPromocaoItens::CreateFamilyQueries(const QStringList &cols)
{
    QRY_FAMILIA_ = ManNamed(new TNQuery(nullptr, SQL_QRY_FAMILIA, this), "QRY_FAMILIA_");
    familyFields(QRY_FAMILIA_);
    QRY_FAM_PROM_ = ManNamed(new TNQuery(nullptr, SQL_QRY_FAM_PROM, this), "QRY_FAM_PROM_");
    familyFields(QRY_FAM_PROM_);

    // The statement templates, from the item columns in the dataset's order.
    QStringList params, familySets;
    // The placeholders follow the order of the columns, which keeps the INSERT lists aligned. The
    // update leaves out the key columns, family and sale package, so a member keeps its identity
    // and takes over just the remaining values; TPED_QTDE_MINIMA, for one, becomes
    // "TPED_QTDE_MINIMA= :TPED_QTDE_MINIMA".
    for (const QString &c : cols) {
        params << QLatin1Char(':') + c;
        if (!c.endsWith(QLatin1String("_PK")) && c != QLatin1String("TPED_FAMILIA_FKN") &&
            c != QLatin1String("TPED_QTDE_EMB_VENDA"))
            familySets << c + QStringLiteral("= :") + c;
    }
    InsertTemplate = QStringLiteral("INSERT INTO TPED_PROMOCAO_ITEM (") +
                     cols.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                     params.join(QLatin1Char(',')) + QLatin1Char(')');
    UpdateTemplate = QStringLiteral("UPDATE TPED_PROMOCAO_ITEM SET ") +
                     familySets.join(QLatin1Char(',')) +
                     QStringLiteral(" WHERE  TPED_PROMOCAO_ITEM_FK_PK = :TPED_PROMOCAO_ITEM_FK_PK "
                                    "AND  TPED_CODIGO_PRI_FK_PK=:TPED_CODIGO_PRI_FK_PK AND  "
                                    "TPED_CODIGO_SEC_FK_PK=:TPED_CODIGO_SEC_FK_PK");
    // This template has three placeholders and no item values, so PrepareFamilyDelete fills in the
    // promotion directly, without Substitute.
    DeleteTemplate = QStringLiteral(
        "DELETE FROM TPED_PROMOCAO_ITEM WHERE  TPED_PROMOCAO_ITEM_FK_PK = "
        ":TPED_PROMOCAO_ITEM_FK_PK AND  TPED_CODIGO_PRI_FK_PK=:TPED_CODIGO_PRI_FK_PK AND  "
        "TPED_CODIGO_SEC_FK_PK=:TPED_CODIGO_SEC_FK_PK");
}

// Reads the current record of the detail dataset, so its fields must hold their final values
// before the call. Fields without the TPED_ prefix, such as TMER_NOME, do not belong to the item
// table and are passed over.
QString TManPromocaoItens::Substitute(const QString &statement) const
{
    QString text = statement;
    for (int i = 0; i < FQD_->FieldCount(); ++i) {
        const TNField *field = FQD_->Fields(i);
        const QString name = field->FieldName();
        if (!name.startsWith(QLatin1String("TPED_")))
            continue;
        bool excluded = false;
        for (const char *e : FamilyExcluded)
            excluded = excluded || name == QLatin1String(e);
        if (!excluded)
            text = replaceParam(text, name, literal(*field));
    }
    return text;
}

// Works from the store's goods, not from the items already in the promotion, so saving one new
// item can bring in family members that were not there. The codes are read from the goods edit.
void TManPromocaoItens::PrepareFamilyInsert()
{
    const int primary = EDT_MERCADORIA->GetCodeValue(false);
    const int secondary = EDT_MERCADORIA->GetCodeValue(true);
    QRY_FAMILIA_->SetParam(QStringLiteral("UNIDADE"), FValues.value(3).toInt());
    QRY_FAMILIA_->SetParam(QStringLiteral("CODPRI"), primary);
    QRY_FAMILIA_->SetParam(QStringLiteral("CODSEC"), secondary);
    QRY_FAMILIA_->SetParam(QStringLiteral("CODCALC"), codeCalc(primary, secondary));
    const bool rows = OpenQuery(*QRY_FAMILIA_, {}, RaiseOpenError);
    ShowInfo(QRY_FAMILIA_, primary, secondary, LBL_NOME_MERCADORIA->text());
    // With no other goods to carry to, family and package are stored as null. A null never
    // compares equal in SQL, so QRY_FAM_PROM_ will find no members for this item on a later update
    // or deletion.
    if (!rows) {
        setField(QStringLiteral("TPED_FAMILIA_FKN"), QVariant());
        setField(QStringLiteral("TPED_QTDE_EMB_VENDA"), QVariant());
        QRY_FAMILIA_->Close();
        return;
    }
    // The query matches all its rows on family and sale package, so the first row supplies the
    // values for the saved item too.
    QRY_FAMILIA_->First();
    setField(QStringLiteral("TPED_FAMILIA_FKN"),
             QRY_FAMILIA_->FieldByName(QStringLiteral("FAMILIA"))->Value());
    FQD_->FieldByName(QStringLiteral("TPED_QTDE_EMB_VENDA"))
        ->SetAsCurrency(QRY_FAMILIA_->FieldByName(QStringLiteral("EMB_VDA"))->AsCurrency());
    PostSQL().clear();
    const QString promotion = FValues.value(0);
    // The shared values are written in once, before the loop; the codes, family and package are
    // still placeholders and are replaced for each member.
    const QString insert = Substitute(InsertTemplate);
    for (; !QRY_FAMILIA_->Eof(); QRY_FAMILIA_->Next()) {
        const QString pri =
            QString::number(QRY_FAMILIA_->FieldByName(QStringLiteral("CODPRI"))->AsInteger());
        const QString sec =
            QString::number(QRY_FAMILIA_->FieldByName(QStringLiteral("CODSEC"))->AsInteger());
        // Each member gets a DELETE followed by an INSERT, in that order, so that an item already
        // in the promotion under the same codes is replaced and does not clash with the new row.
        PostSQL() << QStringLiteral(
                         "DELETE FROM TPED_PROMOCAO_ITEM WHERE  TPED_PROMOCAO_ITEM_FK_PK "
                         "= ") +
                         SQLNumber(promotion) + QStringLiteral(" AND TPED_CODIGO_PRI_FK_PK = ") +
                         pri + QStringLiteral(" AND TPED_CODIGO_SEC_FK_PK = ") + sec;
        QString member = replaceParam(insert, QStringLiteral("TPED_CODIGO_PRI_FK_PK"), pri);
        member = replaceParam(member, QStringLiteral("TPED_CODIGO_SEC_FK_PK"), sec);
        member = replaceParam(member, QStringLiteral("TPED_FAMILIA_FKN"),
                              literal(*QRY_FAMILIA_->FieldByName(QStringLiteral("FAMILIA"))));
        member = replaceParam(member, QStringLiteral("TPED_QTDE_EMB_VENDA"),
                              literal(*QRY_FAMILIA_->FieldByName(QStringLiteral("EMB_VDA"))));
        PostSQL() << member;
    }
    QRY_FAMILIA_->Close();
}

// Looks only at goods already in the promotion, so an update adds none. No question is asked: the
// members' statements are queued whenever there are rows, and PreSQL is left untouched otherwise.
void TManPromocaoItens::PrepareFamilyUpdate()
{
    const int primary = FQD_->FieldByName(QStringLiteral("TPED_CODIGO_PRI_FK_PK"))->AsInteger();
    const int secondary = FQD_->FieldByName(QStringLiteral("TPED_CODIGO_SEC_FK_PK"))->AsInteger();
    const bool rows = openFamilyMembers(*QRY_FAM_PROM_, FValues.value(0), primary, secondary);
    ShowInfo(QRY_FAM_PROM_, primary, secondary,
             FQD_->FieldByName(QStringLiteral("TMER_NOME"))->AsString());
    // Substitute fills in the promotion and the changed values from the record, and
    // memberStatements then adds the codes. The result is plain text, so the query can be closed
    // right after.
    if (rows)
        PreSQL() = memberStatements(*QRY_FAM_PROM_, Substitute(UpdateTemplate));
    QRY_FAM_PROM_->Close();
}

// Deleting the members is the user's choice, with No as the default button. On any answer but Yes
// PreSQL is not touched, and no statement for the other goods is queued here.
void TManPromocaoItens::PrepareFamilyDelete()
{
    const int primary = FQD_->FieldByName(QStringLiteral("TPED_CODIGO_PRI_FK_PK"))->AsInteger();
    const int secondary = FQD_->FieldByName(QStringLiteral("TPED_CODIGO_SEC_FK_PK"))->AsInteger();
    if (!openFamilyMembers(*QRY_FAM_PROM_, FValues.value(0), primary, secondary)) {
        QRY_FAM_PROM_->Close();
        return;
    }
    const QString question =
        QStringLiteral("A Promoção < ") + FValues.value(0) + QLatin1Char('-') + FValues.value(1) +
        QStringLiteral(" > contém outras mercadorias de mesma família / emb. de venda que foram "
                       "replicadas ") +
        QStringLiteral("no processo de inclusão. ") +
        QStringLiteral("Deseja Excluir também as mercadorias replicadas?");
    if (ShowDialog(question, SResponda, doYesNo, diQuestion, dbNo) == drYes) {
        // The promotion number comes from the master values and the codes from each member row, so
        // the selected item itself is not among these statements.
        PreSQL() = memberStatements(
            *QRY_FAM_PROM_, replaceParam(DeleteTemplate, QStringLiteral("TPED_PROMOCAO_ITEM_FK_PK"),
                                         SQLNumber(FValues.value(0))));
    }
    QRY_FAM_PROM_->Close();
}
