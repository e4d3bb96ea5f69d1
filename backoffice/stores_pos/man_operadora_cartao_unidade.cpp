/*
 * Maintenance form for the links between business units and card operators, each link carrying a
 * card network and a brand code. A record is identified by unit and operator together:
 * SearchRecord opens FQM_ with both, and the update and delete statements find the row by the old
 * values of both. Three lookups serve the edits, and two of them depend on a unit: the search
 * panel's lookup uses the unit typed there, the record's lookup uses the unit of the record being
 * edited. ValidateOperadora relies on the latter to refuse a second link for the same pair, both
 * when the operator edit is validated and again in BeforeApply. ExecuteAction saves a link's
 * values before it is deleted, for FillAuditInfo to use afterwards.
 */
#include "stores_pos/man_operadora_cartao_unidade.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_modal_form_holder.h"
#include "stores_pos/man_duplica_operadora_cartao.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QLayout>

namespace {

// The parameters stand in the order unit, operator, and SearchRecord passes its values in that
// same order.
const QString SQL_FQM = QStringLiteral(
    "SELECT TLNK_UNIDADE_FK_PK, TLNK_OPER_CARTAO_FK_PK, TLNK_REDE_CARTAO_FK_PK, "
    "TLNK_CODIGO_BANDEIRA_PK FROM TLNK_OPERADORA_CARTAO_UNID WHERE TLNK_UNIDADE_FK_PK = "
    ":TLNK_UNIDADE_FK_PK AND TLNK_OPER_CARTAO_FK_PK = :TLNK_OPER_CARTAO_FK_PK");
// Shared by the update and the delete. The leading space matters, since the text is appended
// straight onto the end of each statement.
const QString OldKey = QStringLiteral(" WHERE TLNK_UNIDADE_FK_PK = :OLD_TLNK_UNIDADE_FK_PK AND "
                                      "TLNK_OPER_CARTAO_FK_PK = :OLD_TLNK_OPER_CARTAO_FK_PK");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TLNK_OPERADORA_CARTAO_UNID (TLNK_UNIDADE_FK_PK, TLNK_OPER_CARTAO_FK_PK, "
    "TLNK_REDE_CARTAO_FK_PK, TLNK_CODIGO_BANDEIRA_PK) VALUES (:TLNK_UNIDADE_FK_PK, "
    ":TLNK_OPER_CARTAO_FK_PK, :TLNK_REDE_CARTAO_FK_PK, :TLNK_CODIGO_BANDEIRA_PK)");
// Incomplete on its own: the constructor appends OldKey, and without it the statement would
// rewrite every link in the table. Because the two key columns are themselves assigned here, the
// row has to be found by its OLD_ values and not by the new ones.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TLNK_OPERADORA_CARTAO_UNID SET TLNK_UNIDADE_FK_PK = :TLNK_UNIDADE_FK_PK, "
    "TLNK_OPER_CARTAO_FK_PK = :TLNK_OPER_CARTAO_FK_PK, TLNK_REDE_CARTAO_FK_PK = "
    ":TLNK_REDE_CARTAO_FK_PK, TLNK_CODIGO_BANDEIRA_PK = :TLNK_CODIGO_BANDEIRA_PK");
// Lists only the operators already linked to one unit, so the search offers just the links that
// can be opened.
const QString SQL_CONSULTA_OPERADORA = QStringLiteral(
    "SELECT TLNK_OPERADORA_CARTAO_UNID.TLNK_OPER_CARTAO_FK_PK, TTES_OPERADORA_CARTAO.TTES_NOME, "
    "TLNK_OPERADORA_CARTAO_UNID.TLNK_REDE_CARTAO_FK_PK, "
    "TLNK_OPERADORA_CARTAO_UNID.TLNK_CODIGO_BANDEIRA_PK FROM TLNK_OPERADORA_CARTAO_UNID INNER "
    "JOIN TTES_OPERADORA_CARTAO ON TTES_OPERADORA_CARTAO.TTES_OPERADORA_CARTAO_PK = "
    "TLNK_OPERADORA_CARTAO_UNID.TLNK_OPER_CARTAO_FK_PK WHERE "
    "TLNK_OPERADORA_CARTAO_UNID.TLNK_UNIDADE_FK_PK = :UNIDADE");
// Lists every operator and marks in EXISTE whether it is already linked to the given unit. If
// operator 7 is linked to unit 3 only, its row reads 'S' when UNIDADE is 3 and 'N' when UNIDADE is
// 4. The column is computed, so it has no table of origin.
const QString SQL_OPERADORA = QStringLiteral(
    "SELECT TTES_OPERADORA_CARTAO_PK, TTES_NOME, CASE WHEN EXISTS (SELECT 1 FROM "
    "TLNK_OPERADORA_CARTAO_UNID L WHERE L.TLNK_OPER_CARTAO_FK_PK = "
    "TTES_OPERADORA_CARTAO.TTES_OPERADORA_CARTAO_PK AND L.TLNK_UNIDADE_FK_PK = :UNIDADE) THEN "
    "'S' ELSE 'N' END AS EXISTE FROM TTES_OPERADORA_CARTAO");
const QString SQL_REDE =
    QStringLiteral("SELECT TTES_REDE_CARTAO_PK, TTES_NOME FROM TTES_REDE_CARTAO");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção!");
const QString SJaCadastrada = QStringLiteral("Já cadastrada Operadora de Cartão para essa unidade");
const QString SDuplicada = QStringLiteral(
    "A operadora de cartão selecionada encontra-se duplicada para todas as unidades de "
    "negócios. Não será possível realizar a duplicação !");
const QString SModulo = QStringLiteral("Controle do Sistema");

} // namespace

TManOperadoraCartaoUnidade::TManOperadoraCartaoUnidade(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManOperadoraCartaoUnidade"));
    setWindowTitle(QStringLiteral("Associa Operadora de Cartão a Unidade"));

    FQM_->SetSQL(SQL_FQM);
    // The record's four fields, all from the link table. The two text fields are 20 long, the same
    // limit as their edits; change both together.
    const struct
    {
        const char *name;
        TNFieldType type;
        int size;
    } fields[] = {{"TLNK_UNIDADE_FK_PK", TNFieldType::Integer, 0},
                  {"TLNK_OPER_CARTAO_FK_PK", TNFieldType::Integer, 0},
                  {"TLNK_REDE_CARTAO_FK_PK", TNFieldType::String, 20},
                  {"TLNK_CODIGO_BANDEIRA_PK", TNFieldType::String, 20}};
    for (const auto &f : fields)
        FQM_->AddField(QLatin1String(f.name), f.type, f.size)
            ->SetOrigin(QStringLiteral("TLNK_OPERADORA_CARTAO_UNID.") + QLatin1String(f.name));
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY + OldKey;
    FUpdateQM.DeleteSQL = QStringLiteral("DELETE FROM TLNK_OPERADORA_CARTAO_UNID") + OldKey;
    FKeyInfo->KeyList().Strings() = {
        QStringLiteral("0=TLNK_OPERADORA_CARTAO_UNID.TLNK_UNIDADE_FK_PK:"
                       "TLNK_OPERADORA_CARTAO_UNID.TLNK_OPER_CARTAO_FK_PK")};

    // One column of a lookup query. An empty table marks a computed column, which gets no origin;
    // a null pointer isn't allowed, because the first character is read without a check.
    struct LookupField
    {
        const char *name, *label, *table;
        TNFieldType type;
    };
    // Builds a query and its key provider as a pair and stores both through the reference
    // parameters, so the member pointers are set only once this has run for them. Handlers such as
    // OnSetParams must therefore be attached after the call.
    auto lookup = [this](TNQuery *&query, TNKeyProvider *&provider, const char *queryName,
                         const char *providerName, const QString &sql,
                         std::initializer_list<LookupField> list, const QString &key,
                         const char *search, const char *info, const QString &caption) {
        query = ManNamed(new TNQuery(nullptr, sql, this), queryName);
        for (const LookupField &f : list) {
            // Text columns are declared 50 long and integers 0, whatever the column, so a longer
            // text column would need a size of its own.
            TNField *field = query->AddField(QLatin1String(f.name), f.type,
                                             f.type == TNFieldType::String ? 50 : 0);
            // Labels hold accented letters such as the one in "Código" and so are decoded as
            // UTF-8, while field and table names are plain ASCII and can be read as Latin-1.
            field->SetDisplayLabel(QString::fromUtf8(f.label));
            if (*f.table)
                field->SetOrigin(QLatin1String(f.table) + QLatin1Char('.') + QLatin1String(f.name));
        }
        provider = ManLookup(this, providerName, query, {QStringLiteral("0=") + key},
                             QLatin1String(search), QLatin1String(info), caption);
    };
    lookup(
        QS_CONSULTA_OPERADORA, KP_CONSULTA_OPERADORA, "QS_CONSULTA_OPERADORA",
        "KP_CONSULTA_OPERADORA", SQL_CONSULTA_OPERADORA,
        {{"TLNK_OPER_CARTAO_FK_PK", "Código", "TLNK_OPERADORA_CARTAO_UNID", TNFieldType::Integer},
         {"TTES_NOME", "Nome", "TTES_OPERADORA_CARTAO", TNFieldType::String},
         {"TLNK_REDE_CARTAO_FK_PK", "Rede", "TLNK_OPERADORA_CARTAO_UNID", TNFieldType::String},
         {"TLNK_CODIGO_BANDEIRA_PK", "Bandeira", "TLNK_OPERADORA_CARTAO_UNID",
          TNFieldType::String}},
        QStringLiteral("TLNK_OPERADORA_CARTAO_UNID.TLNK_OPER_CARTAO_FK_PK"),
        "TLNK_OPER_CARTAO_FK_PK", "TTES_NOME", QStringLiteral("Operadoras de Cartão"));
    // Takes the unit from the search panel each time the parameters are set, so a changed unit is
    // picked up without rebuilding the query. A blank unit converts to 0.
    KP_CONSULTA_OPERADORA->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("UNIDADE"), FEditUnit->Text().trimmed().toInt());
    };
    lookup(QS_OPERADORA, KP_OPERADORA, "QS_OPERADORA", "KP_OPERADORA", SQL_OPERADORA,
           {{"TTES_OPERADORA_CARTAO_PK", "Código", "TTES_OPERADORA_CARTAO", TNFieldType::Integer},
            {"TTES_NOME", "Nome", "TTES_OPERADORA_CARTAO", TNFieldType::String},
            {"EXISTE", "Existe", "", TNFieldType::String}},
           QStringLiteral("TTES_OPERADORA_CARTAO.TTES_OPERADORA_CARTAO_PK"),
           "TTES_OPERADORA_CARTAO_PK", "TTES_NOME", QStringLiteral("Alíneas Cadastradas"));
    // Here the unit comes from the record's own edit and not from the search panel, because EXISTE
    // has to describe the unit the link will be saved under.
    KP_OPERADORA->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("UNIDADE"), FManEditUnit->Text().trimmed().toInt());
    };
    lookup(QS_REDE, KP_REDE, "QS_REDE", "KP_REDE", SQL_REDE,
           {{"TTES_REDE_CARTAO_PK", "Código", "TTES_REDE_CARTAO", TNFieldType::String},
            {"TTES_NOME", "Nome", "TTES_REDE_CARTAO", TNFieldType::String}},
           QStringLiteral("TTES_REDE_CARTAO.TTES_REDE_CARTAO_PK"), "TTES_REDE_CARTAO_PK",
           "TTES_NOME", QStringLiteral("Redes Cadastradas"));

    // Search panel.
    FEditUnit->SetMaxLength(4);
    FUnitLabel->setText(QStringLiteral("Informar Unidade"));
    FSearchPanel->layout()->addWidget(ManLabel(FSearchPanel, "LBL_CONSULTA_OPERADORA",
                                               QStringLiteral("Informar Operadora de Cartão")));
    EDT_CONSULTA_OPERADORA = ManNamed(new TNKeyEdit(FSearchPanel), "EDT_CONSULTA_OPERADORA");
    EDT_CONSULTA_OPERADORA->SetMaxLength(10);
    EDT_CONSULTA_OPERADORA->SetKeyProvider(KP_CONSULTA_OPERADORA);
    EDT_CONSULTA_OPERADORA->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_CONSULTA_OPERADORA->OnValidate = [this](QWidget *s) { TPLValidateKeyExist(s); };
    EDT_CONSULTA_OPERADORA->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_CONSULTA_OPERADORA->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    FSearchPanel->layout()->addWidget(EDT_CONSULTA_OPERADORA);

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    // The base class's unit edit is bound to this record's key field, so the unit is stored with
    // the link like the other columns.
    FManEditUnit->SetDataSet(FQM_);
    FManEditUnit->SetDataField(QStringLiteral("TLNK_UNIDADE_FK_PK"));
    FManUnitLabel->setText(QStringLiteral("Unidade"));
    TTPLEditBuilder edits(*this, FQM_, record);
    EDT_TLNK_OPERADORA_CARTAO_FK_PK =
        edits.Bind(new TNKeyDBEdit, "EDT_TLNK_OPERADORA_CARTAO_FK_PK", "TLNK_OPER_CARTAO_FK_PK",
                   QStringLiteral("Operadora de Cartão"));
    EDT_TLNK_OPERADORA_CARTAO_FK_PK->SetMaxLength(4);
    EDT_TLNK_OPERADORA_CARTAO_FK_PK->SetKeyProvider(KP_OPERADORA);
    EDT_TLNK_OPERADORA_CARTAO_FK_PK->OnKeyPress = [this](QWidget *s, QChar &k) {
        TPLKeyFilterNumber(s, k);
    };
    // The operator has its own check in place of the plain key check, as it must also be new to
    // the unit.
    EDT_TLNK_OPERADORA_CARTAO_FK_PK->OnValidate = [this](QWidget *) { ValidateOperadora(); };
    EDT_TLNK_OPERADORA_CARTAO_FK_PK->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_TLNK_OPERADORA_CARTAO_FK_PK->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    EDT_TLNK_REDE_CARTAO_FK_PK =
        edits.Bind(new TNKeyDBEdit, "EDT_TLNK_REDE_CARTAO_FK_PK", "TLNK_REDE_CARTAO_FK_PK",
                   QStringLiteral("Código da rede do Cartão"));
    EDT_TLNK_REDE_CARTAO_FK_PK->SetMaxLength(20);
    EDT_TLNK_REDE_CARTAO_FK_PK->SetKeyProvider(KP_REDE);
    // The network must be one found through KP_REDE, whereas the brand code below has no lookup
    // and only has to be filled in.
    EDT_TLNK_REDE_CARTAO_FK_PK->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
    EDT_TLNK_REDE_CARTAO_FK_PK->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_TLNK_REDE_CARTAO_FK_PK->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    EDT_CODIGO_BANDEIRA_PK =
        edits.Bind(new TNDBEdit, "EDT_CODIGO_BANDEIRA_PK", "TLNK_CODIGO_BANDEIRA_PK",
                   QStringLiteral("Código da Bandeira do Cartão"));
    EDT_CODIGO_BANDEIRA_PK->SetMaxLength(20);
    EDT_CODIGO_BANDEIRA_PK->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };

    BtnDuplica = ManNamed(new TNSpeedButton(FStatusPanel), "BtnDuplica");
    BtnDuplica->setText(QStringLiteral("D&uplica"));
    // Without a focus policy, a click on the button leaves the keyboard focus in the edit where it
    // was.
    BtnDuplica->setFocusPolicy(Qt::NoFocus);
    FStatusPanel->layout()->addWidget(BtnDuplica);
    connect(BtnDuplica, &QAbstractButton::clicked, this, [this] { BtnDuplicaClick(); });
}

// The unit scope is set before the base call, so that the base's creation code sees it.
// AutoKeyMode is set after it, so that nothing done there can overwrite the 0.
void TManOperadoraCartaoUnidade::NFormCreate()
{
    Settings().UnitScoped = true;
    TTPLManSingleForm::NFormCreate();
    Settings().AutoKeyMode = 0;
}

void TManOperadoraCartaoUnidade::ValidateOperadora()
{
    // Only a new link is checked. An existing one would find its own row, read EXISTE as 'S' and
    // be refused as a duplicate of itself.
    if (FQM_->State() != TNDataSetState::Insert)
        return;
    TPLForceValidateEmpty(EDT_TLNK_OPERADORA_CARTAO_FK_PK);
    // The record's unit decides EXISTE.
    KP_OPERADORA->Refresh();
    // Runs on the list refreshed just above, so both this check and the EXISTE flag below reflect
    // the record's current unit and not the one from an earlier lookup.
    TPLForceValidateKeyExist(EDT_TLNK_OPERADORA_CARTAO_FK_PK);
    // Locate has to come first: it places QS_OPERADORA on the typed operator's row, and EXISTE is
    // read only if that succeeded. With operator 7 already linked to unit 3, a new record for unit
    // 3 is refused and one for unit 4 passes.
    const bool linked =
        KP_OPERADORA->Locate(EDT_TLNK_OPERADORA_CARTAO_FK_PK->Text().trimmed()) &&
        QS_OPERADORA->FieldByName(QStringLiteral("EXISTE"))->AsString() == QLatin1String("S");
    RaiseValidationIf(SJaCadastrada, linked, EDT_TLNK_OPERADORA_CARTAO_FK_PK);
}

void TManOperadoraCartaoUnidade::ExecuteAction(quint8 action)
{
    // The deleted link, for its audit entry.
    if (action == 4 && FQM_->Active()) {
        m_deletedOperator = FQM_->FieldByName(QStringLiteral("TLNK_OPER_CARTAO_FK_PK"))->AsString();
        m_deletedNetwork = FQM_->FieldByName(QStringLiteral("TLNK_REDE_CARTAO_FK_PK"))->AsString();
        m_deletedBrand = FQM_->FieldByName(QStringLiteral("TLNK_CODIGO_BANDEIRA_PK"))->AsString();
    }
    // The values are saved before this call because the base may remove the row, after which FQM_
    // can't supply them.
    TTPLManSingleForm::ExecuteAction(action);
}

void TManOperadoraCartaoUnidade::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    bool ok = false;
    // The unit's conversion isn't tested, so a blank unit becomes 0 and the search is made for
    // unit 0. Only the operator code decides through ok whether a search is tried.
    const int unit = FEditUnit->Text().trimmed().toInt();
    const int code = EDT_CONSULTA_OPERADORA->Text().trimmed().toInt(&ok);
    if (ok && OpenQuery(*FQM_, QVariantList{unit, code}))
        return;
    // Reached for an unreadable code or a failed open. FQM_ is closed before the message, so a
    // previously opened link doesn't stay on screen as if it were the result.
    FQM_->Close();
    RaiseValidationIf(SNaoAbriu, true, EDT_CONSULTA_OPERADORA);
}

void TManOperadoraCartaoUnidade::UpdateButtons()
{
    TTPLManSingleForm::UpdateButtons();
    FPrintButton->setEnabled(false);
    // The same state that BtnDuplicaClick requires; keep the two conditions alike, or the button
    // could be enabled and do nothing.
    BtnDuplica->setEnabled(GetState() == 1);
}

// Repeats the field checks for the whole record when it is applied. The unit is checked before the
// operator, because ValidateOperadora looks the operator up for that unit. When an existing link
// is changed, ValidateOperadora returns at once and only the other checks apply.
void TManOperadoraCartaoUnidade::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    TPLForceValidateKeyExist(FManEditUnit);
    ValidateOperadora();
    TPLForceValidateEmpty(EDT_TLNK_REDE_CARTAO_FK_PK);
    TPLForceValidateEmpty(EDT_CODIGO_BANDEIRA_PK);
}

// Describes the change for the audit log. Kind 2 uses the values ExecuteAction saved: operator 7,
// network R1 and brand 5 give " dados referente a operadora de cartão 7  Rede : R1 Bandeira : 5".
// Other kinds read the current record, and kind 1 also sets the new value, here "Rede : R1 -
// Bandeira : 5".
bool TManOperadoraCartaoUnidade::FillAuditInfo(TArchLogInfo &info)
{
    info.Module = SModulo;
    info.Instance = windowTitle();
    info.Code.clear();
    if (info.Kind == 2) {
        info.ObjectText = QStringLiteral(" dados referente a operadora de cartão ") +
                          m_deletedOperator + QStringLiteral("  Rede : ") + m_deletedNetwork +
                          QStringLiteral(" Bandeira : ") + m_deletedBrand;
        return true;
    }
    const QString network = FQM_->FieldByName(QStringLiteral("TLNK_REDE_CARTAO_FK_PK"))->AsString();
    const QString brand = FQM_->FieldByName(QStringLiteral("TLNK_CODIGO_BANDEIRA_PK"))->AsString();
    info.ObjectText = QStringLiteral(" dados da operadora de Cartão ") +
                      FQM_->FieldByName(QStringLiteral("TLNK_OPER_CARTAO_FK_PK"))->AsString() +
                      QStringLiteral(" Rede - ") + network + QStringLiteral(" Bandeira ") + brand;
    if (info.Kind == 1)
        info.NewValue = QStringLiteral("Rede : ") + network + QStringLiteral(" - ") +
                        QStringLiteral("Bandeira : ") + brand;
    return true;
}

// Opens the dialog that copies the current link to other units, but only if some unit still lacks
// this operator. With units 1, 2 and 3 and the operator linked to 1 and 2, one is missing and the
// dialog opens; once 3 is linked too the count is 0 and the user only gets the warning.
void TManOperadoraCartaoUnidade::BtnDuplicaClick()
{
    if (GetState() != 1)
        return;
    // Read as an integer because it is placed directly into the two SQL conditions below, where
    // only a number fits without quotes.
    const int operatorCode =
        FQM_->FieldByName(QStringLiteral("TLNK_OPER_CARTAO_FK_PK"))->AsInteger();
    const int missing =
        SelectCount(*GetDatabase(), QStringLiteral("TUND_UNIDADE"),
                    QStringLiteral("TUND_UNIDADE_PK NOT IN (SELECT TLNK_UNIDADE_FK_PK FROM "
                                   "TLNK_OPERADORA_CARTAO_UNID WHERE TLNK_OPER_CARTAO_FK_PK = %1)")
                        .arg(operatorCode));
    if (missing == 0) {
        ShowDialog(SDuplicada, QStringLiteral("Atenção"), doOk, diWarning, dbOk);
        return;
    }
    const QString unit = FEditUnit->Text().trimmed();
    // The link row holds only the operator's code, so the name shown in the dialog is fetched from
    // the operator table.
    const QString name = SelectValue(
        *GetDatabase(), QStringLiteral("TTES_OPERADORA_CARTAO"), QStringLiteral("TTES_NOME"),
        QStringLiteral("TTES_OPERADORA_CARTAO_PK = %1").arg(operatorCode));
    const QString network = FQM_->FieldByName(QStringLiteral("TLNK_REDE_CARTAO_FK_PK"))->AsString();
    const QString brand = FQM_->FieldByName(QStringLiteral("TLNK_CODIGO_BANDEIRA_PK"))->AsString();
    // The lambda captures the local values by reference. That holds because the dialog object is
    // declared after them and is gone before they are, with the modal run ending inside this
    // method.
    const TModalFormHolder<TTPLCustomForm> dialog(this, [&](QWidget *owner) -> TTPLCustomForm * {
        return new TManDuplicaOperCartao(unit, QString::number(operatorCode), name, network, brand,
                                         owner);
    });
    dialog->ShowModal();
}
