/*
 * Exports cell-phone insurance sales as fixed-width text files, one for each SAP centre, and
 * stamps the exported sales with the time of the export. The selection panel supplies the units,
 * the period and the sent/unsent filter; confirming it opens the query whose rows fill the grid,
 * and those same rows are what the export button writes. For a centre the header, the details and
 * the trailer must be built in that order, because they share a sequence number and a record count
 * held in members. The file is written before its sales are stamped, and the stamp is what the
 * sent/unsent filter later tests. Amounts are worked in whole hundredths, and one that does not
 * fit its field stops that centre's file.
 */
#include "fiscal_reports/man_exporta_segcel.h"

#include "core/clock.h"
#include "core/common/ncurrency.h"
#include "core/common/nencoding.h"
#include "core/common/nfiles.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/modules/dm_usrlog.h"
#include "shell/utils/zemorautils.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/ndbselection.h"
#include "ui/prefs/nlogcontrol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Insurance sales with their items, goods, SAP centre and insured customer; the period and the
// selection's conditions are added.
const QString SQL_FQS = QStringLiteral(
    "SELECT TTRANSACAO.ID_PK, TTRANSACAO_ITEM.ID_PK AS ID_ITEM, TLOJA_SAP.LOJA_SAP_PK AS CENTRO, "
    "TTRANSACAO.NUMERO_LOJA_UK AS LOJA, "
    "TTRANSACAO_CLIENTE_SEGCEL.NOME AS NOME_CLIENTE, "
    "SUBSTR(TMER_MERCADORIA.TMER_NOME, 1, 45) AS DESCRICAO, "
    "TTRANSACAO.NUMERO_TRANSACAO_UK AS PEDIDO, TTRANSACAO.VALOR_LIQUIDO AS TOT_PEDIDO, "
    "TTRANSACAO.VENDEDOR AS COD_VENDEDOR, TTRANSACAO_ITEM.EAN AS COD_SAP, "
    "TTRANSACAO_ITEM.SEGCEL_VALOR_PRODUTO AS VALOR_PRODUTO, "
    "TTRANSACAO_ITEM.VALOR_TOTAL AS VALOR_SEGURO, "
    "SUBSTR(TTRANSACAO_ITEM.SEGCEL_NSERIE, 1, 15) AS NUMERO_SERIE, "
    "SUBSTR(TTRANSACAO_CLIENTE_SEGCEL.CEP::VARCHAR, 1, 8) AS CEP, "
    "SUBSTR(TTRANSACAO_CLIENTE_SEGCEL.ENDERECO, 1, 40) AS ENDERECO, "
    "TTRANSACAO_CLIENTE_SEGCEL.BAIRRO, TTRANSACAO_CLIENTE_SEGCEL.NUM_DOCUMENTO, "
    "SUBSTR(TTRANSACAO_CLIENTE_SEGCEL.FONE_DDD, 1, 4) AS FONE_DDD, "
    "SUBSTR(TTRANSACAO_CLIENTE_SEGCEL.FONE_PREFIXO, 1, 5) AS FONE_PREFIXO, "
    "SUBSTR(TTRANSACAO_CLIENTE_SEGCEL.FONE_SUFIXO, 1, 5) AS FONE_SUFIXO, "
    "SUBSTR(TTRANSACAO_CLIENTE_SEGCEL.TIPO_PESSOA, 1, 1) AS TIPO_PESSOA, "
    "TTRANSACAO_CLIENTE_SEGCEL.CIDADE, "
    "SUBSTR(TTRANSACAO_CLIENTE_SEGCEL.UF, 1, 2) AS UF, "
    "SUBSTR(TTRANSACAO_CLIENTE_SEGCEL.NUMERO, 1, 10) AS NUMERO, TTRANSACAO.SEGCEL_DATA_EXP, "
    "TTRANSACAO_ITEM.CODIGO_PRIMARIO_UK AS CODIGO, TTRANSACAO.SEGCEL_CUPOM_ORIGEM AS CUPOM, "
    "TTRANSACAO_ITEM.SEGCEL_SEQUENCIAL AS SEQUENCIAL, "
    "TTRANSACAO.DATA_HORA_TRANSACAO_UK::DATE AS DATA_PEDIDO "
    "FROM TTRANSACAO "
    "JOIN TTRANSACAO_ITEM ON (TTRANSACAO_ITEM.TRANSACAO_FK_UK = TTRANSACAO.ID_PK) "
    "JOIN TMER_MERCADORIA ON (TMER_MERCADORIA.TMER_CODIGO_PRI_PK = "
    "TTRANSACAO_ITEM.CODIGO_PRIMARIO_UK AND TMER_MERCADORIA.TMER_CODIGO_SEC_PK = "
    "TTRANSACAO_ITEM.CODIGO_SECUNDARIO_UK) "
    "JOIN TLOJA_SAP ON (TLOJA_SAP.LOJA_ZEMORA_UK = TTRANSACAO.NUMERO_LOJA_UK) "
    "JOIN TTRANSACAO_CLIENTE_SEGCEL ON (TTRANSACAO_CLIENTE_SEGCEL.TRANSACAO_FK_UK = "
    "TTRANSACAO.ID_PK) "
    "WHERE TTRANSACAO.TIPO = 'SC' AND TTRANSACAO.CANCELADA = 'N' AND "
    "TTRANSACAO.INTEGRADA = 'S' AND TTRANSACAO.DATA_HORA_TRANSACAO_UK::DATE BETWEEN "
    ":DATA_INI AND :DATA_FIN");
// Stamps the sale as a whole, not its items. The filter on the selection panel tests this column
// for null, so a stamped sale moves from "B - Não Enviado" to "C - Já Enviado" the next time the
// query is opened.
const QString SQL_STAMP =
    QStringLiteral("UPDATE TTRANSACAO SET SEGCEL_DATA_EXP = LOCALTIMESTAMP WHERE ID_PK = :ID_PK");

const QString SNenhumaUnidade = QStringLiteral("Nenhuma unidade de negócios foi selecionada.");
const QString SObrigatorio = QStringLiteral("O preenchimento deste campo é obrigatório.");
const QString SDiretorio = QStringLiteral("Diretório não Encontrado.");
const QString STotal = QStringLiteral("Total de Seguros: ");
const QString SExportacaoSeguro = QStringLiteral("Exportação de Seguro de Celular");
const QString SGerando = QStringLiteral("Gerando Arquivo de exportação");
const QString SErroExportacao = QStringLiteral("Erro ao executar a exportação do seguro: Erro:");
const QString SGerado = QStringLiteral("Arquivo(s) de exportação gerado. Salvo(s) em: ");
const QString SCaption = QStringLiteral("Exportação de Seguro de Celular");
// Characters in a line, without its line end. The detail record is checked against this at run
// time; the header and the trailer reach it only through the sum of their field widths, so a
// change here needs their filler widths changed too.
constexpr int RecordWidth = 722;

// Lays `text` out in a field of `width`, on the right side when `right` is set and on the left
// otherwise, with `pad` filling the rest. The record layouts add up only if the result has exactly
// `width` characters.
QString fit(const QString &text, int width, bool right, QChar pad = QLatin1Char(' '))
{
    QString result;
    FitText(text, width, right ? 2 : 0, result, pad);
    return result;
}

// Right-aligned with zeros in front: "7" in a width of 4 gives "0007". Meant for digits without a
// sign, since the zeros would go in front of a minus.
QString zeros(const QString &text, int width)
{
    return fit(text, width, true, QLatin1Char('0'));
}

// `numerator` / `denominator` rounded half away from zero (denominator > 0), worked in 128
// bits; the quotient of the amounts here is never wider than its numerator's amount.
qint64 divRound(__int128 numerator, qint64 denominator)
{
    // The sign is taken off first and put back at the end, so that halves move away from zero on
    // both sides. Adding half the divisor is done in doubled terms to stay in integers: 250 / 100
    // gives (500 + 100) / 200 = 3, 249 / 100 gives 598 / 200 = 2, and -250 / 100 gives -3.
    const int sign = numerator < 0 ? -1 : 1;
    const __int128 n = numerator * sign;
    return qint64((2 * n + denominator) / (2 * __int128(denominator))) * sign;
}

// Hundredths of an amount, rounded half away from zero.
qint64 cents(TCurrency value)
{
    // Scale / 100 is the number of scaled units in one hundredth, so the division leaves whole
    // hundredths: an amount of 12.345 becomes 1235.
    return divRound(value.Scaled(), TCurrency::Scale / 100);
}

// An amount field of a detail record: `hundredths` of `amount` zero-filled to `width` digits.
// An amount the field cannot hold (more digits, or below zero) is refused with the record
// named, never cut.
QString amountField(TCurrency amount, qint64 hundredths, int width, const QString &what,
                    const QString &record)
{
    const QString digits = QString::number(hundredths);
    // The check runs on the plain digits, before the padding. A width of 10 holds up to 9999999999
    // hundredths, that is 99,999,999.99. The message is stored as UTF-8 by toStdString, and
    // GenerateInsuranceFiles reads it back as UTF-8 to show it.
    if (hundredths < 0 || digits.size() > width)
        throw std::runtime_error(QStringLiteral("O %1 %2 %3 não cabe no campo de %4 dígitos do "
                                                "arquivo.")
                                     .arg(what, amount.ToText(2, true), record)
                                     .arg(width)
                                     .toStdString());
    return zeros(digits, width);
}

} // namespace

// Sets up the query's fields, order and parameters first, then the controls of the selection
// panel, the folder field and the export button. The handlers capture `this` and read the edits
// through members when they run, not here, so OnSetParams may name date edits that are created
// further down.
TManExportaSegCel::TManExportaSegCel(QWidget *owner) : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("ManExportaSegCel"));
    setWindowTitle(SCaption);
    FUseLocalParams = true;

    FQS_->SetSQL(SQL_FQS);
    // Declares one column of the query. An empty caption hides it from the grid, but the field
    // still exists and BuildInsuranceDetails reads it by name, so a hidden column is not a spare
    // one. The names must match the aliases in SQL_FQS, and the text sizes follow the SUBSTR
    // lengths there.
    auto add = [this](const char *name, TNFieldType type, int size, const char *origin,
                      const QString &caption) {
        TNField *f = FQS_->AddField(QLatin1String(name), type, size);
        f->SetOrigin(QLatin1String(origin));
        if (caption.isEmpty())
            f->SetVisible(false);
        else
            f->SetDisplayLabel(caption);
        if (type == TNFieldType::Currency)
            f->SetDisplayFormat(QStringLiteral(",0.00"));
    };
    using T = TNFieldType;
    add("ID_PK", T::LargeInt, 0, "TTRANSACAO.ID_PK", {});
    add("ID_ITEM", T::LargeInt, 0, "TTRANSACAO_ITEM.ID_PK", {});
    add("CENTRO", T::Integer, 0, "TLOJA_SAP.LOJA_SAP_PK", {});
    add("LOJA", T::Integer, 0, "TTRANSACAO.NUMERO_LOJA_UK", QStringLiteral("Loja"));
    add("NOME_CLIENTE", T::String, 100, "TTRANSACAO_CLIENTE_SEGCEL.NOME",
        QStringLiteral("Nome do Cliente"));
    add("DESCRICAO", T::String, 45, "TMER_MERCADORIA.TMER_NOME",
        QStringLiteral("Descricao do Produto"));
    add("PEDIDO", T::Integer, 0, "TTRANSACAO.NUMERO_TRANSACAO_UK", QStringLiteral("Pedido"));
    add("TOT_PEDIDO", T::Currency, 0, "TTRANSACAO.VALOR_LIQUIDO", {});
    add("COD_VENDEDOR", T::Integer, 0, "TTRANSACAO.VENDEDOR", QStringLiteral("Código do Vendedor"));
    add("COD_SAP", T::LargeInt, 0, "TTRANSACAO_ITEM.EAN", {});
    add("VALOR_PRODUTO", T::Currency, 0, "TTRANSACAO_ITEM.SEGCEL_VALOR_PRODUTO",
        QStringLiteral("Valor do Produto"));
    add("VALOR_SEGURO", T::Currency, 0, "TTRANSACAO_ITEM.VALOR_TOTAL",
        QStringLiteral("Valor do Seguro"));
    add("NUMERO_SERIE", T::String, 15, "TTRANSACAO_ITEM.SEGCEL_NSERIE", {});
    add("CEP", T::String, 8, "TTRANSACAO_CLIENTE_SEGCEL.CEP", {});
    add("ENDERECO", T::String, 40, "TTRANSACAO_CLIENTE_SEGCEL.ENDERECO", {});
    add("BAIRRO", T::String, 60, "TTRANSACAO_CLIENTE_SEGCEL.BAIRRO", {});
    add("NUM_DOCUMENTO", T::String, 20, "TTRANSACAO_CLIENTE_SEGCEL.NUM_DOCUMENTO",
        QStringLiteral("Número do Documento"));
    add("FONE_DDD", T::String, 4, "TTRANSACAO_CLIENTE_SEGCEL.FONE_DDD", {});
    add("FONE_PREFIXO", T::String, 5, "TTRANSACAO_CLIENTE_SEGCEL.FONE_PREFIXO", {});
    add("FONE_SUFIXO", T::String, 5, "TTRANSACAO_CLIENTE_SEGCEL.FONE_SUFIXO", {});
    add("TIPO_PESSOA", T::String, 1, "TTRANSACAO_CLIENTE_SEGCEL.TIPO_PESSOA", {});
    add("CIDADE", T::String, 60, "TTRANSACAO_CLIENTE_SEGCEL.CIDADE", QStringLiteral("Cidade"));
    add("UF", T::String, 2, "TTRANSACAO_CLIENTE_SEGCEL.UF", {});
    add("NUMERO", T::String, 10, "TTRANSACAO_CLIENTE_SEGCEL.NUMERO", {});
    add("SEGCEL_DATA_EXP", T::DateTime, 0, "TTRANSACAO.SEGCEL_DATA_EXP", {});
    add("CODIGO", T::Integer, 0, "TTRANSACAO_ITEM.CODIGO_PRIMARIO_UK", {});
    add("CUPOM", T::Integer, 0, "TTRANSACAO.SEGCEL_CUPOM_ORIGEM", {});
    add("SEQUENCIAL", T::Integer, 0, "TTRANSACAO_ITEM.SEGCEL_SEQUENCIAL", {});
    add("DATA_PEDIDO", T::Date, 0, "TTRANSACAO.DATA_HORA_TRANSACAO_UK", {});
    // By store; within a store by sale and item, so that the files come out the same each time.
    FKO_->KeyList().Strings() = {
        QStringLiteral("0=TTRANSACAO.NUMERO_LOJA_UK:TTRANSACAO.ID_PK:TTRANSACAO_ITEM.ID_PK")};
    // An open names a renamed column's origin after its new name: the columns keep theirs, which
    // the order key refers to.
    QHash<QString, QString> origins;
    // Collected after the last field is added, since a field missing from the map would not get
    // its origin back after an open.
    for (const TNField *f : FQS_->FieldList())
        origins.insert(f->FieldName(), f->Origin());
    // The map is captured by value because the handler runs long after this constructor's local
    // variable is gone.
    FHandlers.Chain(FQS_->AfterOpen, TTPLHandlerScope::TRun::Before, [origins](TNQuery &q) {
        for (TNField *f : q.FieldList())
            if (origins.contains(f->FieldName()))
                f->SetOrigin(origins.value(f->FieldName()));
    });
    // Fills the period each time the parameters are asked for, from the text then in the edits.
    // Text that is not a valid dd/MM/yyyy date goes as null, and a BETWEEN with a null bound
    // matches no row, so a bad date gives an empty result and not an unbounded one.
    FKO_->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        auto date = [](TNDateEdit *edit) {
            const QDate d = QDate::fromString(edit->Text().trimmed(), QStringLiteral("dd/MM/yyyy"));
            return d.isValid() ? QVariant(d) : QVariant();
        };
        q.SetParam(QStringLiteral("DATA_INI"), date(EDT_DATA_INICIAL));
        q.SetParam(QStringLiteral("DATA_FIN"), date(EDT_DATA_FINAL));
    };

    TAG_TIPO_SEGCEL = new TNTagProvider(this);
    TAG_TIPO_SEGCEL->setObjectName(QStringLiteral("TAG_TIPO_SEGCEL"));
    // GetWhereClause compares the edit's text with the letters B and C of this list; a letter
    // changed here must be changed there as well. A, like any other text, adds no condition.
    TAG_TIPO_SEGCEL->TagList().Strings() = {QStringLiteral("A - Todos"),
                                            QStringLiteral("B - Não Enviado"),
                                            QStringLiteral("C - Já Enviado")};

    // Selection panel.
    QLayout *sel = FSelContent->layout();
    auto label = [](QWidget *parent, const QString &text) { return new QLabel(text, parent); };
    // Gives the edit its object name and routes its before-exit event to the form's common
    // handler, which can change the flag it receives by reference.
    auto hook = [this](TNLineEdit *edit, const char *name) {
        edit->setObjectName(QLatin1String(name));
        edit->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    };
    sel->addWidget(label(FSelContent, QStringLiteral("Unidades")));
    EDT_SELECAO_UNIDADES = new TNTagEdit(FSelContent);
    hook(EDT_SELECAO_UNIDADES, "EDT_SELECAO_UNIDADES");
    // The unit tag list lives in a shared data module that may not exist; the edit then simply has
    // no provider.
    if (DM_TAG)
        EDT_SELECAO_UNIDADES->SetTagProvider(DM_TAG->TAG_TIPO_SELECAO_M);
    EDT_SELECAO_UNIDADES->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_SELECAO_UNIDADES->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
    EDT_SELECAO_UNIDADES->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    EDT_SELECAO_UNIDADES->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
    // Leaving the field shows or hides the unit list at once; ValidatePanel does the same again
    // before it relies on the list.
    EDT_SELECAO_UNIDADES->OnExit = [this](QWidget *) { unitSelectionChanged(); };
    sel->addWidget(EDT_SELECAO_UNIDADES);

    PNL_UNIDADE = new TNPanel(FSelContent);
    PNL_UNIDADE->setObjectName(QStringLiteral("PNL_UNIDADE"));
    auto *units = new QVBoxLayout(PNL_UNIDADE);
    units->addWidget(label(PNL_UNIDADE, QStringLiteral("Unidade")));
    EDT_UNIDADE = new TNKeyEdit(PNL_UNIDADE);
    hook(EDT_UNIDADE, "EDT_UNIDADE");
    EDT_UNIDADE->SetKeyProvider(FKeyUnit);
    EDT_UNIDADE->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_UNIDADE->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    // A unit typed here is a way to add to the list: once its key passes the check it goes into
    // DBS_UNIDADE, which is what the query's condition is built from. An empty edit adds nothing,
    // so the field can be left blank after the last unit.
    EDT_UNIDADE->OnValidate = [this](QWidget *s) {
        TPLValidateKeyExist(s);
        if (!EDT_UNIDADE->Text().trimmed().isEmpty())
            DBS_UNIDADE->AddKey(EDT_UNIDADE);
    };
    units->addWidget(EDT_UNIDADE);
    DBS_UNIDADE = new TNDBSelection(PNL_UNIDADE);
    DBS_UNIDADE->setObjectName(QStringLiteral("DBS_UNIDADE"));
    DBS_UNIDADE->SetKeyProvider(FKeyUnit);
    units->addWidget(DBS_UNIDADE);
    sel->addWidget(PNL_UNIDADE);

    sel->addWidget(label(FSelContent, QStringLiteral("Data Inicial")));
    EDT_DATA_INICIAL = new TNDateEdit(FSelContent);
    hook(EDT_DATA_INICIAL, "EDT_DATA_INICIAL");
    EDT_DATA_INICIAL->OnValidate = [this](QWidget *s) { TPLValidateDate(s); };
    sel->addWidget(EDT_DATA_INICIAL);
    sel->addWidget(label(FSelContent, QStringLiteral("Data Final")));
    EDT_DATA_FINAL = new TNDateEdit(FSelContent);
    hook(EDT_DATA_FINAL, "EDT_DATA_FINAL");
    // The range is checked on leaving the final date only. An initial date changed afterwards is
    // compared with it in ValidatePanel.
    EDT_DATA_FINAL->OnValidate = [this](QWidget *s) {
        TPLForceValidateDate(s);
        ValidateDateRange(EDT_DATA_INICIAL, EDT_DATA_FINAL);
    };
    sel->addWidget(EDT_DATA_FINAL);
    sel->addWidget(label(FSelContent, QStringLiteral("Tipo")));
    EDT_TIPO = new TNTagEdit(FSelContent);
    hook(EDT_TIPO, "EDT_TIPO");
    EDT_TIPO->SetTagProvider(TAG_TIPO_SEGCEL);
    EDT_TIPO->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_TIPO->OnValidate = [this](QWidget *s) { TPLValidateTag(s); };
    EDT_TIPO->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    EDT_TIPO->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
    sel->addWidget(EDT_TIPO);

    LBL_QTDE_SEGURO = label(FSelContent, QString());
    LBL_QTDE_SEGURO->setObjectName(QStringLiteral("LBL_QTDE_SEGURO"));
    sel->addWidget(LBL_QTDE_SEGURO);
    GRD_SEGUROS = new TNDBGrid(FSelContent);
    GRD_SEGUROS->setObjectName(QStringLiteral("GRD_SEGUROS"));
    // The grid shows the very query that the export walks, so the export moves the grid's current
    // row.
    GRD_SEGUROS->SetDataSet(FQS_);
    GRD_SEGUROS->setMinimumHeight(150);
    sel->addWidget(GRD_SEGUROS);
    BAR_PROGRESSO_ = new QProgressBar(FSelContent);
    BAR_PROGRESSO_->setObjectName(QStringLiteral("BAR_PROGRESSO_"));
    sel->addWidget(BAR_PROGRESSO_);

    // Local parameters.
    FCusContent->layout()->addWidget(
        label(FCusContent, QStringLiteral("Diretório de Destino do Arquivo de Exportação")));
    EDT_DESTINO_ARQUIVO = new TNEdit(FCusContent);
    hook(EDT_DESTINO_ARQUIVO, "EDT_DESTINO_ARQUIVO");
    FCusContent->layout()->addWidget(EDT_DESTINO_ARQUIVO);

    BTN_EXPORTAR = new QPushButton(QStringLiteral("E&xportar"), FButtonsPanel);
    BTN_EXPORTAR->setObjectName(QStringLiteral("BTN_EXPORTAR"));
    // Starts disabled because there is nothing to export before a query is open; Confirm and
    // SetPanelMode enable it.
    BTN_EXPORTAR->setEnabled(false);
    FButtonsPanel->layout()->addWidget(BTN_EXPORTAR);
    connect(BTN_EXPORTAR, &QPushButton::clicked, this, [this] { GenerateInsuranceFiles(); });
}

// Starts with "T" for the units, "A" for the type and today as both ends of the period. The unit
// edit's text is set before unitSelectionChanged, which reads it to decide whether the list is
// shown.
void TManExportaSegCel::InitSelection()
{
    TTPLReportSelectForm::InitSelection();
    EDT_SELECAO_UNIDADES->SetText(QStringLiteral("T"));
    EDT_TIPO->SetText(QStringLiteral("A"));
    const QString today = Clock::today().toString(QStringLiteral("dd/MM/yyyy"));
    EDT_DATA_INICIAL->SetText(today);
    EDT_DATA_FINAL->SetText(today);
    DBS_UNIDADE->Initialize();
    unitSelectionChanged();
    FLG_->RegisterControls({EDT_DESTINO_ARQUIVO});
}

// Only "S" works with a list of units. With any other value the list is emptied as well as hidden,
// so that units picked earlier do not come back unseen if the user returns to "S".
void TManExportaSegCel::unitSelectionChanged()
{
    const bool selected = EDT_SELECAO_UNIDADES->Text().trimmed() == QLatin1String("S");
    PNL_UNIDADE->setVisible(selected);
    if (!selected) {
        EDT_UNIDADE->SetText(QString());
        DBS_UNIDADE->Clear();
    }
}

// Requires an existing folder and writes the path back with a closing slash, because
// GenerateInsuranceFiles puts the file name straight after it. "/tmp/out" becomes "/tmp/out/"; a
// path that already ends in a slash is left as typed.
void TManExportaSegCel::validateFolder()
{
    QString folder = EDT_DESTINO_ARQUIVO->Text().trimmed();
    RaiseValidationIf(SObrigatorio, folder.isEmpty(), EDT_DESTINO_ARQUIVO);
    RaiseValidationIf(SDiretorio, !QFileInfo(folder).isDir(), EDT_DESTINO_ARQUIVO);
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
        EDT_DESTINO_ARQUIVO->SetText(folder);
    }
}

// Panel 2 holds the target folder and panel 0 the selection; other panels get just the base
// class's checks. The selection checks repeat those of the edits' own handlers, so that values set
// by code, or changed after a related field was left, are checked too.
void TManExportaSegCel::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    if (panel == 2) {
        validateFolder();
        return;
    }
    if (panel != 0)
        return;
    TPLForceValidateTag(EDT_SELECAO_UNIDADES);
    // Brings the list in line with the edit before it is tested. Below, "S" with an empty list is
    // refused, which also keeps GetWhereClause from producing an empty "in ()".
    unitSelectionChanged();
    if (EDT_SELECAO_UNIDADES->Text().trimmed() == QLatin1String("S"))
        RaiseValidationIf(SNenhumaUnidade, DBS_UNIDADE->IsEmpty(), EDT_UNIDADE);
    TPLValidateDate(EDT_DATA_INICIAL);
    TPLForceValidateDate(EDT_DATA_FINAL);
    ValidateDateRange(EDT_DATA_INICIAL, EDT_DATA_FINAL);
    TPLValidateTag(EDT_TIPO);
}

// Adds to the base class's conditions. Each piece begins with " AND " because SQL_FQS already has
// its WHERE clause and ends inside it. With units 3 and 7 chosen and type B, the sales are limited
// to those two stores and to a null SEGCEL_DATA_EXP.
void TManExportaSegCel::GetWhereClause(QString &text)
{
    TTPLReportSelectForm::GetWhereClause(text);
    if (EDT_SELECAO_UNIDADES->Text().trimmed() == QLatin1String("S"))
        text += QStringLiteral(" AND TTRANSACAO.NUMERO_LOJA_UK in (") +
                DBS_UNIDADE->GetValueList() + QLatin1Char(')');
    const QString type = EDT_TIPO->Text().trimmed();
    if (type == QLatin1String("B"))
        text += QStringLiteral(" AND TTRANSACAO.SEGCEL_DATA_EXP IS NULL");
    else if (type == QLatin1String("C"))
        text += QStringLiteral(" AND TTRANSACAO.SEGCEL_DATA_EXP IS NOT NULL");
}

bool TManExportaSegCel::hasRows() const
{
    // Active is tested first so that a query not yet opened is never asked whether it is empty.
    return FQS_->Active() && !FQS_->IsEmpty();
}

// Runs after the base class has switched the mode, and allows the export only on the selection
// panel with rows loaded. Confirm applies the same condition, since new rows can arrive without a
// change of panel.
void TManExportaSegCel::SetPanelMode(int panel, bool clear)
{
    TTPLReportSelectForm::SetPanelMode(panel, clear);
    BTN_EXPORTAR->setEnabled(panel == 0 && hasRows());
}

bool TManExportaSegCel::Confirm()
{
    // The grid and the export button take the place of the report.
    const bool found = TTPLCustomSelectForm::Confirm();
    // The count is of query rows, which are sale items: a sale with two insured items counts
    // twice. When nothing is found the label is cleared, so that an earlier total does not remain.
    LBL_QTDE_SEGURO->setText(found ? STotal + QString::number(FQS_->RecordCount()) : QString());
    BTN_EXPORTAR->setEnabled(CurrentPanel() == 0 && hasRows());
    return found;
}

// Draws a new sequence number and keeps it in FSequence for the trailer, so this must run before
// BuildInsuranceTrailer for each file. The widths are 3 + 4 + 8 + 6 + 3 + 30 + 668 = 722, the
// record width; nothing checks the sum at run time.
QString TManExportaSegCel::BuildInsuranceHeader()
{
    FSequence = zeros(QString::number(Clock::random(1000)), 4);
    // The clock is read once, so that the date and the time belong to the same moment even around
    // midnight.
    const QDateTime now = Clock::now();
    return QStringLiteral("HDR") + FSequence + now.toString(QStringLiteral("yyyyMMdd")) +
           now.toString(QStringLiteral("HHmmss")) + fit(QStringLiteral("PAN"), 3, false) +
           zeros(QStringLiteral("1"), 30) + QString(668, QLatin1Char(' '));
}

// Closes the file with the header's FSequence and the number of details in FRecordTotal, so both
// other builders must have run for the same centre. The widths are 3 + 4 + 8 + 6 + 9 + 692 = 722.
QString TManExportaSegCel::BuildInsuranceTrailer()
{
    const QDateTime now = Clock::now();
    return QStringLiteral("TRR") + FSequence + now.toString(QStringLiteral("yyyyMMdd")) +
           now.toString(QStringLiteral("HHmmss")) + zeros(QString::number(FRecordTotal), 9) +
           QString(692, QLatin1Char(' '));
}

// Walks the whole open query and turns the rows of `centre` into detail lines. `sales` receives
// the id of each sale written, for the stamp; `lineBreaks`, which may be null, receives the values
// that lost a line break, under the index of their line. An exception leaves the file unbuilt, as
// the caller writes only after this returns.
QStringList TManExportaSegCel::BuildInsuranceDetails(const QString &centre, QList<qlonglong> &sales,
                                                     QMap<qsizetype, QStringList> *lineBreaks)
{
    QStringList lines;
    // Reset for each centre, so that the trailer counts the records of its own file only.
    FRecordTotal = 0;
    BAR_PROGRESSO_->setRange(0, FQS_->RecordCount());
    BAR_PROGRESSO_->setValue(0);
    // A record is one line: a line break inside a value reads as a blank, and the record keeps
    // the names of the values where one did.
    static const QHash<QString, QString> names = {
        {QStringLiteral("PEDIDO"), QStringLiteral("pedido")},
        {QStringLiteral("LOJA"), QStringLiteral("loja")},
        {QStringLiteral("SEQUENCIAL"), QStringLiteral("item")},
        {QStringLiteral("CUPOM"), QStringLiteral("cupom")},
        {QStringLiteral("COD_VENDEDOR"), QStringLiteral("código do vendedor")},
        {QStringLiteral("NOME_CLIENTE"), QStringLiteral("nome do cliente")},
        {QStringLiteral("FONE_DDD"), QStringLiteral("DDD")},
        {QStringLiteral("FONE_PREFIXO"), QStringLiteral("telefone")},
        {QStringLiteral("FONE_SUFIXO"), QStringLiteral("telefone")},
        {QStringLiteral("ENDERECO"), QStringLiteral("endereço")},
        {QStringLiteral("NUMERO"), QStringLiteral("número")},
        {QStringLiteral("BAIRRO"), QStringLiteral("bairro")},
        {QStringLiteral("CIDADE"), QStringLiteral("cidade")},
        {QStringLiteral("UF"), QStringLiteral("UF")},
        {QStringLiteral("CEP"), QStringLiteral("CEP")},
        {QStringLiteral("TIPO_PESSOA"), QStringLiteral("tipo de pessoa")},
        {QStringLiteral("NUM_DOCUMENTO"), QStringLiteral("documento")},
        {QStringLiteral("COD_SAP"), QStringLiteral("código SAP")},
        {QStringLiteral("DESCRICAO"), QStringLiteral("descrição")},
        {QStringLiteral("NUMERO_SERIE"), QStringLiteral("número de série")}};
    QStringList broken;
    // Reads a field as one line of text and remembers its display name if that changed the value.
    // A name is kept once per record, which matters for the phone: prefix and suffix are both
    // called "telefone". A field without an entry in `names` appears under its lower-case column
    // name.
    auto text = [this, &broken](const char *name) {
        const QString value = FQS_->FieldByName(QLatin1String(name))->AsString();
        const QString one = OneLineValue(value);
        const QString shown = names.value(QLatin1String(name), QString::fromLatin1(name).toLower());
        if (one != value && !broken.contains(shown))
            broken << shown;
        return one;
    };
    // Starts from the first row again because the caller's scan, and the pass for the previous
    // centre, leave the query at its end.
    for (FQS_->First(); !FQS_->Eof(); FQS_->Next()) {
        // Cleared before the first read, so that a note never carries names over from the previous
        // row.
        broken.clear();
        // Compared as text, in the same form in which GenerateInsuranceFiles collected the
        // centres.
        if (text("CENTRO") != centre)
            continue;
        ++FRecordTotal;
        BAR_PROGRESSO_->setValue(FRecordTotal);
        const QDate day = FQS_->FieldByName(QStringLiteral("DATA_PEDIDO"))->AsDate();
        const QString date = day.toString(QStringLiteral("yyyyMMdd"));
        // Amounts in hundredths: the premium, its net part (÷ 1,0738), the tax, and 0,45 % of
        // the net part's hundredths (rounded to 2 decimals, then × 100).
        const TCurrency premium = FQS_->FieldByName(QStringLiteral("VALOR_SEGURO"))->AsCurrency();
        const TCurrency product = FQS_->FieldByName(QStringLiteral("VALOR_PRODUTO"))->AsCurrency();
        const QString record = QStringLiteral("do pedido %1 da loja %2 (item %3)")
                                   .arg(text("PEDIDO"), text("LOJA"), text("SEQUENCIAL"));
        // A premium of 107.38 gives gross 10738, net 1073800 × 100 / 10738 = 10000, tax 738 and
        // rate 10000 × 45 / 100 = 4500. With 10.00, net is 931.27 rounded to 931, the tax 69, and
        // the rate 418.95 rounded to 419.
        const qint64 gross = cents(premium);
        const qint64 net = divRound(__int128(premium.Scaled()) * 100, 10738);
        const qint64 rate = divRound(__int128(net) * 45, 100);
        // Both amounts exist for the text of a refusal; the digits in the file come from the
        // integers. Multiplying hundredths by 100 to get scaled units relies on a scale of 10000.
        const TCurrency netAmount = TCurrency::FromScaled(net * 100);
        const TCurrency rateAmount = TCurrency::FromScaled(rate * 100);
        // In the order of the fields, the premium first.
        QString amounts =
            amountField(premium, gross, 10, QStringLiteral("valor do seguro"), record);
        amounts += amountField(netAmount, net, 10, QStringLiteral("prêmio líquido"), record);
        // The tax is the difference and is not rounded on its own, so that the net part and the
        // tax always add up to the premium in the file.
        amounts += amountField(premium - netAmount, gross - net, 10, QStringLiteral("IOF"), record);
        const QString rateField =
            amountField(rateAmount, rate, 10, QStringLiteral("valor de 0,45 %"), record);
        // The same value fills two consecutive fields, which makes `amounts` five fields of 10, 50
        // characters in all.
        amounts += rateField + rateField;
        const QString device =
            amountField(product, cents(product), 11, QStringLiteral("valor do produto"), record);
        const QString blanks = QString();
        // The fields follow each other without separators, so their order and widths are the
        // format: a field that is widened must be paid for in a filler. A TIPO_PESSOA other than
        // "J", an empty one included, is written as PF. The last date is 366 days after the sale:
        // 20240110 gives 20250110 across a leap day, while 20230110 gives 20240111.
        QString line =
            QStringLiteral("DTE") + QStringLiteral("1") + QStringLiteral("0171") +
            zeros(centre, 15) + QStringLiteral("MORVANE SA     ") + QStringLiteral("01717102") +
            zeros(text("SEQUENCIAL"), 8) + fit(text("CUPOM"), 10, false) +
            zeros(text("COD_VENDEDOR"), 9) + QString(11, QLatin1Char('0')) +
            fit(blanks, 30, false) + fit(text("NOME_CLIENTE"), 30, false) +
            zeros(text("FONE_DDD"), 4) + zeros(text("FONE_PREFIXO") + text("FONE_SUFIXO"), 9) +
            fit(blanks, 38, false) + fit(text("ENDERECO"), 45, false) + zeros(text("NUMERO"), 5) +
            fit(blanks, 15, false) + fit(text("BAIRRO"), 30, false) +
            fit(text("CIDADE"), 30, false) + fit(text("UF"), 2, false) + zeros(text("CEP"), 8) +
            fit(blanks, 40, false) +
            (text("TIPO_PESSOA") == QLatin1String("J") ? QStringLiteral("PJ")
                                                       : QStringLiteral("PF")) +
            zeros(text("NUM_DOCUMENTO"), 15) + QString(17, QLatin1Char('0')) + amounts +
            fit(blanks, 21, false) + fit(blanks, 45, false) + zeros(text("COD_SAP"), 15) +
            fit(text("DESCRICAO"), 35, false) + fit(text("NUMERO_SERIE"), 15, false) + date + date +
            date + day.addDays(366).toString(QStringLiteral("yyyyMMdd")) + device +
            fit(blanks, 8, false) + fit(blanks, 64, false) + fit(blanks, 3, false) +
            fit(blanks, 5, false) + fit(blanks, 14, false);
        // Counted in code points, since a character outside the basic plane takes two places in a
        // QString. A wrong width raises an exception, which the caller reports for this centre
        // before anything is written.
        if (line.toUcs4().size() != RecordWidth) // characters, as the file's bytes
            throw std::logic_error("insurance detail record of a wrong width");
        if (lineBreaks && !broken.isEmpty()) {
            for (QString &value : broken)
                value += QLatin1Char(' ') + record;
            // Taken before the line is added, so the key is the zero-based index this record is
            // about to get in `lines`.
            lineBreaks->insert(lines.size(), broken);
        }
        lines << line;
        const qlonglong sale = FQS_->FieldByName(QStringLiteral("ID_PK"))->AsLargeInt();
        // A sale with several items gives several lines but is stamped once.
        if (!sales.contains(sale))
            sales << sale;
    }
    return lines;
}

// Stamps all the sales of one file in a single transaction, committed only after the last update,
// so that a failure midway does not leave part of a file's sales marked as sent. Called only once
// the file is in place.
void TManExportaSegCel::MarkInsuranceExported(const QList<qlonglong> &sales)
{
    TNSession &session = *GetDatabase();
    TNTransaction transaction(session);
    for (qlonglong sale : sales)
        session.ExecSQL(SQL_STAMP, {{QStringLiteral("ID_PK"), sale}});
    transaction.commit();
}

void TManExportaSegCel::GenerateInsuranceFiles()
{
    // Checked again because the button is used from the selection panel, where the folder may not
    // have been validated yet. It comes before the wait window is shown, so a refusal does not
    // leave that window open.
    validateFolder();
    const QString folder = EDT_DESTINO_ARQUIVO->Text().trimmed();
    Wait.Show(SGerando, false);
    // The distinct centres of the loaded rows, in the order they first appear; each becomes one
    // file, whatever number of stores or sales it has.
    QStringList centres;
    for (FQS_->First(); !FQS_->Eof(); FQS_->Next()) {
        const QString centre = FQS_->FieldByName(QStringLiteral("CENTRO"))->AsString();
        if (!centres.contains(centre))
            centres << centre;
    }
    bool written = false;
    for (const QString &centre : centres) {
        // The name depends on the centre alone, so a later export to the same folder uses the same
        // file name.
        const QString fileName =
            folder + QStringLiteral("SEGURO_CELULAR_") + centre + QStringLiteral(".TXT");
        written = false;
        try {
            // The whole file in place first, then its sales stamped at once; a failed write
            // leaves no file and no stamp, a failed stamp takes the file back, so that no sale
            // counts as sent without its file nor the other way round.
            QStringList lines{BuildInsuranceHeader()};
            QList<qlonglong> sales;
            QMap<qsizetype, QStringList> lineBreaks;
            lines += BuildInsuranceDetails(centre, sales, &lineBreaks);
            lines << BuildInsuranceTrailer();
            // Windows-1252 has one byte per character, which keeps the fields at the same byte
            // positions as character positions. Each line, the trailer too, ends in CR LF.
            QByteArray bytes;
            for (const QString &line : lines)
                bytes += ToWindows1252(line) + "\r\n";
            QString error;
            if (!WriteWholeFile(fileName, bytes, &error))
                throw std::runtime_error(error.toStdString());
            // From here on the file exists, so a failure of the log or of the stamp has to remove
            // it before the error goes on to the outer handler. The log comes before the stamp: if
            // it fails, no sale has been marked yet.
            try {
                // The values that lost a line break named in the client's log (the details
                // follow the header line).
                QStringList notes;
                for (auto b = lineBreaks.cbegin(); b != lineBreaks.cend(); ++b)
                    notes << LineBreakNote(SExportacaoSeguro, fileName, b.key() + 2, b.value());
                if (!AppendClientLog(notes, &error))
                    throw std::runtime_error(error.toStdString());
                MarkInsuranceExported(sales);
            } catch (...) {
                QFile::remove(fileName);
                throw;
            }
            // Written only after the stamp is committed, so the audit does not name an export that
            // was taken back. Without the log module the export goes on unaudited.
            if (DM_USRLOG) {
                TArchLogInfo audit;
                audit.Kind = 0;
                audit.ObjectText = QStringLiteral("Arquivo de Seguro de Celular");
                audit.Code = centre;
                audit.Module = QStringLiteral("Gerencia");
                audit.Instance = windowTitle();
                DM_USRLOG->WriteAudit(audit);
            }
            written = true;
        } catch (const std::exception &e) {
            // The wait window is taken away while the message is open and shown again afterwards,
            // because the loop goes on: one centre's failure does not stop the files of the
            // others.
            Wait.Hide();
            ShowDialog(SErroExportacao + QString::fromUtf8(e.what()), QString(), doOk,
                       diInformation, dbOk);
            Wait.Show(SGerando, false);
        }
    }
    Wait.Hide();
    if (written)
        ShowDialog(SGerado + QLatin1Char('\n') + folder, QStringLiteral("Aviso"), doOk,
                   diInformation, dbOk);
}
