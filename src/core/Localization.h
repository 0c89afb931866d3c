#pragma once

#include <QLocale>
#include <QString>

// The text for a key in the current interface language, or the key itself when no table has it.
// The "language" setting is read anew on every call. Texts built around values ("%1 kbps") carry
// Qt's numbered markers; fill them with QString::arg.
QString L(const QString& key);

// The locale of the current interface language, for numbers, dates and sizes; read anew on every
// call like L.
QLocale interfaceLocale();
