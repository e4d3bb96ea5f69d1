// The day-close's record lookups: the user's units, the printers that issued coupons that day,
// the unit's cash registers, and the neighbouring day-closes of the same printer.
#include "fiscal_reports/man_registro60m.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_mark_grids.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"

namespace {

// The inner join drops a link whose unit row is missing, while the left join keeps a unit without
// a city and leaves its city name and state null.
const QString SQL_UNIDADES =
    QStringLiteral("SELECT TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK, TUND_UNIDADE.TUND_RAZAO_SOCIAL, "
                   "TUND_UNIDADE.TUND_CNPJ, TLOC_CIDADE_CEP.TLOC_NOME, TLOC_CIDADE_CEP.TLOC_UF_FK "
                   "FROM TLNK_USUARIO_UNIDADE JOIN TUND_UNIDADE ON TUND_UNIDADE.TUND_UNIDADE_PK = "
                   "TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK LEFT JOIN TLOC_CIDADE_CEP ON "
                   "TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK = TUND_UNIDADE.TUND_CIDADE_CEP_FK "
                   "WHERE TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :USUARIO");
// DISTINCT folds the rows one printer has for the day into a single line, so the list shows each
// combination of unit, number and serial once.
const QString SQL_ECF = QStringLiteral(
    "SELECT DISTINCT TNOT_UNIDADE_FK_PK, TNOT_NUMERO_MAQUINA_PK, TNOT_NUMERO_SERIE_PK "
    "FROM TNOT_ECF WHERE TNOT_DATA_EMISSAO = :DATA AND TNOT_UNIDADE_FK_PK = :UNIDADE");
const QString SQL_CAIXA = QStringLiteral(
    "SELECT TCXA_CAIXA_PK, TCXA_NOME FROM TCXA_CAIXA WHERE TCXA_UNIDADE_FK_PK = :UNIDADE");

// The day-close before or after a date of the same unit, printer number and serial.
const QString SQL_VIZINHA = QStringLiteral(
    "SELECT TFIS_PRIMEIRO_DOCUMENTO, TFIS_ULTIMO_DOCUMENTO, TFIS_CONTADOR_REINICIO, "
    "TFIS_CONTADOR_REDUCAO_Z, TFIS_VALOR_TOTALIZADOR, TFIS_DATA_EMISSAO_PK FROM TFIS_REGISTRO60M "
    "WHERE TFIS_UNIDADE_FK_PK = :UNIDADE AND TFIS_NUMERO_MAQUINA_PK = :ECF "
    "AND TFIS_NUMERO_SERIE_PK = :SERIE AND TFIS_DATA_EMISSAO_PK = (SELECT %1(TFIS_REGISTRO60M."
    "TFIS_DATA_EMISSAO_PK) FROM TFIS_REGISTRO60M WHERE TFIS_UNIDADE_FK_PK = :UNIDADE "
    "AND TFIS_NUMERO_MAQUINA_PK = :ECF AND TFIS_NUMERO_SERIE_PK = :SERIE "
    "AND TFIS_DATA_EMISSAO_PK %2 :TFIS_DATA_EMISSAO_PK) ORDER BY TFIS_CONTADOR_REDUCAO_Z %3 "
    "LIMIT 1");
// An existence probe: it selects the constant 1, so what counts is whether a row comes back. It
// matches on the reduction counter as well as unit, date, serial and printer number, so another
// counter on the same day is not a match.
const QString SQL_LANCAMENTO =
    QStringLiteral("SELECT 1 FROM TFIS_REGISTRO60M WHERE TFIS_UNIDADE_FK_PK = :UNIDADE "
                   "AND TFIS_DATA_EMISSAO_PK = :TFIS_DATA_EMISSAO_PK AND TFIS_NUMERO_SERIE_PK = "
                   ":TFIS_NUMERO_SERIE_PK AND TFIS_NUMERO_MAQUINA_PK = :TFIS_NUMERO_MAQUINA_PK "
                   "AND TFIS_CONTADOR_REDUCAO_Z = :TFIS_CONTADOR_REDUCAO_Z");

// Upper bound given to the counters when no later day-close exists; a missing previous one keeps
// the zeros of TNeighbour instead.
constexpr qint64 NoNextCounter = 999999999;

} // namespace

// Only builds the queries and providers; nothing is opened here. The provider callbacks read the
// form's edits when they are called, not now, so those edits must exist by the time a lookup runs.
void TManRegistro60M::CreateRecordLookups()
{
    QS_UNIDADES = ManNamed(new TNQuery(nullptr, SQL_UNIDADES, this), "QS_UNIDADES");
    ManField(QS_UNIDADES, "TLNK_UNIDADE_FK", TNFieldType::Integer, 0, QStringLiteral("Código"),
             "TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK");
    ManField(QS_UNIDADES, "TUND_RAZAO_SOCIAL", TNFieldType::String, 60,
             QStringLiteral("Razão Social"), "TUND_UNIDADE.TUND_RAZAO_SOCIAL");
    ManField(QS_UNIDADES, "TUND_CNPJ", TNFieldType::String, 60, QStringLiteral("CNPJ"),
             "TUND_UNIDADE.TUND_CNPJ");
    ManField(QS_UNIDADES, "TLOC_NOME", TNFieldType::String, 60, QStringLiteral("Cidade"),
             "TLOC_CIDADE_CEP.TLOC_NOME");
    ManField(QS_UNIDADES, "TLOC_UF_FK", TNFieldType::String, 60, QStringLiteral("UF"),
             "TLOC_CIDADE_CEP.TLOC_UF_FK");
    KP_UNIDADES = ManNamed(new TNKeyProvider(this), "KP_UNIDADES");
    KP_UNIDADES->SetQuery(QS_UNIDADES);
    KP_UNIDADES->KeyList().Strings() = {QStringLiteral("0=TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK"),
                                        QStringLiteral("1=TUND_UNIDADE.TUND_RAZAO_SOCIAL")};
    KP_UNIDADES->SearchField = QStringLiteral("TLNK_UNIDADE_FK");
    KP_UNIDADES->InfoField = QStringLiteral("TUND_RAZAO_SOCIAL");
    KP_UNIDADES->Caption = QStringLiteral("Consulta de Unidades");
    // The user is fetched each time parameters are requested, and the list is limited to the units
    // linked to that user.
    KP_UNIDADES->OnSetParams = [this](TNKeyProvider &, TNQuery &p) {
        TInstanceUserInfo info;
        GetInstanceUserInfo(info);
        p.SetParam(QStringLiteral("USUARIO"), info.UserID);
    };

    QS_ECF = ManNamed(new TNQuery(nullptr, SQL_ECF, this), "QS_ECF");
    ManField(QS_ECF, "TNOT_UNIDADE_FK_PK", TNFieldType::Integer, 0, QStringLiteral("Unidade"),
             "TNOT_ECF.TNOT_UNIDADE_FK_PK");
    ManField(QS_ECF, "TNOT_NUMERO_MAQUINA_PK", TNFieldType::Integer, 0, QStringLiteral("ECF"),
             "TNOT_ECF.TNOT_NUMERO_MAQUINA_PK");
    ManField(QS_ECF, "TNOT_NUMERO_SERIE_PK", TNFieldType::String, 60, QStringLiteral("Serial"),
             "TNOT_ECF.TNOT_NUMERO_SERIE_PK");
    KP_ECF = ManNamed(new TNKeyProvider(this), "KP_ECF");
    KP_ECF->SetQuery(QS_ECF);
    KP_ECF->KeyList().Strings() = {QStringLiteral("0=TNOT_ECF.TNOT_NUMERO_SERIE_PK")};
    KP_ECF->SearchField = QStringLiteral("TNOT_NUMERO_SERIE_PK");
    KP_ECF->Caption = QStringLiteral("Consulta de Equipamentos ECFs.");
    // Date and unit come from the record on screen, so the printers offered follow what is typed
    // there. A null date matches no row, because an SQL equality with null is never true.
    KP_ECF->OnSetParams = [this](TNKeyProvider &, TNQuery &p) {
        p.SetParam(QStringLiteral("DATA"),
                   nullIfInvalid(NDateText::Parse(EDT_TFIS_DATA_EMISSAO_PK->Text())));
        p.SetParam(QStringLiteral("UNIDADE"), recordUnit());
    };

    QS_CAIXA = ManNamed(new TNQuery(nullptr, SQL_CAIXA, this), "QS_CAIXA");
    ManField(QS_CAIXA, "TCXA_CAIXA_PK", TNFieldType::Integer, 0, QStringLiteral("Caixa"),
             "TCXA_CAIXA.TCXA_CAIXA_PK");
    ManField(QS_CAIXA, "TCXA_NOME", TNFieldType::String, 60, QStringLiteral("Nome"),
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

    // MAX, < and DESC turn the shared text into the previous day-close; MIN, > and ASC below give
    // the next. With day-closes on the 3rd, 5th and 9th and the 5th on screen, they find the 3rd
    // and the 9th. The strict comparison leaves out the date on screen itself. If the date found
    // has several rows, the order picks the counter nearest to the current record: the highest
    // before it, the lowest after it.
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
}

// Binds the key as it stands in the edits, opens the query for the chosen direction and copies the
// row into the caller's struct. When no row is found, the struct gets limits instead: zeros
// before, very high values after.
void TManRegistro60M::LoadNeighbour(bool previous, TNeighbour &neighbour)
{
    TNQuery &q = previous ? *QRY_REDUCAOZ_ANT_ : *QRY_REDUCAOZ_POS_;
    // The same query object serves every call, so the result for the earlier key is closed before
    // new parameters are set.
    q.Close();
    q.SetParam(QStringLiteral("UNIDADE"), recordUnit());
    q.SetParam(QStringLiteral("ECF"), editInt(EDT_TFIS_NUMERO_MAQUINA_PK));
    q.SetParam(QStringLiteral("SERIE"), EDT_TFIS_NUMERO_SERIE_PK->Text());
    // With a null date the inner MAX or MIN sees no rows and yields null, so the outer equality
    // fails too and the result is the same as having no neighbour.
    q.SetParam(QStringLiteral("TFIS_DATA_EMISSAO_PK"),
               nullIfInvalid(NDateText::Parse(EDT_TFIS_DATA_EMISSAO_PK->Text())));
    // Reset before opening, so that neither an empty result nor an error raised by the open leaves
    // the values of an earlier key behind.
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
        // Date stays invalid here, which is how this limit can be told from a real day-close. If
        // the previous reduction counter is 41 and nothing follows, the two neighbours span 41 to
        // 999999999.
        neighbour.CooInicial = neighbour.CooFinal = neighbour.Cro = neighbour.Crz = NoNextCounter;
        // Built from text because a double of this size moves in steps of about 0.016 and could
        // not hold the .99 exactly.
        neighbour.GrandTotal = TCurrency::FromSqlText(u"99999999999999.99");
    }
    q.Close();
}

// Both neighbours depend on the unit, printer number, serial and date in the edits. After any of
// these changes this must run again, or FPrevious and FNext still describe the old key.
void TManRegistro60M::LoadNeighbours()
{
    LoadNeighbour(true, FPrevious);
    LoadNeighbour(false, FNext);
}
