/*
 * Builds the lookups and criterion controls from which promotion forms pick their filters, and
 * runs their stored procedures. Each lookup function creates a query parented to the form,
 * describes its fields and hands it to ManLookup; AddPromocaoCriterio then ties such a provider to
 * a criterion's controls. Lookups that depend on what is on screen do so through handlers set on
 * the provider, which read the current values when they are called and not when the lookup is
 * built. ExecProcCommitted stands apart and wraps one procedure call in its own transaction.
 */
#include "commercial/promocao_criterio.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_data_form.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_mark_grids.h"
#include "ui/edits/nkeyctrls.h"

namespace {

// DISTINCT is needed because the join yields one row per stock record: goods stocked in three of
// the user's stores would be listed three times. The text ends inside its WHERE, so further
// conditions can be appended with AND.
const QString SQL_MERCADORIA = QStringLiteral(
    "SELECT DISTINCT TMER_MERCADORIA.TMER_CODIGO_PRI_PK, TMER_MERCADORIA.TMER_CODIGO_BARRAS_UKN, "
    "TMER_MERCADORIA.TMER_REFERENCIA, TMER_MERCADORIA.TMER_NOME FROM TMER_MERCADORIA, "
    "TMER_ESTOQUE WHERE TMER_ESTOQUE.TMER_CODIGO_PRI_FK_PK = TMER_MERCADORIA.TMER_CODIGO_PRI_PK "
    "AND TMER_ESTOQUE.TMER_CODIGO_SEC_FK_PK = TMER_MERCADORIA.TMER_CODIGO_SEC_PK "
    "AND TMER_MERCADORIA.TMER_CODIGO_SEC_PK = 0 AND TMER_ESTOQUE.TMER_UNIDADE_FK_PK IN "
    "(SELECT TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK FROM TLNK_USUARIO_UNIDADE "
    "WHERE TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :TLNK_USUARIO_FK)");

// Groups or subgroups (%1) used by own-origin goods.
const QString SQL_CLASSE = QStringLiteral(
    "SELECT DISTINCT %1.%1_PK, %1.TMER_DESCRICAO FROM %1, TMER_MERCADORIA "
    "WHERE TMER_MERCADORIA.%1_FK = %1.%1_PK AND TMER_MERCADORIA.TMER_CODIGO_SEC_PK = 0 "
    "AND TMER_MERCADORIA.TMER_ORIGEM_MERCADORIA = 'S'");

} // namespace

// Each entry of `fields` reads origin=label, with a closing # for an integer.
// "TMER_MERCADORIA.TMER_NOME=Nome" gives the text field TMER_NOME with that origin; "TOTAL=Total#"
// gives the integer field TOTAL labelled "Total", without origin.
TNKeyProvider *PromocaoLookup(TTPLDataForm *form, const char *name, const QString &sql,
                              const QStringList &fields, const QStringList &keys,
                              const char *search, const char *info, const QString &caption)
{
    auto *query = new TNQuery(nullptr, sql, form);
    query->setObjectName(QStringLiteral("QRY_") + QLatin1String(name));
    for (const QString &entry : fields) {
        const QString origin = entry.section(QLatin1Char('='), 0, 0);
        // Takes everything after the first equals sign, so a label may itself contain one; an
        // entry without the sign gets an empty label.
        QString label = entry.section(QLatin1Char('='), 1);
        const bool integer = label.endsWith(QLatin1Char('#'));
        if (integer)
            label.chop(1);
        // An origin without a dot names no table column; its field is left without an origin.
        const bool computed = !origin.contains(QLatin1Char('.'));
        TNField *f = query->AddField(computed ? origin : origin.section(QLatin1Char('.'), 1),
                                     integer ? TNFieldType::LargeInt : TNFieldType::String,
                                     integer ? 0 : 60);
        if (!computed)
            f->SetOrigin(origin);
        f->SetDisplayLabel(label);
    }
    // The temporary byte array lives until this call returns, so the name pointer is good only
    // during the call.
    return ManLookup(form, QByteArray("KP_" + QByteArray(name)).constData(), query, keys,
                     QLatin1String(search), QLatin1String(info), caption);
}

void AddPromocaoCriterio(TTPLDataForm *form, QWidget *content, TTPLCriterion &criterio,
                         const char *name, TNTagProvider *tags, const QString &caption,
                         TNKeyProvider *lookup, int maxLength, bool digits, bool quote)
{
    const QByteArray suffix(name);
    // `setup` holds raw pointers into these arrays, so they must stay named locals until
    // ManCriterion returns. For the name "GRUPO" they hold EDT_TIPO_SELECAO_GRUPO, PNL_GRUPO,
    // EDT_GRUPO and DBS_GRUPO.
    const QByteArray choice = "EDT_TIPO_SELECAO_" + suffix, panel = "PNL_" + suffix,
                     edit = "EDT_" + suffix, list = "DBS_" + suffix;
    TTPLCriterionSetup setup{choice.constData(), panel.constData(), edit.constData(),
                             list.constData()};
    setup.Caption = caption;
    setup.Tags = tags;
    setup.Lookup = lookup;
    setup.MaxLength = maxLength;
    setup.Keys = digits ? TTPLCriterionKeys::Digits : TTPLCriterionKeys::Upper;
    setup.Quote = quote;
    ManCriterion(form, content, criterio, setup);
}

// `goods` is captured by reference and must outlive the provider's handlers, with its Edit set
// before they run. `filter` is called by both handlers, one using its values and the other its
// SQL, so both results must come from the same state: a parameter named in the text needs its
// value in the map.
TNKeyProvider *OwnGoodsLookup(TTPLDataForm *form, const TTPLCriterion &goods,
                              const QString &barcodeLabel, const QString &caption,
                              TCriterioFilter filter)
{
    auto *query = ManNamed(new TNQuery(nullptr, SQL_MERCADORIA, form), "QRY_MERCADORIA");
    const struct
    {
        const char *name;
        TNFieldType type;
        int size;
        QString label;
    } fields[] = {{"TMER_CODIGO_PRI_PK", TNFieldType::Integer, 0, QStringLiteral("Código")},
                  {"TMER_CODIGO_BARRAS_UKN", TNFieldType::String, 15, barcodeLabel},
                  {"TMER_REFERENCIA", TNFieldType::String, 20, QStringLiteral("Referência")},
                  {"TMER_NOME", TNFieldType::String, 45, QStringLiteral("Nome")}};
    for (const auto &f : fields) {
        TNField *field = query->AddField(QLatin1String(f.name), f.type, f.size);
        field->SetOrigin(QStringLiteral("TMER_MERCADORIA.") + QLatin1String(f.name));
        field->SetDisplayLabel(f.label);
    }
    TNKeyProvider *provider =
        ManLookup(form, "KP_MERCADORIA", query,
                  {QStringLiteral("0=TMER_MERCADORIA.TMER_CODIGO_BARRAS_UKN"),
                   QStringLiteral("1=TMER_MERCADORIA.TMER_REFERENCIA"),
                   QStringLiteral("2=TMER_MERCADORIA.TMER_NOME"),
                   QStringLiteral("3=TMER_MERCADORIA.TMER_CODIGO_PRI_PK")},
                  QStringLiteral("TMER_CODIGO_PRI_PK"), QStringLiteral("TMER_NOME"), caption);
    provider->OnSetParams = [form, &goods, filter](TNKeyProvider &, TNQuery &params) {
        TInstanceUserInfo info;
        form->GetInstanceUserInfo(info);
        params.SetParam(QStringLiteral("TLNK_USUARIO_FK"), info.UserID);
        // The parameter exists only when OnRequestSQL added the code condition. "123" passes 123;
        // "12A" passes null, which equals no code in SQL, whereas the 0 that toInt returns on
        // failure would search for code 0.
        if (params.HasParam(QStringLiteral("CODIGO_DIGITADO"))) {
            bool ok = false;
            const int code = goods.Edit->Text().trimmed().toInt(&ok);
            params.SetParam(QStringLiteral("CODIGO_DIGITADO"), ok ? QVariant(code) : QVariant());
        }
        QVariantMap values;
        filter(values);
        // These are set without HasParam, so the filter should return values only for parameters
        // its own text names.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            params.SetParam(it.key(), it.value());
    };
    provider->OnRequestSQL = [&goods, filter](TNKeyProvider &, QString &sql) {
        // Starts from empty on each call, so conditions of an earlier search don't pile up. The
        // pieces are joined as they are, so the filter's text must bring its own leading AND.
        sql.clear();
        if (!goods.Edit->Text().trimmed().isEmpty())
            sql += QStringLiteral(" AND TMER_MERCADORIA.TMER_CODIGO_PRI_PK = :CODIGO_DIGITADO");
        QVariantMap values;
        sql += filter(values);
        sql += QStringLiteral(" AND TMER_MERCADORIA.TMER_ORIGEM_MERCADORIA = 'S'");
    };
    return provider;
}

// One SQL text serves both tables, since arg replaces each %1: for groups it reads
// TMER_GRUPO_MERCADORIA_PK and joins on TMER_MERCADORIA.TMER_GRUPO_MERCADORIA_FK. A table used
// here must therefore follow that naming.
TNKeyProvider *OwnGoodsClassLookup(TTPLDataForm *form, const char *name, bool subgroups,
                                   bool byDescription)
{
    const QString table = subgroups ? QStringLiteral("TMER_SUBGRUPO_MERCADORIA")
                                    : QStringLiteral("TMER_GRUPO_MERCADORIA");
    auto *query = new TNQuery(nullptr, SQL_CLASSE.arg(table), form);
    query->setObjectName(QStringLiteral("QRY_") + QLatin1String(name));
    const QString code = table + QStringLiteral("_PK");
    const QString key = table + QLatin1Char('.') + code;
    const QString text = table + QStringLiteral(".TMER_DESCRICAO");
    TNField *f = query->AddField(code, TNFieldType::String, 3);
    f->SetOrigin(key);
    f->SetDisplayLabel(QStringLiteral("Código"));
    f = query->AddField(QStringLiteral("TMER_DESCRICAO"), TNFieldType::String, 30);
    f->SetOrigin(text);
    f->SetDisplayLabel(QStringLiteral("Descrição"));
    // `byDescription` only swaps which search key is numbered 0; the code and description fields
    // given to ManLookup stay the same.
    return ManLookup(form, QByteArray("KP_" + QByteArray(name)).constData(), query,
                     byDescription
                         ? QStringList{QStringLiteral("0=") + text, QStringLiteral("1=") + key}
                         : QStringList{QStringLiteral("0=") + key, QStringLiteral("1=") + text},
                     code, QStringLiteral("TMER_DESCRICAO"),
                     subgroups ? QStringLiteral("Consulta de Subgrupos de Mercadorias")
                               : QStringLiteral("Consulta de Grupos de Mercadorias"));
}

// `sql` must contain :UNIDADE, which is set without a check, and return the four columns declared
// here.
TNKeyProvider *PromocaoDaUnidade(TTPLDataForm *form, const QString &sql, std::function<int()> unit)
{
    TNQuery *query = ManQuery(form, "QRY_PROMOCAO", sql);
    ManField(query, "TPED_UNIDADE_FK", TNFieldType::Integer, 0, QStringLiteral("Unidade"),
             "TPED_PROMOCAO.TPED_UNIDADE_FK");
    ManField(query, "TPED_PROMOCAO_PK", TNFieldType::Integer, 0, QStringLiteral("Código"),
             "TPED_PROMOCAO.TPED_PROMOCAO_PK");
    ManField(query, "TPED_NOME", TNFieldType::String, 30, QStringLiteral("Nome"),
             "TPED_PROMOCAO.TPED_NOME");
    // Declared without an origin, unlike the other three, so `sql` has to deliver a column of this
    // name itself.
    ManField(query, "PERIODO_VIGENCIA", TNFieldType::String, 30,
             QStringLiteral("Período de Vigência"));
    TNKeyProvider *provider =
        ManLookup(form, "KP_PROMOCAO", query,
                  {QStringLiteral("0=TPED_PROMOCAO.TPED_PROMOCAO_PK"),
                   QStringLiteral("1=TPED_PROMOCAO.TPED_NOME")},
                  QStringLiteral("TPED_PROMOCAO_PK"), QStringLiteral("TPED_NOME"),
                  QStringLiteral("Seleção de Promoção"));
    // Asks `unit` each time parameters are set, so a store changed on the form counts in the next
    // search; whatever `unit` captures must live as long as the provider.
    provider->OnSetParams = [unit = std::move(unit)](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("UNIDADE"), unit());
    };
    return provider;
}

// `proc` must have been created on `session`, where the transaction is opened. When ExecProc
// throws, commit is not reached and the exception goes on to the caller.
void ExecProcCommitted(TNSession &session, TNStoredProc &proc)
{
    TNTransaction transaction(session);
    proc.ExecProc();
    transaction.commit();
}
