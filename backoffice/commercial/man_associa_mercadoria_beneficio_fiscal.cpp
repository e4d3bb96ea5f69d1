/*
 * Lets the user choose a fiscal benefit code and up to six filters, and has the procedure
 * PMAN_ASSOCIA_MERC_BENEFICIO apply the code to the goods selected. The constructor builds the
 * lookups, the criteria and the procedure object. Confirm then drives the run: it validates the
 * panel, asks for confirmation, turns the filters into a condition text with GetProcFilter, hands
 * it over with SetProcParams and executes inside a transaction. The same criteria also narrow the
 * goods lookup through goodsFilter, with bound values instead of inline text.
 */
#include "commercial/man_associa_mercadoria_beneficio_fiscal.h"

#include "commercial/promocao_criterio.h"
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
#include "ui/grids/ndbselection.h"

#include <QLabel>
#include <QLayout>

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
const QString SQL_FORNECEDOR = QStringLiteral(
    "SELECT TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK, TFOR_FORNECEDOR.TFOR_NOME_RAZAO, "
    "TFOR_FORNECEDOR.TFOR_FANTASIA, TFOR_FORNECEDOR.TFOR_NUM_DOCUMENTO FROM TFOR_FORNECEDOR "
    "WHERE 1 = 1");
// DISTINCT offers each outgoing group once, however many stock rows carry it, and rows without a
// group are left out.
const QString SQL_ICMS =
    QStringLiteral("SELECT DISTINCT TMER_ESTOQUE.TMER_GRUPO_ICMS_SAIDA_FK FROM TMER_ESTOQUE "
                   "WHERE TMER_ESTOQUE.TMER_GRUPO_ICMS_SAIDA_FK IS NOT NULL");
// Starts with AND because it is appended to the filter clauses in GetProcFilter.
const QString SQL_ORIGEM = QStringLiteral(" AND TMER_MERCADORIA.TMER_ORIGEM_MERCADORIA = 'S'");

const QString SNaoCadastrado = QStringLiteral("O código informado não foi cadastrado.");
const QString STodosT = QStringLiteral(
    "Todos os filtros estão informados para aplicar para todas as mercadorias de todas as "
    "unidades. Entendemos que essa situação é incorreta. Favor selecionar ao menos 1 (um) filtro "
    "para realizar a associação do Código do Benefício Fiscal.");

// Adds a field named by the part of `origin` after the first dot and keeps the full name as its
// origin: "TFOR_FORNECEDOR.TFOR_FANTASIA" gives the field TFOR_FANTASIA. The origin must be
// qualified here, since without a dot the section, and so the field name, would be empty.
TNField *addField(TNQuery &q, const char *origin, TNFieldType type, int size, const QString &label)
{
    const QString full = QLatin1String(origin);
    TNField *f = q.AddField(full.section(QLatin1Char('.'), 1), type, size);
    f->SetOrigin(full);
    f->SetDisplayLabel(label);
    return f;
}

} // namespace

TManAssociaMercadoriaBeneficioFiscal::TManAssociaMercadoriaBeneficioFiscal(QWidget *owner)
    : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("ManAssociaMercadoriaBeneficioFiscal"));
    setWindowTitle(QStringLiteral("Associação de Mercadorias ao Código de Benefício Fiscal"));
    FUseProcedure = true;
    // Created once and kept for the life of the form: SetProcParams fills its parameters and
    // Confirm executes it and reads its output.
    FSP_ = std::make_unique<TNStoredProc>(*GetDatabase(),
                                          QStringLiteral("PMAN_ASSOCIA_MERC_BENEFICIO"));

    auto provider = [this](const char *name, TNQuery *query, const QStringList &keys,
                           const char *search, const char *info, const QString &caption) {
        return ManLookup(this, name, query, keys, QLatin1String(search), QLatin1String(info),
                         caption);
    };
    // The lookup queries are made without a session (the null first argument), unlike FSP_, which
    // takes the database at once.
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

    KP_GRUPO_MER_ = OwnGoodsClassLookup(this, "GRUPO_MER_", false, true);
    // The lookup comes with its own query; this member only gives direct access to it.
    QRY_GRUPO_MER_ = KP_GRUPO_MER_->Query();
    KP_SUB_GRUPO_MER_ = OwnGoodsClassLookup(this, "SUB_GRUPO_MER_", true, true);
    QRY_SUB_GRUPO_MER_ = KP_SUB_GRUPO_MER_->Query();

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

    // The goods offered fall within the other filters.
    KP_MERCADORIA = OwnGoodsLookup(this, Mercadoria, QStringLiteral("Código SAP"),
                                   QStringLiteral("Consulta  de Mercadorias"),
                                   [this](QVariantMap &params) { return goodsFilter(params); });
    QRY_MERCADORIA = KP_MERCADORIA->Query();

    QRY_ICMS_ = ManNamed(new TNQuery(nullptr, SQL_ICMS, this), "QRY_ICMS_");
    addField(*QRY_ICMS_, "TMER_ESTOQUE.TMER_GRUPO_ICMS_SAIDA_FK", TNFieldType::String, 4,
             QStringLiteral("Grupo de ICMS de Saída"));
    // The one column selected serves as both the search key and the information shown, as the
    // query has no description to offer.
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
    // Typed characters are changed to upper case in place, before they enter the edit.
    EDT_BENEFICIO_FISCAL->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_BENEFICIO_FISCAL->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_BENEFICIO_FISCAL->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    EDT_BENEFICIO_FISCAL->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    // The empty check comes before the lookup, so a blank edit is reported as missing and not as
    // an unknown code.
    EDT_BENEFICIO_FISCAL->OnValidate = [this](QWidget *s) {
        TPLForceValidateEmpty(s);
        TPLValidateKeyExist(s);
    };
    content->layout()->addWidget(EDT_BENEFICIO_FISCAL);
    content->layout()->addWidget(
        ManLabel(content, "LBL_FILTROS", QStringLiteral("Seleção de Filtros")));

    // DM_TAG may be null; the criteria are then built with a null tag provider instead of
    // dereferencing the module.
    TNTagProvider *masc = DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_M : nullptr;
    TNTagProvider *fem = DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_F : nullptr;
    // Completes a criterion's setup: `names` brings the four object names, the other arguments
    // bring what differs per filter, and the not-found message is common to them. Quote follows
    // the type of the key: the supplier key is a LargeInt field and passes false, the ICMS group
    // is a String field and passes true.
    auto filter = [this, content](TTPLCriterion &f, const TTPLCriterionSetup &names,
                                  TNTagProvider *tags, const QString &caption,
                                  const QString &listCaption, TNKeyProvider *lookup, bool quote) {
        // Copied because `names` is a const reference to a temporary built in the call.
        TTPLCriterionSetup setup = names;
        setup.Caption = caption;
        setup.ListCaption = listCaption;
        setup.Tags = tags;
        setup.Lookup = lookup;
        setup.Quote = quote;
        setup.NotFound = SNaoCadastrado;
        ManCriterion(this, content, f, setup);
    };
    filter(Unidade, {"EDT_TIPO_SELECAO_UNIDADE", "PNL_UNIDADE", "EDT_UNIDADE", "DBS_UNIDADE"}, fem,
           QStringLiteral("Informar Unidade(s)"), QStringLiteral("Unidade(s)"), FKeyUnit, false);
    filter(Fornecedor,
           {"EDT_TIPO_SELECAO_FORNECEDOR", "PNL_FORNECEDOR", "EDT_FORNECEDOR", "DBS_FORNECEDOR"},
           fem, QStringLiteral("Seleção de Fornecedor(es)"), QStringLiteral("Fornecedor(es)"),
           KP_FORNECEDOR_, false);
    filter(Grupo,
           {"EDT_TIPO_SELECAO_GRUPO", "PNL_GRUPO_MERCADORIA", "EDT_GRUPO_MERCADORIA",
            "DBS_GRUPO_MERCADORIA"},
           masc, QStringLiteral("Selecionar Grupos de Mercadorias"),
           QStringLiteral("Grupos de Mercadorias"), KP_GRUPO_MER_, true);
    filter(SubGrupo,
           {"EDT_TIPO_SELECAO_SUB_GRUPO_MERCADORIA", "PNL_SUB_GRUPO", "EDT_SUB_GRUPO",
            "DBS_SUB_GRUPO_MERCADORIA"},
           masc, QStringLiteral("Selecionar Sub-Grupos de Mercadorias"),
           QStringLiteral("Sub-Grupos de Mercadorias"), KP_SUB_GRUPO_MER_, true);
    filter(Mercadoria,
           {"EDT_TIPO_SELECAO_MERCADORIA", "PNL_MERCADORIA", "EDT_MERCADORIA", "DBS_MERCADORIA"},
           masc, QStringLiteral("Selecionar Mercadorias"), QStringLiteral("Mercadorias"),
           KP_MERCADORIA, true);
    filter(GrupoIcms,
           {"EDT_TIPO_SELECAO_GRUPO_ICMS", "PNL_GRUPO_ICMS", "EDT_GRUPO_ICMS", "DBS_GRUPO_ICMS"},
           masc, QStringLiteral("Selecionar Grupo(s) de ICMS"), QStringLiteral("Grupo(s) de ICMS"),
           KP_ICMS_, true);
}

// The list that resetting, showing and tag validation loop over. It hands out mutable pointers to
// the members, so the const methods below write out their own lists; a new filter has to be added
// to those as well.
QList<TTPLCriterion *> TManAssociaMercadoriaBeneficioFiscal::filters()
{
    return {&Unidade, &Fornecedor, &Grupo, &SubGrupo, &Mercadoria, &GrupoIcms};
}

// The base selection is initialised first, then the criteria are reset on top of it.
void TManAssociaMercadoriaBeneficioFiscal::InitSelection()
{
    TTPLReportSelectForm::InitSelection();
    for (TTPLCriterion *f : filters())
        f->Reset();
}

// Shows a filter's code list only while its choice is "S". Nothing is cleared here when the choice
// moves away from "S"; the clause builders test the choice first, so codes left in a hidden list
// do not restrict anything.
void TManAssociaMercadoriaBeneficioFiscal::ControlChanged(QObject *sender)
{
    TTPLReportSelectForm::ControlChanged(sender);
    for (TTPLCriterion *f : filters())
        if (sender == f->Choice)
            f->SetShown(f->Is("S"));
}

// Checks panel 0 from the simplest condition to the combined one: the benefit code, the choices,
// the lists behind the "S" choices, and last that the run is restricted at all. Other panels get
// only the base checks.
void TManAssociaMercadoriaBeneficioFiscal::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    if (panel != 0)
        return;
    TPLForceValidateEmpty(EDT_BENEFICIO_FISCAL);
    TPLForceValidateKeyExist(EDT_BENEFICIO_FISCAL);
    // The choices are validated before they are read with Is below, where whatever is not "S"
    // counts as unrestricted; a blank choice would otherwise pass for "all".
    for (TTPLCriterion *f : filters())
        TPLForceValidateTag(f->Choice);
    // The row order decides which message appears first. With both Grupo and Mercadoria on "S" and
    // empty, the group message is raised, as its row comes earlier.
    const struct
    {
        TTPLCriterion *filter;
        const char *message;
    } empties[] = {
        {&Unidade, "Nenhuma Unidade foi selecionado."},
        {&Fornecedor, "Nenhum Fornecedor foi selecionado."},
        {&Grupo, "Nenhum Grupo de Mercadoria foi selecionado."},
        {&GrupoIcms, "Nenhum Grupo de ICMS foi selecionado."},
        {&SubGrupo, "Nenhum SubGrupo de Mercadoria foi selecionado."},
        {&Mercadoria, "Nenhuma Mercadoria foi selecionada."},
    };
    // A filter on "S" needs at least one code, since its clause is built from the list. The focus
    // goes to the edit where codes are entered.
    for (const auto &e : empties)
        RaiseValidationIf(QString::fromUtf8(e.message),
                          e.filter->Is("S") && e.filter->List->IsEmpty(), e.filter->Edit);
    // Tests for the absence of "S" instead of the presence of "T". With only Unidade on "S" the
    // flag is false and the run may go on; with nothing restricted it is refused and the focus
    // returns to the unit choice.
    const bool allT = !Unidade.Is("S") && !Fornecedor.Is("S") && !Grupo.Is("S") &&
                      !SubGrupo.Is("S") && !Mercadoria.Is("S");
    RaiseValidationIf(STodosT, allT, Unidade.Choice);
}

// Recognises the filter by its address, so it must be given one of this form's members and not a
// copy. Whatever matches no branch falls through to the ICMS column, so a new filter needs a
// branch of its own or it would silently compare that column.
QString TManAssociaMercadoriaBeneficioFiscal::column(const TTPLCriterion &f) const
{
    if (&f == &Mercadoria)
        return QStringLiteral("TMER_MERCADORIA.TMER_CODIGO_PRI_PK");
    if (&f == &SubGrupo)
        return QStringLiteral("TMER_MERCADORIA.TMER_SUBGRUPO_MERCADORIA_FK");
    if (&f == &Grupo)
        return QStringLiteral("TMER_MERCADORIA.TMER_GRUPO_MERCADORIA_FK");
    if (&f == &Fornecedor)
        return QStringLiteral("TMER_ESTOQUE.TMER_FORNECEDOR_PRINCIPAL_FK");
    if (&f == &Unidade)
        return QStringLiteral("TMER_ESTOQUE.TMER_UNIDADE_FK_PK");
    return QStringLiteral("TMER_ESTOQUE.TMER_GRUPO_ICMS_SAIDA_FK");
}

// Joins the clauses of the filters set to "S" for the goods lookup and puts their values in
// `params` under names starting with FILTRO_. It returns an empty text when none is on "S", which
// leaves the lookup unrestricted by them.
QString TManAssociaMercadoriaBeneficioFiscal::goodsFilter(QVariantMap &params) const
{
    QString sql;
    // Mercadoria is left out because this narrows the lookup that feeds it; with it included, the
    // codes already chosen would hide the other goods.
    for (const TTPLCriterion *f : {&SubGrupo, &Grupo, &Fornecedor, &Unidade, &GrupoIcms})
        if (f->Is("S"))
            sql += f->BoundInClause(column(*f), QStringLiteral("FILTRO_"), params);
    return sql;
}

// Builds the condition text for the procedure. Values are written into the text, not bound as in
// goodsFilter, because the procedure receives the whole condition as one string parameter.
void TManAssociaMercadoriaBeneficioFiscal::GetProcFilter(QString &text)
{
    // The goods' own columns end their clause with a blank.
    text.clear();
    for (const TTPLCriterion *f :
         {&Mercadoria, &SubGrupo, &Grupo, &Fornecedor, &Unidade, &GrupoIcms})
        if (f->Is("S"))
            text += f->InClause(column(*f)) + (f == &Mercadoria || f == &SubGrupo || f == &Grupo
                                                   ? QStringLiteral(" ")
                                                   : QString());
    // Added whatever the choices are, so the text is never empty. With only a supplier chosen, the
    // result is the supplier clause followed by the origin condition.
    text += SQL_ORIGEM;
}

// Loads the inputs of FSP_: the trimmed code, the condition text and the current user's id. It has
// to run before ExecProc, because FSP_ is kept between runs and would still hold the previous
// values.
void TManAssociaMercadoriaBeneficioFiscal::SetProcParams(const QString &filter)
{
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FSP_->SetParam(QStringLiteral("PI_CODIGO_BENEFICIO"), EDT_BENEFICIO_FISCAL->Text().trimmed());
    FSP_->SetParam(QStringLiteral("PI_WHERE"), filter);
    FSP_->SetParam(QStringLiteral("PI_USUARIO"), info.UserID);
}

// Returns false only when the user declines the question, and true after a completed run. A failed
// validation or procedure leaves by exception.
bool TManAssociaMercadoriaBeneficioFiscal::Confirm()
{
    ValidatePanelOrAbort(0);
    // Trimmed as in SetProcParams, so the code in the question is the one sent.
    const QString code = EDT_BENEFICIO_FISCAL->Text().trimmed();
    // The default button is No, so a stray Enter does not start the update.
    if (ShowDialog(QStringLiteral("Deseja associar o Benefício Fiscal (") + code +
                       QStringLiteral(") à seleção?"),
                   QStringLiteral("Atenção"), doYesNo, diQuestion, dbNo) != drYes)
        return false;
    TNSession &session = *GetDatabase();
    QString message;
    // Building the filter is inside the try as well, so that a failure there also brings the panel
    // back.
    try {
        QString filter;
        GetProcFilter(filter);
        SetProcParams(filter);
        // Opened only after the question is answered and the parameters are ready, so it is not
        // held while the dialog waits. An exception from ExecProc skips the commit.
        TNTransaction transaction(session);
        FSP_->ExecProc();
        transaction.commit();
        // The procedure's message is shown to the user but does not decide the commit, which has
        // already happened here.
        message = FSP_->ParamValue(QStringLiteral("PO_MENSAGEM")).toString();
    } catch (...) {
        // Returns to the selection panel without clearing it, so the user can correct the filters
        // and retry; the bare throw then passes on the original exception.
        SetPanelMode(0, false);
        FocusPanel();
        throw;
    }
    // The panel is restored before the message is shown, so the form is ready behind the dialog.
    SetPanelMode(0, false);
    ShowDialog(message, QString(), doOk, diInformation, dbOk);
    return true;
}
