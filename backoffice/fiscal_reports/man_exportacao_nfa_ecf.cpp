#include "fiscal_reports/man_exportacao_nfa_ecf.h"

#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString SQL_EQUIP = QStringLiteral(
    "SELECT TFIS_EQUIPAMENTO_ECF.TFIS_EQUIPAMENTO_ECF_PK, TFIS_EQUIPAMENTO_ECF.TFIS_NUMERO_SERIE, "
    "TFIS_EQUIPAMENTO_ECF.TFIS_TIPO, TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MARCA, "
    "TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MODELO FROM TFIS_EQUIPAMENTO_ECF "
    "JOIN TFIS_MODELO_EQUIPAMENTO_ECF ON (TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_MODELO_PK = "
    "TFIS_EQUIPAMENTO_ECF.TFIS_MODELO_FK) "
    "JOIN TFIS_MARCA_EQUIPAMENTO_ECF ON (TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_MARCA_PK = "
    "TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_MARCA_FK)");
const QString SNenhum = QStringLiteral("Nenhum Equipamento de ECF foi selecionado.");

} // namespace

TManExportacaoNFAECF::TManExportacaoNFAECF(QWidget *owner) : TManExportacaoNFA(owner)
{
    setObjectName(QStringLiteral("ManExportacaoNFAECF"));
    setWindowTitle(QStringLiteral("Exportação de Dados para Registro Eletrônico de Cupom Fiscal"));

    QS_CONSULTA_EQUIP_ECF =
        ManNamed(new TNQuery(nullptr, SQL_EQUIP, this), "QS_CONSULTA_EQUIP_ECF");
    const std::pair<const char *, const char *> columns[] = {
        {"TFIS_EQUIPAMENTO_ECF.TFIS_EQUIPAMENTO_ECF_PK", "Código"},
        {"TFIS_EQUIPAMENTO_ECF.TFIS_NUMERO_SERIE", "No. de Série"},
        {"TFIS_EQUIPAMENTO_ECF.TFIS_TIPO", "Tipo"},
        {"TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MARCA", "Marca"},
        {"TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MODELO", "Modelo"}};
    for (const auto &[origin, caption] : columns) {
        const QString name = ExtractFieldName(QLatin1String(origin));
        TNField *f = QS_CONSULTA_EQUIP_ECF->AddField(
            name, name.endsWith(QLatin1String("_PK")) ? TNFieldType::Integer : TNFieldType::String,
            name.endsWith(QLatin1String("_PK")) ? 0 : 30);
        f->SetOrigin(QLatin1String(origin));
        f->SetDisplayLabel(QString::fromUtf8(caption));
    }
    KP_CONSULTA_EQUIP_ECF = ManNamed(new TNKeyProvider(this), "KP_CONSULTA_EQUIP_ECF");
    KP_CONSULTA_EQUIP_ECF->SetQuery(QS_CONSULTA_EQUIP_ECF);
    KP_CONSULTA_EQUIP_ECF->KeyList().Strings() = {
        QStringLiteral("0=TFIS_EQUIPAMENTO_ECF.TFIS_EQUIPAMENTO_ECF_PK")};
    KP_CONSULTA_EQUIP_ECF->SearchField = QStringLiteral("TFIS_EQUIPAMENTO_ECF_PK");
    KP_CONSULTA_EQUIP_ECF->InfoField = QStringLiteral("TFIS_NUMERO_SERIE");
    KP_CONSULTA_EQUIP_ECF->Caption = QStringLiteral("Consulta de Equipamentos de ECFs.");

    FSelContent->layout()->addWidget(ManLabel(FSelContent, "LBL_SELECAO_EQUIPAMENTO",
                                              QStringLiteral("Seleção de Equipamento ECF")));
    EDT_SELECAO_EQUIPAMENTO = ManNamed(new TNTagEdit(FSelContent), "EDT_SELECAO_EQUIPAMENTO");
    SetupLetterTagEdit(EDT_SELECAO_EQUIPAMENTO);
    connect(EDT_SELECAO_EQUIPAMENTO, &QLineEdit::textChanged, this,
            [this] { TPLControlChange(EDT_SELECAO_EQUIPAMENTO); });
    FSelContent->layout()->addWidget(EDT_SELECAO_EQUIPAMENTO);

    const TTPLKeyListPanel equipamento = ManKeyListPanel(
        this, FSelContent, "PNL_EQUIPAMENTO", "LBL_EQUIPAMENTO", QStringLiteral("Equipamento ECF"),
        "EDT_EQUIPAMENTO", "DBS_EQUIPAMENTOS", KP_CONSULTA_EQUIP_ECF);
    PNL_EQUIPAMENTO = equipamento.Panel;
    EDT_EQUIPAMENTO = equipamento.Edit;
    DBS_EQUIPAMENTOS = equipamento.List;
    EDT_EQUIPAMENTO->SetMaxLength(5);
    EDT_EQUIPAMENTO->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_EQUIPAMENTO->OnValidate = [this](QWidget *s) { ValidateEquipamento(s); };
    DBS_EQUIPAMENTOS->setMinimumHeight(120);
}

void TManExportacaoNFAECF::InitSelection()
{
    TManExportacaoNFA::InitSelection();
    EDT_SELECAO_EQUIPAMENTO->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_M);
    EDT_SELECAO_EQUIPAMENTO->SetText(QStringLiteral("T"));
    DBS_EQUIPAMENTOS->Initialize();
}

void TManExportacaoNFAECF::ControlChanged(QObject *sender)
{
    TManExportacaoNFA::ControlChanged(sender);
    if (sender != EDT_SELECAO_EQUIPAMENTO)
        return;
    const bool selected = EDT_SELECAO_EQUIPAMENTO->Text() == QLatin1String("S");
    PNL_EQUIPAMENTO->setVisible(selected);
    if (!selected)
        DBS_EQUIPAMENTOS->Clear();
}

void TManExportacaoNFAECF::ValidateEquipamento(QWidget *edit)
{
    if (EDT_EQUIPAMENTO->Text().trimmed().isEmpty())
        return;
    TPLForceValidateKeyExist(edit);
    DBS_EQUIPAMENTOS->AddKey(EDT_EQUIPAMENTO);
}

void TManExportacaoNFAECF::ValidatePanel(int panel)
{
    TManExportacaoNFA::ValidatePanel(panel);
    if (panel != 0)
        return;
    TPLForceValidateTag(EDT_SELECAO_EQUIPAMENTO);
    RaiseValidationIf(SNenhum,
                      EDT_SELECAO_EQUIPAMENTO->Text() == QLatin1String("S") &&
                          DBS_EQUIPAMENTOS->IsEmpty(),
                      EDT_EQUIPAMENTO);
}

QString TManExportacaoNFAECF::EquipmentList()
{
    // The codes as numbers in SQL form: the procedure reads them as a list of integers.
    QStringList codes;
    const QString list = DBS_EQUIPAMENTOS->GetValueList();
    for (const QString &code : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        codes << SQLNumber(code);
    return codes.join(QLatin1Char(','));
}
