#pragma once

#include "ui/apps/app_base.h"

class QPlainTextEdit;
class TNTileButton;

// The calculator with its paper tape. Keys and buttons go through HandleKey with the key's
// character: digits, "." or ",", "+", "-", "*", "/", "=", "%", Enter (13), backspace (8),
// "C" or Clear (12), Esc (27) or 1 to close, and 2 to 5 for MC, MR, M+ and M-.
class TCalc : public TAppBaseForm
{
public:
    explicit TCalc(QWidget *owner = nullptr);

    void HandleKey(QChar key);

    QString DisplayText() const { return FDisplayText; }
    double EntryValue() const { return FEntryValue; }
    double Accumulator() const { return FAccumulator; }
    double Memory() const { return FMemory; }
    QChar PendingOperator() const { return FOperator; }

    QPlainTextEdit *FTicket;
    TNPanel *FDisplay;
    QList<TNTileButton *> FButtons; // the keypad, row by row

    static constexpr QChar ClearKey = QChar(12);

protected:
    void LoadTexts() override;
    void ApplyColors() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void InitCalc();
    void ResetCalc();
    void ShowValue(double x);
    void AddTapeLine(const QString &text, bool withSeparator);
    double EntryNumber() const;
    void ButtonClick(TNTileButton *sender);

    QString FDisplayText;
    QString FEntryText;
    double FLastOperand = 0;
    double FEntryValue = 0;
    double FAccumulator = 0;
    double FMemory = 0;
    QChar FOperator = QLatin1Char(' ');
    int FWidth = 14;
    int FDecimals = 2;
    QChar FCurrentKey = QLatin1Char(' ');
    QChar FPreviousKey = QLatin1Char(' ');
    QString FTapeSeparator;
    bool FIntegerPart = true;
    int FDecimalDigits = 0;
    double FShownValue = 0;
    QString FErrorText;
    TNTileButton *FEqualButton = nullptr;
};

void ExecuteCalculator();
