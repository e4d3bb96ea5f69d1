#pragma once

#include "core/report/nreport.h"

#include <QDate>
#include <QString>

#include <optional>

// The page header the character-mode listings share: a rule, the title centred on the line below
// it, a centred line under the title and a closing rule. The heading (the store and the
// listing's name) is each listing's own, as it writes it.

// "<unit> - <title>" in at most `room` characters: when it does not fit, the unit's name and the
// title are shortened, each keeping at least half of the room the other does not need; with no
// room for the separator, empty.
QString ListingHeading(const QString &unit, const QString &title, int room);

// "<unit> - <title> - DATA: <date>  HORA: <hour>  PAGINA: <page>" within the report's width: the
// date, the hour and the page stay whole, the unit's name and the title give way
// (ListingHeading); without a date, the clock's day.
QString ListingTitle(const TNTextReport &report, const QString &unit, const QString &title,
                     std::optional<QDate> date = std::nullopt);

// Writes the rule and the centred title from the report's current line; returns the rule's line,
// from which the listing places the rest of its header.
int WriteListingTitle(TNTextReport &report, const QString &unit, const QString &title,
                      std::optional<QDate> date = std::nullopt);

// Writes the whole header: the rule, the title, `subtitle` centred below it and the closing rule
// three lines under the first; returns the first rule's line.
int WriteListingHeader(TNTextReport &report, const QString &unit, const QString &title,
                       const QString &subtitle = {}, std::optional<QDate> date = std::nullopt);

// The column captions on `line` and a rule across the page on the line the captions took next.
void WriteListingColumns(TNTextReport &report, int line, const QString &captions);

// A listing that writes its own page header: `name` as its document's and its report's name,
// its print mode and width, `header` writing each page's header and `detail` the lines; with
// `captions`, the column captions two lines under where the header left off (WriteListingColumns).
void SetupListing(TNTextReport &report, const QString &name, TPrintMode mode, int columns,
                  TNTextReport::Event header, TNTextReport::Event detail,
                  const QString &captions = {});

// The logged unit's trade name and its wholesale billing date (null when it has none), with
// which listings head their pages; a listing of one unit names that unit.
QString ListingStoreName();
QString ListingStoreName(int unit);
QDate ListingBillingDate();
