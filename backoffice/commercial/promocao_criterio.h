#pragma once

#include "shell/templates/tpl_criterion.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QWidget;
class TNKeyProvider;
class TNQuery;
class TNTagProvider;
class TTPLDataForm;

// A lookup query: `sql` with one field per "TABLE.FIELD=Label" entry of `fields` ("NAME=Label"
// for a computed column; integer when the label ends with "#"), and its key provider (key lines
// `keys`, search and info fields, browse caption).
TNKeyProvider *PromocaoLookup(TTPLDataForm *form, const char *name, const QString &sql,
                              const QStringList &fields, const QStringList &keys,
                              const char *search, const char *info, const QString &caption);

// Adds a criterion of the promotion selection and association forms to `content`'s layout: the
// choice "EDT_TIPO_SELECAO_<name>" labelled `caption`, the panel "PNL_<name>", the code edit
// "EDT_<name>" (`maxLength`, digits only when `digits`, else upper case) and the list
// "DBS_<name>" (values quoted when `quote`).
void AddPromocaoCriterio(TTPLDataForm *form, QWidget *content, TTPLCriterion &criterio,
                         const char *name, TNTagProvider *tags, const QString &caption,
                         TNKeyProvider *lookup, int maxLength, bool digits, bool quote);

// The clauses a form adds to a lookup, their values put into `params`.
using TCriterioFilter = std::function<QString(QVariantMap &params)>;

// The lookup of the own-origin goods in the user's units, "QRY_MERCADORIA" and "KP_MERCADORIA"
// (`barcodeLabel` heads the barcode column, `caption` the browse): the code typed into `goods`'s
// edit and the clauses of `filter` narrow it, every value bound.
TNKeyProvider *OwnGoodsLookup(TTPLDataForm *form, const TTPLCriterion &goods,
                              const QString &barcodeLabel, const QString &caption,
                              TCriterioFilter filter);

// The lookup of the goods groups (subgroups when `subgroups`) that own-origin goods use,
// "QRY_<name>" and "KP_<name>": code and description, the description's key line first when
// `byDescription`.
TNKeyProvider *OwnGoodsClassLookup(TTPLDataForm *form, const char *name, bool subgroups,
                                   bool byDescription);

// The promotions of a store, "QRY_PROMOCAO" on `sql` (unit, code, name and period of validity)
// under "KP_PROMOCAO": `unit` gives the store for its parameter :UNIDADE.
TNKeyProvider *PromocaoDaUnidade(TTPLDataForm *form, const QString &sql, std::function<int()> unit);

class TNSession;
class TNStoredProc;

// Runs `proc` and commits, in a transaction of its own unless one is open; rolls back and
// raises again on its error.
void ExecProcCommitted(TNSession &session, TNStoredProc &proc);
