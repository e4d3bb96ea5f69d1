/*
 * Maintains a percentage per unit for one goods group, with group and unit together as the key.
 * The unit is entered in the template's own unit edit, which the constructor binds to the detail
 * dataset, and the percentage in an edit added here. The group is never typed: InitNewRecord puts
 * it into a new row. Before a write, BeforeApply checks the unit, the user's access to it, the
 * percentage and finally that the pair is not stored already.
 */
#include "commercial/man_grupo_unidade_perc.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace {

const QString SQL_FQD = QStringLiteral(
    "SELECT TLNK_GRUPO_MERC_FK_PK, TLNK_UNIDADE_FK_PK, TLNK_DESC_ATV_CARTAO "
    "FROM TLNK_GRUPO_UNIDADE_PERC WHERE TLNK_GRUPO_MERC_FK_PK = :TLNK_GRUPO_MERC_FK_PK "
    "ORDER BY TLNK_UNIDADE_FK_PK");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TLNK_GRUPO_UNIDADE_PERC (TLNK_GRUPO_MERC_FK_PK, TLNK_UNIDADE_FK_PK, "
    "TLNK_DESC_ATV_CARTAO) VALUES (:TLNK_GRUPO_MERC_FK_PK, :TLNK_UNIDADE_FK_PK, "
    ":TLNK_DESC_ATV_CARTAO)");
// Both the unit and the percentage can change, so the WHERE clause relies on the OLD_ key. Moving
// a row from unit 4 to unit 6 sets 6 where the unit is still 4.
const QString SQL_MODIFY =
    QStringLiteral("UPDATE TLNK_GRUPO_UNIDADE_PERC SET TLNK_UNIDADE_FK_PK = :TLNK_UNIDADE_FK_PK, "
                   "TLNK_DESC_ATV_CARTAO = :TLNK_DESC_ATV_CARTAO WHERE TLNK_GRUPO_MERC_FK_PK = "
                   ":OLD_TLNK_GRUPO_MERC_FK_PK AND TLNK_UNIDADE_FK_PK = :OLD_TLNK_UNIDADE_FK_PK");
const QString SQL_DELETE =
    QStringLiteral("DELETE FROM TLNK_GRUPO_UNIDADE_PERC WHERE TLNK_GRUPO_MERC_FK_PK = "
                   ":OLD_TLNK_GRUPO_MERC_FK_PK AND TLNK_UNIDADE_FK_PK = :OLD_TLNK_UNIDADE_FK_PK");
// Looks only at the key pair; the percentage plays no part in what counts as a duplicate.
const QString SQL_QS_EXISTE = QStringLiteral(
    "SELECT TLNK_UNIDADE_FK_PK FROM TLNK_GRUPO_UNIDADE_PERC WHERE TLNK_GRUPO_MERC_FK_PK = "
    ":TLNK_GRUPO_MERC_FK_PK AND TLNK_UNIDADE_FK_PK = :TLNK_UNIDADE_FK_PK");

const QString SUnidadeInformada = QStringLiteral("Unidade já informada.");

} // namespace

TManGrupoUnidadePerc::TManGrupoUnidadePerc(QWidget *owner) : TTPLDetailFixedForm(owner)
{
    setObjectName(QStringLiteral("ManGrupoUnidadePerc"));
    setWindowTitle(QStringLiteral("Associação de Percentual de Ativação do Cartão Por Unidade"));

    FQD_->SetSQL(SQL_FQD);
    // Builds the origin from the same column name as the field, so the two cannot drift apart, and
    // returns the field so that a caller can go on setting it up.
    auto add = [this](const char *name, TNFieldType type, int size, const QString &label) {
        TNField *f = FQD_->AddField(QLatin1String(name), type, size);
        f->SetOrigin(QStringLiteral("TLNK_GRUPO_UNIDADE_PERC.") + QLatin1String(name));
        f->SetDisplayLabel(label);
        return f;
    };
    add("TLNK_GRUPO_MERC_FK_PK", TNFieldType::String, 3, QStringLiteral("Grupo Merc."));
    add("TLNK_UNIDADE_FK_PK", TNFieldType::Integer, 0, QStringLiteral("Unidade"));
    // The format shows two decimals while the edit below is set to five, so a stored 1.23456 can
    // appear as 1.23 where this format is used.
    add("TLNK_DESC_ATV_CARTAO", TNFieldType::Float, 0, QStringLiteral("Desconto"))
        ->SetDisplayFormat(QStringLiteral(",0.00"));
    FUpdateQD.InsertSQL = SQL_INSERT;
    FUpdateQD.ModifySQL = SQL_MODIFY;
    FUpdateQD.DeleteSQL = SQL_DELETE;
    // A row is identified by group and unit together, so both columns form a single key entry.
    FKD_->KeyList().Strings() = {QStringLiteral("0=TLNK_GRUPO_UNIDADE_PERC.TLNK_GRUPO_MERC_FK_PK:"
                                                "TLNK_GRUPO_UNIDADE_PERC.TLNK_UNIDADE_FK_PK")};
    QS_EXISTE_ = ManNamed(new TNQuery(nullptr, SQL_QS_EXISTE, this), "QS_EXISTE_");

    FManUnitLabel->setText(QStringLiteral("Unidade"));
    // The inherited unit edit serves as the record's key field here; BeforeApply reads the unit
    // back from this same dataset field.
    FManEditUnit->SetDataSet(FQD_);
    FManEditUnit->SetDataField(QStringLiteral("TLNK_UNIDADE_FK_PK"));
    QWidget *record = FManScrollBox->widget();
    record->layout()->addWidget(ManLabel(record, "", QStringLiteral("Percentual")));
    EDT_TLNK_DESC_ATV_CARTAO = ManNamed(new TNFloatDBEdit(record), "EDT_TLNK_DESC_ATV_CARTAO");
    EDT_TLNK_DESC_ATV_CARTAO->SetBaseSize(2);
    EDT_TLNK_DESC_ATV_CARTAO->SetDecimalSize(5);
    EDT_TLNK_DESC_ATV_CARTAO->SetDataSet(FQD_);
    EDT_TLNK_DESC_ATV_CARTAO->SetDataField(QStringLiteral("TLNK_DESC_ATV_CARTAO"));
    EDT_TLNK_DESC_ATV_CARTAO->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    record->layout()->addWidget(EDT_TLNK_DESC_ATV_CARTAO);

    LBL_CODIGO =
        ManHeaderLine(FHeaderInfoPanel, FHeaderValuePanel, QStringLiteral("Código"), "LBL_CODIGO");
    LBL_DESCRICAO = ManHeaderLine(FHeaderInfoPanel, FHeaderValuePanel, QStringLiteral("Descrição"),
                                  "LBL_DESCRICAO");
    resize(560, 420);
}

void TManGrupoUnidadePerc::NFormCreate()
{
    // Set to true ahead of the base create, so that the base already runs with it. The assignments
    // after the call override any values the base gives those settings.
    Settings().UnitScoped = true;
    TTPLDetailFixedForm::NFormCreate();
    Settings().AutoKeyMode = 0;
    Settings().ConfirmApply = false;
    ContinuousInsert = true;
}

// Expects the code first and the description second, and only changes the header text.
void TManGrupoUnidadePerc::SetMasterKeys(const QStringList &values)
{
    LBL_CODIGO->setText(values.value(0));
    LBL_DESCRICAO->setText(values.value(1));
}

// Supplies the group part of the key, which the user has no edit for.
void TManGrupoUnidadePerc::InitNewRecord(const QVariant &masterKey)
{
    FQD_->FieldByName(QStringLiteral("TLNK_GRUPO_MERC_FK_PK"))->SetValue(masterKey);
}

void TManGrupoUnidadePerc::UpdateButtons()
{
    // Print is switched off after the base has set its buttons, so the base cannot undo it.
    TTPLDetailFixedForm::UpdateButtons();
    FPrintButton->setEnabled(false);
}

// Runs the checks from the unit outwards: it must exist, then be open to the user, and only then
// are the percentage and the key pair looked at.
void TManGrupoUnidadePerc::BeforeApply(TNQuery *dataSet)
{
    TTPLDetailFixedForm::BeforeApply(dataSet);
    TPLForceValidateKeyExist(FManEditUnit);
    ValidateUnitAccess(FManEditUnit);
    TPLForceValidateNegative(EDT_TLNK_DESC_ATV_CARTAO);
    TNField *unit = FQD_->FieldByName(QStringLiteral("TLNK_UNIDADE_FK_PK"));
    // The values go in by position, so group before unit must match the placeholders in
    // SQL_QS_EXISTE.
    const QVariantList params{FQD_->FieldByName(QStringLiteral("TLNK_GRUPO_MERC_FK_PK"))->Value(),
                              unit->Value()};
    const bool exists = OpenQuery(*QS_EXISTE_, params);
    QS_EXISTE_->Close();
    // Changing only the percentage of unit 4 finds the row itself, but the unit equals its old
    // value and the row passes. Changing unit 4 to a stored unit 6, or inserting unit 6 a second
    // time, is refused.
    RaiseValidationIf(
        SUnidadeInformada,
        exists && (FQD_->State() == TNDataSetState::Insert || unit->Value() != unit->OldValue()),
        FManEditUnit);
}

// No audit data is filled in; false tells the caller so.
bool TManGrupoUnidadePerc::FillAuditInfo(TArchLogInfo &info)
{
    Q_UNUSED(info);
    return false;
}
