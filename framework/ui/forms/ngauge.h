#pragma once

#include "ui/graphics/nuiclasses.h"

#include <QWidget>

#include <stdexcept>

// The platform's invalid-operation error.
class EInvalidOperation : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A horizontal percentage bar: black frame (BorderStyle single), BackColor bar, ForeColor part
// for the percentage done, and the percentage in white. Range setters refuse a minimum above
// the maximum (and the reverse) with "Value must be between %d and %d".
class TNGauge : public QWidget
{
public:
    enum TBorderStyle { bsNone, bsSingle };

    explicit TNGauge(QWidget *parent = nullptr);

    int MinValue() const { return FMinValue; }
    void SetMinValue(int value);
    int MaxValue() const { return FMaxValue; }
    void SetMaxValue(int value);
    int Progress() const { return FProgress; }
    // Clamped to MinValue..MaxValue.
    void SetProgress(int value);
    bool ShowText() const { return FShowText; }
    void SetShowText(bool value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    TColor ForeColor() const { return FForeColor; }
    void SetForeColor(TColor value);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor value);

    // Trunc((Progress - MinValue) * 100 / (MaxValue - MinValue)); 0 when the range is empty.
    int PercentDone() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int FMinValue = 0;
    int FMaxValue = 100;
    int FProgress = 0;
    bool FShowText = true;
    TBorderStyle FBorderStyle = bsSingle;
    TColor FForeColor = 0xF6F6F6;
    TColor FBackColor = 0x8F8F8F;
};
