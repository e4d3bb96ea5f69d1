/*
 * Maintains the links between a user and business units as a detail grid under the user's record.
 * The grid's query returns the two link keys, and calcFields adds each unit's name and CNPJ from
 * the unit query of DM_SEARCH. New links take their unit from a lookup over the unit table and are
 * checked in BeforeApply before they are written. Changing a link is blocked twice, in
 * UpdateButtons and in ExecuteAction, so a wrong link is deleted and added again.
 */
#include "shell/users/man_usuarios_unidades.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_search.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

TManUsuariosUnidades::TManUsuariosUnidades(QWidget *owner) : TTPLDetailGridForm(owner)
{
    setObjectName(QStringLiteral("ManUsuariosUnidades"));
    setWindowTitle(QStringLiteral("Cadastro de Usuário por Unidade de Negócio"));

    // The join to TUND_UNIDADE selects no column of its own; it keeps out links whose unit has no
    // row in that table. The user comes in as the parameter, so the grid holds one user's links at
    // a time.
    FQD_->SetSQL(QStringLiteral(
        "SELECT TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK, TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK FROM "
        "TLNK_USUARIO_UNIDADE, TUND_UNIDADE WHERE TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = "
        ":TLNK_USUARIO_FK AND TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = "
        "TUND_UNIDADE.TUND_UNIDADE_PK"));
    for (const char *name : {"TLNK_UNIDADE_FK", "TLNK_USUARIO_FK"})
        FQD_->AddField(QLatin1String(name), TNFieldType::Integer)
            ->SetOrigin(QStringLiteral("TLNK_USUARIO_UNIDADE.") + QLatin1String(name));
    // Name and CNPJ are calculated fields: they are not in the SELECT, and the insert and delete
    // statements below never mention them.
    FQD_->AddField(QStringLiteral("TUND_RAZAO_SOCIAL"), TNFieldType::String, 60,
                   TNFieldKind::Calculated);
    FQD_->AddField(QStringLiteral("TUND_CNPJ"), TNFieldType::String, 20, TNFieldKind::Calculated);
    FQD_->OnCalcFields = [this](TNQuery &) { calcFields(); };
    FUpdateQD.InsertSQL =
        QStringLiteral("insert into TLNK_USUARIO_UNIDADE (TLNK_UNIDADE_FK, TLNK_USUARIO_FK) "
                       "values (:TLNK_UNIDADE_FK, :TLNK_USUARIO_FK)");
    // The OLD_ parameters identify the link by its stored keys. Both columns are needed: the unit
    // alone would delete that unit's links for other users too. No update statement is set here,
    // in line with links never being edited.
    FUpdateQD.DeleteSQL =
        QStringLiteral("delete from TLNK_USUARIO_UNIDADE where TLNK_UNIDADE_FK = "
                       ":OLD_TLNK_UNIDADE_FK and TLNK_USUARIO_FK = :OLD_TLNK_USUARIO_FK");
    // Key 0: the master's user first (copied from the master), then the unit.
    FKD->KeyList().Strings() = {QStringLiteral(
        "0=TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK:TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK")};

    // With no WHERE clause, the lookup offers every row of the unit table, including units already
    // linked to the user; the duplicate check set in NFormCreate deals with those.
    QRY_UNIDADE_NEGOCIO =
        new TNQuery(nullptr,
                    QStringLiteral("SELECT TUND_UNIDADE.TUND_UNIDADE_PK, "
                                   "TUND_UNIDADE.TUND_RAZAO_SOCIAL, TUND_UNIDADE.TUND_CNPJ FROM "
                                   "TUND_UNIDADE"),
                    this);
    QRY_UNIDADE_NEGOCIO->setObjectName(QStringLiteral("QRY_UNIDADE_NEGOCIO"));
    QRY_UNIDADE_NEGOCIO->AddField(QStringLiteral("TUND_UNIDADE_PK"), TNFieldType::Integer)
        ->SetOrigin(QStringLiteral("TUND_UNIDADE.TUND_UNIDADE_PK"));
    QRY_UNIDADE_NEGOCIO->AddField(QStringLiteral("TUND_RAZAO_SOCIAL"), TNFieldType::String, 60)
        ->SetOrigin(QStringLiteral("TUND_UNIDADE.TUND_RAZAO_SOCIAL"));
    QRY_UNIDADE_NEGOCIO->AddField(QStringLiteral("TUND_CNPJ"), TNFieldType::String, 20)
        ->SetOrigin(QStringLiteral("TUND_UNIDADE.TUND_CNPJ"));
    KP_UNIDADE_NEGOCIO = new TNKeyProvider(this);
    KP_UNIDADE_NEGOCIO->setObjectName(QStringLiteral("KP_UNIDADE_NEGOCIO"));
    KP_UNIDADE_NEGOCIO->SetQuery(QRY_UNIDADE_NEGOCIO);
    // Two keys for the lookup: 0 by unit id, 1 by company name. The id is the search field because
    // it is the value the link stores.
    KP_UNIDADE_NEGOCIO->KeyList().Strings() = {QStringLiteral("0=TUND_UNIDADE.TUND_UNIDADE_PK"),
                                               QStringLiteral("1=TUND_UNIDADE.TUND_RAZAO_SOCIAL")};
    KP_UNIDADE_NEGOCIO->SearchField = QStringLiteral("TUND_UNIDADE_PK");
    KP_UNIDADE_NEGOCIO->InfoField = QStringLiteral("TUND_RAZAO_SOCIAL");
    KP_UNIDADE_NEGOCIO->Caption = QStringLiteral("Consulta de Unidades de Negócios");

    QWidget *record = FManScrollBox->widget();
    auto *unitRow = new QWidget(record);
    auto *unitLayout = new QHBoxLayout(unitRow);
    unitLayout->setContentsMargins(0, 0, 0, 0);
    unitLayout->addWidget(new QLabel(QStringLiteral("Unidade"), unitRow));
    EDT_TLNK_UNIDADE_FK = new TNKeyDBEdit(unitRow);
    EDT_TLNK_UNIDADE_FK->setObjectName(QStringLiteral("EDT_TLNK_UNIDADE_FK"));
    EDT_TLNK_UNIDADE_FK->SetDataSet(FQD_);
    EDT_TLNK_UNIDADE_FK->SetDataField(QStringLiteral("TLNK_UNIDADE_FK"));
    EDT_TLNK_UNIDADE_FK->SetKeyProvider(KP_UNIDADE_NEGOCIO);
    // Four characters allow unit ids up to 9999; a longer id could not be typed here.
    EDT_TLNK_UNIDADE_FK->SetMaxLength(4);
    EDT_TLNK_UNIDADE_FK->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_TLNK_UNIDADE_FK->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    unitLayout->addWidget(EDT_TLNK_UNIDADE_FK, 1);
    record->layout()->addWidget(unitRow);

    auto header = [this](const QString &caption, const char *name) {
        return ManHeaderLine(FHeaderInfoPanel, FHeaderValuePanel, caption, name);
    };
    // The four labels take their text by position in SetMasterKeys, so a new header line has to be
    // added in both places.
    LBL_TSYS_USUARIO_PK_A = header(QStringLiteral("Usuário:"), "LBL_TSYS_USUARIO_PK_A");
    LBL_TSYS_NOME_A = header(QStringLiteral("Nome:"), "LBL_TSYS_NOME_A");
    LBL_TSYS_SETOR_FK_A = header(QStringLiteral("Setor:"), "LBL_TSYS_SETOR_FK_A");
    LBL_TSYS_PROPRIETARIO_FK_A =
        header(QStringLiteral("Proprietário:"), "LBL_TSYS_PROPRIETARIO_FK_A");
    resize(640, 480);
}

void TManUsuariosUnidades::NFormCreate()
{
    TTPLDetailGridForm::NFormCreate();
    // Set after the base has created the form, so the base's own setup cannot overwrite it.
    Settings.DuplicateCheck = true;
    // The row's unit is its own key: no unit panel; the designed size is kept.
    FManUnitPanel->hide();
    FFitToScreen = false;
    UpdateButtons();
}

void TManUsuariosUnidades::UpdateButtons()
{
    TTPLDetailGridForm::UpdateButtons();
    // Must follow the base call, which works out the buttons again and could enable this one.
    FEditButton->setEnabled(false);
}

void TManUsuariosUnidades::ExecuteAction(quint8 action)
{
    // The disabled button covers the toolbar only; this stops the edit action whatever asks for
    // it.
    if (action == 2)
        return; // links are added or deleted, never changed
    TTPLDetailGridForm::ExecuteAction(action);
}

void TManUsuariosUnidades::BeforeApply(TNQuery *dataSet)
{
    TTPLDetailGridForm::BeforeApply(dataSet);
    // The empty check comes first, so a blank unit is reported as missing and not as an unknown
    // key.
    ValidateEmpty(EDT_TLNK_UNIDADE_FK);
    ValidateKeyExist(EDT_TLNK_UNIDADE_FK);
}

void TManUsuariosUnidades::SetMasterKeys(const QStringList &values)
{
    QLabel *labels[] = {LBL_TSYS_USUARIO_PK_A, LBL_TSYS_NOME_A, LBL_TSYS_SETOR_FK_A,
                        LBL_TSYS_PROPRIETARIO_FK_A};
    // QStringList::value gives an empty string past the end, so a short list clears the remaining
    // labels: with three values the owner label goes blank. Values after the fourth are ignored.
    for (int i = 0; i < 4; ++i)
        labels[i]->setText(values.value(i));
}

// Fills the two calculated fields of the current row by locating its unit in DM_SEARCH's query.
// That query is opened on first need and left open, so later rows only cost a Locate, which also
// moves its cursor.
void TManUsuariosUnidades::calcFields()
{
    QString name, cnpj;
    TNQuery *units = DM_SEARCH ? DM_SEARCH->QRY_UNIDADE : nullptr;
    if (units && !units->Active())
        OpenQuery(*units);
    const QVariant unit = FQD_->FieldByName(QStringLiteral("TLNK_UNIDADE_FK"))->Value();
    // The unit is null on a new row until one is chosen; that case, like a unit that is not found,
    // leaves both texts empty.
    if (units && units->Active() && !unit.isNull() &&
        units->Locate(QStringLiteral("TUND_UNIDADE_PK"), unit)) {
        name = units->FieldByName(QStringLiteral("TUND_RAZAO_SOCIAL"))->AsString();
        cnpj = units->FieldByName(QStringLiteral("TUND_CNPJ"))->AsString();
    }
    // Written on every path, so a row that finds no unit shows blanks and not the values of
    // another.
    FQD_->FieldByName(QStringLiteral("TUND_RAZAO_SOCIAL"))->SetValue(name);
    FQD_->FieldByName(QStringLiteral("TUND_CNPJ"))->SetValue(cnpj);
}
