/*
 * Edits the settings of existing goods groups, one record at a time, and leads to two detail forms
 * for the group shown. The user picks a group in the search panel, SearchRecord opens it in FQM_,
 * and the edits bound to that dataset change it until BeforeApply has checked the values for
 * writing. UpdateButtons keeps new, delete and print disabled and allows the detail buttons only
 * in browse state. Both buttons run through openDetail, which hands the group's code and
 * description to the detail form.
 */
#include "commercial/man_grupos_mercadoria.h"

#include "commercial/man_grupo_parcelamento.h"
#include "commercial/man_grupo_unidade_perc.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_modal_form_holder.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"

#include <QLayout>
#include <QVBoxLayout>

namespace {

const QString SQL_FQM = QStringLiteral(
    "SELECT TMER_GRUPO_MERCADORIA_PK, TMER_DESCRICAO, TMER_NOME_IMAGEM, TMER_TIPO_SERVICO, "
    "TMER_SOLIC_DESC_COMPLEMENTAR, TMER_DESABILITA_SELFCHECKOUT, TMER_DESC_MAX_INDIVIDUAL, "
    "TMER_DESC_ATV_CARTAO, TMER_COLETA_DADO FROM TMER_GRUPO_MERCADORIA "
    "WHERE TMER_GRUPO_MERCADORIA_PK = :TMER_GRUPO_MERCADORIA_PK");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TMER_GRUPO_MERCADORIA (TMER_GRUPO_MERCADORIA_PK, TMER_DESCRICAO, "
    "TMER_NOME_IMAGEM, TMER_TIPO_SERVICO, TMER_SOLIC_DESC_COMPLEMENTAR, "
    "TMER_DESABILITA_SELFCHECKOUT, TMER_DESC_MAX_INDIVIDUAL, TMER_DESC_ATV_CARTAO, "
    "TMER_COLETA_DADO) VALUES (:TMER_GRUPO_MERCADORIA_PK, :TMER_DESCRICAO, :TMER_NOME_IMAGEM, "
    ":TMER_TIPO_SERVICO, :TMER_SOLIC_DESC_COMPLEMENTAR, :TMER_DESABILITA_SELFCHECKOUT, "
    ":TMER_DESC_MAX_INDIVIDUAL, :TMER_DESC_ATV_CARTAO, :TMER_COLETA_DADO)");
// The group code is only in the WHERE clause, so an edit cannot rename a group. Every other column
// is written on each update, including the description, whose edit is read-only, and the image
// name, whose panel is hidden; they go back with the values the record holds.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TMER_GRUPO_MERCADORIA SET TMER_DESCRICAO = :TMER_DESCRICAO, TMER_NOME_IMAGEM = "
    ":TMER_NOME_IMAGEM, TMER_TIPO_SERVICO = :TMER_TIPO_SERVICO, TMER_SOLIC_DESC_COMPLEMENTAR = "
    ":TMER_SOLIC_DESC_COMPLEMENTAR, TMER_DESABILITA_SELFCHECKOUT = "
    ":TMER_DESABILITA_SELFCHECKOUT, TMER_DESC_MAX_INDIVIDUAL = :TMER_DESC_MAX_INDIVIDUAL, "
    "TMER_DESC_ATV_CARTAO = :TMER_DESC_ATV_CARTAO, TMER_COLETA_DADO = :TMER_COLETA_DADO "
    "WHERE TMER_GRUPO_MERCADORIA_PK = :OLD_TMER_GRUPO_MERCADORIA_PK");
const QString SQL_DELETE = QStringLiteral("DELETE FROM TMER_GRUPO_MERCADORIA WHERE "
                                          "TMER_GRUPO_MERCADORIA_PK = "
                                          ":OLD_TMER_GRUPO_MERCADORIA_PK");
// Has no WHERE clause, as it feeds the search over all groups; the key lookup below binds one
// exact code instead.
const QString SQL_QRY_GRUPO =
    QStringLiteral("SELECT TMER_GRUPO_MERCADORIA_PK, TMER_DESCRICAO FROM TMER_GRUPO_MERCADORIA");
const QString SQL_QS_LOCALIZA_CHAVE =
    QStringLiteral("SELECT TMER_GRUPO_MERCADORIA_PK FROM TMER_GRUPO_MERCADORIA "
                   "WHERE TMER_GRUPO_MERCADORIA_PK = :TMER_GRUPO_MERCADORIA_PK");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");

// Shared by the three queries on this form, which all read TMER_GRUPO_MERCADORIA. The origin is
// that table plus the field name, the same spelling the key lists use; a query on another table
// would get wrong origins from it.
TNField *addField(TNQuery &q, const char *name, TNFieldType type, int size, const QString &label)
{
    TNField *f = q.AddField(QLatin1String(name), type, size);
    f->SetOrigin(QStringLiteral("TMER_GRUPO_MERCADORIA.") + QLatin1String(name));
    f->SetDisplayLabel(label);
    return f;
}

} // namespace

TManGruposMercadoria::TManGruposMercadoria(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManGruposMercadoria"));
    setWindowTitle(QStringLiteral("Manutenção de Grupos de Mercadoria"));

    FQM_->SetSQL(SQL_FQM);
    addField(*FQM_, "TMER_GRUPO_MERCADORIA_PK", TNFieldType::String, 3, QStringLiteral("Código"));
    addField(*FQM_, "TMER_DESCRICAO", TNFieldType::String, 30, QStringLiteral("Descrição"));
    addField(*FQM_, "TMER_NOME_IMAGEM", TNFieldType::String, 100, QStringLiteral("Imagem"));
    addField(*FQM_, "TMER_TIPO_SERVICO", TNFieldType::String, 1, QStringLiteral("Tipo Serviço"));
    addField(*FQM_, "TMER_SOLIC_DESC_COMPLEMENTAR", TNFieldType::String, 1,
             QStringLiteral("Descrição Complementar"));
    addField(*FQM_, "TMER_DESABILITA_SELFCHECKOUT", TNFieldType::String, 1,
             QStringLiteral("Desabilitar no Self-Checkout?"));
    addField(*FQM_, "TMER_DESC_MAX_INDIVIDUAL", TNFieldType::Float, 0,
             QStringLiteral("Desconto Máximo Individual"));
    addField(*FQM_, "TMER_DESC_ATV_CARTAO", TNFieldType::Float, 0,
             QStringLiteral("Desconto Ativação Cartão"));
    addField(*FQM_, "TMER_COLETA_DADO", TNFieldType::String, 1, QStringLiteral("Coleta de Dado"));
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    FKeyInfo->KeyList().Strings() = {
        QStringLiteral("0=TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK")};
    FKeyInfo->Caption = QStringLiteral("Manutenção de Grupos de Mercadorias");

    QRY_GRUPO_MERCADORIA =
        ManNamed(new TNQuery(nullptr, SQL_QRY_GRUPO, this), "QRY_GRUPO_MERCADORIA");
    addField(*QRY_GRUPO_MERCADORIA, "TMER_GRUPO_MERCADORIA_PK", TNFieldType::String, 3,
             QStringLiteral("Código"));
    addField(*QRY_GRUPO_MERCADORIA, "TMER_DESCRICAO", TNFieldType::String, 30,
             QStringLiteral("Descrição"));
    // Serves the search panel: it finds a group by code or description and returns the code, with
    // the description as the information beside it.
    KP_GRUPO_MERCADORIA = ManNamed(new TNKeyProvider(this), "KP_GRUPO_MERCADORIA");
    KP_GRUPO_MERCADORIA->SetQuery(QRY_GRUPO_MERCADORIA);
    KP_GRUPO_MERCADORIA->KeyList().Strings() = {
        QStringLiteral("1=TMER_GRUPO_MERCADORIA.TMER_DESCRICAO"),
        QStringLiteral("0=TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK")};
    KP_GRUPO_MERCADORIA->SearchField = QStringLiteral("TMER_GRUPO_MERCADORIA_PK");
    KP_GRUPO_MERCADORIA->InfoField = QStringLiteral("TMER_DESCRICAO");
    KP_GRUPO_MERCADORIA->Caption = QStringLiteral("Consulta de Grupos de Mercadorias");

    QS_LOCALIZA_CHAVE =
        ManNamed(new TNQuery(nullptr, SQL_QS_LOCALIZA_CHAVE, this), "QS_LOCALIZA_CHAVE");
    addField(*QS_LOCALIZA_CHAVE, "TMER_GRUPO_MERCADORIA_PK", TNFieldType::String, 3,
             QStringLiteral("Código"));
    // Serves the record's own code edit, unlike the provider above. It has no information field,
    // since its query selects nothing but the code.
    KP_LOCALIZA_CHAVE = ManNamed(new TNKeyProvider(this), "KP_LOCALIZA_CHAVE");
    KP_LOCALIZA_CHAVE->SetQuery(QS_LOCALIZA_CHAVE);
    KP_LOCALIZA_CHAVE->KeyList().Strings() = {
        QStringLiteral("0=TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK")};
    KP_LOCALIZA_CHAVE->SearchField = QStringLiteral("TMER_GRUPO_MERCADORIA_PK");
    // Reads the edit when the lookup runs; the edit does not exist yet at this point of the
    // constructor. Trimming keeps stray spaces out of the comparison.
    KP_LOCALIZA_CHAVE->OnSetParams = [this](TNKeyProvider &, TNQuery &params) {
        params.SetParam(QStringLiteral("TMER_GRUPO_MERCADORIA_PK"),
                        EDT_TMER_GRUPO_MERCADORIA_PK->Text().trimmed());
    };

    TAG_TIPO_SERVICO = ManNamed(new TNTagProvider(this), "TAG_TIPO_SERVICO");
    // The letter before the dash fits the one-character column; the text after it is for the user.
    TAG_TIPO_SERVICO->TagList().Strings() = {QStringLiteral("A - Seguro Contra Furto/Roubo e "
                                                            "Acidente"),
                                             QStringLiteral("B - Garantia Estendida")};
    TAG_COLETA_DADO = ManNamed(new TNTagProvider(this), "TAG_COLETA_DADO");
    TAG_COLETA_DADO->TagList().Strings() = {
        QStringLiteral("A - IMEI"), QStringLiteral("B - Serial"), QStringLiteral("Z - Nenhum")};

    EDT_CONSULTA_GRUPO = ManSearchKeyEdit(*this, FSearchPanel, "LBL_CONSULTA_GRUPO",
                                          QStringLiteral("Informar Grupo"), "EDT_CONSULTA_GRUPO",
                                          KP_GRUPO_MERCADORIA);
    // Three characters is also the size of the code field, so a longer code could not match a
    // group.
    EDT_CONSULTA_GRUPO->SetMaxLength(3);
    // Each typed letter is raised to upper case as it arrives, so typing a1b searches for A1B.
    EDT_CONSULTA_GRUPO->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };

    QWidget *record = FManScrollBox->widget();
    // The builder works on this form and FQM_, so each edit bound through it below belongs to the
    // record dataset.
    TTPLEditBuilder edits(*this, FQM_);
    EDT_TMER_GRUPO_MERCADORIA_PK =
        edits.Bind(record, new TNKeyDBEdit(record), "EDT_TMER_GRUPO_MERCADORIA_PK",
                   "TMER_GRUPO_MERCADORIA_PK", QStringLiteral("Código "));
    EDT_TMER_GRUPO_MERCADORIA_PK->SetMaxLength(3);
    EDT_TMER_GRUPO_MERCADORIA_PK->SetKeyProvider(KP_LOCALIZA_CHAVE);
    // The code is checked through its provider but offers no browse button; choosing a group is
    // done in the search panel.
    EDT_TMER_GRUPO_MERCADORIA_PK->SetButtonVisible(false);
    EDT_TMER_DESCRICAO = edits.Bind(record, new TNDBEdit(record), "EDT_TMER_DESCRICAO",
                                    "TMER_DESCRICAO", QStringLiteral("Descrição"));
    EDT_TMER_DESCRICAO->SetReadOnly(true);
    // DM_TAG may be null, and then the two yes/no edits below are bound with a null provider. The
    // pointer is tested here so that building the form does not dereference it.
    TNTagProvider *simNao = DM_TAG ? DM_TAG->TAG_SIM_NAO : nullptr;
    EDT_TMER_TIPO_SERVICO =
        edits.BindTag(record, "EDT_TMER_TIPO_SERVICO", "TMER_TIPO_SERVICO",
                      QStringLiteral("Tipo de Serviço"), TAG_TIPO_SERVICO, TTPLTagCheck::None);
    EDT_TMER_SOLIC_DESC_COMPLEMENTAR = edits.BindTag(
        record, "EDT_TMER_SOLIC_DESC_COMPLEMENTAR", "TMER_SOLIC_DESC_COMPLEMENTAR",
        QStringLiteral("Solicita Descrição Complementar?"), simNao, TTPLTagCheck::None);
    // The member name speaks of permitting, but the column and the caption ask whether to disable,
    // so a yes switches the group off at self-checkout. Code that reads this edit must use that
    // sense.
    EDT_TMER_PERMITE_SELF_CHECKOUT =
        edits.BindTag(record, "EDT_TMER_PERMITE_SELF_CHECKOUT", "TMER_DESABILITA_SELFCHECKOUT",
                      QStringLiteral("Desabilitar no Self-Checkout?"), simNao, TTPLTagCheck::None);
    // Gives both percentage edits the same digits and the same negative check. The outer lambda
    // may capture locals by reference because it is called only inside the constructor; the
    // OnValidate handler lives on with the edit and so captures just this.
    auto percent = [&](const char *name, const char *field, const QString &caption) {
        auto *e = edits.Bind(record, new TNFloatDBEdit(record), name, field, caption);
        e->SetBaseSize(2);
        e->SetDecimalSize(5);
        e->OnValidate = [this](QWidget *s) { TPLForceValidateNegative(s); };
        return e;
    };
    EDT_TMER_DESC_MAX_INDIVIDUAL =
        percent("EDT_TMER_DESC_MAX_INDIVIDUAL", "TMER_DESC_MAX_INDIVIDUAL",
                QStringLiteral("Desconto Máximo Individual (%)"));
    EDT_TMER_DESC_ATV_CARTAO = percent("EDT_TMER_DESC_ATV_CARTAO", "TMER_DESC_ATV_CARTAO",
                                       QStringLiteral("Desconto Ativação do Cartão (%)"));
    EDT_TMER_DESC_ATV_CARTAO->setToolTip(QStringLiteral("De 0 a 99 %"));
    EDT_TMER_COLETA_DADO = edits.BindTag(record, "EDT_TMER_COLETA_DADO", "TMER_COLETA_DADO",
                                         QStringLiteral("Coleta de Dado na Venda"), TAG_COLETA_DADO,
                                         TTPLTagCheck::Plain);

    // The image edit sits in a panel of its own so that UpdateButtons can hide it, with everything
    // in the panel, through one widget.
    PNL_TMER_NOME_IMAGEM = ManNamed(new TNPanel(record), "PNL_TMER_NOME_IMAGEM");
    // Constructed with the panel as parent, the layout installs itself there and is owned by it,
    // so no pointer is kept. It is in place before the edit is bound into the panel.
    new QVBoxLayout(PNL_TMER_NOME_IMAGEM);
    record->layout()->addWidget(PNL_TMER_NOME_IMAGEM);
    EDT_TMER_NOME_IMAGEM =
        edits.Bind(PNL_TMER_NOME_IMAGEM, new TNDBEdit(PNL_TMER_NOME_IMAGEM), "EDT_TMER_NOME_IMAGEM",
                   "TMER_NOME_IMAGEM", QStringLiteral("Imagem"));

    BtnDescontoUnidade =
        ManButton(FButtonsPanel, "BtnDescontoUnidade", QStringLiteral("&Desc. por Unidade"),
                  [this] { BtnDescontoUnidadeClick(); });
    BtnGrupoCartao =
        ManButton(FButtonsPanel, "BtnGrupoCartao", QStringLiteral("&Parcelamento (Cartão)"),
                  [this] { BtnGrupoCartaoClick(); });
}

void TManGruposMercadoria::NFormCreate()
{
    // This must precede the base create, which then runs with unit scoping off; AutoKeyMode
    // follows it so that the base cannot overwrite the value.
    Settings().UnitScoped = false;
    TTPLManSingleForm::NFormCreate();
    Settings().AutoKeyMode = 0;
}

// Loads the group named in the search edit. The base runs first, and the record is opened only if
// it returns normally.
void TManGruposMercadoria::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    // The query opens while the condition is being worked out, so this line both loads the record
    // and reports failure. When OpenQuery returns false, the message is raised against the search
    // edit.
    RaiseValidationIf(SNaoAbriu, !OpenQuery(*FQM_, EDT_CONSULTA_GRUPO->Text().trimmed()),
                      EDT_CONSULTA_GRUPO);
}

// Applies this form's limits on top of the base's button states, so the base call has to stay
// first.
void TManGruposMercadoria::UpdateButtons()
{
    TTPLManSingleForm::UpdateButtons();
    PNL_TMER_NOME_IMAGEM->setVisible(false);
    FNewButton->setEnabled(false);
    FDeleteButton->setEnabled(false);
    FPrintButton->setEnabled(false);
    // State 1 is treated as browse here, and openDetail tests for the same number; the two must
    // change together.
    const bool browse = GetState() == 1;
    BtnDescontoUnidade->setEnabled(browse);
    BtnGrupoCartao->setEnabled(browse);
}

// Checks the tags and percentages once more for the whole record, so that a write does not depend
// on each edit having been visited. The percentages are also checked by their OnValidate handlers,
// with the same call.
void TManGruposMercadoria::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    TPLForceValidateTag(EDT_TMER_PERMITE_SELF_CHECKOUT);
    TPLForceValidateTag(EDT_TMER_TIPO_SERVICO);
    TPLForceValidateTag(EDT_TMER_SOLIC_DESC_COMPLEMENTAR);
    TPLForceValidateNegative(EDT_TMER_DESC_MAX_INDIVIDUAL);
    TPLForceValidateNegative(EDT_TMER_DESC_ATV_CARTAO);
    TPLForceValidateTag(EDT_TMER_COLETA_DADO);
}

// Leaves info as it is and reports with false that nothing was filled in.
bool TManGruposMercadoria::FillAuditInfo(TArchLogInfo &info)
{
    Q_UNUSED(info);
    return false;
}

// Opens either detail form for the current group; F is the form class and reference the member
// that points to it. The template is defined in this source file, so its callers must be here too,
// or the linker would not find their instance.
template <class F> void TManGruposMercadoria::openDetail(F *&reference)
{
    // Repeats the browse condition of the buttons, so a call arriving in any other state does
    // nothing and no detail opens over a record being edited.
    if (GetState() != 1)
        return;
    // The member is passed by reference, so the holder can work on the pointer itself and not on a
    // copy. The holder is a local object and lasts until this method returns, after OpenDetail has
    // finished.
    const TModalFormHolder<F> form(this, reference);
    if (!form.get())
        return;
    // Code and name are copied into local strings before the detail opens, so the arguments do not
    // depend on FQM_ staying on this row.
    const QString code = FQM_->FieldByName(QStringLiteral("TMER_GRUPO_MERCADORIA_PK"))->AsString();
    const QString name = FQM_->FieldByName(QStringLiteral("TMER_DESCRICAO"))->AsString();
    // The code goes in twice: alone as the master key, and first in the list, where both detail
    // forms' SetMasterKeys expect it, with the name second. Group A01 named Phones gives "A01" and
    // {"A01", "Phones"}.
    form->OpenDetail(code, {code, name});
}

// The type of the member passed selects the detail form, here the percentages per unit.
void TManGruposMercadoria::BtnDescontoUnidadeClick()
{
    openDetail(FDescontoUnidade);
}

// Takes the same path as the button above, but for the group's credit cards.
void TManGruposMercadoria::BtnGrupoCartaoClick()
{
    openDetail(FGrupoCartao);
}
