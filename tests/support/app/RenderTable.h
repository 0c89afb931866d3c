#pragma once

#include <QSize>
#include <QString>

class AppHarness;

// The columns a screen's table of renders starts with, and what they set: the window's size, the
// appearance ("light" or "dark") and the interface language; with the values most rows take.
namespace RenderTable {

inline const QSize wide(1040, 740);
inline const QSize narrow(400, 780);
inline const QString light = QStringLiteral("light");
inline const QString dark = QStringLiteral("dark");
inline const QString en = QStringLiteral("en");
inline const QString ar = QStringLiteral("ar");

void addColumns();
// The current row's window size.
QSize size();
// Shows the app in the current row's appearance and language.
void apply(const AppHarness& app);

} // namespace RenderTable
