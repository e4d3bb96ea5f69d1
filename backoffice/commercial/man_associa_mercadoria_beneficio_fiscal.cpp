#include "commercial/man_associa_mercadoria_beneficio_fiscal.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace {

// Codes valid today: compared with the current date, so that a code is offered on its last day
// (a comparison with the current date and time missed it).
const QString SQL_BENEFICIO = QStringLiteral(
    "SELECT TBAS_CODIGO_BENEFICIO_FISCAL.TBAS_CODIGO_BENEFICO_PK, "
    "TBAS_CODIGO_BENEFICIO_FISCAL.TBAS_DESCRICAO, "
    "TBAS_CODIGO_BENEFICIO_FISCAL.TBAS_INICIO_VIGENCIA, "
    "TBAS_CODIGO_BENEFICIO_FISCAL.TBAS_FINAL_VIGENCIA FROM TBAS_CODIGO_BENEFICIO_FISCAL "
    "WHERE CURRENT_DATE BETWEEN TBAS_CODIGO_BENEFICIO_FISCAL.TBAS_INICIO_VIGENCIA AND "
    "TBAS_CODIGO_BENEFICIO_FISCAL.TBAS_FINAL_VIGENCIA");
const QString SQL_GRUPO = QStringLiteral(
    "SELECT DISTINCT TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK, "
    "TMER_GRUPO_MERCADORIA.TMER_DESCRICAO FROM TMER_GRUPO_MERCADORIA, TMER_MERCADORIA "
    "WHERE TMER_MERCADORIA.TMER_GRUPO_MERCADORIA_FK = "
    "TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK "
    "AND TMER_MERCADORIA.TMER_CODIGO_SEC_PK = 0 AND TMER_MERCADORIA.TMER_ORIGEM_MERCADORIA = 'S'");
const QString SQL_SUB_GRUPO = QStringLiteral(
    "SELECT DISTINCT TMER_SUBGRUPO_MERCADORIA.TMER_SUBGRUPO_MERCADORIA_PK, "
    "TMER_SUBGRUPO_MERCADORIA.TMER_DESCRICAO FROM TMER_SUBGRUPO_MERCADORIA, TMER_MERCADORIA "
    "WHERE TMER_MERCADORIA.TMER_SUBGRUPO_MERCADORIA_FK = "
    "TMER_SUBGRUPO_MERCADORIA.TMER_SUBGRUPO_MERCADORIA_PK AND TMER_MERCADORIA.TMER_CODIGO_SEC_PK "
    "= 0 AND TMER_MERCADORIA.TMER_ORIGEM_MERCADORIA = 'S'");
const QString SQL_FORNECEDOR = QStringLiteral(
    "SELECT TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK, TFOR_FORNECEDOR.TFOR_NOME_RAZAO, "
    "TFOR_FORNECEDOR.TFOR_FANTASIA, TFOR_FORNECEDOR.TFOR_NUM_DOCUMENTO FROM TFOR_FORNECEDOR "
    "WHERE 1 = 1");
const QString SQL_MERCADORIA = QStringLiteral(
    "SELECT DISTINCT TMER_MERCADORIA.TMER_CODIGO_PRI_PK, TMER_MERCADORIA.TMER_CODIGO_BARRAS_UKN, "
    "TMER_MERCADORIA.TMER_REFERENCIA, TMER_MERCADORIA.TMER_NOME FROM TMER_MERCADORIA, "
    "TMER_ESTOQUE WHERE TMER_ESTOQUE.TMER_CODIGO_PRI_FK_PK = TMER_MERCADORIA.TMER_CODIGO_PRI_PK "
    "AND TMER_ESTOQUE.TMER_CODIGO_SEC_FK_PK = TMER_MERCADORIA.TMER_CODIGO_SEC_PK "
    "AND TMER_MERCADORIA.TMER_CODIGO_SEC_PK = 0 AND TMER_ESTOQUE.TMER_UNIDADE_FK_PK IN "
    "(SELECT TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK FROM TLNK_USUARIO_UNIDADE "
    "WHERE TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :TLNK_USUARIO_FK)");
const QString SQL_ICMS =
    QStringLiteral("SELECT DISTINCT TMER_ESTOQUE.TMER_GRUPO_ICMS_SAIDA_FK FROM TMER_ESTOQUE "
                   "WHERE TMER_ESTOQUE.TMER_GRUPO_ICMS_SAIDA_FK IS NOT NULL");
const QString SQL_ORIGEM = QStringLiteral(" AND TMER_MERCADORIA.TMER_ORIGEM_MERCADORIA = 'S'");

const QString SNaoCadastrado = QStringLiteral("O código informado não foi cadastrado.");
const QString STodosT = QStringLiteral(
    "Todos os filtros estão informados para aplicar para todas as mercadorias de todas as "
    "unidades. Entendemos que essa situação é incorreta. Favor selecionar ao menos 1 (um) filtro "
    "para realizar a associação do Código do Benefício Fiscal.");

TNField *addField(TNQuery &q, const char *origin, TNFieldType type, int size, const QString &label)
{
    const QString full = QLatin1String(origin);
    TNField *f = q.AddField(full.section(QLatin1Char('.'), 1), type, size);
    f->SetOrigin(full);
    f->SetDisplayLabel(label);
    return f;
}

} // namespace

bool TManAssociaMercadoriaBeneficioFiscal::Filter::selected() const
{
    return Selector->Text().trimmed() == QLatin1String("S");
}

TManAssociaMercadoriaBeneficioFiscal::TManAssociaMercadoriaBeneficioFiscal(QWidget *owner)
    : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("ManAssociaMercadoriaBeneficioFiscal"));
    setWindowTitle(QStringLiteral("Associação de Mercadorias ao Código de Benefício Fiscal"));
    FUseProcedure = true;
    FSP_ = std::make_unique<TNStoredProc>(*GetDatabase(),
                                          QStringLiteral("PMAN_ASSOCIA_MERC_BENEFICIO"));

    auto provider = [this](const char *name, TNQuery *query, const QStringList &keys,
                           const char *search, const char *info, const QString &caption) {
        auto *p = ManNamed(new TNKeyProvider(this), name);
        p->SetQuery(query);
        p->KeyList().Strings() = keys;
        p->SearchField = QLatin1String(search);
        p->InfoField = QLatin1String(info);
        p->Caption = caption;
        return p;
    };
    QRY_BENEFICIO_FISCAL =
        ManNamed(new TNQuery(nullptr, SQL_BENEFICIO, this), "QRY_BENEFICIO_FISCAL");
    addField(*QRY_BENEFICIO_FISCAL, "TBAS_CODIGO_BENEFICIO_FISCAL.TBAS_CODIGO_BENEFICO_PK",
             TNFieldType::String, 10, QStringLiteral("Código"));
    addField(*QRY_BENEFICIO_FISCAL, "TBAS_CODIGO_BENEFICIO_FISCAL.TBAS_DESCRICAO",
             TNFieldType::String, 100, QStringLiteral("Descrição"));
    addField(*QRY_BENEFICIO_FISCAL, "TBAS_CODIGO_BENEFICIO_FISCAL.TBAS_INICIO_VIGENCIA",
             TNFieldType::Date, 0, QStringLiteral("Início Vigência"));
    addField(*QRY_BENEFICIO_FISCAL, "TBAS_CODIGO_BENEFICIO_FISCAL.TBAS_FINAL_VIGENCIA",
             TNFieldType::Date, 0, QStringLiteral("Fim Vigência"));
    KP_BENEFICIO_FISCAL =
        provider("KP_BENEFICIO_FISCAL", QRY_BENEFICIO_FISCAL,
                 {QStringLiteral("0=TBAS_CODIGO_BENEFICIO_FISCAL.TBAS_CODIGO_BENEFICO_PK"),
                  QStringLiteral("1=TBAS_CODIGO_BENEFICIO_FISCAL.TBAS_DESCRICAO"),
                  QStringLiteral("2=TBAS_CODIGO_BENEFICIO_FISCAL.TBAS_INICIO_VIGENCIA"),
                  QStringLiteral("3=TBAS_CODIGO_BENEFICIO_FISCAL.TBAS_FINAL_VIGENCIA")},
                 "TBAS_CODIGO_BENEFICO_PK", "TBAS_DESCRICAO",
                 QStringLiteral("Consulta de Benefícios Fiscais"));

    QRY_GRUPO_MER_ = ManNamed(new TNQuery(nullptr, SQL_GRUPO, this), "QRY_GRUPO_MER_");
    addField(*QRY_GRUPO_MER_, "TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK", TNFieldType::String,
             3, QStringLiteral("Código"));
    addField(*QRY_GRUPO_MER_, "TMER_GRUPO_MERCADORIA.TMER_DESCRICAO", TNFieldType::String, 30,
             QStringLiteral("Descrição"));
    KP_GRUPO_MER_ = provider("KP_GRUPO_MER_", QRY_GRUPO_MER_,
                             {QStringLiteral("0=TMER_GRUPO_MERCADORIA.TMER_DESCRICAO"),
                              QStringLiteral("1=TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK")},
                             "TMER_GRUPO_MERCADORIA_PK", "TMER_DESCRICAO",
                             QStringLiteral("Consulta de Grupos de Mercadorias"));

    QRY_SUB_GRUPO_MER_ = ManNamed(new TNQuery(nullptr, SQL_SUB_GRUPO, this), "QRY_SUB_GRUPO_MER_");
    addField(*QRY_SUB_GRUPO_MER_, "TMER_SUBGRUPO_MERCADORIA.TMER_SUBGRUPO_MERCADORIA_PK",
             TNFieldType::String, 3, QStringLiteral("Código"));
    addField(*QRY_SUB_GRUPO_MER_, "TMER_SUBGRUPO_MERCADORIA.TMER_DESCRICAO", TNFieldType::String,
             30, QStringLiteral("Descrição"));
    KP_SUB_GRUPO_MER_ =
        provider("KP_SUB_GRUPO_MER_", QRY_SUB_GRUPO_MER_,
                 {QStringLiteral("0=TMER_SUBGRUPO_MERCADORIA.TMER_DESCRICAO"),
                  QStringLiteral("1=TMER_SUBGRUPO_MERCADORIA.TMER_SUBGRUPO_MERCADORIA_PK")},
                 "TMER_SUBGRUPO_MERCADORIA_PK", "TMER_DESCRICAO",
                 QStringLiteral("Consulta de Subgrupos de Mercadorias"));

    QRY_FORNECEDOR_ = ManNamed(new TNQuery(nullptr, SQL_FORNECEDOR, this), "QRY_FORNECEDOR_");
    addField(*QRY_FORNECEDOR_, "TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK", TNFieldType::LargeInt, 0,
             QStringLiteral("Código"));
    addField(*QRY_FORNECEDOR_, "TFOR_FORNECEDOR.TFOR_NOME_RAZAO", TNFieldType::String, 50,
             QStringLiteral("Razão Social"));
    addField(*QRY_FORNECEDOR_, "TFOR_FORNECEDOR.TFOR_FANTASIA", TNFieldType::String, 30,
             QStringLiteral("Fantasia"));
    addField(*QRY_FORNECEDOR_, "TFOR_FORNECEDOR.TFOR_NUM_DOCUMENTO", TNFieldType::String, 15,
             QStringLiteral("CNPJ"));
    KP_FORNECEDOR_ =
        provider("KP_FORNECEDOR_", QRY_FORNECEDOR_,
                 {QStringLiteral("0=TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK"),
                  QStringLiteral("1=TFOR_FORNECEDOR.TFOR_NOME_RAZAO"),
                  QStringLiteral("2=TFOR_FORNECEDOR.TFOR_FANTASIA"),
                  QStringLiteral("3=TFOR_FORNECEDOR.TFOR_NUM_DOCUMENTO")},
                 "TFOR_FORNECEDOR_PK", "TFOR_FANTASIA", QStringLiteral("Consulta de Forncedor"));

    QRY_MERCADORIA = ManNamed(new TNQuery(nullptr, SQL_MERCADORIA, this), "QRY_MERCADORIA");
    addField(*QRY_MERCADORIA, "TMER_MERCADORIA.TMER_CODIGO_PRI_PK", TNFieldType::Integer, 0,
             QStringLiteral("Código"));
    addField(*QRY_MERCADORIA, "TMER_MERCADORIA.TMER_CODIGO_BARRAS_UKN", TNFieldType::String, 15,
             QStringLiteral("Código SAP"));
    addField(*QRY_MERCADORIA, "TMER_MERCADORIA.TMER_REFERENCIA", TNFieldType::String, 20,
             QStringLiteral("Referência"));
    addField(*QRY_MERCADORIA, "TMER_MERCADORIA.TMER_NOME", TNFieldType::String, 45,
             QStringLiteral("Nome"));
    KP_MERCADORIA =
        provider("KP_MERCADORIA", QRY_MERCADORIA,
                 {QStringLiteral("0=TMER_MERCADORIA.TMER_CODIGO_BARRAS_UKN"),
                  QStringLiteral("1=TMER_MERCADORIA.TMER_REFERENCIA"),
                  QStringLiteral("2=TMER_MERCADORIA.TMER_NOME"),
                  QStringLiteral("3=TMER_MERCADORIA.TMER_CODIGO_PRI_PK")},
                 "TMER_CODIGO_PRI_PK", "TMER_NOME", QStringLiteral("Consulta  de Mercadorias"));
    KP_MERCADORIA->OnSetParams = [this](TNKeyProvider &, TNQuery &params) {
        TInstanceUserInfo info;
        GetInstanceUserInfo(info);
        params.SetParam(QStringLiteral("TLNK_USUARIO_FK"), info.UserID);
        if (params.HasParam(QStringLiteral("CODIGO_DIGITADO"))) {
            bool ok = false;
            const int code = Mercadoria.Edit->Text().trimmed().toInt(&ok);
            params.SetParam(QStringLiteral("CODIGO_DIGITADO"), ok ? QVariant(code) : QVariant());
        }
    };
    // The goods offered fall within the other filters; the typed code is bound.
    KP_MERCADORIA->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        sql.clear();
        if (!Mercadoria.Edit->Text().trimmed().isEmpty())
            sql += QStringLiteral(" AND TMER_MERCADORIA.TMER_CODIGO_PRI_PK = :CODIGO_DIGITADO");
        for (const Filter *f : {&SubGrupo, &Grupo, &Fornecedor, &Unidade, &GrupoIcms})
            if (f->selected() && !f->List->IsEmpty())
                sql += clause(*f);
        sql += SQL_ORIGEM;
    };

    QRY_ICMS_ = ManNamed(new TNQuery(nullptr, SQL_ICMS, this), "QRY_ICMS_");
    addField(*QRY_ICMS_, "TMER_ESTOQUE.TMER_GRUPO_ICMS_SAIDA_FK", TNFieldType::String, 4,
             QStringLiteral("Grupo de ICMS de Saída"));
    KP_ICMS_ =
        provider("KP_ICMS_", QRY_ICMS_, {QStringLiteral("0=TMER_ESTOQUE.TMER_GRUPO_ICMS_SAIDA_FK")},
                 "TMER_GRUPO_ICMS_SAIDA_FK", "TMER_GRUPO_ICMS_SAIDA_FK",
                 QStringLiteral("Consulta de ICMS de Saída"));
    KP_ICMS_->DataOrder = TDataOrder::doNone;

    // Selection panel.
    QWidget *content = FSelContent;
    content->layout()->addWidget(
        ManLabel(content, "LBL_BENEFICIO_FISCAL", QStringLiteral("Código de Benefício Fiscal")));
    EDT_BENEFICIO_FISCAL = ManNamed(new TNKeyEdit(content), "EDT_BENEFICIO_FISCAL");
    EDT_BENEFICIO_FISCAL->SetMaxLength(10);
    EDT_BENEFICIO_FISCAL->SetKeyProvider(KP_BENEFICIO_FISCAL);
    EDT_BENEFICIO_FISCAL->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_BENEFICIO_FISCAL->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_BENEFICIO_FISCAL->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    EDT_BENEFICIO_FISCAL->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    EDT_BENEFICIO_FISCAL->OnValidate = [this](QWidget *s) {
        TPLForceValidateEmpty(s);
        TPLValidateKeyExist(s);
    };
    content->layout()->addWidget(EDT_BENEFICIO_FISCAL);
    content->layout()->addWidget(
        ManLabel(content, "LBL_FILTROS", QStringLiteral("Seleção de Filtros")));

    TNTagProvider *masc = DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_M : nullptr;
    TNTagProvider *fem = DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_F : nullptr;
    auto filter = [this, content](Filter &f, const char *selector, TNTagProvider *tags,
                                  const QString &caption, const char *panel, const char *edit,
                                  const char *list, const QString &listCaption,
                                  TNKeyProvider *lookup, bool quote) {
        content->layout()->addWidget(ManLabel(content, "", caption));
        f.Selector = ManNamed(new TNTagEdit(content), selector);
        f.Selector->SetTagProvider(tags);
        SetupLetterTagEdit(f.Selector);
        connect(f.Selector, &QLineEdit::textChanged, this,
                [this, s = f.Selector] { TPLControlChange(s); });
        content->layout()->addWidget(f.Selector);
        f.Panel = ManNamed(new TNPanel(content), panel);
        auto *box = new QVBoxLayout(f.Panel);
        box->addWidget(ManLabel(f.Panel, "", listCaption));
        f.Edit = ManNamed(new TNKeyEdit(f.Panel), edit);
        f.Edit->SetKeyProvider(lookup);
        f.Edit->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
        f.Edit->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
        f.Edit->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        f.Edit->OnValidate = [this, &f](QWidget *s) {
            if (f.Edit->Text().trimmed().isEmpty())
                return;
            RaiseValidationIf(SNaoCadastrado,
                              !f.Edit->KeyProvider()->Locate(f.Edit->Text().trimmed()), s);
            if (!f.List->Selection() || f.List->Selection()->FieldCount() == 0)
                f.List->Initialize(); // the lookup's fields are known once it was opened
            f.List->AddKey(f.Edit);
        };
        box->addWidget(f.Edit);
        f.List = ManNamed(new TNDBSelection(f.Panel), list);
        f.List->SetKeyProvider(lookup);
        f.List->SetQuoteValue(quote);
        f.List->SetConfirmDelete(true);
        f.List->setMinimumHeight(80);
        box->addWidget(f.List);
        content->layout()->addWidget(f.Panel);
    };
    filter(Unidade, "EDT_TIPO_SELECAO_UNIDADE", fem, QStringLiteral("Informar Unidade(s)"),
           "PNL_UNIDADE", "EDT_UNIDADE", "DBS_UNIDADE", QStringLiteral("Unidade(s)"), FKeyUnit,
           false);
    filter(Fornecedor, "EDT_TIPO_SELECAO_FORNECEDOR", fem,
           QStringLiteral("Seleção de Fornecedor(es)"), "PNL_FORNECEDOR", "EDT_FORNECEDOR",
           "DBS_FORNECEDOR", QStringLiteral("Fornecedor(es)"), KP_FORNECEDOR_, false);
    filter(Grupo, "EDT_TIPO_SELECAO_GRUPO", masc,
           QStringLiteral("Selecionar Grupos de Mercadorias"), "PNL_GRUPO_MERCADORIA",
           "EDT_GRUPO_MERCADORIA", "DBS_GRUPO_MERCADORIA", QStringLiteral("Grupos de Mercadorias"),
           KP_GRUPO_MER_, true);
    filter(SubGrupo, "EDT_TIPO_SELECAO_SUB_GRUPO_MERCADORIA", masc,
           QStringLiteral("Selecionar Sub-Grupos de Mercadorias"), "PNL_SUB_GRUPO", "EDT_SUB_GRUPO",
           "DBS_SUB_GRUPO_MERCADORIA", QStringLiteral("Sub-Grupos de Mercadorias"),
           KP_SUB_GRUPO_MER_, true);
    filter(Mercadoria, "EDT_TIPO_SELECAO_MERCADORIA", masc,
           QStringLiteral("Selecionar Mercadorias"), "PNL_MERCADORIA", "EDT_MERCADORIA",
           "DBS_MERCADORIA", QStringLiteral("Mercadorias"), KP_MERCADORIA, true);
    filter(GrupoIcms, "EDT_TIPO_SELECAO_GRUPO_ICMS", masc,
           QStringLiteral("Selecionar Grupo(s) de ICMS"), "PNL_GRUPO_ICMS", "EDT_GRUPO_ICMS",
           "DBS_GRUPO_ICMS", QStringLiteral("Grupo(s) de ICMS"), KP_ICMS_, true);
    for (Filter *f : filters())
        for (QWidget *w : {static_cast<QWidget *>(f->Edit), static_cast<QWidget *>(f->List)})
            w->setFocusPolicy(Qt::StrongFocus);
}

QList<TManAssociaMercadoriaBeneficioFiscal::Filter *>
TManAssociaMercadoriaBeneficioFiscal::filters()
{
    return {&Unidade, &Fornecedor, &Grupo, &SubGrupo, &Mercadoria, &GrupoIcms};
}

void TManAssociaMercadoriaBeneficioFiscal::InitSelection()
{
    TTPLReportSelectForm::InitSelection();
    for (Filter *f : filters()) {
        f->List->Clear();
        f->Selector->SetText(QStringLiteral("T"));
        showFilter(*f);
    }
}

void TManAssociaMercadoriaBeneficioFiscal::ControlChanged(QObject *sender)
{
    TTPLReportSelectForm::ControlChanged(sender);
    for (Filter *f : filters())
        if (sender == f->Selector)
            showFilter(*f);
}

void TManAssociaMercadoriaBeneficioFiscal::showFilter(Filter &f)
{
    // In a layout the panel is hidden rather than shrunk; its code edit is cleared.
    f.Panel->setVisible(f.selected());
    if (!f.selected())
        f.Edit->SetText(QString());
}

void TManAssociaMercadoriaBeneficioFiscal::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    if (panel != 0)
        return;
    TPLForceValidateEmpty(EDT_BENEFICIO_FISCAL);
    TPLForceValidateKeyExist(EDT_BENEFICIO_FISCAL);
    for (Filter *f : filters())
        TPLForceValidateTag(f->Selector);
    const struct
    {
        Filter *filter;
        const char *message;
    } empties[] = {
        {&Unidade, "Nenhuma Unidade foi selecionado."},
        {&Fornecedor, "Nenhum Fornecedor foi selecionado."},
        {&Grupo, "Nenhum Grupo de Mercadoria foi selecionado."},
        {&GrupoIcms, "Nenhum Grupo de ICMS foi selecionado."},
        {&SubGrupo, "Nenhum SubGrupo de Mercadoria foi selecionado."},
        {&Mercadoria, "Nenhuma Mercadoria foi selecionada."},
    };
    for (const auto &e : empties)
        RaiseValidationIf(QString::fromUtf8(e.message),
                          e.filter->selected() && e.filter->List->IsEmpty(), e.filter->Edit);
    const bool allT = !Unidade.selected() && !Fornecedor.selected() && !Grupo.selected() &&
                      !SubGrupo.selected() && !Mercadoria.selected();
    RaiseValidationIf(STodosT, allT, Unidade.Selector);
}

QString TManAssociaMercadoriaBeneficioFiscal::clause(const Filter &f) const
{
    QString column;
    QString end = QStringLiteral(")");
    if (&f == &Mercadoria) {
        column = QStringLiteral("TMER_MERCADORIA.TMER_CODIGO_PRI_PK");
        end = QStringLiteral(") ");
    } else if (&f == &SubGrupo) {
        column = QStringLiteral("TMER_MERCADORIA.TMER_SUBGRUPO_MERCADORIA_FK");
        end = QStringLiteral(") ");
    } else if (&f == &Grupo) {
        column = QStringLiteral("TMER_MERCADORIA.TMER_GRUPO_MERCADORIA_FK");
        end = QStringLiteral(") ");
    } else if (&f == &Fornecedor) {
        column = QStringLiteral("TMER_ESTOQUE.TMER_FORNECEDOR_PRINCIPAL_FK");
    } else if (&f == &Unidade) {
        column = QStringLiteral("TMER_ESTOQUE.TMER_UNIDADE_FK_PK");
    } else {
        column = QStringLiteral("TMER_ESTOQUE.TMER_GRUPO_ICMS_SAIDA_FK");
    }
    return QStringLiteral(" AND ") + column + QStringLiteral(" IN (") + f.List->GetValueList() +
           end;
}

void TManAssociaMercadoriaBeneficioFiscal::GetProcFilter(QString &text)
{
    text.clear();
    for (const Filter *f : {&Mercadoria, &SubGrupo, &Grupo, &Fornecedor, &Unidade, &GrupoIcms})
        if (f->selected())
            text += clause(*f);
    text += SQL_ORIGEM;
}

void TManAssociaMercadoriaBeneficioFiscal::SetProcParams(const QString &filter)
{
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FSP_->SetParam(QStringLiteral("PI_CODIGO_BENEFICIO"), EDT_BENEFICIO_FISCAL->Text().trimmed());
    FSP_->SetParam(QStringLiteral("PI_WHERE"), filter);
    FSP_->SetParam(QStringLiteral("PI_USUARIO"), info.UserID);
}

bool TManAssociaMercadoriaBeneficioFiscal::Confirm()
{
    ValidatePanelOrAbort(0);
    const QString code = EDT_BENEFICIO_FISCAL->Text().trimmed();
    if (ShowDialog(QStringLiteral("Deseja associar o Benefício Fiscal (") + code +
                       QStringLiteral(") à seleção?"),
                   QStringLiteral("Atenção"), doYesNo, diQuestion, dbNo) != drYes)
        return false;
    TNSession &session = *GetDatabase();
    QString message;
    try {
        QString filter;
        GetProcFilter(filter);
        SetProcParams(filter);
        TNTransaction transaction(session);
        FSP_->ExecProc();
        transaction.commit();
        message = FSP_->ParamValue(QStringLiteral("PO_MENSAGEM")).toString();
    } catch (...) {
        SetPanelMode(0, false);
        FocusPanel();
        throw;
    }
    SetPanelMode(0, false);
    ShowDialog(message, QString(), doOk, diInformation, dbOk);
    return true;
}
