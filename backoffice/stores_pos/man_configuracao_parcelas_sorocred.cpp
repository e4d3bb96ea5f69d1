/*
 * Edits the single row of TTES_CONFIGURACAO_SOROCRED: nine texts and the letter of the highlighted
 * instalment kind. The constructor sets up the record query, its write statements, the lookup and
 * the bound edits, and the TTPLManForm base then calls the overrides here. ExecuteAction rereads
 * the lookup query so that a second row is refused before the base acts, and SearchRecord loads
 * the row whose code was typed in the search panel. BeforeApply repeats the checks attached to the
 * edits, since a field the user never left has not been checked yet.
 */
#include "stores_pos/man_configuracao_parcelas_sorocred.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/templates/tpl_edit_builder.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QLayout>

namespace {

// One entry per text column: title, message and footer for the fixed, with-interest and
// without-interest kinds. The index is shared with EDT_TEXTOS, so entry 4, TTES_MENSAGEM_CJUROS
// with 100 characters, is the column behind EDT_TEXTOS[4]. The size sets both the field's width
// and the edit's maximum length, which keeps the two equal.
const struct
{
    // The captions hold accented letters and must be read with fromUtf8; the column names are
    // plain ASCII, so QLatin1String is enough for them.
    const char *name, *caption;
    int size;
} TEXTS[] = {{"TTES_TITULO_FIXA", "Título Parcelamento Fixo", 18},
             {"TTES_MENSAGEM_FIXA", "Mensagem Parcelamento Fixo", 100},
             {"TTES_RODAPE_FIXA", "Rodapé Parcelamento Fixo", 18},
             {"TTES_TITULO_CJUROS", "Título Parcelamento Com Juros", 18},
             {"TTES_MENSAGEM_CJUROS", "Mensagem Parcelamento Com Juros", 100},
             {"TTES_RODAPE_CJUROS", "Rodapé Parcelamento Com Juros", 18},
             {"TTES_TITULO_SJUROS", "Título Parcelamento Sem Juros", 18},
             {"TTES_MENSAGEM_SJUROS", "Mensagem Parcelamento Sem Juros", 100},
             {"TTES_RODAPE_SJUROS", "Rodapé Parcelamento Sem Juros", 18}};

// Shared by the select and the insert. A column added here also needs its parameter at the same
// position in SQL_INSERT and its own pair in SQL_MODIFY. It has to stay above both users, because
// these constants are initialised in the order they are written.
const QString COLUMNS = QStringLiteral(
    "TTES_CODIGO_PK, TTES_TITULO_FIXA, TTES_MENSAGEM_FIXA, TTES_RODAPE_FIXA, TTES_TITULO_CJUROS, "
    "TTES_MENSAGEM_CJUROS, TTES_RODAPE_CJUROS, TTES_TITULO_SJUROS, TTES_MENSAGEM_SJUROS, "
    "TTES_RODAPE_SJUROS, TTES_DESTAQUE");
const QString SQL_FQM = QStringLiteral("SELECT ") + COLUMNS +
                        QStringLiteral(" FROM TTES_CONFIGURACAO_SOROCRED "
                                       "WHERE TTES_CODIGO_PK = :TTES_CODIGO_PK");
const QString SQL_INSERT =
    QStringLiteral("INSERT INTO TTES_CONFIGURACAO_SOROCRED (") + COLUMNS +
    QStringLiteral(") VALUES (:TTES_CODIGO_PK, :TTES_TITULO_FIXA, :TTES_MENSAGEM_FIXA, "
                   ":TTES_RODAPE_FIXA, :TTES_TITULO_CJUROS, :TTES_MENSAGEM_CJUROS, "
                   ":TTES_RODAPE_CJUROS, :TTES_TITULO_SJUROS, :TTES_MENSAGEM_SJUROS, "
                   ":TTES_RODAPE_SJUROS, :TTES_DESTAQUE)");
// The key is missing from the SET list, so this statement cannot renumber a row; it finds the row
// by the OLD_ parameter.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TTES_CONFIGURACAO_SOROCRED SET TTES_TITULO_FIXA = :TTES_TITULO_FIXA, "
    "TTES_MENSAGEM_FIXA = :TTES_MENSAGEM_FIXA, TTES_RODAPE_FIXA = :TTES_RODAPE_FIXA, "
    "TTES_TITULO_CJUROS = :TTES_TITULO_CJUROS, TTES_MENSAGEM_CJUROS = :TTES_MENSAGEM_CJUROS, "
    "TTES_RODAPE_CJUROS = :TTES_RODAPE_CJUROS, TTES_TITULO_SJUROS = :TTES_TITULO_SJUROS, "
    "TTES_MENSAGEM_SJUROS = :TTES_MENSAGEM_SJUROS, TTES_RODAPE_SJUROS = :TTES_RODAPE_SJUROS, "
    "TTES_DESTAQUE = :TTES_DESTAQUE WHERE TTES_CODIGO_PK = :OLD_TTES_CODIGO_PK");
const QString SQL_DELETE = QStringLiteral(
    "DELETE FROM TTES_CONFIGURACAO_SOROCRED WHERE TTES_CODIGO_PK = :OLD_TTES_CODIGO_PK");
// There is no WHERE, so an empty result means the table has no row, which ExecuteAction relies on.
// The CASE has no ELSE: a letter other than A, B or C comes out as NULL. The longest text it
// yields has 22 characters and fits the 25 given to the lookup field.
const QString SQL_CONSULTA = QStringLiteral(
    "SELECT TTES_CODIGO_PK, TTES_TITULO_FIXA, TTES_TITULO_CJUROS, TTES_TITULO_SJUROS, "
    "CASE TTES_DESTAQUE WHEN 'A' THEN 'PARCELAMENTO FIXO' WHEN 'B' THEN 'PARCELAMENTO COM JUROS' "
    "WHEN 'C' THEN 'PARCELAMENTO SEM JUROS' END AS TTES_DESTAQUE "
    "FROM TTES_CONFIGURACAO_SOROCRED");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção.");
const QString SApenasUm =
    QStringLiteral("Apenas um registro é permitido. Edite as informações se necessário.");

} // namespace

TManConfiguracaoParcelasSorocred::TManConfiguracaoParcelasSorocred(QWidget *owner)
    : TTPLManForm(owner)
{
    setObjectName(QStringLiteral("ManConfiguracaoParcelasSorocred"));
    setWindowTitle(
        QStringLiteral("Cadastro de Configuração Para Informações de Parcelamento do Sorocred"));

    FQM_->SetSQL(SQL_FQM);
    // Gives a field its TABLE.COLUMN origin, the same form the key lists use, and returns the
    // field so that a call such as SetDisplayLabel can be chained.
    auto origin = [](TNField *f) {
        f->SetOrigin(QStringLiteral("TTES_CONFIGURACAO_SOROCRED.") + f->FieldName());
        return f;
    };
    origin(FQM_->AddField(QStringLiteral("TTES_CODIGO_PK"), TNFieldType::Integer, 0));
    for (const auto &t : TEXTS)
        origin(FQM_->AddField(QLatin1String(t.name), TNFieldType::String, t.size));
    origin(FQM_->AddField(QStringLiteral("TTES_DESTAQUE"), TNFieldType::String, 1));
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FUpdateQM.DeleteSQL = SQL_DELETE;
    FKeyInfo->KeyList().Strings() = {QStringLiteral("0=TTES_CONFIGURACAO_SOROCRED.TTES_CODIGO_PK")};

    QS_CONSULTA_CONFIGURACAO_ =
        ManNamed(new TNQuery(nullptr, SQL_CONSULTA, this), "QS_CONSULTA_CONFIGURACAO_");
    // Size 0 marks the integer column: the loop below picks Integer for 0 and String otherwise, so
    // a text column entered with size 0 would get the wrong type.
    const struct
    {
        const char *name, *label;
        int size;
    } lookup[] = {{"TTES_CODIGO_PK", "Código", 0},
                  {"TTES_TITULO_FIXA", "Título Parcelamento Fixo", 18},
                  {"TTES_TITULO_CJUROS", "Título Parcelamento Com Juros", 18},
                  {"TTES_TITULO_SJUROS", "Título Parcelamento Sem Juros", 18},
                  {"TTES_DESTAQUE", "Parcelamento de Destaque", 25}};
    for (const auto &l : lookup)
        origin(
            QS_CONSULTA_CONFIGURACAO_->AddField(
                QLatin1String(l.name), l.size ? TNFieldType::String : TNFieldType::Integer, l.size))
            ->SetDisplayLabel(QString::fromUtf8(l.label));
    KP_CONSULTA_CONFIGURACAO_ = ManNamed(new TNKeyProvider(this), "KP_CONSULTA_CONFIGURACAO_");
    KP_CONSULTA_CONFIGURACAO_->SetQuery(QS_CONSULTA_CONFIGURACAO_);
    KP_CONSULTA_CONFIGURACAO_->KeyList().Strings() = {
        QStringLiteral("0=TTES_CONFIGURACAO_SOROCRED.TTES_CODIGO_PK"),
        QStringLiteral("1=TTES_CONFIGURACAO_SOROCRED.TTES_TITULO_FIXA"),
        QStringLiteral("2=TTES_CONFIGURACAO_SOROCRED.TTES_TITULO_CJUROS"),
        QStringLiteral("3=TTES_CONFIGURACAO_SOROCRED.TTES_TITULO_SJUROS")};
    KP_CONSULTA_CONFIGURACAO_->SearchField = QStringLiteral("TTES_CODIGO_PK");
    KP_CONSULTA_CONFIGURACAO_->InfoField = QStringLiteral("TTES_TITULO_FIXA");
    KP_CONSULTA_CONFIGURACAO_->Caption = QStringLiteral("Consulta de Configuração");

    TAG_DESTAQUE_PARCELA = ManNamed(new TNTagProvider(this), "TAG_DESTAQUE_PARCELA");
    TAG_DESTAQUE_PARCELA->SetCaption(QStringLiteral("Parcelamento de Destaque"));
    // The letters must agree with the CASE in SQL_CONSULTA, which spells out the same three kinds.
    TAG_DESTAQUE_PARCELA->TagList().Strings() = {QStringLiteral("A - Parcelamento Fixo"),
                                                 QStringLiteral("B - Parcelamento Com Juros"),
                                                 QStringLiteral("C - Parcelamento Sem Juros")};

    // Search panel.
    FSearchPanel->layout()->addWidget(ManLabel(FSearchPanel, "LBL_CONSULTA_CONFIGURACAO",
                                               QStringLiteral("Código da Configuração")));
    EDT_CONSULTA_CONFIGURACAO = ManNamed(new TNKeyEdit(FSearchPanel), "EDT_CONSULTA_CONFIGURACAO");
    EDT_CONSULTA_CONFIGURACAO->SetKeyProvider(KP_CONSULTA_CONFIGURACAO_);
    EDT_CONSULTA_CONFIGURACAO->OnKeyPress = [this](QWidget *s, QChar &k) {
        TPLKeyFilterNumber(s, k);
    };
    EDT_CONSULTA_CONFIGURACAO->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_CONSULTA_CONFIGURACAO->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    FSearchPanel->layout()->addWidget(EDT_CONSULTA_CONFIGURACAO);

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_);
    EDT_TTES_CODIGO_PK =
        edits.BindField(record, new TNDBEdit(record), "TTES_CODIGO_PK", QStringLiteral("Código"));
    // The 9 must match both the length of TEXTS and the size of EDT_TEXTOS in the class; a new
    // text means changing all three.
    for (int i = 0; i < 9; ++i) {
        EDT_TEXTOS[i] = edits.BindField(record, new TNDBEdit(record), TEXTS[i].name,
                                        QString::fromUtf8(TEXTS[i].caption));
        EDT_TEXTOS[i]->SetMaxLength(TEXTS[i].size);
        EDT_TEXTOS[i]->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    }
    EDT_TTES_DESTAQUE = edits.BindField(record, new TNTagDBEdit(record), "TTES_DESTAQUE",
                                        QStringLiteral("Parcelamento de Destaque"));
    EDT_TTES_DESTAQUE->SetTagProvider(TAG_DESTAQUE_PARCELA);
    EDT_TTES_DESTAQUE->SetMaxLength(1);
    // The key arrives by reference, so a typed "b" is stored as "B" and matches the upper-case
    // letters of the tag list.
    EDT_TTES_DESTAQUE->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TTES_DESTAQUE->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
    EDT_TTES_DESTAQUE->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    EDT_TTES_DESTAQUE->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
}

void TManConfiguracaoParcelasSorocred::NFormCreate()
{
    // Set ahead of the base call, so the base's NFormCreate already runs with this value.
    Settings().UnitScoped = false;
    TTPLManForm::NFormCreate();
}

void TManConfiguracaoParcelasSorocred::ExecuteAction(quint8 action)
{
    // The refresh comes first because the emptiness test must see the rows as they are now, not as
    // they were at the last lookup. With one row stored, action 0 raises SApenasUm and the base is
    // not reached; other actions pass through.
    KP_CONSULTA_CONFIGURACAO_->Refresh();
    RaiseValidationIf(SApenasUm, action == 0 && !QS_CONSULTA_CONFIGURACAO_->IsEmpty(), nullptr);
    TTPLManForm::ExecuteAction(action);
}

void TManConfiguracaoParcelasSorocred::SearchRecord()
{
    TTPLManForm::SearchRecord();
    bool ok = false;
    const int code = EDT_CONSULTA_CONFIGURACAO->Text().trimmed().toInt(&ok);
    // An empty, non-numeric or too large code leaves ok false, and the || then skips OpenQuery. A
    // bad code and a code without a row therefore end in the same message on the search edit.
    RaiseValidationIf(SNaoAbriu, !ok || !OpenQuery(*FQM_, code), EDT_CONSULTA_CONFIGURACAO);
}

void TManConfiguracaoParcelasSorocred::UpdateButtons()
{
    TTPLManForm::UpdateButtons();
    // Done after the base call, so whatever state the base gave the print button is overridden.
    FPrintButton->setEnabled(false);
}

void TManConfiguracaoParcelasSorocred::BeforeApply(TNQuery *dataSet)
{
    TTPLManForm::BeforeApply(dataSet);
    // Goes through the texts in TEXTS order, then the highlight letter, so the first bad field in
    // that order is the one reported.
    for (TNDBEdit *edit : EDT_TEXTOS)
        TPLForceValidateEmpty(edit);
    TPLForceValidateTag(EDT_TTES_DESTAQUE);
}

bool TManConfiguracaoParcelasSorocred::FillAuditInfo(TArchLogInfo &info)
{
    info.ObjectText = QStringLiteral("Config. Parc. Sorocred");
    info.Module = QStringLiteral("Faturamento");
    info.Instance = QStringLiteral("Config. Parc. Sorocred");
    return true;
}
