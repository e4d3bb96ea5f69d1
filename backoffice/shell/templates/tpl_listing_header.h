#pragma once

#include <QDate>
#include <QString>

#include <optional>

class TNTextReport;

// The page header the character-mode listings share: a rule, the title centred on the line below
// it, a centred line under the title and a closing rule. The heading (the store and the
// listing's name) is each listing's own, as it writes it.

// "<heading> - DATA: <date>  HORA: <hour>  PAGINA: <page>"; without a date, the clock's day.
QString ListingTitle(const TNTextReport &report, const QString &heading,
                     std::optional<QDate> date = std::nullopt);

// Writes the rule and the centred title from the report's current line; returns the rule's line,
// from which the listing places the rest of its header.
int WriteListingTitle(TNTextReport &report, const QString &heading,
                      std::optional<QDate> date = std::nullopt);

// Writes the whole header: the rule, the title, `subtitle` centred below it and the closing rule
// three lines under the first; returns the first rule's line.
int WriteListingHeader(TNTextReport &report, const QString &heading, const QString &subtitle = {},
                       std::optional<QDate> date = std::nullopt);

// The logged unit's trade name and its wholesale billing date (null when it has none), with
// which listings head their pages.
QString ListingStoreName();
QDate ListingBillingDate();
