#include "fiscal_reports/man_registro60m.h"

#include "core/clock.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/silentabort.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_main_form.h"
#include "ui/browse/ntagselect.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString SQL_FQM = QStringLiteral(
    "SELECT TFIS_UNIDADE_FK_PK, TFIS_DATA_EMISSAO_PK, TFIS_NUMERO_SERIE_PK, "
    "TFIS_NUMERO_MAQUINA_PK, TFIS_CAIXA_FK, TFIS_MODELO, TFIS_CONTADOR_REDUCAO_Z, "
    "TFIS_CONTADOR_REINICIO, TFIS_PRIMEIRO_DOCUMENTO, TFIS_ULTIMO_DOCUMENTO, TFIS_VENDA_BRUTA, "
    "TFIS_VALOR_TOTALIZADOR, TFIS_VALOR_ACRESCIMO, TFIS_VALOR_SANGRIA, TFIS_VALOR_SUPRIMENTO, "
    "TFIS_ALTERADA, TFIS_IMPORTADA, TFIS_EXPORTADA, TFIS_INTEGRADA, TFIS_DIGITADA, "
    "TFIS_DATA_INTEGRACAO, TFIS_DATA_INTEGRACAO_PDV FROM TFIS_REGISTRO60M "
    "WHERE TFIS_DATA_EMISSAO_PK = :TFIS_DATA_EMISSAO_PK "
    "AND TFIS_NUMERO_SERIE_PK = :TFIS_NUMERO_SERIE_PK "
    "AND TFIS_NUMERO_MAQUINA_PK = :TFIS_NUMERO_MAQUINA_PK "
    "AND TFIS_CONTADOR_REDUCAO_Z = :TFIS_CONTADOR_REDUCAO_Z");

// The search lists: the unit's day-closes of the period, narrowed by serial and printer number.
const QString SQL_R60M =
    QStringLiteral("SELECT TFIS_UNIDADE_FK_PK, TFIS_DATA_EMISSAO_PK, TFIS_NUMERO_MAQUINA_PK, "
                   "TFIS_NUMERO_SERIE_PK, TFIS_CONTADOR_REDUCAO_Z, TFIS_PRIMEIRO_DOCUMENTO, "
                   "TFIS_ULTIMO_DOCUMENTO, TFIS_VENDA_BRUTA FROM TFIS_REGISTRO60M "
                   "WHERE TFIS_UNIDADE_FK_PK = :UNIDADE "
                   "AND TFIS_DATA_EMISSAO_PK BETWEEN :DATA_INI AND :DATA_FIN");
const QString SQL_R60M_SERIE = QStringLiteral(" AND TFIS_NUMERO_SERIE_PK = :SERIE");
const QString SQL_R60M_ECF = QStringLiteral(" AND TFIS_NUMERO_MAQUINA_PK = :ECF");

const QString SQL_UNIDADES =
    QStringLiteral("SELECT TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK, TUND_UNIDADE.TUND_RAZAO_SOCIAL, "
                   "TUND_UNIDADE.TUND_CNPJ, TLOC_CIDADE_CEP.TLOC_NOME, TLOC_CIDADE_CEP.TLOC_UF_FK "
                   "FROM TLNK_USUARIO_UNIDADE JOIN TUND_UNIDADE ON TUND_UNIDADE.TUND_UNIDADE_PK = "
                   "TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK LEFT JOIN TLOC_CIDADE_CEP ON "
                   "TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK = TUND_UNIDADE.TUND_CIDADE_CEP_FK "
                   "WHERE TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :USUARIO");
const QString SQL_ECF = QStringLiteral(
    "SELECT DISTINCT TNOT_UNIDADE_FK_PK, TNOT_NUMERO_MAQUINA_PK, TNOT_NUMERO_SERIE_PK "
    "FROM TNOT_ECF WHERE TNOT_DATA_EMISSAO = :DATA AND TNOT_UNIDADE_FK_PK = :UNIDADE");
const QString SQL_CAIXA = QStringLiteral(
    "SELECT TCXA_CAIXA_PK, TCXA_NOME FROM TCXA_CAIXA WHERE TCXA_UNIDADE_FK_PK = :UNIDADE");

const QString SQL_VIZINHA = QStringLiteral(
    "SELECT TFIS_PRIMEIRO_DOCUMENTO, TFIS_ULTIMO_DOCUMENTO, TFIS_CONTADOR_REINICIO, "
    "TFIS_CONTADOR_REDUCAO_Z, TFIS_VALOR_TOTALIZADOR, TFIS_DATA_EMISSAO_PK FROM TFIS_REGISTRO60M "
    "WHERE TFIS_UNIDADE_FK_PK = :UNIDADE AND TFIS_NUMERO_MAQUINA_PK = :ECF "
    "AND TFIS_NUMERO_SERIE_PK = :SERIE AND TFIS_DATA_EMISSAO_PK = (SELECT %1(TFIS_REGISTRO60M."
    "TFIS_DATA_EMISSAO_PK) FROM TFIS_REGISTRO60M WHERE TFIS_UNIDADE_FK_PK = :UNIDADE "
    "AND TFIS_NUMERO_MAQUINA_PK = :ECF AND TFIS_NUMERO_SERIE_PK = :SERIE "
    "AND TFIS_DATA_EMISSAO_PK %2 :TFIS_DATA_EMISSAO_PK) ORDER BY TFIS_CONTADOR_REDUCAO_Z %3 "
    "LIMIT 1");
const QString SQL_LANCAMENTO =
    QStringLiteral("SELECT 1 FROM TFIS_REGISTRO60M WHERE TFIS_UNIDADE_FK_PK = :UNIDADE "
                   "AND TFIS_DATA_EMISSAO_PK = :TFIS_DATA_EMISSAO_PK AND TFIS_NUMERO_SERIE_PK = "
                   ":TFIS_NUMERO_SERIE_PK AND TFIS_NUMERO_MAQUINA_PK = :TFIS_NUMERO_MAQUINA_PK "
                   "AND TFIS_CONTADOR_REDUCAO_Z = :TFIS_CONTADOR_REDUCAO_Z");

const QString SNaoEncontrado =
    QStringLiteral("Não foi possível abrir a manutenção, cadastro não Encontrado.");
const QString SNaoExiste = QStringLiteral(
    "A informação que você está tentando excluir, editar ou gravar não existe no servidor. Os "
    "dados podem ter sido excluídos por outro usuário ou processo. Utilize a consulta.");
const QString SInformacao = QStringLiteral("Informação");
const QString SAtencao = QStringLiteral("Atenção");
const QString SExportada = QStringLiteral(
    "Não é possível excluir este registro pois o mesmo já foi enviado para o SINTEGRA.");
const QString SVendaZerada = QStringLiteral(
    "Valor de Venda Bruta do dia Zerado, Confirma que não houve Movimentação no ECF no dia?");
const QString SSomaDiferente = QStringLiteral("Soma dos Totalizadores diferente da Venda Bruta.");
const QString SLancamento = QStringLiteral("Lançamento já Cadastrado.");
const QString SRedAnterior = QStringLiteral("Redução Anterior: ");
const QString SRedPosterior = QStringLiteral("Redução Posterior: ");
const QString SDataMov = QStringLiteral("Data de Movimentação: ");
const QLatin1Char CR('\r');

constexpr qint64 NoNextCounter = 999999999;

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

qint64 editInt(const QLineEdit *edit)
{
    return edit->text().trimmed().toLongLong();
}

TCurrency editAmount(const TNCustomFloatEdit *edit)
{
    return edit->IsEmptyText() ? TCurrency() : edit->GetCurrencyValue();
}

QVariant nullIfInvalid(const QDate &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

} // namespace

TManRegistro60M::TManRegistro60M(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManRegistro60M"));
    setWindowTitle(QStringLiteral("Cadastro de Redução Z"));

    // Record query: no update statements, the register is never written.
    FQM_->SetSQL(SQL_FQM);
    struct Column
    {
        const char *name;
        TNFieldType type;
        int size;
    };
    const Column columns[] = {{"TFIS_UNIDADE_FK_PK", TNFieldType::Integer, 0},
                              {"TFIS_DATA_EMISSAO_PK", TNFieldType::Date, 0},
                              {"TFIS_NUMERO_SERIE_PK", TNFieldType::String, 20},
                              {"TFIS_NUMERO_MAQUINA_PK", TNFieldType::Integer, 0},
                              {"TFIS_CAIXA_FK", TNFieldType::Integer, 0},
                              {"TFIS_MODELO", TNFieldType::String, 2},
                              {"TFIS_CONTADOR_REDUCAO_Z", TNFieldType::Integer, 0},
                              {"TFIS_CONTADOR_REINICIO", TNFieldType::Integer, 0},
                              {"TFIS_PRIMEIRO_DOCUMENTO", TNFieldType::Integer, 0},
                              {"TFIS_ULTIMO_DOCUMENTO", TNFieldType::Integer, 0},
                              {"TFIS_VENDA_BRUTA", TNFieldType::Currency, 0},
                              {"TFIS_VALOR_TOTALIZADOR", TNFieldType::Currency, 0},
                              {"TFIS_VALOR_ACRESCIMO", TNFieldType::Currency, 0},
                              {"TFIS_VALOR_SANGRIA", TNFieldType::Currency, 0},
                              {"TFIS_VALOR_SUPRIMENTO", TNFieldType::Currency, 0},
                              {"TFIS_ALTERADA", TNFieldType::String, 1},
                              {"TFIS_IMPORTADA", TNFieldType::String, 1},
                              {"TFIS_EXPORTADA", TNFieldType::String, 1},
                              {"TFIS_INTEGRADA", TNFieldType::String, 1},
                              {"TFIS_DIGITADA", TNFieldType::String, 1},
                              {"TFIS_DATA_INTEGRACAO", TNFieldType::String, 19},
                              {"TFIS_DATA_INTEGRACAO_PDV", TNFieldType::String, 19}};
    for (const Column &c : columns) {
        TNField *f = FQM_->AddField(QLatin1String(c.name), c.type, c.size);
        f->SetOrigin(QStringLiteral("TFIS_REGISTRO60M.") + QLatin1String(c.name));
        if (c.type == TNFieldType::Currency)
            f->SetDisplayFormat(QStringLiteral(",0.00"));
        else if (c.type == TNFieldType::Date)
            f->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    }
    FKeyInfo->KeyList().Strings() = {QStringLiteral(
        "0=TFIS_REGISTRO60M.TFIS_DATA_EMISSAO_PK:TFIS_REGISTRO60M.TFIS_NUMERO_SERIE_PK:"
        "TFIS_REGISTRO60M.TFIS_NUMERO_MAQUINA_PK:TFIS_REGISTRO60M.TFIS_CONTADOR_REDUCAO_Z")};

    // Search lists.
    auto listQuery = [this](const char *name, const QString &sql) {
        auto *q = ManNamed(new TNQuery(nullptr, sql, this), name);
        auto add = [q](const char *field, TNFieldType type, const QString &caption) {
            TNField *f =
                q->AddField(QLatin1String(field), type, type == TNFieldType::String ? 20 : 0);
            f->SetDisplayLabel(caption);
            f->SetOrigin(QStringLiteral("TFIS_REGISTRO60M.") + QLatin1String(field));
            if (type == TNFieldType::Currency)
                f->SetDisplayFormat(QStringLiteral(",0.00"));
        };
        add("TFIS_UNIDADE_FK_PK", TNFieldType::Integer, QStringLiteral("Unidade"));
        add("TFIS_DATA_EMISSAO_PK", TNFieldType::Date, QStringLiteral("Data"));
        add("TFIS_NUMERO_MAQUINA_PK", TNFieldType::Integer, QStringLiteral("ECF"));
        add("TFIS_NUMERO_SERIE_PK", TNFieldType::String, QStringLiteral("Serial"));
        add("TFIS_CONTADOR_REDUCAO_Z", TNFieldType::Integer, QStringLiteral("CRZ"));
        add("TFIS_PRIMEIRO_DOCUMENTO", TNFieldType::Integer, QStringLiteral("COO Inicial"));
        add("TFIS_ULTIMO_DOCUMENTO", TNFieldType::Integer, QStringLiteral("COO Final"));
        add("TFIS_VENDA_BRUTA", TNFieldType::Currency, QStringLiteral("Venda Bruta"));
        return q;
    };
    QS_R60M_SERIE = listQuery("QS_R60M_SERIE", SQL_R60M);
    QS_R60M_ECF = listQuery("QS_R60M_ECF", SQL_R60M + SQL_R60M_SERIE);
    QS_R60M_CNT = listQuery("QS_R60M_CNT", SQL_R60M + SQL_R60M_SERIE + SQL_R60M_ECF);
    auto listProvider = [this](const char *name, TNQuery *q, const char *searchField) {
        auto *kp = ManNamed(new TNKeyProvider(this), name);
        kp->SetQuery(q);
        kp->KeyList().Strings() = {
            QStringLiteral("0=TFIS_REGISTRO60M.TFIS_DATA_EMISSAO_PK:TFIS_REGISTRO60M."
                           "TFIS_NUMERO_MAQUINA_PK:TFIS_REGISTRO60M.TFIS_CONTADOR_REDUCAO_Z"),
            QStringLiteral("1=TFIS_REGISTRO60M.TFIS_NUMERO_SERIE_PK")};
        kp->SearchField = QLatin1String(searchField);
        kp->Caption = QStringLiteral("Consulta de Reduções Z");
        kp->OnSetParams = [this](TNKeyProvider &, TNQuery &p) {
            p.SetParam(QStringLiteral("UNIDADE"), FEditUnit->Text().trimmed().toInt());
            p.SetParam(QStringLiteral("DATA_INI"),
                       nullIfInvalid(NDateText::Parse(EDT_DATA_EMISSAO_INI_->Text())));
            p.SetParam(QStringLiteral("DATA_FIN"),
                       nullIfInvalid(NDateText::Parse(EDT_DATA_EMISSAO_FIN_->Text())));
            if (p.HasParam(QStringLiteral("SERIE")))
                p.SetParam(QStringLiteral("SERIE"), EDT_NUM_MAQUINA->Text());
            if (p.HasParam(QStringLiteral("ECF")))
                p.SetParam(QStringLiteral("ECF"), editInt(EDT_NUM_ECF));
        };
        return kp;
    };
    KP_R60M_SERIE = listProvider("KP_R60M_SERIE", QS_R60M_SERIE, "TFIS_NUMERO_SERIE_PK");
    KP_R60M_ECF = listProvider("KP_R60M_ECF", QS_R60M_ECF, "TFIS_NUMERO_MAQUINA_PK");
    KP_R60M_CNT = listProvider("KP_R60M_CNT", QS_R60M_CNT, "TFIS_CONTADOR_REDUCAO_Z");

    // Record lookups.
    QS_UNIDADES = ManNamed(new TNQuery(nullptr, SQL_UNIDADES, this), "QS_UNIDADES");
    auto field = [](TNQuery *q, const char *name, TNFieldType type, const QString &caption,
                    const char *origin) {
        TNField *f = q->AddField(QLatin1String(name), type, type == TNFieldType::String ? 60 : 0);
        f->SetDisplayLabel(caption);
        f->SetOrigin(QLatin1String(origin));
    };
    field(QS_UNIDADES, "TLNK_UNIDADE_FK", TNFieldType::Integer, QStringLiteral("Código"),
          "TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK");
    field(QS_UNIDADES, "TUND_RAZAO_SOCIAL", TNFieldType::String, QStringLiteral("Razão Social"),
          "TUND_UNIDADE.TUND_RAZAO_SOCIAL");
    field(QS_UNIDADES, "TUND_CNPJ", TNFieldType::String, QStringLiteral("CNPJ"),
          "TUND_UNIDADE.TUND_CNPJ");
    field(QS_UNIDADES, "TLOC_NOME", TNFieldType::String, QStringLiteral("Cidade"),
          "TLOC_CIDADE_CEP.TLOC_NOME");
    field(QS_UNIDADES, "TLOC_UF_FK", TNFieldType::String, QStringLiteral("UF"),
          "TLOC_CIDADE_CEP.TLOC_UF_FK");
    KP_UNIDADES = ManNamed(new TNKeyProvider(this), "KP_UNIDADES");
    KP_UNIDADES->SetQuery(QS_UNIDADES);
    KP_UNIDADES->KeyList().Strings() = {QStringLiteral("0=TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK"),
                                        QStringLiteral("1=TUND_UNIDADE.TUND_RAZAO_SOCIAL")};
    KP_UNIDADES->SearchField = QStringLiteral("TLNK_UNIDADE_FK");
    KP_UNIDADES->InfoField = QStringLiteral("TUND_RAZAO_SOCIAL");
    KP_UNIDADES->Caption = QStringLiteral("Consulta de Unidades");
    KP_UNIDADES->OnSetParams = [this](TNKeyProvider &, TNQuery &p) {
        TInstanceUserInfo info;
        GetInstanceUserInfo(info);
        p.SetParam(QStringLiteral("USUARIO"), info.UserID);
    };

    QS_ECF = ManNamed(new TNQuery(nullptr, SQL_ECF, this), "QS_ECF");
    field(QS_ECF, "TNOT_UNIDADE_FK_PK", TNFieldType::Integer, QStringLiteral("Unidade"),
          "TNOT_ECF.TNOT_UNIDADE_FK_PK");
    field(QS_ECF, "TNOT_NUMERO_MAQUINA_PK", TNFieldType::Integer, QStringLiteral("ECF"),
          "TNOT_ECF.TNOT_NUMERO_MAQUINA_PK");
    field(QS_ECF, "TNOT_NUMERO_SERIE_PK", TNFieldType::String, QStringLiteral("Serial"),
          "TNOT_ECF.TNOT_NUMERO_SERIE_PK");
    KP_ECF = ManNamed(new TNKeyProvider(this), "KP_ECF");
    KP_ECF->SetQuery(QS_ECF);
    KP_ECF->KeyList().Strings() = {QStringLiteral("0=TNOT_ECF.TNOT_NUMERO_SERIE_PK")};
    KP_ECF->SearchField = QStringLiteral("TNOT_NUMERO_SERIE_PK");
    KP_ECF->Caption = QStringLiteral("Consulta de Equipamentos ECFs.");
    KP_ECF->OnSetParams = [this](TNKeyProvider &, TNQuery &p) {
        p.SetParam(QStringLiteral("DATA"),
                   nullIfInvalid(NDateText::Parse(EDT_TFIS_DATA_EMISSAO_PK->Text())));
        p.SetParam(QStringLiteral("UNIDADE"), recordUnit());
    };

    QS_CAIXA = ManNamed(new TNQuery(nullptr, SQL_CAIXA, this), "QS_CAIXA");
    field(QS_CAIXA, "TCXA_CAIXA_PK", TNFieldType::Integer, QStringLiteral("Caixa"),
          "TCXA_CAIXA.TCXA_CAIXA_PK");
    field(QS_CAIXA, "TCXA_NOME", TNFieldType::String, QStringLiteral("Nome"),
          "TCXA_CAIXA.TCXA_NOME");
    KP_CAIXA = ManNamed(new TNKeyProvider(this), "KP_CAIXA");
    KP_CAIXA->SetQuery(QS_CAIXA);
    KP_CAIXA->KeyList().Strings() = {QStringLiteral("0=TCXA_CAIXA.TCXA_CAIXA_PK")};
    KP_CAIXA->SearchField = QStringLiteral("TCXA_CAIXA_PK");
    KP_CAIXA->InfoField = QStringLiteral("TCXA_NOME");
    KP_CAIXA->Caption = QStringLiteral("Caixa que funcionou o ECF");
    KP_CAIXA->OnSetParams = [this](TNKeyProvider &, TNQuery &p) {
        p.SetParam(QStringLiteral("UNIDADE"), recordUnit());
    };

    QRY_REDUCAOZ_ANT_ =
        ManNamed(new TNQuery(nullptr,
                             SQL_VIZINHA.arg(QStringLiteral("MAX"), QStringLiteral("<"),
                                             QStringLiteral("DESC")),
                             this),
                 "QRY_REDUCAOZ_ANT_");
    QRY_REDUCAOZ_POS_ =
        ManNamed(new TNQuery(nullptr,
                             SQL_VIZINHA.arg(QStringLiteral("MIN"), QStringLiteral(">"),
                                             QStringLiteral("ASC")),
                             this),
                 "QRY_REDUCAOZ_POS_");
    QRY_LANCAMENTO_ = ManNamed(new TNQuery(nullptr, SQL_LANCAMENTO, this), "QRY_LANCAMENTO_");

    CreateTotalizerTable();

    // Search panel: the template's unit, the period and the narrowing lists.
    auto searchRow = [this](QWidget *parent, const char *label, const QString &caption,
                            QWidget *edit) {
        parent->layout()->addWidget(ManLabel(parent, label, caption));
        parent->layout()->addWidget(edit);
    };
    EDT_DATA_EMISSAO_INI_ = ManNamed(new TNDateEdit(FSearchPanel), "EDT_DATA_EMISSAO_INI_");
    EDT_DATA_EMISSAO_FIN_ = ManNamed(new TNDateEdit(FSearchPanel), "EDT_DATA_EMISSAO_FIN_");
    searchRow(FSearchPanel, "LBL_DATA_EMISSAO_INI_", QStringLiteral("Período de"),
              EDT_DATA_EMISSAO_INI_);
    searchRow(FSearchPanel, "LBL_DATA_EMISSAO_FIN_", QStringLiteral("Até"), EDT_DATA_EMISSAO_FIN_);
    for (TNDateEdit *e : {EDT_DATA_EMISSAO_INI_, EDT_DATA_EMISSAO_FIN_}) {
        e->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        e->OnValidate = [this](QWidget *s) { TPLForceValidateDate(s); };
    }
    EDT_DATA_EMISSAO_FIN_->OnValidate = [this](QWidget *s) {
        TPLForceValidateDate(s);
        ValidateDateRange(EDT_DATA_EMISSAO_INI_, EDT_DATA_EMISSAO_FIN_);
    };
    auto keySearch = [this](QWidget *parent, const char *name, int length, TNKeyProvider *kp,
                            bool digits) {
        auto *e = ManNamed(new TNKeyEdit(parent), name);
        e->SetMaxLength(length);
        e->SetKeyProvider(kp);
        if (digits)
            e->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
        e->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        e->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
        e->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
        return e;
    };
    EDT_NUM_MAQUINA = keySearch(FSearchPanel, "EDT_NUM_MAQUINA", 20, KP_R60M_SERIE, false);
    searchRow(FSearchPanel, "LBL_NUM_MAQUINA", QStringLiteral("Serial do ECF"), EDT_NUM_MAQUINA);
    PNL_NUM_ECF = ManPanel(FSearchPanel, "PNL_NUM_ECF");
    PNL_NUM_ECF->setLayout(new QVBoxLayout);
    EDT_NUM_ECF = keySearch(PNL_NUM_ECF, "EDT_NUM_ECF", 3, KP_R60M_ECF, true);
    searchRow(PNL_NUM_ECF, "LBL_NUM_ECF", QStringLiteral("Número do ECF"), EDT_NUM_ECF);
    FSearchPanel->layout()->addWidget(PNL_NUM_ECF);
    PNL_NUM_REDUCAO = ManPanel(FSearchPanel, "PNL_NUM_REDUCAO");
    PNL_NUM_REDUCAO->setLayout(new QVBoxLayout);
    EDT_NUM_REDUCAO = keySearch(PNL_NUM_REDUCAO, "EDT_NUM_REDUCAO", 6, KP_R60M_CNT, true);
    searchRow(PNL_NUM_REDUCAO, "LBL_NUM_REDUCAO", QStringLiteral("No. Redução Z"), EDT_NUM_REDUCAO);
    FSearchPanel->layout()->addWidget(PNL_NUM_REDUCAO);
    // The narrower lists open when the wider one holds more than one day-close.
    EDT_NUM_MAQUINA->OnExit = [this](QWidget *) {
        if (QS_R60M_SERIE->Active() && QS_R60M_SERIE->RecordCount() > 1) {
            PNL_NUM_ECF->setVisible(true);
            EDT_NUM_ECF->setFocus();
            EDT_NUM_MAQUINA->KeepFocus();
        }
    };
    EDT_NUM_ECF->OnExit = [this](QWidget *) {
        if (QS_R60M_SERIE->Active() && QS_R60M_SERIE->RecordCount() > 1) {
            PNL_NUM_REDUCAO->setVisible(true);
            if (QS_R60M_ECF->Active() && QS_R60M_ECF->RecordCount() > 1) {
                EDT_NUM_REDUCAO->setFocus();
                EDT_NUM_ECF->KeepFocus();
            }
        }
    };

    // Record panel: the form's own unit field in place of the template's.
    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_);
    auto digitsOnly = [this](TNLineEdit *e, int length) {
        e->SetMaxLength(length);
        e->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    };
    EDT_TFIS_UNIDADE_FK_PK =
        edits.Bind(record, new TNKeyDBEdit(record), "EDT_TFIS_UNIDADE_FK_PK", "TFIS_UNIDADE_FK_PK",
                   QStringLiteral("Código da Unidade de Negócios"));
    EDT_TFIS_UNIDADE_FK_PK->SetKeyProvider(KP_UNIDADES);
    digitsOnly(EDT_TFIS_UNIDADE_FK_PK, 4);
    EDT_TFIS_UNIDADE_FK_PK->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
    EDT_TFIS_UNIDADE_FK_PK->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    EDT_TFIS_UNIDADE_FK_PK->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_TFIS_DATA_EMISSAO_PK =
        edits.Bind(record, new TNDateDBEdit(record), "EDT_TFIS_DATA_EMISSAO_PK",
                   "TFIS_DATA_EMISSAO_PK", QStringLiteral("Data do Movimento"));
    EDT_TFIS_DATA_EMISSAO_PK->OnValidate = [this](QWidget *s) { TPLForceValidateDate(s); };
    EDT_TFIS_NUMERO_SERIE_PK =
        edits.Bind(record, new TNKeyDBEdit(record), "EDT_TFIS_NUMERO_SERIE_PK",
                   "TFIS_NUMERO_SERIE_PK", QStringLiteral("Número de Fabricação (Serial)"));
    EDT_TFIS_NUMERO_SERIE_PK->SetMaxLength(20);
    EDT_TFIS_NUMERO_SERIE_PK->SetKeyProvider(KP_ECF);
    EDT_TFIS_NUMERO_SERIE_PK->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_TFIS_NUMERO_SERIE_PK->OnValidate = [this](QWidget *s) {
        TPLForceValidateEmpty(s);
        // The printer that issued coupons under this serial that day gives its number.
        if (FQM_->IsEditing() && KP_ECF->Locate(EDT_TFIS_NUMERO_SERIE_PK->Text()))
            FQM_->FieldByName(QStringLiteral("TFIS_NUMERO_MAQUINA_PK"))
                ->SetValue(KP_ECF->Query()
                               ->FieldByName(QStringLiteral("TNOT_NUMERO_MAQUINA_PK"))
                               ->Value());
    };
    EDT_TFIS_NUMERO_MAQUINA_PK =
        edits.Bind(record, new TNDBEdit(record), "EDT_TFIS_NUMERO_MAQUINA_PK",
                   "TFIS_NUMERO_MAQUINA_PK", QStringLiteral("Número do ECF"));
    digitsOnly(EDT_TFIS_NUMERO_MAQUINA_PK, 3);
    EDT_TFIS_NUMERO_MAQUINA_PK->OnValidate = [this](QWidget *s) {
        TPLForceValidateZero(s);
        if (!inserting())
            return;
        LoadNeighbours();
        EDT_COO_ANTERIOR->SetText(QString::number(FPrevious.CooFinal).rightJustified(8));
        EDT_GT_ANTERIOR->SetText(FPrevious.GrandTotal.ToText(2, true));
        FQM_->FieldByName(QStringLiteral("TFIS_PRIMEIRO_DOCUMENTO"))->SetValue(FPrevious.CooFinal);
        FQM_->FieldByName(QStringLiteral("TFIS_CONTADOR_REDUCAO_Z"))->SetValue(FPrevious.Crz);
        FQM_->FieldByName(QStringLiteral("TFIS_CONTADOR_REINICIO"))->SetValue(FPrevious.Cro);
    };
    PNL_ANTERIOR = ManPanel(record, "PNL_ANTERIOR");
    PNL_ANTERIOR->setLayout(new QVBoxLayout);
    EDT_COO_ANTERIOR = ManNamed(new TNEdit(PNL_ANTERIOR), "EDT_COO_ANTERIOR");
    EDT_GT_ANTERIOR = ManNamed(new TNEdit(PNL_ANTERIOR), "EDT_GT_ANTERIOR");
    searchRow(PNL_ANTERIOR, "LBL_COO_ANTERIOR", QStringLiteral("Último COO Redução Z anterior"),
              EDT_COO_ANTERIOR);
    searchRow(PNL_ANTERIOR, "LBL_GT_ANTERIOR", QStringLiteral("Grande Total Anterior"),
              EDT_GT_ANTERIOR);
    EDT_COO_ANTERIOR->setEnabled(false);
    EDT_GT_ANTERIOR->setEnabled(false);
    record->layout()->addWidget(PNL_ANTERIOR);
    EDT_TFIS_CAIXA_FK = edits.Bind(record, new TNKeyDBEdit(record), "EDT_TFIS_CAIXA_FK",
                                   "TFIS_CAIXA_FK", QStringLiteral("Código do Caixa"));
    digitsOnly(EDT_TFIS_CAIXA_FK, 4);
    EDT_TFIS_CAIXA_FK->SetKeyProvider(KP_CAIXA);
    EDT_TFIS_CAIXA_FK->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
    EDT_TFIS_CAIXA_FK->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    EDT_TFIS_CAIXA_FK->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_TFIS_CONTADOR_REDUCAO_Z =
        edits.Bind(record, new TNDBEdit(record), "EDT_TFIS_CONTADOR_REDUCAO_Z",
                   "TFIS_CONTADOR_REDUCAO_Z", QStringLiteral("Contador de Reduções Z (CRZ)"));
    digitsOnly(EDT_TFIS_CONTADOR_REDUCAO_Z, 6);
    EDT_TFIS_CONTADOR_REDUCAO_Z->OnValidate = [this](QWidget *) { CheckReducao(true); };
    EDT_TFIS_CONTADOR_REINICIO = edits.Bind(
        record, new TNDBEdit(record), "EDT_TFIS_CONTADOR_REINICIO", "TFIS_CONTADOR_REINICIO",
        QStringLiteral("Contador de Reinício de Operações (CRO)"));
    digitsOnly(EDT_TFIS_CONTADOR_REINICIO, 3);
    EDT_TFIS_CONTADOR_REINICIO->OnValidate = [this](QWidget *) { CheckCro(); };
    EDT_TFIS_PRIMEIRO_DOCUMENTO =
        edits.Bind(record, new TNDBEdit(record), "EDT_TFIS_PRIMEIRO_DOCUMENTO",
                   "TFIS_PRIMEIRO_DOCUMENTO", QStringLiteral("Número COO Inicial"));
    digitsOnly(EDT_TFIS_PRIMEIRO_DOCUMENTO, 6);
    EDT_TFIS_PRIMEIRO_DOCUMENTO->OnValidate = [this](QWidget *) { CheckCooInicial(); };
    EDT_TFIS_ULTIMO_DOCUMENTO =
        edits.Bind(record, new TNDBEdit(record), "EDT_TFIS_ULTIMO_DOCUMENTO",
                   "TFIS_ULTIMO_DOCUMENTO", QStringLiteral("Número COO Final"));
    digitsOnly(EDT_TFIS_ULTIMO_DOCUMENTO, 6);
    EDT_TFIS_ULTIMO_DOCUMENTO->OnValidate = [this](QWidget *) { CheckCooFinal(); };
    EDT_TFIS_VENDA_BRUTA = edits.Bind(record, new TNFloatDBEdit(record), "EDT_TFIS_VENDA_BRUTA",
                                      "TFIS_VENDA_BRUTA", QStringLiteral("Venda Bruta Diária"));
    EDT_TFIS_VENDA_BRUTA->OnValidate = [this](QWidget *s) {
        if (EDT_TFIS_VENDA_BRUTA->IsEmptyText())
            return;
        const TCurrency gross = EDT_TFIS_VENDA_BRUTA->GetCurrencyValue();
        FQM_->FieldByName(QStringLiteral("TFIS_VALOR_TOTALIZADOR"))
            ->SetAsCurrency(gross + FPrevious.GrandTotal);
        PNL_TOTALIZADORES->setEnabled(gross > TCurrency());
        if (gross == TCurrency() &&
            ShowDialog(SVendaZerada, SAtencao, doYesNo, diDefault, dbNo) != drYes) {
            s->setFocus();
            throw SilentAbort();
        }
    };
    EDT_TFIS_VALOR_TOTALIZADOR = edits.Bind(
        record, new TNFloatDBEdit(record), "EDT_TFIS_VALOR_TOTALIZADOR", "TFIS_VALOR_TOTALIZADOR",
        QStringLiteral("Grande Total - GT (ou Totalizador Geral)"));
    EDT_TFIS_VALOR_TOTALIZADOR->OnValidate = [this](QWidget *) { CheckGrandTotal(); };
    EDT_TFIS_VALOR_ACRESCIMO =
        edits.Bind(record, new TNFloatDBEdit(record), "EDT_TFIS_VALOR_ACRESCIMO",
                   "TFIS_VALOR_ACRESCIMO", QStringLiteral("Valor de Acréscimos no Movimento"));
    EDT_TFIS_VALOR_SANGRIA =
        edits.Bind(record, new TNFloatDBEdit(record), "EDT_TFIS_VALOR_SANGRIA",
                   "TFIS_VALOR_SANGRIA", QStringLiteral("Valor de Sangria no Movimento"));
    EDT_TFIS_VALOR_SUPRIMENTO =
        edits.Bind(record, new TNFloatDBEdit(record), "EDT_TFIS_VALOR_SUPRIMENTO",
                   "TFIS_VALOR_SUPRIMENTO", QStringLiteral("Valor de Suprimento no Movimento"));
    for (TNFloatDBEdit *e :
         {EDT_TFIS_VALOR_ACRESCIMO, EDT_TFIS_VALOR_SANGRIA, EDT_TFIS_VALOR_SUPRIMENTO})
        e->OnValidate = [this](QWidget *s) { TPLForceValidateNegative(s); };

    // Integration state.
    auto *status = ManPanel(record, "PNL_INTEGRACAO");
    auto *statusRow = new QHBoxLayout(status);
    auto statusPair = [status, statusRow](const QString &caption, const char *name) {
        statusRow->addWidget(ManLabel(status, "", caption));
        QLabel *value = ManLabel(status, name, QString());
        statusRow->addWidget(value);
        return value;
    };
    LBL_INTEGRADA = statusPair(QStringLiteral("Integrada :"), "LBL_INTEGRADA");
    LBL_DIGITADA = statusPair(QStringLiteral("Digitada :"), "LBL_DIGITADA");
    LBL_DATA_INTEGRACAO = statusPair(QStringLiteral("Data da integração :"), "LBL_DATA_INTEGRACAO");
    LBL_DATA_INTEGRACAO_PDV =
        statusPair(QStringLiteral("Data da integração PDV :"), "LBL_DATA_INTEGRACAO_PDV");
    statusRow->addStretch();
    record->layout()->addWidget(status);

    CreateTotalizerPanel(record);

    connect(FPrintButton, &QAbstractButton::clicked, this, [this] { FPrintButtonClick(); });

    // Dataset events: the register is never written; saves and deletes go to the SAP tables.
    FMan.After(&TNQuery::AfterOpen, FHandlers.Guard([this](TNQuery &q) {
        if (!q.IsEmpty())
            LoadTotalizers();
    }));
    FMan.After(&TNQuery::AfterInsert, FHandlers.Guard([this](TNQuery &q) {
        TInstanceUserInfo info;
        GetInstanceUserInfo(info);
        q.FieldByName(QStringLiteral("TFIS_UNIDADE_FK_PK"))->SetValue(info.UnitID);
        FPrevious = FNext = TNeighbour();
        LoadTotalizers();
    }));
    FMan.After(&TNQuery::BeforePost, FHandlers.Guard([this](TNQuery &) { beforePost(); }));
    FQM_->AfterPost = FHandlers.Guard([this](TNQuery &) { afterPost(); });
    FQM_->BeforeDelete = FHandlers.Guard([this](TNQuery &) { beforeDelete(); });
    FQM_->AfterDelete = FHandlers.Guard([this](TNQuery &) { afterDelete(); });

    OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) {
        NFormKeyDown(key, shift);
        QWidget *focus = focusWidget();
        if (focus == FGrid) {
            if (IsEnterKey(key)) {
                ConsumeKey();
                EditTotalizer();
            } else if (key == Qt::Key_Insert) {
                ConsumeKey();
                InsertTotalizer();
            } else if (key == Qt::Key_Delete) {
                ConsumeKey();
                DeleteTotalizer();
            }
        } else if (key == Qt::Key_Escape && focus && PNL_MANUT_TOTALIZADOR->isAncestorOf(focus)) {
            ConsumeKey();
            CancelTotalizer();
        }
    };
}

void TManRegistro60M::NFormCreate()
{
    Settings().UnitScoped = true;
    TTPLManSingleForm::NFormCreate();
    Settings().AutoKeyMode = 0;
    FManUnitPanel->setVisible(false);
}

bool TManRegistro60M::inserting() const
{
    return IsPendingInsert(*FQM_);
}

int TManRegistro60M::recordUnit() const
{
    return EDT_TFIS_UNIDADE_FK_PK->Text().trimmed().toInt();
}

void TManRegistro60M::QueryClose(QObject *sender, bool &canClose)
{
    // A totalizer being edited is cancelled first; the form stays.
    if (CDS_TOTALIZADORES_->IsEditing()) {
        CancelTotalizer();
        canClose = false;
        return;
    }
    TTPLManSingleForm::QueryClose(sender, canClose);
}

void TManRegistro60M::SetMode(quint8 mode)
{
    TTPLManSingleForm::SetMode(mode);
    PNL_TOTALIZADORES->setVisible(mode != 1);
    PNL_ANTERIOR->setVisible(mode == 0);
    EDT_TFIS_DATA_EMISSAO_PK->setEnabled(mode != 3);
    EDT_TFIS_CONTADOR_REINICIO->setEnabled(mode != 3);
    PNL_NUM_ECF->setVisible(false);
    PNL_NUM_REDUCAO->setVisible(false);
    PNL_MANUT_TOTALIZADOR->setVisible(false);
}

void TManRegistro60M::SearchRecord()
{
    TTPLManSingleForm::SearchRecord();
    TNKeyProvider *list = KP_R60M_SERIE;
    QString value = EDT_NUM_MAQUINA->Text();
    if (PNL_NUM_REDUCAO->isVisible() && !EDT_NUM_REDUCAO->Text().trimmed().isEmpty()) {
        list = KP_R60M_CNT;
        value = EDT_NUM_REDUCAO->Text().trimmed();
    } else if (PNL_NUM_ECF->isVisible() && !EDT_NUM_ECF->Text().trimmed().isEmpty()) {
        list = KP_R60M_ECF;
        value = EDT_NUM_ECF->Text().trimmed();
    }
    bool found = false;
    if (!EDT_NUM_MAQUINA->Text().isEmpty() && list->Locate(value)) {
        const TNQuery *row = list->Query();
        for (const char *name : {"TFIS_DATA_EMISSAO_PK", "TFIS_NUMERO_SERIE_PK",
                                 "TFIS_NUMERO_MAQUINA_PK", "TFIS_CONTADOR_REDUCAO_Z"})
            FQM_->SetParam(QLatin1String(name), row->FieldValue(QLatin1String(name)));
        found = OpenQuery(*FQM_);
    }
    RaiseValidationIf(SNaoEncontrado, !found, EDT_NUM_MAQUINA);
    showIntegration();
}

void TManRegistro60M::showIntegration()
{
    auto text = [this](const char *name) {
        return FQM_->Active() ? FQM_->FieldByName(QLatin1String(name))->AsString() : QString();
    };
    LBL_INTEGRADA->setText(text("TFIS_INTEGRADA"));
    LBL_DIGITADA->setText(text("TFIS_DIGITADA"));
    LBL_DATA_INTEGRACAO->setText(text("TFIS_DATA_INTEGRACAO"));
    LBL_DATA_INTEGRACAO_PDV->setText(text("TFIS_DATA_INTEGRACAO_PDV"));
}

// --- neighbours and checks --------------------------------------------------------------------

void TManRegistro60M::LoadNeighbour(bool previous, TNeighbour &neighbour)
{
    TNQuery &q = previous ? *QRY_REDUCAOZ_ANT_ : *QRY_REDUCAOZ_POS_;
    q.Close();
    q.SetParam(QStringLiteral("UNIDADE"), recordUnit());
    q.SetParam(QStringLiteral("ECF"), editInt(EDT_TFIS_NUMERO_MAQUINA_PK));
    q.SetParam(QStringLiteral("SERIE"), EDT_TFIS_NUMERO_SERIE_PK->Text());
    q.SetParam(QStringLiteral("TFIS_DATA_EMISSAO_PK"),
               nullIfInvalid(NDateText::Parse(EDT_TFIS_DATA_EMISSAO_PK->Text())));
    neighbour = TNeighbour();
    if (OpenQuery(q, {}, RaiseOpenError)) {
        auto value = [&q](const char *name) { return q.FieldByName(QLatin1String(name)); };
        neighbour.CooInicial = value("TFIS_PRIMEIRO_DOCUMENTO")->AsLargeInt();
        neighbour.CooFinal = value("TFIS_ULTIMO_DOCUMENTO")->AsLargeInt();
        neighbour.Cro = value("TFIS_CONTADOR_REINICIO")->AsLargeInt();
        neighbour.Crz = value("TFIS_CONTADOR_REDUCAO_Z")->AsLargeInt();
        neighbour.GrandTotal = value("TFIS_VALOR_TOTALIZADOR")->AsCurrency();
        neighbour.Date = value("TFIS_DATA_EMISSAO_PK")->AsDate();
    } else if (!previous) {
        neighbour.CooInicial = neighbour.CooFinal = neighbour.Cro = neighbour.Crz = NoNextCounter;
        neighbour.GrandTotal = TCurrency::FromSqlText(u"99999999999999.99");
    }
    q.Close();
}

void TManRegistro60M::LoadNeighbours()
{
    LoadNeighbour(true, FPrevious);
    LoadNeighbour(false, FNext);
}

void TManRegistro60M::warn(const QString &text)
{
    ShowDialog(text, QString(), doOk, diInformation, dbOk);
}

QString TManRegistro60M::previousLines(qint64 value) const
{
    return CR + SRedAnterior + QString::number(value) + CR + SDataMov + dateText(FPrevious.Date);
}

QString TManRegistro60M::nextLines(const QString &value) const
{
    return CR + SRedPosterior + value + CR + SDataMov + dateText(FNext.Date);
}

void TManRegistro60M::CheckCooInicial()
{
    TPLForceValidateZero(EDT_TFIS_PRIMEIRO_DOCUMENTO);
    const qint64 coo = editInt(EDT_TFIS_PRIMEIRO_DOCUMENTO);
    const qint64 cro = editInt(EDT_TFIS_CONTADOR_REINICIO);
    if (coo < FPrevious.CooFinal && cro == FPrevious.Cro)
        warn(QStringLiteral("Contador de COO está Inferior ao Anterior.") +
             previousLines(FPrevious.CooFinal));
}

void TManRegistro60M::CheckCooFinal()
{
    TPLForceValidateZero(EDT_TFIS_ULTIMO_DOCUMENTO);
    const qint64 coo = editInt(EDT_TFIS_ULTIMO_DOCUMENTO);
    const qint64 cro = editInt(EDT_TFIS_CONTADOR_REINICIO);
    if (coo < editInt(EDT_TFIS_PRIMEIRO_DOCUMENTO) && cro == FPrevious.Cro)
        warn(QStringLiteral("Número de COO Final menor que o Inicial."));
    if (coo > FNext.CooFinal && cro == FNext.Cro)
        warn(QStringLiteral("Contador de COO está Superior a Redução Posterior.") +
             nextLines(QString::number(FNext.CooFinal)));
}

void TManRegistro60M::CheckCro()
{
    TPLForceValidateEmpty(EDT_TFIS_CONTADOR_REINICIO);
    const qint64 cro = editInt(EDT_TFIS_CONTADOR_REINICIO);
    if (cro < FPrevious.Cro)
        warn(QStringLiteral("Contador de Reinicio está Inferior ao Anterior.") +
             previousLines(FPrevious.Cro));
    if (cro > FNext.Cro)
        warn(QStringLiteral("Contador de Reinicio está Superior a Redução Posterior.") +
             nextLines(QString::number(FNext.Cro)));
}

void TManRegistro60M::CheckGrandTotal()
{
    TPLForceValidateZero(EDT_TFIS_VALOR_TOTALIZADOR);
    const TCurrency gt = editAmount(EDT_TFIS_VALOR_TOTALIZADOR);
    const TCurrency gross = editAmount(EDT_TFIS_VENDA_BRUTA);
    const bool sameCro = editInt(EDT_TFIS_CONTADOR_REINICIO) == FPrevious.Cro;
    RaiseValidationIf(QStringLiteral("Valor está menor que a soma do anterior e Venda Bruta."),
                      gt < gross + FPrevious.GrandTotal && sameCro, EDT_TFIS_VALOR_TOTALIZADOR);
    if (gt > FNext.GrandTotal && sameCro)
        warn(QStringLiteral("Valor está maior que o Grande Total da Redução Posterior.") +
             nextLines(FNext.GrandTotal.ToText(2, true)));
}

void TManRegistro60M::CheckReducao(bool reload)
{
    TNDBEdit *edit = EDT_TFIS_CONTADOR_REDUCAO_Z;
    TPLForceValidateZero(edit);
    const qint64 crz = editInt(edit);
    TIdentity id;
    id.Date = NDateText::Parse(EDT_TFIS_DATA_EMISSAO_PK->Text());
    id.Serial = EDT_TFIS_NUMERO_SERIE_PK->Text();
    id.Printer = editInt(EDT_TFIS_NUMERO_MAQUINA_PK);
    id.Counter = crz;
    QVariantMap params = keyParams(id);
    QRY_LANCAMENTO_->Close();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        QRY_LANCAMENTO_->SetParam(it.key(), it.value());
    QRY_LANCAMENTO_->SetParam(QStringLiteral("UNIDADE"), recordUnit());
    const bool registered = OpenQuery(*QRY_LANCAMENTO_, {}, RaiseOpenError);
    QRY_LANCAMENTO_->Close();
    RaiseValidationIf(SLancamento, registered, edit);
    // A day-close typed in earlier lives only in the SAP tables: it must not be sent twice.
    if (inserting())
        RaiseValidationIf(SLancamento, FindIdentity(id).isValid(), edit);
    const bool sameCro = editInt(EDT_TFIS_CONTADOR_REINICIO) == FPrevious.Cro;
    if (sameCro) {
        if (crz < FPrevious.Crz)
            warn(QStringLiteral("Contador de Redução Z está Inferior a Anterior.") +
                 previousLines(FPrevious.Crz));
        if (crz == FPrevious.Crz)
            warn(QStringLiteral("Contador de Redução Z está Igual ao Anterior.") +
                 previousLines(FPrevious.Crz));
        if (crz > FNext.Crz)
            warn(QStringLiteral("Contador de Redução Z está Superior a Redução Posterior.") +
                 nextLines(QString::number(FNext.Crz)));
        if (crz == FNext.Crz)
            warn(QStringLiteral("Contador de Redução Z está Igual a Redução Posterior.") +
                 nextLines(QString::number(FNext.Crz)));
    }
    if (reload &&
        FQM_->FieldByName(QStringLiteral("TFIS_VENDA_BRUTA"))->AsCurrency() != TCurrency())
        LoadTotalizers();
}

void TManRegistro60M::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    LoadNeighbours();
    if (inserting()) {
        TPLForceValidateKeyExist(EDT_TFIS_UNIDADE_FK_PK);
        TPLForceValidateDate(EDT_TFIS_DATA_EMISSAO_PK);
        TPLForceValidateEmpty(EDT_TFIS_NUMERO_SERIE_PK);
        TPLForceValidateZero(EDT_TFIS_NUMERO_MAQUINA_PK);
        CheckReducao(false);
    }
    CheckCro();
    TPLForceValidateKeyExist(EDT_TFIS_CAIXA_FK);
    CheckCooInicial();
    CheckCooFinal();
    CheckGrandTotal();
    TPLForceValidateEmpty(EDT_TFIS_VENDA_BRUTA);
    RaiseValidationIf(SSomaDiferente, editAmount(EDT_TFIS_VENDA_BRUTA) != TotalizerSum(), FGrid);
    for (TNFloatDBEdit *e :
         {EDT_TFIS_VALOR_ACRESCIMO, EDT_TFIS_VALOR_SANGRIA, EDT_TFIS_VALOR_SUPRIMENTO})
        TPLForceValidateNegative(e);
}

void TManRegistro60M::ExecuteAction(quint8 action)
{
    if (action == 4)
        RaiseValidationIf(SExportada,
                          FQM_->Active() && !FQM_->IsEmpty() &&
                              FQM_->FieldByName(QStringLiteral("TFIS_EXPORTADA"))->AsString() ==
                                  QLatin1String("S"),
                          nullptr);
    if (action == 6 && inserting())
        FQM_->FieldByName(QStringLiteral("TFIS_DIGITADA"))->SetValue(QStringLiteral("S"));
    TTPLManSingleForm::ExecuteAction(action);
    if (action == 3 && FQM_->State() == TNDataSetState::Edit) {
        LoadNeighbours();
        ScrollTopAndFocus(false);
    }
    if (FQM_->State() == TNDataSetState::Browse)
        LoadTotalizers();
}

TManRegistro60M::TIdentity TManRegistro60M::recordIdentity() const
{
    TIdentity id;
    if (!FQM_->Active())
        return id;
    id.Date = FQM_->FieldByName(QStringLiteral("TFIS_DATA_EMISSAO_PK"))->AsDate();
    id.Serial = FQM_->FieldByName(QStringLiteral("TFIS_NUMERO_SERIE_PK"))->AsString();
    id.Printer = FQM_->FieldByName(QStringLiteral("TFIS_NUMERO_MAQUINA_PK"))->AsLargeInt();
    id.Counter = FQM_->FieldByName(QStringLiteral("TFIS_CONTADOR_REDUCAO_Z"))->AsLargeInt();
    return id;
}

QVariantMap TManRegistro60M::keyParams(const TIdentity &identity) const
{
    return {{QStringLiteral("TFIS_DATA_EMISSAO_PK"), nullIfInvalid(identity.Date)},
            {QStringLiteral("TFIS_NUMERO_SERIE_PK"), identity.Serial},
            {QStringLiteral("TFIS_NUMERO_MAQUINA_PK"), identity.Printer},
            {QStringLiteral("TFIS_CONTADOR_REDUCAO_Z"), identity.Counter}};
}

void TManRegistro60M::CheckRecordExists()
{
    if (!FQM_->Active())
        return;
    // The record query itself, with the record's key bound. Only "no row" is a deleted record:
    // a failed query goes to the application's handler.
    TNQuery check(GetDatabase(), FQM_->SQL());
    const QVariantMap params = keyParams(recordIdentity());
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        check.SetParam(it.key(), it.value());
    check.Open();
    const bool found = !check.IsEmpty();
    if (!found)
        FailValidation(nullptr, SNaoExiste, SInformacao);
}

void TManRegistro60M::FPrintButtonClick()
{
    if (TTPLMainForm *main = MainFormOf(this))
        main->OpenForm(QStringLiteral("TRelCNFRegistro60M"), FPrintButton);
}
