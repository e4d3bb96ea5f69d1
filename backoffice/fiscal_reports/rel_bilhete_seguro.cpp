/*
 * Issues the mobile-phone insurance ticket of one sale, from the operator's choice of unit, date,
 * ECF and coupon to a print preview. Confirming resolves the coupon to a sale key, and that key
 * opens QRY_SEGURO, whose calculated fields turn raw columns into the ticket number, the premium
 * split and the masked texts. BuildTicket then mixes those fields, named as [FIELD] in the layout,
 * with texts and a logo from an INI file. The form keeps one query and one report object and
 * reuses them for each ticket, so the query has to be open on the new sale before the report is
 * built, and the report built before the preview shows it.
 */
#include "fiscal_reports/rel_bilhete_seguro.h"

#include "core/clock.h"
#include "core/common/ncurrency.h"
#include "core/common/ninifile.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/report/nbandedreport.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_custom_select_form.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/utils/zemorautils.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/report/nbandedpreview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// DISTINCT folds the day's transactions into one row a printer. The timestamp is cast to a date,
// so :DATA matches the whole day. There is no :ECF here, unlike in SQL_COO.
const QString SQL_ECF = QStringLiteral(
    "SELECT DISTINCT TTRANSACAO.NUMERO_IMPRESSORA, TTRANSACAO.NUMERO_SERIE_IMPRESSORA_UK FROM "
    "TTRANSACAO WHERE TTRANSACAO.NUMERO_LOJA_UK = :LOJA AND "
    "TTRANSACAO.DATA_HORA_TRANSACAO_UK::DATE = :DATA");
// Used twice: as the coupon lookup and, with one more AND appended, to find the chosen coupon's
// sale. It therefore has to end inside its WHERE clause, with no ORDER BY, and ID_PK has to stay
// the first column, since BtnConfirmarClick reads column 0.
const QString SQL_COO = QStringLiteral(
    "SELECT TTRANSACAO.ID_PK, TTRANSACAO.NUMERO_TRANSACAO_UK FROM TTRANSACAO WHERE "
    "TTRANSACAO.NUMERO_LOJA_UK = :LOJA AND TTRANSACAO.DATA_HORA_TRANSACAO_UK::DATE = :DATA AND "
    "TTRANSACAO.NUMERO_IMPRESSORA = :ECF AND TTRANSACAO.TIPO = 'SC'");
// One row per insured item and receipt of the sale.
const QString SQL_SEGURO = QStringLiteral(
    "SELECT TTRANSACAO.ID_PK, TTRANSACAO.NUMERO_LOJA_UK AS LOJA, "
    "TTRANSACAO_ITEM.CODIGO_PRIMARIO_UK AS CODIGO, TMER_MERCADORIA.TMER_NOME AS "
    "DESCRICAO, TTRANSACAO.SEGCEL_CUPOM_ORIGEM AS CUPOM, TTRANSACAO.NUMERO_TRANSACAO_UK AS "
    "PEDIDO, TTRANSACAO.VALOR_LIQUIDO AS TOT_PEDIDO, TTRANSACAO.DATA_HORA_TRANSACAO_UK::DATE AS "
    "DATA_PEDIDO, TTRANSACAO.VENDEDOR AS COD_VENDEDOR, TTRANSACAO_ITEM.EAN AS COD_SAP, "
    "TTRANSACAO_ITEM.SEGCEL_VALOR_PRODUTO AS VALOR_PRODUTO, TTRANSACAO_ITEM.VALOR_TOTAL AS "
    "VALOR_SEGURO, TTRANSACAO_ITEM.SEGCEL_NSERIE AS NUMERO_SERIE, "
    "TTRANSACAO_ITEM.SEGCEL_MARCA AS MARCA, TTRANSACAO_ITEM.SEGCEL_SEQUENCIAL AS SEQ, "
    "TTRANSACAO_CLIENTE_SEGCEL.NOME AS NOME_CLIENTE, "
    "CASE TTRANSACAO_RECEBIMENTOS.TIPO_RECEBIMENTO WHEN 1 THEN 'ESPÉCIE' WHEN 7 THEN 'CARTÃO' "
    "END AS FORMA_PAGAMENTO, SUBSTR(TTRANSACAO_CLIENTE_SEGCEL.CEP::VARCHAR, 1, 8) AS CEP, "
    "TTRANSACAO_CLIENTE_SEGCEL.ENDERECO, "
    "TTRANSACAO_CLIENTE_SEGCEL.BAIRRO, TTRANSACAO_CLIENTE_SEGCEL.NUM_DOCUMENTO, "
    "SUBSTR(TTRANSACAO_CLIENTE_SEGCEL.FONE_DDD, 1, 4) AS FONE_DDD, "
    "SUBSTR(TTRANSACAO_CLIENTE_SEGCEL.FONE_PREFIXO, 1, 5) AS FONE_PREFIXO, "
    "SUBSTR(TTRANSACAO_CLIENTE_SEGCEL.FONE_SUFIXO, 1, 5) AS FONE_SUFIXO, "
    "SUBSTR(TTRANSACAO_CLIENTE_SEGCEL.TIPO_PESSOA, 1, 1) AS TIPO_PESSOA, "
    "TTRANSACAO_CLIENTE_SEGCEL.CIDADE, "
    "SUBSTR(TTRANSACAO_CLIENTE_SEGCEL.UF, 1, 2) AS UF, "
    "TTRANSACAO_CLIENTE_SEGCEL.NUMERO, "
    "SUBSTR(TTRANSACAO_CLIENTE_SEGCEL.ESTADO_CIVIL, 1, 1) AS ESTADO_CIVIL, "
    "SUBSTR(TTRANSACAO_CLIENTE_SEGCEL.SEXO, 1, 1) AS SEXO, TTRANSACAO_CLIENTE_SEGCEL.DATA_NASC "
    "FROM TTRANSACAO "
    "JOIN TTRANSACAO_ITEM ON (TTRANSACAO_ITEM.TRANSACAO_FK_UK = TTRANSACAO.ID_PK) "
    "JOIN TMER_MERCADORIA ON (TMER_MERCADORIA.TMER_CODIGO_PRI_PK = "
    "TTRANSACAO_ITEM.CODIGO_PRIMARIO_UK AND TMER_MERCADORIA.TMER_CODIGO_SEC_PK = "
    "TTRANSACAO_ITEM.CODIGO_SECUNDARIO_UK) "
    "JOIN TTRANSACAO_CLIENTE_SEGCEL ON (TTRANSACAO_CLIENTE_SEGCEL.TRANSACAO_FK_UK = "
    "TTRANSACAO.ID_PK) "
    "JOIN TTRANSACAO_RECEBIMENTOS ON (TTRANSACAO_RECEBIMENTOS.TRANSACAO_FK_UK = "
    "TTRANSACAO.ID_PK) "
    "WHERE TTRANSACAO.TIPO = 'SC' AND TTRANSACAO.CANCELADA = 'N' AND "
    "TTRANSACAO.NUMERO_LOJA_UK = :NUMERO_LOJA_UK AND TTRANSACAO.NUMERO_IMPRESSORA = :IMPRESSORA "
    "AND TTRANSACAO.ID_PK = :ID_PK AND TTRANSACAO.DATA_HORA_TRANSACAO_UK::DATE = :DATA_INI "
    "ORDER BY TTRANSACAO_ITEM.SEGCEL_SEQUENCIAL, TTRANSACAO_ITEM.ID_PK, "
    "TTRANSACAO_RECEBIMENTOS.ID_PK");

const QString SPergunta =
    QStringLiteral("Deseja realizar a impressão do Bilhete de Seguro para Celular?");
// Shown when QRY_SEGURO comes back empty, whatever the cause: no such coupon, a cancelled sale, or
// a sale without insurance data.
const QString SSemDados = QStringLiteral(
    "Não foram encontrados dados de Seguro de Celular para o cupom Informado. Por favor, revise "
    "os dados e caso necessário, acione o Administrador do sistema!");
const QString SObs = QStringLiteral(
    "OBS.: É INDISPENÁVEL A APRESENTAÇÃO DA NOTA FISCAL ORIGINAL DO BEM SEGURADO PARA O "
    "RECEBIMENTO DA INDENIZAÇÃO EM CASO DE SINISTRO. GUARDE A NOTA FISCAL DO APARELHO "
    "JUNTAMENTE COM ESTE BILHETE DE SEGUROS. ");
const QString SVigencia =
    QStringLiteral("A VIGÊNCIA DESTE BILHETE SERÁ DE 12 MESES E INICIARÁ A PARTIR DAS 24HS DO "
                   "DIA DE ADESÃO AO SEGURO.");

// `value` ÷ 1,0738 at four decimals, halves to the even neighbour; worked in 128 bits, so that
// the widest premium does not wrap (the quotient is smaller than the premium).
TCurrency netPremium(TCurrency value)
{
    // Dividing by 1.0738 is the same as multiplying by 10000 and dividing by 10738, which keeps
    // the work in integers. A premium of 107.38 is 1073800 scaled; the numerator 10738000000 over
    // 10738 gives 1000000, that is 100.00.
    const __int128 numerator = __int128(value.Scaled()) * 10000;
    constexpr __int128 divisor = 10738;
    // The sign is taken off first and put back at the end, so that rounding works on the magnitude
    // and a negative premium gives the mirror image of the positive one.
    const int sign = numerator < 0 ? -1 : 1;
    const __int128 n = numerator * sign;
    __int128 q = n / divisor;
    // Comparing twice the remainder with the divisor rounds without fractions. For 10.00 the
    // quotient is 93127 and the remainder 2274; 4548 is below 10738, so the net stays at 9.3127.
    const __int128 twice = 2 * (n % divisor);
    if (twice > divisor || (twice == divisor && q % 2 != 0))
        ++q;
    return TCurrency::FromScaled(qint64(q) * sign);
}

// Each '9' of the pattern takes the next character of the text and any other pattern character is
// copied as it is: "12345678901" under "999.999.999-99" becomes "123.456.789-01". The text needs
// at least as many characters as the pattern has nines, because at() does not accept an index past
// the end; callers settle the length first.
QString applyMask(const QString &text, const QString &pattern)
{
    QString out;
    qsizetype i = 0;
    for (const QChar c : pattern)
        out += c == QLatin1Char('9') ? text.at(i++) : c;
    return out;
}

} // namespace

QString TBilheteSeguroConfig::DefaultFileName()
{
    // Relative to the process's working directory, not to the executable, so the program's start
    // folder decides which INI is found.
    return QDir::current().filePath(QStringLiteral("../INI/BilheteSeguro.ini"));
}

bool TBilheteSeguroConfig::Load(const QString &fileName)
{
    // The old values go before the read, so a failed load leaves none from an earlier file. The
    // folder is set even then, because BuildTicket resolves the logo's path against it.
    FValues.clear();
    FFolder = QFileInfo(fileName).absolutePath();
    QByteArray text;
    if (!TNIniFile::ReadFile(fileName, &text))
        return false;
    const TNIniFile ini = TNIniFile::FromText(text, TNIniFile::Continuation::IndentedLines);
    for (const TNIniFile::Entry &e : ini.Entries()) {
        // Section and key are joined as "Seguradora/Logo", the form in which BuildTicket asks for
        // a value.
        const QString key = e.section + QLatin1Char('/') + e.key;
        if (!FValues.contains(key)) // the first line of a key counts
            FValues.insert(key, e.value);
    }
    return true;
}

// Queries and key providers come before the edits because the edits are handed their providers as
// they are made. The two lookups depend on what was typed earlier: the ECF on unit and date, the
// coupon on those and the ECF.
TRelBilheteSeguro::TRelBilheteSeguro(QWidget *owner)
    : TTPLDataForm(owner), frSeguro(std::make_unique<TNBandedReport>())
{
    setObjectName(QStringLiteral("RelBilheteSeguro"));
    setWindowTitle(QStringLiteral("Emissão de Bilhete de Seguro"));

    FQA_ = new TNQuery(this);
    FKeyUnit = new TNKeyProvider(this);
    SetupUnitLookup(this, FKeyUnit, FQA_);

    // Runs when a lookup needs its parameters, not here: the edits it reads are created further
    // down, so it must not be called before the constructor has made them. Reading them late also
    // means that a lookup uses the current entries.
    auto lookupParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("LOJA"), FEditUnit->Text().trimmed().toInt());
        q.SetParam(QStringLiteral("DATA"), dateParam());
        // Both lookups share this handler, but the printer list has no :ECF, so the parameter is
        // set only where the SQL names it.
        if (q.HasParam(QStringLiteral("ECF")))
            q.SetParam(QStringLiteral("ECF"), EDT_NUMERO_ECF->Text().trimmed().toInt());
    };
    QS_CONSULTA_ECF = new TNQuery(nullptr, SQL_ECF, this);
    QS_CONSULTA_ECF->setObjectName(QStringLiteral("QS_CONSULTA_ECF"));
    QS_CONSULTA_ECF->AddField(QStringLiteral("NUMERO_IMPRESSORA"), TNFieldType::Integer)
        ->SetDisplayLabel(QStringLiteral("Número da ECF"));
    QS_CONSULTA_ECF->AddField(QStringLiteral("NUMERO_SERIE_IMPRESSORA_UK"), TNFieldType::String, 20)
        ->SetDisplayLabel(QStringLiteral("Número de Série"));
    // Gives each field its table-qualified name, such as TTRANSACAO.NUMERO_IMPRESSORA, the same
    // spelling as in the provider's key list. It has to follow the AddField calls, since it walks
    // the fields they added.
    for (TNField *f : QS_CONSULTA_ECF->FieldList())
        f->SetOrigin(QStringLiteral("TTRANSACAO.") + f->FieldName());
    KP_CONSULTA_ECF = new TNKeyProvider(this);
    KP_CONSULTA_ECF->setObjectName(QStringLiteral("KP_CONSULTA_ECF"));
    KP_CONSULTA_ECF->SetQuery(QS_CONSULTA_ECF);
    KP_CONSULTA_ECF->KeyList().Strings() = {QStringLiteral("0=TTRANSACAO.NUMERO_IMPRESSORA")};
    KP_CONSULTA_ECF->SearchField = QStringLiteral("NUMERO_IMPRESSORA");
    KP_CONSULTA_ECF->InfoField = QStringLiteral("NUMERO_SERIE_IMPRESSORA_UK");
    KP_CONSULTA_ECF->Caption = QStringLiteral("Número do ECF");
    KP_CONSULTA_ECF->OnSetParams = lookupParams;

    QS_CONSULTA_COO = new TNQuery(nullptr, SQL_COO, this);
    QS_CONSULTA_COO->setObjectName(QStringLiteral("QS_CONSULTA_COO"));
    QS_CONSULTA_COO->AddField(QStringLiteral("ID_PK"), TNFieldType::LargeInt)
        ->SetDisplayLabel(QStringLiteral("Código"));
    QS_CONSULTA_COO->AddField(QStringLiteral("NUMERO_TRANSACAO_UK"), TNFieldType::Integer)
        ->SetDisplayLabel(QStringLiteral("Número do Cupom"));
    for (TNField *f : QS_CONSULTA_COO->FieldList())
        f->SetOrigin(QStringLiteral("TTRANSACAO.") + f->FieldName());
    KP_CONSULTA_COO = new TNKeyProvider(this);
    KP_CONSULTA_COO->setObjectName(QStringLiteral("KP_CONSULTA_COO"));
    KP_CONSULTA_COO->SetQuery(QS_CONSULTA_COO);
    KP_CONSULTA_COO->KeyList().Strings() = {QStringLiteral("0=TTRANSACAO.NUMERO_TRANSACAO_UK")};
    KP_CONSULTA_COO->SearchField = QStringLiteral("NUMERO_TRANSACAO_UK");
    KP_CONSULTA_COO->Caption = QStringLiteral("Número do Cupom Fiscal");
    KP_CONSULTA_COO->OnSetParams = lookupParams;

    QRY_SEGURO = new TNQuery(nullptr, SQL_SEGURO, this);
    QRY_SEGURO->setObjectName(QStringLiteral("QRY_SEGURO"));
    // Sixteen characters hold the fixed prefix of eight and the sequence of eight that calcFields
    // joins.
    QRY_SEGURO->AddField(QStringLiteral("NUMERO_BILHETE"), TNFieldType::String, 16,
                         TNFieldKind::Calculated);
    // The ticket prints these texts rather than the raw columns, so masks and decimals are settled
    // in calcFields and the layout only names the field. A new one must be added here and filled
    // there.
    for (const char *name : {"TXT_PREMIO_LIQUIDO", "TXT_IOF", "TXT_VALOR_SEGURO",
                             "TXT_VALOR_PRODUTO", "TXT_DOCUMENTO", "TXT_CEP", "TXT_DATA_PEDIDO"})
        QRY_SEGURO->AddField(QLatin1String(name), TNFieldType::String, 30, TNFieldKind::Calculated);
    QRY_SEGURO->AddField(QStringLiteral("PREMIO_LIQUIDO"), TNFieldType::Currency, 0,
                         TNFieldKind::Calculated);
    QRY_SEGURO->AddField(QStringLiteral("IOF"), TNFieldType::Currency, 0, TNFieldKind::Calculated);
    QRY_SEGURO->OnCalcFields = [this](TNQuery &q) { calcFields(q); };

    // Selection panel.
    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());
    PNL_SELECAO = new TNPanel(FClientConteinerPanel);
    PNL_SELECAO->setObjectName(QStringLiteral("PNL_SELECAO"));
    auto *sel = new QVBoxLayout(PNL_SELECAO);
    sel->addWidget(new QLabel(QStringLiteral("Seleção Principal"), PNL_SELECAO));
    sel->addWidget(new QLabel(
        QStringLiteral("Esta página contém os ítens obrigatórios da seleção."), PNL_SELECAO));
    sel->addWidget(new QLabel(QStringLiteral("Informe os valores que são solicitados, em seguida "
                                             "pressione o botão Confirmar."),
                              PNL_SELECAO));
    TTPLEditBuilder edits(*this, nullptr);
    // The unit edit has a panel of its own so that NFormCreate can hide it together with its
    // label.
    FUnitPanel = new TNPanel(PNL_SELECAO);
    FUnitPanel->setObjectName(QStringLiteral("FUnitPanel"));
    new QVBoxLayout(FUnitPanel);
    sel->addWidget(FUnitPanel);
    FEditUnit = edits.Labelled(FUnitPanel, new TNKeyEdit(FUnitPanel), "FEditUnit",
                               QStringLiteral("Unidade"));
    FEditUnit->SetMaxLength(4);
    FEditUnit->SetKeyProvider(FKeyUnit);
    EDT_DATA_EMISSAO = edits.Labelled(PNL_SELECAO, new TNDateEdit(PNL_SELECAO), "EDT_DATA_EMISSAO",
                                      QStringLiteral("Data de Emissão"));
    EDT_DATA_EMISSAO->OnValidate = [this](QWidget *s) { TPLForceValidateDate(s); };
    EDT_NUMERO_ECF = edits.Labelled(PNL_SELECAO, new TNKeyEdit(PNL_SELECAO), "EDT_NUMERO_ECF",
                                    QStringLiteral("Número do ECF"));
    EDT_NUMERO_ECF->SetKeyProvider(KP_CONSULTA_ECF);
    EDT_CONSULTA_COO = edits.Labelled(PNL_SELECAO, new TNKeyEdit(PNL_SELECAO), "EDT_CONSULTA_COO",
                                      QStringLiteral("Número do Cupom"));
    EDT_CONSULTA_COO->SetKeyProvider(KP_CONSULTA_COO);
    // These three entries are later read with toInt or toLongLong, which give 0 for text that is
    // not a number, hence the digit filter on typing and the check that the key exists.
    for (TNKeyEdit *e : {FEditUnit, EDT_NUMERO_ECF, EDT_CONSULTA_COO}) {
        e->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
        e->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
        e->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    }
    // The coupon's lookup has no info text.
    for (TNKeyEdit *e : {FEditUnit, EDT_NUMERO_ECF})
        e->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    // Enter on the last field enters this strip, which confirms.
    FConfirmStrip = new TTPLFocusStrip(PNL_SELECAO);
    FConfirmStrip->setObjectName(QStringLiteral("FConfirmStrip"));
    FConfirmStrip->setFixedHeight(2);
    // Focus goes back to the coupon before confirming. Otherwise the strip would keep it, and a
    // second Enter after a refused or finished ticket could not enter the strip again.
    FConfirmStrip->OnEnter = [this] {
        EDT_CONSULTA_COO->setFocus();
        BtnConfirmarClick();
    };
    sel->addWidget(FConfirmStrip);
    // Puts the strip directly after the coupon in the focus chain, ahead of the Confirmar button,
    // so moving forward from the coupon reaches it first.
    setTabOrder(EDT_CONSULTA_COO, FConfirmStrip);
    BtnConfirmar = new QPushButton(QStringLiteral("Confirm&ar"), PNL_SELECAO);
    BtnConfirmar->setObjectName(QStringLiteral("BtnConfirmar"));
    sel->addWidget(BtnConfirmar);
    sel->addStretch();
    client->addWidget(PNL_SELECAO, 1);
    connect(BtnConfirmar, &QPushButton::clicked, this, [this] { BtnConfirmarClick(); });
}

// Defined here, where TNBandedReport is a complete type, as the unique_ptr member needs for
// deleting it.
TRelBilheteSeguro::~TRelBilheteSeguro() = default;

void TRelBilheteSeguro::NFormCreate()
{
    TTPLDataForm::NFormCreate();
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FSingleUnit = info.SingleUnit;
    // With a single unit the panel is hidden, yet the edit is still filled below, because the
    // lookups and BtnConfirmarClick read the unit from it in either case. FSingleUnit has to be
    // set before focusFirst, which chooses by it.
    FUnitPanel->setVisible(!FSingleUnit);
    FEditUnit->SetText(QString::number(info.UnitID));
    focusFirst();
}

// Puts the user's own unit back each time the form is shown, replacing one picked earlier. Whether
// the panel is visible was settled in NFormCreate and is not looked at again.
void TRelBilheteSeguro::NFormShow()
{
    TTPLDataForm::NFormShow();
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FEditUnit->SetText(QString::number(info.UnitID));
    focusFirst();
}

// A hidden edit cannot take the focus, so a single-unit user starts at the date.
void TRelBilheteSeguro::focusFirst()
{
    if (FSingleUnit)
        EDT_DATA_EMISSAO->setFocus();
    else
        FEditUnit->setFocus();
}

// The date typed, or an empty QVariant when the text is blank or no real date: "31/02/2024" parses
// to an invalid QDate and so gives the empty value. The lookups and the ticket's queries share it
// and thus agree on the day.
QVariant TRelBilheteSeguro::dateParam() const
{
    const QDate d =
        QDate::fromString(EDT_DATA_EMISSAO->Text().trimmed(), QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? QVariant(d) : QVariant();
}

void TRelBilheteSeguro::calcFields(TNQuery &q)
{
    auto field = [&q](const char *name) { return q.FieldByName(QLatin1String(name)); };
    QString seq;
    // The ticket number is a fixed prefix plus the sale's sequence, fitted to eight places with
    // '0' as the filler.
    FitText(field("SEQ")->AsString(), 8, 2, seq, QLatin1Char('0'));
    field("NUMERO_BILHETE")->SetValue(QString(QStringLiteral("01717102") + seq));
    const TCurrency premium = field("VALOR_SEGURO")->AsCurrency();
    const TCurrency net = netPremium(premium);
    field("PREMIO_LIQUIDO")->SetAsCurrency(net);
    // The tax is what remains of the premium, not a rate applied and rounded on its own, so net
    // and tax add up to the premium exactly: 10.00 splits into 9.3127 and 0.6873. Two decimals
    // come in only with the texts below.
    field("IOF")->SetAsCurrency(premium - net);
    field("TXT_PREMIO_LIQUIDO")->SetValue(net.ToText(2));
    field("TXT_IOF")->SetValue((premium - net).ToText(2));
    field("TXT_VALOR_SEGURO")->SetValue(premium.ToText(2));
    field("TXT_VALOR_PRODUTO")->SetValue(field("VALOR_PRODUTO")->AsCurrency().ToText(2));
    // The length picks the mask: 11 characters are a CPF, 14 a CNPJ, as in "12345678000199" to
    // "12.345.678/0001-99". Any other length is printed unmasked, which also keeps applyMask from
    // running past the end of a short document.
    const QString document = field("NUM_DOCUMENTO")->AsString();
    field("TXT_DOCUMENTO")
        ->SetValue(document.size() == 11 ? applyMask(document, QStringLiteral("999.999.999-99"))
                   : document.size() == 14
                       ? applyMask(document, QStringLiteral("99.999.999/9999-99"))
                       : document);
    // The mask needs eight characters, so a shorter CEP is filled with '0' first; "12345678" then
    // prints as "12.345-678". A null CEP is tested separately and stays blank instead of printing
    // as filler.
    QString cep;
    FitText(field("CEP")->AsString(), 8, 2, cep, QLatin1Char('0'));
    field("TXT_CEP")->SetValue(
        field("CEP")->IsNull() ? QString() : applyMask(cep, QStringLiteral("99.999-999")));
    field("TXT_DATA_PEDIDO")
        ->SetValue(field("DATA_PEDIDO")->AsDate().toString(QStringLiteral("dd/MM/yyyy")));
}

void TRelBilheteSeguro::BtnConfirmarClick()
{
    // The entries are checked in the order in which they are filled in, and before the question,
    // so the operator is not asked to confirm an incomplete selection.
    for (QWidget *e : std::initializer_list<QWidget *>{FEditUnit, EDT_DATA_EMISSAO, EDT_NUMERO_ECF,
                                                       EDT_CONSULTA_COO})
        TPLForceValidateEmpty(e);
    // Anything but a yes leaves here, before a query is touched.
    if (ShowDialog(SPergunta, QStringLiteral("Confirmar"), doYesNo, diInformation, dbDefault) !=
        drYes)
        return;
    // The coupon's sale, by the same bound conditions as its lookup.
    TNQuery coupon(GetDatabase(), SQL_COO + QStringLiteral(" AND TTRANSACAO.NUMERO_TRANSACAO_UK = "
                                                           ":COO"));
    // Unit, date and ECF are read as lookupParams reads them; a difference between the two could
    // make a coupon offered by the lookup impossible to find here.
    coupon.SetParam(QStringLiteral("LOJA"), FEditUnit->Text().trimmed().toInt());
    coupon.SetParam(QStringLiteral("DATA"), dateParam());
    coupon.SetParam(QStringLiteral("ECF"), EDT_NUMERO_ECF->Text().trimmed().toInt());
    coupon.SetParam(QStringLiteral("COO"), EDT_CONSULTA_COO->Text().trimmed().toLongLong());
    coupon.Open();
    // ID_PK of the first row found. A missing sale is not reported at this point: the empty value
    // goes on to QRY_SEGURO, and the check after its Open answers for that case too.
    const QVariant sale = coupon.IsEmpty() ? QVariant() : coupon.Fields(0)->Value();
    // The same query object served the previous ticket, so it is closed before it gets new
    // parameters.
    QRY_SEGURO->Close();
    // Besides the sale's key, this query repeats the unit, printer and date and asks for CANCELADA
    // = 'N', which SQL_COO does not. A cancelled coupon can thus be found in the lookup and still
    // end in the message below.
    QRY_SEGURO->SetParam(QStringLiteral("NUMERO_LOJA_UK"), FEditUnit->Text().trimmed().toInt());
    QRY_SEGURO->SetParam(QStringLiteral("IMPRESSORA"), EDT_NUMERO_ECF->Text().trimmed().toInt());
    QRY_SEGURO->SetParam(QStringLiteral("DATA_INI"), dateParam());
    QRY_SEGURO->SetParam(QStringLiteral("ID_PK"), sale);
    QRY_SEGURO->Open();
    // Has to come before BuildTicket, which takes for granted that there are rows to print. The
    // message is tied to the coupon's edit.
    RaiseValidationIf(SSemDados, QRY_SEGURO->IsEmpty(), EDT_CONSULTA_COO);
    BuildTicket();
    // The preview refers to the form's own report object, which BuildTicket has just refilled in
    // place. It lives until ShowModal returns.
    TNBandedPreview preview(*frSeguro, this);
    preview.PdfTitle = windowTitle();
    preview.ShowModal();
}

void TRelBilheteSeguro::BuildTicket()
{
    // Read again for each ticket, so a changed INI counts from the next one on. The result is not
    // tested: a file that cannot be read does not stop the ticket.
    FConfig.Load(TBilheteSeguroConfig::DefaultFileName());
    auto config = [this](const char *key) { return FConfig.Value(QLatin1String(key)); };
    // The logo's path is taken relative to the INI's folder; QDir leaves an absolute one as it is.
    // Without a configured or readable file the image stays empty and the ticket goes on.
    QByteArray logo;
    if (!config("Seguradora/Logo").isEmpty()) {
        QFile file(QDir(FConfig.Folder()).filePath(config("Seguradora/Logo")));
        if (file.open(QIODevice::ReadOnly))
            logo = file.readAll();
    }

    TNBandedReport &r = *frSeguro;
    // Starts from an empty report in the same object. Without this, the bands of an earlier ticket
    // would remain and AddBand would append a second set to them.
    r = TNBandedReport();
    r.Title = windowTitle();
    r.MasterDataSet = QRY_SEGURO;
    r.MarginLeft = r.MarginTop = r.MarginRight = r.MarginBottom = 5;
    const double width = r.PageWidth - r.MarginLeft - r.MarginRight;
    // The issue date is today's, held as a report variable because it is no column of the query.
    // The date typed in the form is the sale's and prints as the purchase date.
    r.Variables[QStringLiteral("DATA_EMISSAO")] =
        Clock::today().toString(QStringLiteral("dd/MM/yyyy"));

    TReportMemo logoMemo{QRectF(0, 0, 40, 15), QString()};
    logoMemo.image = logo;

    // Each band is filled completely before the next AddBand, so the reference it returns is not
    // used after another band has been added.
    TReportBand &header = r.AddBand(TBandKind::GroupHeader, 20, QStringLiteral("Grupo"));
    // A new SEQ starts a new page, so each insured sequence gets its own ticket. This relies on
    // the query sorting by SEGCEL_SEQUENCIAL first, which keeps equal values together; rows that
    // differ only in their receipt stay in one group.
    header.groupField = QStringLiteral("SEQ");
    header.startNewPage = true;
    header.memos = {logoMemo,
                    {QRectF(45, 2, width - 45, 6), config("Produto/Titulo1")},
                    {QRectF(45, 9, width - 45, 6), config("Produto/Titulo2")}};

    // Boxes of a caption over a value, in rows of 10 mm; a row of longer fixed texts is taller.
    // A fixed value wraps inside its box.
    TReportBand &data = r.AddBand(TBandKind::MasterData, 124, QStringLiteral("Dados"));
    // Running top of the next row. The ten rows of 10 mm and two of 12 mm below add up to the
    // band's 124, so adding or resizing a row means changing that height as well.
    double y = 0;
    auto row = [&data, &y, width](const QList<std::pair<QString, QString>> &boxes,
                                  double height = 10) {
        // The boxes of a row share the width equally: on 200 mm, two get 100 each and five get 40.
        const double w = width / double(boxes.size());
        double x = 0;
        for (const auto &[caption, value] : boxes) {
            TReportMemo title{QRectF(x, y, w, 4), caption};
            title.font.bold = true;
            data.memos.append(title);
            // The value begins under the 4 mm caption and leaves 1 mm free before the next row: 5
            // mm high in a row of 10, 7 mm in one of 12.
            TReportMemo box{QRectF(x, y + 4, w, height - 5), value};
            // Names and addresses wrap in their box, shrinking until they fit; numbers, dates
            // and amounts shrink on their line: no value is cut.
            static const QStringList names = {
                QStringLiteral("[NOME_CLIENTE]"), QStringLiteral("[ENDERECO]"),
                QStringLiteral("[BAIRRO]"),       QStringLiteral("[CIDADE]"),
                QStringLiteral("[DESCRICAO]"),    QStringLiteral("[MARCA]")};
            // A '[' marks a value as a placeholder; text without one, including what comes from
            // the INI, is fixed. So "PAGAMENTO ÚNICO" gets size 8, "[MARCA]" wraps at size 9 and
            // "[TXT_IOF]" shrinks on its line. A new free-text column has to join the list above
            // to wrap.
            if (!value.contains(QLatin1Char('[')))
                box.font.size = 8;
            else if (names.contains(value))
                box.font.size = 9;
            else
                box.fit = TReportFit::Shrink;
            data.memos.append(box);
            x += w;
        }
        y += height;
    };
    const QString cnpj = QStringLiteral("CNPJ");
    row({{QStringLiteral("REPRESENTANTE DE SEGUROS"), config("Representante/Nome")},
         {cnpj, config("Representante/CNPJ")}});
    row({{QStringLiteral("REPRESENTANTE DE SEGUROS"), config("Representante2/Nome")},
         {cnpj, config("Representante2/CNPJ")}});
    row({{QStringLiteral("CORRETORA"), config("Corretora/Nome")},
         {cnpj, config("Corretora/CNPJ")},
         {QStringLiteral("REGISTRO SUSEP"), config("Corretora/RegistroSusep")}});
    row({{QStringLiteral("NÚMERO DO BILHETE"), QStringLiteral("[NUMERO_BILHETE]")},
         {QStringLiteral("DATA DE EMISSÃO"), QStringLiteral("[DATA_EMISSAO]")}});
    row({{QStringLiteral("SEGURADO"), QStringLiteral("[NOME_CLIENTE]")},
         {QStringLiteral("CPF"), QStringLiteral("[TXT_DOCUMENTO]")},
         {QStringLiteral("DATA DE NASCIMENTO"), QStringLiteral("[DATA_NASC]")}});
    row({{QStringLiteral("ENDEREÇO"), QStringLiteral("[ENDERECO]")},
         {QStringLiteral("NÚMERO"), QStringLiteral("[NUMERO]")},
         {QStringLiteral("COMPLEMENTO"), QString()}});
    row({{QStringLiteral("BAIRRO"), QStringLiteral("[BAIRRO]")},
         {QStringLiteral("CIDADE"), QStringLiteral("[CIDADE]")},
         {QStringLiteral("UF"), QStringLiteral("[UF]")},
         {QStringLiteral("CEP"), QStringLiteral("[TXT_CEP]")}});
    // The limit of cover is the insured product's own value, the same field that the next row
    // prints as its invoice value.
    row({{QStringLiteral("COBERTURA"),
          QStringLiteral("QUEBRA ACIDENTAL / ROUBO E FURTO QUALIFICADO")},
         {QStringLiteral("LIMITE MÁXIMO DE INDENIZAÇÃO"), QStringLiteral("[TXT_VALOR_PRODUTO]")}});
    row({{QStringLiteral("EQUIPAMENTO SEGURADO"), QStringLiteral("[DESCRICAO]")},
         {QStringLiteral("MARCA"), QStringLiteral("[MARCA]")},
         {QStringLiteral("VALOR DO BEM NA NOTA"), QStringLiteral("[TXT_VALOR_PRODUTO]")},
         {QStringLiteral("DATA DA COMPRA"), QStringLiteral("[TXT_DATA_PEDIDO]")}});
    row({{QStringLiteral("FORMA DE PAGAMENTO"), QStringLiteral("[FORMA_PAGAMENTO]")},
         {QStringLiteral("PERIODICIDADE"), QStringLiteral("PAGAMENTO ÚNICO")},
         {QStringLiteral("PRÊMIO LÍQUIDO"), QStringLiteral("[TXT_PREMIO_LIQUIDO]")},
         {QStringLiteral("IOF"), QStringLiteral("[TXT_IOF]")},
         {QStringLiteral("PRÊMIO TOTAL"), QStringLiteral("[TXT_VALOR_SEGURO]")}});
    row({{QStringLiteral(" VIGÊNCIA"), SVigencia}}, 12);
    row({{QStringLiteral("CARÊNCIAS"), QStringLiteral("Não há.")},
         {QStringLiteral("FRANQUIAS"), QStringLiteral("•  Quebra Acidental: ") +
                                           QStringLiteral("20% do valor do orçamento   ") +
                                           QStringLiteral("\n• Roubo e Furto Qualificado: ") +
                                           QStringLiteral("20% do valor do bem segurado.")}},
        12);

    // Closes each ticket after its data. Memos are placed by fixed offsets from the band's top;
    // the lowest is the logo, ending at 104 of the 105 mm.
    TReportBand &footer = r.AddBand(TBandKind::GroupFooter, 105, QStringLiteral("Condicoes"));
    // The INI's marks become report placeholders rather than values, so each group prints its own:
    // "{NOME}" turns into "[NOME_CLIENTE]", filled when the report is prepared.
    QString term = config("Textos/Autorizacao");
    term.replace(QLatin1String("{NOME}"), QStringLiteral("[NOME_CLIENTE]"))
        .replace(QLatin1String("{BILHETE}"), QStringLiteral("[NUMERO_BILHETE]"));
    const double quarter = width / 4;
    // The long texts wrap in their boxes; the customer's name and the ticket number stand out
    // in the authorisation.
    TReportMemo conditions{QRectF(0, 0, width, 30), config("Textos/CondicoesGerais")};
    conditions.font.size = 6;
    TReportMemo obs{QRectF(0, 31, width, 10), SObs};
    obs.font.size = 8;
    TReportMemo authorisation{QRectF(0, 48, width, 15), term};
    authorisation.font.size = 8;
    authorisation.boldValues = true;
    // The four contact boxes: a label over the number and hours, each wrapped in its quarter.
    auto contact = [quarter](int box, const QString &text, int line) {
        // The label stands at 76 and is 6.5 high, so it ends at 82.5, where the text under it
        // begins; that one ends at 89, where the footer's logo starts. Taking 1 mm off the quarter
        // keeps neighbouring texts apart: on 200 mm, box 3 runs from 150 to 199.
        TReportMemo m{QRectF(box * quarter, line == 0 ? 76 : 82.5, quarter - 1, 6.5), text};
        m.font.size = 7;
        m.font.bold = line == 0;
        return m;
    };
    footer.memos = {conditions,
                    obs,
                    {QRectF(0, 42, width, 5),
                     QStringLiteral("TERMO DE AUTORIZAÇÃO DE COBRANÇA DE PRÊMIO DE SEGURO")},
                    authorisation,
                    {QRectF(0, 70, width / 2, 5), QStringLiteral("LOCAL E DATA")},
                    {QRectF(width / 2, 70, width / 2, 5),
                     QStringLiteral("ASSINATURA DO CORRENTISTA/PROPONENTE")},
                    contact(0, QStringLiteral("Central de Atendimento"), 0),
                    contact(0, config("Contatos/Central"), 1),
                    contact(1, QStringLiteral("Serviço de Atendimento ao Consumidor"), 0),
                    contact(1, config("Contatos/SAC"), 1),
                    contact(2, QStringLiteral("Atendimento ao Deficiente Auditivo e de Fala"), 0),
                    contact(2, config("Contatos/DeficienteAuditivo"), 1),
                    contact(3, QStringLiteral("Ouvidoria"), 0),
                    contact(3, config("Contatos/Ouvidoria"), 1),
                    {QRectF(45, 90, width - 45, 5), config("Seguradora/Nome")},
                    {QRectF(45, 96, width - 45, 5), config("Seguradora/Site")}};
    // A copy of the header's logo memo with only the rectangle changed, so both places show the
    // same image.
    TReportMemo footerLogo = logoMemo;
    footerLogo.rect = QRectF(0, 89, 40, 15);
    footer.memos.append(footerLogo);

    // Two lines of 4 mm fill the band's 8. Being a page footer, it identifies the insurer at the
    // foot of the page, outside the ticket's group.
    r.AddBand(TBandKind::PageFooter, 8, QStringLiteral("Rodape")).memos = {
        {QRectF(0, 0, width, 4), config("Seguradora/Nome") + QStringLiteral(" - CNPJ ") +
                                     config("Seguradora/CNPJ") + QStringLiteral(" - SUSEP ") +
                                     config("Seguradora/RegistroSusep")},
        {QRectF(0, 4, width, 4), config("Seguradora/Endereco")}};
    // Comes last, once all bands, variables and texts are in place, and needs QRY_SEGURO still
    // open, as the report takes its rows from it.
    r.PrepareReport();
}
