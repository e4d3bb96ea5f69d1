#pragma once

#include <QString>

// Edit masks as the forms write them ("mask;save literals;blank", e.g. "00/00/0000;1;_") turned
// into Qt input masks. In those masks "0" is a required digit and "9" an optional one (Qt's
// reverse), L/l letters, A/a letters or digits, C/c any character, "!" trims leading blanks,
// "<>" switches case conversion off and "_" is a literal blank.
struct TNEditMask
{
    QString mask;             // the mask part as written
    bool saveLiterals = true; // the value keeps the literal characters
    QChar blank = QLatin1Char('_');

    static TNEditMask Parse(const QString &editMask);
    bool IsEmpty() const { return mask.isEmpty(); }
    // The Qt input mask ("" for no mask).
    QString InputMask() const;
    // The value of a display text (Qt's displayText()): literals dropped unless saveLiterals,
    // blank positions dropped; trailing blanks trimmed.
    QString ValueText(const QString &displayText) const;
    // No character typed at the mask's input positions.
    bool IsBlank(const QString &displayText) const;
    // The display text with blank characters as blanks (the edit text with its literals).
    QString EditText(const QString &displayText) const;
};
