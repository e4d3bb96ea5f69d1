/*
 * Builds the shared lookup queries of the shell, one for each fixed SELECT text, and completes
 * postal codes through a stored procedure. The constructor passes each text to query(), which ties
 * it to the session of TDM_SYSTEM, so that module has to outlive this one. Two of the queries also
 * get declared fields and then origins, in that order, because the origins are set on fields
 * looked up by name. CEPRequestInfo reads the edit, calls CompleteCEP and writes the outcome back
 * to the edit. The free functions at the end build a query and a key provider for a form's own
 * use, apart from the module.
 */
#include "shell/modules/dm_search.h"

#include "core/db/ndataset.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_system.h"
#include "ui/edits/nkeyctrls.h"

// The constructor does not set this pointer. The destructor clears it only when it points to the
// object being destroyed, so the end of a second instance leaves the current one reachable.
TDM_SEARCH *DM_SEARCH = nullptr;

namespace {

// The inner join drops a link whose unit row does not exist, so each row has a unit to name.
// :TLNK_USUARIO_FK picks the user and needs a value before the query is opened.
const QString SQL_USUARIO_UNIDADE =
    QStringLiteral("SELECT TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK, TUND_UNIDADE.TUND_RAZAO_SOCIAL, "
                   "TUND_UNIDADE.TUND_CNPJ FROM TLNK_USUARIO_UNIDADE "
                   "INNER JOIN TUND_UNIDADE ON TUND_UNIDADE.TUND_UNIDADE_PK = "
                   "TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK "
                   "WHERE TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :TLNK_USUARIO_FK");
// Left joins keep a city whose state or country row is absent. Its country name is then null,
// where an inner join would lose the city from the search.
const QString SQL_CIDADE_CEP =
    QStringLiteral("SELECT TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK, TLOC_CIDADE_CEP.TLOC_NOME, "
                   "TLOC_CIDADE_CEP.TLOC_UF_FK, TLOC_PAIS.TLOC_NOME_PAIS FROM TLOC_CIDADE_CEP "
                   "LEFT JOIN TLOC_UF ON TLOC_UF.TLOC_UF_PK = TLOC_CIDADE_CEP.TLOC_UF_FK "
                   "LEFT JOIN TLOC_PAIS ON TLOC_PAIS.TLOC_PAIS_PK = TLOC_UF.TLOC_PAIS_FK");
const QString SQL_UNIDADE =
    QStringLiteral("SELECT TUND_UNIDADE.TUND_UNIDADE_PK, TUND_UNIDADE.TUND_RAZAO_SOCIAL, "
                   "TUND_UNIDADE.TUND_FANTASIA, TUND_UNIDADE.TUND_CNPJ, "
                   "TUND_UNIDADE.TUND_TIPO_UNIDADE FROM TUND_UNIDADE");
// Has to stay below SQL_UNIDADE: constants of one source file are initialised from top to bottom,
// and placed higher it would read a string not yet constructed.
const QString SQL_UNIDADE_EX =
    SQL_UNIDADE + QStringLiteral(" WHERE TUND_UNIDADE.TUND_UNIDADE_PK = :TUND_UNIDADE_PK");
// Tables of the commercial registers.
const QString SQL_VENDEDOR = QStringLiteral(
    "SELECT TVND_VENDEDOR.TVND_VENDEDOR_PK, TVND_VENDEDOR.TVND_NOME FROM TVND_VENDEDOR");
const QString SQL_ROTA_ENTREGA =
    QStringLiteral("SELECT TBAS_ROTA_ENTREGA.TBAS_ROTA_PK, TBAS_ROTA_ENTREGA.TBAS_NOME "
                   "FROM TBAS_ROTA_ENTREGA");
const QString SQL_CLIENTE = QStringLiteral(
    "SELECT TCLI_CLIENTE.TCLI_CLIENTE_PK, TCLI_CLIENTE.TCLI_NOME_RAZAO, "
    "TCLI_CLIENTE.TCLI_FANTASIA, "
    "TCLI_CLIENTE.TCLI_NUM_DOCUMENTO, TCLI_CLIENTE.TCLI_TIPO_PESSOA FROM TCLI_CLIENTE");
const QString SQL_COND_VENDA = QStringLiteral(
    "SELECT TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK, TPED_CONDICAO_VENDA.TPED_NOME "
    "FROM TPED_CONDICAO_VENDA");
const QString SQL_CONDIC_COMPRA = QStringLiteral(
    "SELECT TPED_CONDICAO_COMPRA.TPED_CONDICAO_COMPRA_PK, TPED_CONDICAO_COMPRA.TPED_NOME, "
    "TPED_CONDICAO_COMPRA.TPED_DATA_CADASTRO, TPED_CONDICAO_COMPRA.TPED_NUMERO_PARCELAS "
    "FROM TPED_CONDICAO_COMPRA");
const QString SQL_GRUPO_COMISSAO_MERCADORIA = QStringLiteral(
    "SELECT TMER_GRUPO_COMISSAO.TMER_GRUPO_COMISSAO_PK, TMER_GRUPO_COMISSAO.TMER_NOME "
    "FROM TMER_GRUPO_COMISSAO");
const QString SQL_GRUPO_BLOQUEIO_MERCADORIA = QStringLiteral(
    "SELECT TMER_GRUPO_BLOQUEIO.TMER_GRUPO_BLOQUEIO_PK, TMER_GRUPO_BLOQUEIO.TMER_NOME, "
    "TMER_GRUPO_BLOQUEIO.TMER_DATA_INICIAL, TMER_GRUPO_BLOQUEIO.TMER_DATA_FINAL "
    "FROM TMER_GRUPO_BLOQUEIO");
const QString SQL_GRUPO_COMISSAO_CLIENTE = QStringLiteral(
    "SELECT TCLI_GRUPO_COMISSAO.TCLI_GRUPO_COMISSAO_PK, TCLI_GRUPO_COMISSAO.TCLI_NOME "
    "FROM TCLI_GRUPO_COMISSAO");
const QString SQL_GRUPO_BLOQUEIO_CLIENTE = QStringLiteral(
    "SELECT TCLI_GRUPO_BLOQUEIO.TCLI_GRUPO_BLOQUEIO_PK, TCLI_GRUPO_BLOQUEIO.TCLI_NOME, "
    "TCLI_GRUPO_BLOQUEIO.TCLI_DATA_INICIAL, TCLI_GRUPO_BLOQUEIO.TCLI_DATA_FINAL "
    "FROM TCLI_GRUPO_BLOQUEIO");
const QString SQL_CIDADE_CEP_EX =
    QStringLiteral("SELECT TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK, TLOC_CIDADE_CEP.TLOC_NOME, "
                   "TLOC_CIDADE_CEP.TLOC_UF_FK FROM TLOC_CIDADE_CEP");
// Appends to the constant above it, so the same order rule holds here as for SQL_UNIDADE_EX.
const QString SQL_CIDADE_CEP_SEARCH_EX =
    SQL_CIDADE_CEP_EX +
    QStringLiteral(" WHERE TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK = :TLOC_CIDADE_CEP_PK");
// Filters on unit and user together, so the values hold for a user within one unit and may differ
// for the same user in another. Both parameters have to be set.
const QString SQL_USUARIO_EX = QStringLiteral(
    "SELECT TSYS_LIBERA_LOTE_FINANCEIRO, TSYS_EXCLUE_LOTE_FINANCEIRO, TSYS_OMITE_CUSTO_BALANCETE, "
    "TSYS_ALTERA_CONTA1A50, TSYS_ALTERA_LANC1A50, TSYS_LIB_MOV_CONTA_RETROATIVA, TSYS_COMPRADOR, "
    "TSYS_TELEOPERADOR, TSYS_CAIXA, TSYS_SUPERVISOR_CAIXA, TSYS_LIBERA_CREDITO, "
    "TSYS_ALTERA_CREDITO, TSYS_TETO_LIMITE_CREDITO, TSYS_CANCELA_TITULO "
    "FROM TSYS_USUARIO_ESPECIAL "
    "WHERE TSYS_UNIDADE_FK_PK = :TSYS_UNIDADE_FK_PK AND TSYS_USUARIO_FK_PK = :TSYS_USUARIO_FK_PK");

// Captions such as "Código" carry accents and go through fromUtf8, while column names are plain
// ASCII. A size of 0 goes with the integer field, which has no text length.
void labelField(TNQuery *query, const char *name, TNFieldType type, int size, const char *label,
                bool visible = true)
{
    TNField *field = query->AddField(QString::fromLatin1(name), type, size);
    field->SetDisplayLabel(QString::fromUtf8(label));
    field->SetVisible(visible);
}

} // namespace

// Needs a finished TDM_SYSTEM, since each query takes the address of its session. Nothing is
// opened here; only texts, names and fields are prepared.
TDM_SEARCH::TDM_SEARCH(TDM_SYSTEM &system, QObject *owner) : QObject(owner), m_system(system)
{
    setObjectName(QStringLiteral("DM_SEARCH"));
    QRY_USUARIO_UNIDADE = query("QRY_USUARIO_UNIDADE", SQL_USUARIO_UNIDADE);
    labelField(QRY_USUARIO_UNIDADE, "TLNK_UNIDADE_FK", TNFieldType::Integer, 0, "Código");
    labelField(QRY_USUARIO_UNIDADE, "TUND_RAZAO_SOCIAL", TNFieldType::String, 60, "Razão Social");
    labelField(QRY_USUARIO_UNIDADE, "TUND_CNPJ", TNFieldType::String, 14, "CNPJ");
    // Origins: key providers sort and search this query by them.
    for (const char *origin : {"TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK",
                               "TUND_UNIDADE.TUND_RAZAO_SOCIAL", "TUND_UNIDADE.TUND_CNPJ"}) {
        const QString name = QString::fromLatin1(origin);
        // section() from index 1 strips the table, so "TUND_UNIDADE.TUND_CNPJ" finds the field
        // "TUND_CNPJ". The field must already have been declared by labelField under exactly that
        // name.
        QRY_USUARIO_UNIDADE->FieldByName(name.section(QLatin1Char('.'), 1))->SetOrigin(name);
    }
    QRY_CIDADE_CEP = query("QRY_CIDADE_CEP", SQL_CIDADE_CEP);
    labelField(QRY_CIDADE_CEP, "TLOC_CIDADE_CEP_PK", TNFieldType::String, 8, "CEP");
    labelField(QRY_CIDADE_CEP, "TLOC_NOME", TNFieldType::String, 30, "Cidade");
    // Hidden fields keep the column name as caption, since the user does not see it; the row still
    // carries their values.
    labelField(QRY_CIDADE_CEP, "TLOC_UF_FK", TNFieldType::String, 2, "TLOC_UF_FK", false);
    labelField(QRY_CIDADE_CEP, "TLOC_NOME_PAIS", TNFieldType::String, 40, "TLOC_NOME_PAIS", false);
    // Origins, so that a postal-code key provider finds its key fields before the first opening.
    for (const char *origin : {"TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK", "TLOC_CIDADE_CEP.TLOC_NOME",
                               "TLOC_CIDADE_CEP.TLOC_UF_FK", "TLOC_PAIS.TLOC_NOME_PAIS"}) {
        const QString name = QString::fromLatin1(origin);
        QRY_CIDADE_CEP->FieldByName(name.section(QLatin1Char('.'), 1))->SetOrigin(name);
    }
    // From here on the queries get only a name and a text, with no captions or origins declared.
    QRY_UNIDADE = query("QRY_UNIDADE", SQL_UNIDADE);
    QRY_UNIDADE_EX_ = query("QRY_UNIDADE_EX_", SQL_UNIDADE_EX);
    QRY_VENDEDOR = query("QRY_VENDEDOR", SQL_VENDEDOR);
    QRY_ROTA_ENTREGA = query("QRY_ROTA_ENTREGA", SQL_ROTA_ENTREGA);
    QRY_CLIENTE = query("QRY_CLIENTE", SQL_CLIENTE);
    QRY_COND_VENDA = query("QRY_COND_VENDA", SQL_COND_VENDA);
    QRY_CONDIC_COMPRA = query("QRY_CONDIC_COMPRA", SQL_CONDIC_COMPRA);
    QRY_GRUPO_COMISSAO_MERCADORIA =
        query("QRY_GRUPO_COMISSAO_MERCADORIA", SQL_GRUPO_COMISSAO_MERCADORIA);
    QRY_GRUPO_BLOQUEIO_MERCADORIA =
        query("QRY_GRUPO_BLOQUEIO_MERCADORIA", SQL_GRUPO_BLOQUEIO_MERCADORIA);
    QRY_GRUPO_COMISSAO_CLIENTE = query("QRY_GRUPO_COMISSAO_CLIENTE", SQL_GRUPO_COMISSAO_CLIENTE);
    QRY_GRUPO_BLOQUEIO_CLIENTE = query("QRY_GRUPO_BLOQUEIO_CLIENTE", SQL_GRUPO_BLOQUEIO_CLIENTE);
    QRY_CIDADE_CEP_EX_ = query("QRY_CIDADE_CEP_EX_", SQL_CIDADE_CEP_EX);
    QRY_CIDADE_CEP_SEARCH_EX_ = query("QRY_CIDADE_CEP_SEARCH_EX_", SQL_CIDADE_CEP_SEARCH_EX);
    QRY_USUARIO_EX_ = query("QRY_USUARIO_EX_", SQL_USUARIO_EX);
}

TDM_SEARCH::~TDM_SEARCH()
{
    if (DM_SEARCH == this)
        DM_SEARCH = nullptr;
}

// Makes this module the owner, and the object name equals the member's name, so a query can be
// told apart by it.
TNQuery *TDM_SEARCH::query(const char *name, const QString &sql)
{
    auto *q = new TNQuery(&m_system.DBSession, sql, this);
    q->setObjectName(QString::fromLatin1(name));
    return q;
}

// `info` is filled whether or not the code was found, so only the return value tells if it can be
// used. A value absent from the procedure's output reads as an empty string, and an absent ORESULT
// therefore counts as not found.
bool TDM_SEARCH::CompleteCEP(const QString &cep, TInfoCidadeCEP &info)
{
    const QVariantMap out =
        CallStoredProc(m_system.DBSession, QStringLiteral("PSYS_COMPLEMENTO_CEP"),
                       {{QStringLiteral("ICEP"), cep}});
    info.CEP = cep;
    info.UF = out.value(QStringLiteral("OUF")).toString();
    info.Cidade = out.value(QStringLiteral("OCIDADE")).toString();
    info.Pais = out.value(QStringLiteral("OPAIS")).toString();
    return out.value(QStringLiteral("ORESULT")).toString() == QLatin1String("T");
}

// A found code gives a text such as "Campinas,SP,Brasil". An exception from CompleteCEP passes
// through before the info text is touched, so the edit then keeps its former one.
void TDM_SEARCH::CEPRequestInfo(QWidget *edit)
{
    TKeyCommonProp prop;
    GetKeyCommonProp(edit, prop);
    TInfoCidadeCEP info;
    if (CompleteCEP(prop.Text, info))
        SetKeyEditInfoText(edit,
                           info.Cidade + QLatin1Char(',') + info.UF + QLatin1Char(',') + info.Pais);
    else
        SetKeyEditInfoText(edit, QString());
}

// Passes nullptr where TDM_SEARCH::query passes the session, so this function does not tie the
// query to the one of DM_SYSTEM.
TNQuery *NewCepQuery(QObject *owner)
{
    auto *query = new TNQuery(
        nullptr,
        QStringLiteral("SELECT TLOC_CIDADE_CEP_PK, TLOC_NOME, TLOC_UF_FK FROM TLOC_CIDADE_CEP"),
        owner);
    query->setObjectName(QStringLiteral("QS_CIDADE_CEP"));
    const struct
    {
        const char *name, *label;
    } fields[] = {{"TLOC_CIDADE_CEP_PK", "CEP"}, {"TLOC_NOME", "Cidade"}, {"TLOC_UF_FK", "UF"}};
    for (const auto &f : fields) {
        TNField *field = query->AddField(QLatin1String(f.name), TNFieldType::String, 30);
        field->SetDisplayLabel(QLatin1String(f.label));
        // The SELECT uses bare column names, so the table is added here; the results, such as
        // "TLOC_CIDADE_CEP.TLOC_NOME", match the entries in the key list of NewCepLookup.
        field->SetOrigin(QStringLiteral("TLOC_CIDADE_CEP.") + QLatin1String(f.name));
    }
    return query;
}

TNKeyProvider *NewCepLookup(QObject *owner, TNQuery *query, bool withCity)
{
    auto *lookup = new TNKeyProvider(owner);
    lookup->setObjectName(QStringLiteral("KP_CIDADE_CEP"));
    lookup->SetQuery(query);
    // Each entry is a position, "=" and a qualified field name. The names have to equal the
    // origins set on the query's fields, while SearchField below takes the bare column name.
    lookup->KeyList().Strings() = {QStringLiteral("0=TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK"),
                                   QStringLiteral("1=TLOC_CIDADE_CEP.TLOC_NOME")};
    lookup->SearchField = QStringLiteral("TLOC_CIDADE_CEP_PK");
    if (withCity)
        lookup->InfoField = QStringLiteral("TLOC_NOME");
    lookup->Caption = QStringLiteral("Consulta de CEPs");
    return lookup;
}
