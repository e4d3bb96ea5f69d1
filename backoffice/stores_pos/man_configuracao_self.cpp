/*
 * Maintains the colour and image configurations in TPAR_SELF_CHECKOUT and their links to stores in
 * TPAR_SELF_UNIDADES. The constructor derives the select, the fields and the write statements from
 * one column table and builds the edits through small lambdas. The record is edited in FQM_ and
 * saved by the base form, while store links are written straight to the database as soon as they
 * are ticked. SetMode shows the store list when a stored configuration is being browsed, and
 * ToggleUnidade and MarkAll finish by reloading it so that the grid shows what the database holds.
 * NFormCreate hooks the record query to fill the hidden company logo and to remove the links of a
 * deleted configuration.
 */
#include "stores_pos/man_configuracao_self.h"

#include "core/db/ncolumns.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_usrlog.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/modalpresenter.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QColorDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The one list behind the select, the field definitions and the generated updates. A column's name
// also decides its type in the constructor: TPAR_DESCRICAO and names containing "_COR_" become
// text, the others large integers. A new text column that fits neither case needs that test
// extended.
const char *const Columns[] = {"TPAR_SELFCHECKOUT_PARAMS_PK", "TPAR_DESCRICAO",
                               "TPAR_COR_DEFAULT_1",          "TPAR_COR_DEFAULT_2",
                               "TPAR_COR_DEFAULT_3",          "TPAR_LOGO_CLIENTE_1_FK",
                               "TPAR_LOGO_CLIENTE_2_FK",      "TPAR_IMG_AGRADECIMENTO_FK",
                               "TPAR_LOGO_EMPRESA_FK",        "TPAR_AS_COR_DEFAULT_1",
                               "TPAR_AS_COR_DEFAULT_2",       "TPAR_AS_IMG_FUNDO_FK",
                               "TPAR_AS_IMG_FUNDO_2_FK",      "TPAR_AS_IMG_MERCADORIA_FK",
                               "TPAR_AS_COR_FONT_1",          "TPAR_AS_COR_FONT_2"};

QStringList columns()
{
    QStringList names;
    for (const char *c : Columns)
        names << QLatin1String(c);
    return names;
}

const QString SQL_QS_CONF =
    QStringLiteral("SELECT TPAR_SELFCHECKOUT_PARAMS_PK, TPAR_DESCRICAO FROM TPAR_SELF_CHECKOUT");
// Offers active files whose extension is one of four image types. The stored extension includes
// the dot and is compared in upper case, so ".jpg" qualifies as well as ".JPG".
const QString SQL_QS_IMAGEM = QStringLiteral(
    "SELECT TPDV_CODIGO, TPDV_DESCRICAO FROM TPDV_UTILITS_FILES WHERE TPDV_SEQUENCIA = 1 AND "
    "TPDV_ATIVO = 'S' AND UPPER(TPDV_EXTENSAO) IN ('.PNG', '.BMP', '.JPG', '.JPEG')");
// EXISTS computes the tick for each store without a join to the link table, so links cannot
// multiply the rows. With configuration 0 or one that has no links, the stores still appear,
// unticked. Stores without a non-null ASSINATURA in TLOJA_SAP are left out.
const QString SQL_UNIDADES = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM TPAR_SELF_UNIDADES L WHERE L.TPAR_SELF_FK_PK = "
    ":CONFIGURACAO AND L.TPAR_SELF_UNIDADE_FK = U.TUND_UNIDADE_PK) THEN '[ X ]' ELSE '[   ]' "
    "END AS SEL, U.TUND_UNIDADE_PK, U.TUND_FANTASIA, U.TUND_CNPJ FROM TUND_UNIDADE U JOIN "
    "TLOJA_SAP S ON S.LOJA_ZEMORA_UK = U.TUND_UNIDADE_PK WHERE S.ASSINATURA IS NOT NULL ORDER "
    "BY U.TUND_UNIDADE_PK");
// The <> condition leaves out the shown configuration, so a row here means the store is taken by a
// different one.
const QString SQL_OUTRA = QStringLiteral(
    "SELECT TPAR_SELF_FK_PK FROM TPAR_SELF_UNIDADES WHERE TPAR_SELF_UNIDADE_FK = :UNIDADE AND "
    "TPAR_SELF_FK_PK <> :CONFIGURACAO");
const QString SQL_LINK_DELETE =
    QStringLiteral("delete from tpar_self_unidades where tpar_self_fk_pk = :CONFIGURACAO and "
                   "tpar_self_unidade_fk = :UNIDADE");
const QString SQL_LINK_INSERT =
    QStringLiteral("insert into tpar_self_unidades(TPAR_SELF_FK_PK, TPAR_SELF_UNIDADE_FK) "
                   "values(:CONFIGURACAO, :UNIDADE)");

const QString SAbrir = QStringLiteral("Não foi possível abrir a manutenção.");
const QString SObrigatorio = QStringLiteral("O preenchimento deste campo é obrigatório.");
const QString SOutraConfiguracao =
    QStringLiteral("Não é possível associar a unidade. Está unidade se encontra asssociada a "
                   "outra configuração.");
// Must equal the ticked text in SQL_UNIDADES character for character, spaces included, because
// ToggleUnidade decides between insert and delete by comparing with it.
const QString Marcada = QStringLiteral("[ X ]");

} // namespace

// Packs the colour with red in the lowest byte, then looks for that number among the standard
// colours and falls back to hexadecimal. Alpha is ignored, so colours differing only in
// transparency give the same text.
QString SelfColorText(const QColor &color)
{
    // The values use the same layout as the packed number, blue-green-red from high to low:
    // 0x0000FF is red and 0xFF0000 is blue. Entries written in the usual RGB order would match the
    // wrong colours.
    static const struct
    {
        quint32 value;
        const char *name;
    } standard[] = {{0x000000, "clBlack"}, {0x000080, "clMaroon"},  {0x008000, "clGreen"},
                    {0x008080, "clOlive"}, {0x800000, "clNavy"},    {0x800080, "clPurple"},
                    {0x808000, "clTeal"},  {0x808080, "clGray"},    {0xC0C0C0, "clSilver"},
                    {0x0000FF, "clRed"},   {0x00FF00, "clLime"},    {0x00FFFF, "clYellow"},
                    {0xFF0000, "clBlue"},  {0xFF00FF, "clFuchsia"}, {0xFFFF00, "clAqua"},
                    {0xFFFFFF, "clWhite"}};
    // Red 255, green 128, blue 0 gives 0x0080FF, which is not in the table and ends as
    // "$000080FF". Red 255 alone gives 0x0000FF and returns "clRed".
    const quint32 value =
        quint32(color.red()) | quint32(color.green()) << 8 | quint32(color.blue()) << 16;
    for (const auto &s : standard)
        if (s.value == value)
            return QLatin1String(s.name);
    // Pads to eight digits with zeros. The conversion yields lower-case digits, hence the toUpper
    // at the end.
    return QStringLiteral("$%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

TManConfiguracaoSelf::TManConfiguracaoSelf(QWidget *owner) : TTPLManForm(owner)
{
    setObjectName(QStringLiteral("ManConfiguracaoSelf"));
    setWindowTitle(QStringLiteral("Cadastro de Configuração de Self-Checkout/PDV"));

    FQM_->SetSQL(QStringLiteral("SELECT ") + columns().join(QStringLiteral(", ")) +
                 QStringLiteral(" FROM TPAR_SELF_CHECKOUT WHERE TPAR_SELFCHECKOUT_PARAMS_PK = "
                                ":TPAR_SELFCHECKOUT_PARAMS_PK"));
    for (const char *c : Columns) {
        const QString name = QLatin1String(c);
        // TPAR_AS_COR_FONT_1 contains "_COR_" and becomes text of 20; TPAR_AS_IMG_FUNDO_FK does
        // not and becomes a large integer.
        const bool text = name == QLatin1String("TPAR_DESCRICAO") || name.contains(u"_COR_");
        TNField *f = FQM_->AddField(name, text ? TNFieldType::String : TNFieldType::LargeInt,
                                    name == QLatin1String("TPAR_DESCRICAO") ? 100 : 20);
        f->SetOrigin(QStringLiteral("TPAR_SELF_CHECKOUT.") + name);
    }
    // The modify writes every column, the key too.
    FUpdateQM = ColumnUpdates(QStringLiteral("TPAR_SELF_CHECKOUT"), columns(),
                              {QStringLiteral("TPAR_SELFCHECKOUT_PARAMS_PK")},
                              [](const QString &) { return true; });
    FKeyInfo->KeyList().Strings() = {
        QStringLiteral("0=TPAR_SELF_CHECKOUT.TPAR_SELFCHECKOUT_PARAMS_PK")};

    // Builds one lookup: a query with a code and a description field, plus the key provider that
    // searches by the first and shows the second. The two pointers are taken by reference because
    // the lambda assigns the form's members through them.
    auto provider = [this](TNQuery *&query, TNKeyProvider *&keys, const char *queryName,
                           const char *providerName, const QString &sql, const QString &table,
                           const char *code, const char *description, const QString &caption) {
        query = ManNamed(new TNQuery(nullptr, sql, this), queryName);
        query->AddField(QLatin1String(code), TNFieldType::LargeInt, 0)
            ->SetOrigin(table + QLatin1Char('.') + QLatin1String(code));
        query->AddField(QLatin1String(description), TNFieldType::String, 100)
            ->SetOrigin(table + QLatin1Char('.') + QLatin1String(description));
        keys = ManNamed(new TNKeyProvider(this), providerName);
        keys->SetQuery(query);
        keys->KeyList().Strings() = {QStringLiteral("0=") + table + QLatin1Char('.') +
                                     QLatin1String(code)};
        keys->SearchField = QLatin1String(code);
        keys->InfoField = QLatin1String(description);
        keys->Caption = caption;
    };
    provider(QS_CONF_SELF, KP_CONF_SELF, "QS_CONF_SELF", "KP_CONF_SELF", SQL_QS_CONF,
             QStringLiteral("TPAR_SELF_CHECKOUT"), "TPAR_SELFCHECKOUT_PARAMS_PK", "TPAR_DESCRICAO",
             QStringLiteral("Consulta de Configuração de Self-Checkout"));
    provider(QS_IMAGEM, KP_IMAGEM, "QS_IMAGEM", "KP_IMAGEM", SQL_QS_IMAGEM,
             QStringLiteral("TPDV_UTILITS_FILES"), "TPDV_CODIGO", "TPDV_DESCRICAO",
             QStringLiteral("Consulta de Imagens"));

    FSearchPanel->layout()->addWidget(
        ManLabel(FSearchPanel, "", QStringLiteral("Código da Configuração")));
    EDT_CONSULTA_CONF_SELF = ManNamed(new TNKeyEdit(FSearchPanel), "EDT_CONSULTA_CONF_SELF");
    EDT_CONSULTA_CONF_SELF->SetKeyProvider(KP_CONF_SELF);
    EDT_CONSULTA_CONF_SELF->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    FSearchPanel->layout()->addWidget(EDT_CONSULTA_CONF_SELF);

    QWidget *record = FManScrollBox->widget();
    // Labels an edit and ties it to its column. The column name is the object name without its
    // first four characters, so "EDT_TPAR_DESCRICAO" binds to TPAR_DESCRICAO; a name without the
    // "EDT_" prefix would bind to the wrong column. Only the label is placed in the layout here.
    // The caller places the edit, since colour edits share a row with a button.
    auto bindTo = [this](QWidget *parent, auto *edit, const char *name, const QString &caption) {
        parent->layout()->addWidget(ManLabel(parent, "", caption));
        edit->setObjectName(QLatin1String(name));
        edit->SetDataSet(FQM_);
        edit->SetDataField(QLatin1String(name).mid(4));
        edit->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        return edit;
    };
    EDT_TPAR_SELFCHECKOUT_PARAMS_PK = bindTo(
        record, new TNDBEdit(record), "EDT_TPAR_SELFCHECKOUT_PARAMS_PK", QStringLiteral("Código"));
    record->layout()->addWidget(EDT_TPAR_SELFCHECKOUT_PARAMS_PK);
    EDT_TPAR_DESCRICAO =
        bindTo(record, new TNDBEdit(record), "EDT_TPAR_DESCRICAO", QStringLiteral("Descrição"));
    EDT_TPAR_DESCRICAO->SetMaxLength(100);
    record->layout()->addWidget(EDT_TPAR_DESCRICAO);

    auto colour = [this, bindTo](QWidget *group, const char *name, const QString &caption) {
        auto *edit = bindTo(group, new TNDBEdit(group), name, caption);
        edit->SetMaxLength(20);
        auto *row = new QHBoxLayout;
        row->addWidget(edit);
        auto *button = new QPushButton(QStringLiteral("..."), group);
        button->setObjectName(QLatin1String(name) + QStringLiteral("_BTN"));
        row->addWidget(button);
        // QLayout itself has no addLayout, hence the cast. It holds only if the group was given a
        // QVBoxLayout before this lambda is called.
        static_cast<QVBoxLayout *>(group->layout())->addLayout(row);
        connect(button, &QPushButton::clicked, this, [this, edit] {
            edit->setFocus();
            ChooseColor(edit);
        });
        // Left empty: the dialog at once, and the field is required.
        edit->OnValidate = [this, edit](QWidget *) {
            if (edit->Text().trimmed().isEmpty())
                ChooseColor(edit);
            // Still finds the field empty when the dialog was cancelled, or when the record is not
            // being edited and ChooseColor returned without a change.
            TPLForceValidateEmpty(edit);
        };
        return edit;
    };
    auto image = [this, bindTo](QWidget *group, const char *name, const QString &caption) {
        auto *edit = bindTo(group, new TNKeyDBEdit(group), name, caption);
        edit->SetKeyProvider(KP_IMAGEM);
        edit->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
        edit->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
        edit->OnValidate = [this](QWidget *s) { TPLValidateKeyExist(s); };
        group->layout()->addWidget(edit);
        return edit;
    };
    auto *self = ManNamed(new QGroupBox(QStringLiteral("Configurações para SelfCheckout"), record),
                          "GRP_SELF");
    // The layout has to be set before the colour and image calls below, which add their widgets
    // through group->layout().
    self->setLayout(new QVBoxLayout);
    record->layout()->addWidget(self);
    EDT_TPAR_COR_DEFAULT_1 =
        colour(self, "EDT_TPAR_COR_DEFAULT_1", QStringLiteral("Cor Principal"));
    EDT_TPAR_COR_DEFAULT_2 =
        colour(self, "EDT_TPAR_COR_DEFAULT_2", QStringLiteral("Cor dos Botões"));
    EDT_TPAR_COR_DEFAULT_3 =
        colour(self, "EDT_TPAR_COR_DEFAULT_3", QStringLiteral("Cor de Sombra dos Botões"));
    EDT_TPAR_LOGO_CLIENTE_1_FK =
        image(self, "EDT_TPAR_LOGO_CLIENTE_1_FK", QStringLiteral("Logo Abrir Venda"));
    EDT_TPAR_LOGO_CLIENTE_2_FK =
        image(self, "EDT_TPAR_LOGO_CLIENTE_2_FK", QStringLiteral("Logo Principal"));
    EDT_TPAR_IMG_AGRADECIMENTO_FK =
        image(self, "EDT_TPAR_IMG_AGRADECIMENTO_FK", QStringLiteral("Logo Agradecimento"));
    // The edit stays bound although its panel is hidden. Its column gets its value from the
    // BeforePost hook in NFormCreate, which copies the main logo.
    auto *companyPanel = ManNamed(new QWidget(self), "PNL_LOGO_EMPRESA");
    companyPanel->setLayout(new QVBoxLayout);
    EDT_TPAR_LOGO_EMPRESA_FK =
        image(companyPanel, "EDT_TPAR_LOGO_EMPRESA_FK", QStringLiteral("Logo Empresa"));
    self->layout()->addWidget(companyPanel);
    companyPanel->hide(); // always the main logo

    auto *as = ManNamed(new QGroupBox(QStringLiteral("Configurações para Autosserviço"), record),
                        "GRP_AUTOSSERVICO");
    as->setLayout(new QVBoxLayout);
    record->layout()->addWidget(as);
    EDT_TPAR_AS_COR_DEFAULT_1 =
        colour(as, "EDT_TPAR_AS_COR_DEFAULT_1", QStringLiteral("Cor Principal"));
    EDT_TPAR_AS_COR_DEFAULT_2 =
        colour(as, "EDT_TPAR_AS_COR_DEFAULT_2", QStringLiteral("Cor do Descanso de Tela"));
    EDT_TPAR_AS_IMG_FUNDO_FK =
        image(as, "EDT_TPAR_AS_IMG_FUNDO_FK", QStringLiteral("Imagem Tela Caixa Livre"));
    EDT_TPAR_AS_IMG_FUNDO_2_FK =
        image(as, "EDT_TPAR_AS_IMG_FUNDO_2_FK", QStringLiteral("Imagem Tela Próximo Caixa"));
    EDT_TPAR_AS_IMG_MERCADORIA_FK =
        image(as, "EDT_TPAR_AS_IMG_MERCADORIA_FK", QStringLiteral("Imagem Mercadoria"));
    EDT_TPAR_AS_COR_FONT_1 =
        colour(as, "EDT_TPAR_AS_COR_FONT_1", QStringLiteral("Fonte Principal"));
    EDT_TPAR_AS_COR_FONT_2 = colour(as, "EDT_TPAR_AS_COR_FONT_2", QStringLiteral("Fonte Total"));

    // The stores of the shown configuration.
    QRY_UNIDADES = ManNamed(new TNQuery(GetDatabase(), SQL_UNIDADES, this), "QRY_UNIDADES");
    PNL_UNIDADES = ManNamed(
        new QGroupBox(
            QStringLiteral("Seleção de Unidades que Receberão essa Configuração de Cores"), record),
        "PNL_UNIDADES");
    auto *stores = new QVBoxLayout(PNL_UNIDADES);
    GRID_UNIDADES = ManNamed(new TNDBGrid(PNL_UNIDADES), "GRID_UNIDADES");
    GRID_UNIDADES->SetDataSet(QRY_UNIDADES);
    GRID_UNIDADES->setMinimumHeight(160);
    stores->addWidget(GRID_UNIDADES);
    // Column 0 is SEL, the first column SQL_UNIDADES selects. Clicks on other columns leave the
    // link alone, so a store can be selected without being changed. Moving SEL in the select would
    // move the tick away from this test.
    connect(GRID_UNIDADES, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == 0)
            ToggleUnidade();
    });
    auto *buttons = new QHBoxLayout;
    BTN_MARCAR_TODOS = ManNamed(new QPushButton(QStringLiteral("&Marcar Todos"), PNL_UNIDADES),
                                "BTN_MARCAR_TODOS");
    BTN_DESMARCAR_TODOS = ManNamed(
        new QPushButton(QStringLiteral("&Desmarcar Todos"), PNL_UNIDADES), "BTN_DESMARCAR_TODOS");
    buttons->addWidget(BTN_MARCAR_TODOS);
    buttons->addWidget(BTN_DESMARCAR_TODOS);
    buttons->addStretch();
    stores->addLayout(buttons);
    connect(BTN_MARCAR_TODOS, &QPushButton::clicked, this, [this] { MarkAll(true); });
    connect(BTN_DESMARCAR_TODOS, &QPushButton::clicked, this, [this] { MarkAll(false); });
    record->layout()->addWidget(PNL_UNIDADES);
    // Hidden until SetMode finds a configuration to show the stores for.
    PNL_UNIDADES->hide();

    // Enter on a store row ticks it.
    TakeKeys([this](int key, Qt::KeyboardModifiers) {
        // Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter, so both are
        // tested. The focus test leaves Enter in the other edits to its usual handling.
        if (focusWidget() != GRID_UNIDADES || (key != Qt::Key_Return && key != Qt::Key_Enter))
            return false;
        ToggleUnidade();
        return true;
    });
}

void TManConfiguracaoSelf::NFormCreate()
{
    TTPLManForm::NFormCreate();
    // Runs at each post, so the company logo follows the main logo even when the latter is changed
    // later.
    FMan.Before(&TNQuery::BeforePost, FHandlers.Guard([](TNQuery &q) {
        q.FieldByName(QStringLiteral("TPAR_LOGO_EMPRESA_FK"))
            ->SetValue(q.FieldByName(QStringLiteral("TPAR_LOGO_CLIENTE_2_FK"))->Value());
    }));
    // The links go with the configuration, in the delete's own transaction.
    FMan.After(&TNQuery::BeforeDelete, FHandlers.Guard([this](TNQuery &) {
        // The key is put into the text now, while the row to be deleted is still current; once it
        // is gone, configuration() would answer for another row or return 0. The value is an
        // integer, so it needs no quoting.
        PreSQL() << QStringLiteral("delete from TPAR_SELF_UNIDADES where tpar_self_fk_pk = %1")
                        .arg(configuration());
    }));
    // A cancelled change must not leave the queued link delete behind, where a later save could
    // still carry it out.
    FMan.Before(&TNQuery::AfterCancel, FHandlers.Guard([this](TNQuery &) { PreSQL().clear(); }));
}

// Returns the key of the open record, or 0 when the query is closed or empty. Callers treat 0 as
// "no configuration" and then neither show nor change links.
int TManConfiguracaoSelf::configuration() const
{
    return FQM_->Active() && !FQM_->IsEmpty()
               ? FQM_->FieldByName(QStringLiteral("TPAR_SELFCHECKOUT_PARAMS_PK"))->AsInteger()
               : 0;
}

void TManConfiguracaoSelf::SearchRecord()
{
    TTPLManForm::SearchRecord();
    // An empty code is reported here with its own message, which leaves SAbrir for codes that are
    // not numbers or have no row.
    TPLForceValidateEmpty(EDT_CONSULTA_CONF_SELF);
    bool ok = false;
    const qlonglong code = EDT_CONSULTA_CONF_SELF->Text().trimmed().toLongLong(&ok);
    if (ok && OpenQuery(*FQM_, QVariantList{code}))
        return;
    // Closing must come before the raise, which leaves the method. The form then shows no record
    // instead of a leftover one.
    FQM_->Close();
    RaiseValidationIf(SAbrir, true, EDT_CONSULTA_CONF_SELF);
}

void TManConfiguracaoSelf::UpdateButtons()
{
    TTPLManForm::UpdateButtons();
    FPrintButton->setEnabled(false);
}

// Shows the store list for mode 2 with a record open and hides it otherwise. The base call goes
// first, so that configuration() is asked after the base has finished its own switch. Closing the
// query in the other modes also disables ToggleUnidade and MarkAll, which both return when it is
// not active.
void TManConfiguracaoSelf::SetMode(quint8 mode)
{
    TTPLManForm::SetMode(mode);
    const bool browse = mode == 2 && configuration() != 0;
    PNL_UNIDADES->setVisible(browse);
    if (browse)
        LoadUnidades();
    else
        QRY_UNIDADES->Close();
}

void TManConfiguracaoSelf::ChooseColor(TNDBEdit *edit)
{
    QColorDialog dialog(this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // The editing test stands first, so the dialog does not open at all on a record that cannot
    // take the value.
    if (!FQM_->IsEditing() || Zemora::execModal(dialog) != QDialog::Accepted)
        return;
    // Writes to the field and not to the edit's text, so the record query itself holds the new
    // colour when it is posted.
    FQM_->FieldByName(edit->DataField())->SetValue(SelfColorText(dialog.selectedColor()));
}

// Checks the required fields again before saving, whether or not the user visited them. The order
// decides which problem is reported first: description, self-checkout colours and images, then the
// self-service group. The company logo is not checked because the user cannot reach it and it is
// copied from EDT_TPAR_LOGO_CLIENTE_2_FK, which is.
void TManConfiguracaoSelf::BeforeApply(TNQuery *dataSet)
{
    TTPLManForm::BeforeApply(dataSet);
    TPLForceValidateEmpty(EDT_TPAR_DESCRICAO);
    for (TNDBEdit *e : {EDT_TPAR_COR_DEFAULT_1, EDT_TPAR_COR_DEFAULT_2, EDT_TPAR_COR_DEFAULT_3})
        TPLForceValidateEmpty(e);
    for (TNKeyDBEdit *e :
         {EDT_TPAR_LOGO_CLIENTE_1_FK, EDT_TPAR_LOGO_CLIENTE_2_FK, EDT_TPAR_IMG_AGRADECIMENTO_FK})
        TPLForceValidateKeyExist(e);
    for (TNDBEdit *e : {EDT_TPAR_AS_COR_FONT_1, EDT_TPAR_AS_COR_FONT_2})
        TPLForceValidateEmpty(e);
    TPLForceValidateKeyExist(EDT_TPAR_AS_IMG_MERCADORIA_FK);
    for (TNDBEdit *e : {EDT_TPAR_AS_COR_DEFAULT_1, EDT_TPAR_AS_COR_DEFAULT_2})
        TPLForceValidateEmpty(e);
    TPLForceValidateKeyExist(EDT_TPAR_AS_IMG_FUNDO_FK);
    TPLForceValidateKeyExist(EDT_TPAR_AS_IMG_FUNDO_2_FK);
}

bool TManConfiguracaoSelf::FillAuditInfo(TArchLogInfo &info)
{
    info.ObjectText = QStringLiteral("Configuração Self-Checkout");
    info.Module = QStringLiteral("Faturamento");
    return true;
}

void TManConfiguracaoSelf::LoadUnidades()
{
    // The current store is remembered before the close, because its field can no longer be read
    // afterwards. It stays invalid when the list was closed or empty, and the Locate at the end is
    // then skipped.
    const QVariant current =
        QRY_UNIDADES->Active() && !QRY_UNIDADES->IsEmpty()
            ? QRY_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->Value()
            : QVariant();
    QRY_UNIDADES->Close();
    QRY_UNIDADES->SetParam(QStringLiteral("CONFIGURACAO"), configuration());
    QRY_UNIDADES->Open();
    // The constructor defines no fields for this query, so the labels are set once it is open, and
    // again after each reload.
    QRY_UNIDADES->FieldByName(QStringLiteral("SEL"))->SetDisplayLabel(QStringLiteral("Sel."));
    QRY_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))
        ->SetDisplayLabel(QStringLiteral("Und."));
    QRY_UNIDADES->FieldByName(QStringLiteral("TUND_FANTASIA"))
        ->SetDisplayLabel(QStringLiteral("Fantasia"));
    QRY_UNIDADES->FieldByName(QStringLiteral("TUND_CNPJ"))
        ->SetDisplayLabel(QStringLiteral("C.N.P.J."));
    if (current.isValid())
        QRY_UNIDADES->Locate(QStringLiteral("TUND_UNIDADE_PK"), current);
}

// Asks the database anew each time instead of using the loaded list, which knows nothing of other
// configurations. With configuration 3 shown, a store linked to 5 gives 5, while one linked only
// to 3, or to none, gives 0.
int TManConfiguracaoSelf::otherConfiguration(int unit)
{
    TNQuery other(GetDatabase(), SQL_OUTRA);
    other.SetParam(QStringLiteral("UNIDADE"), unit);
    other.SetParam(QStringLiteral("CONFIGURACAO"), configuration());
    other.Open();
    return other.IsEmpty() ? 0 : other.Fields(0)->AsInteger();
}

// Both statements take the same two parameters, so one call serves either. Each link has its own
// transaction: when one fails during MarkAll, that store alone is affected and the loop goes on.
// Callers must reload the list to learn the result, since nothing is returned.
void TManConfiguracaoSelf::link(bool insert, int unit)
{
    TNSession &session = *GetDatabase();
    try {
        TNTransaction transaction(session);
        session.ExecSQL(
            insert ? SQL_LINK_INSERT : SQL_LINK_DELETE,
            {{QStringLiteral("CONFIGURACAO"), configuration()}, {QStringLiteral("UNIDADE"), unit}});
        transaction.commit();
    } catch (const std::exception &) {
        // An existing pair or a store taken meanwhile: the list read next shows the truth.
    }
}

// Flips the link of the current store and reloads the list. It does nothing without an open list,
// a current store, a configuration or the right to change the record.
void TManConfiguracaoSelf::ToggleUnidade()
{
    if (!QRY_UNIDADES->Active() || QRY_UNIDADES->IsEmpty() || configuration() == 0 ||
        !MayChangeRecord())
        return;
    const int unit = QRY_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsInteger();
    // Tested before the tick is read, so a store held by another configuration stops here
    // whichever way it would be flipped.
    RaiseValidationIf(SOutraConfiguracao, otherConfiguration(unit) != 0, GRID_UNIDADES);
    // A row showing "[ X ]" leads to a delete, any other text to an insert.
    const bool marked = QRY_UNIDADES->FieldByName(QStringLiteral("SEL"))->AsString() == Marcada;
    link(!marked, unit);
    LoadUnidades();
}

// Links or unlinks the listed stores one by one, with a single reload at the end instead of one
// per store.
void TManConfiguracaoSelf::MarkAll(bool mark)
{
    if (!QRY_UNIDADES->Active() || configuration() == 0 || !MayChangeRecord())
        return;
    // The store numbers are collected first, so the list is not being walked while the links
    // change.
    QList<int> units;
    for (QRY_UNIDADES->First(); !QRY_UNIDADES->Eof(); QRY_UNIDADES->Next())
        units << QRY_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsInteger();
    for (int unit : std::as_const(units))
        if (!mark || otherConfiguration(unit) == 0)
            link(mark, unit);
    LoadUnidades();
}
