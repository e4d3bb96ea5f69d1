#pragma once

class QByteArray;
class QPagedPaintDevice;
class QString;

// The widgets side of text reports: preview, print dialog, messages, wait window and output
// in a fixed-pitch font. Programs call install() once at start.
namespace ReportUi {
void install();
void uninstall();
// Paints `text` (lines ended by CR LF or LF; a form feed starts a new page) on `device`
// in Liberation Mono 7 pt; false when the device could not be painted.
bool paintText(const QByteArray &text, QPagedPaintDevice &device);
} // namespace ReportUi
