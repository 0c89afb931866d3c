#pragma once

#include <QLocale>
#include <QString>

// The text for a key in the current interface language, or the key itself when no table has it.
// Texts built around values ("%1 kbps") carry Qt's numbered markers; fill them with QString::arg.
// While a language is applied (see below) it is the current one; otherwise the "language" setting
// is read anew on every call, as a command that looks up a few texts can afford.
QString L(const QString& key);

// The locale of the current interface language, for numbers, dates and sizes; current as for L.
QLocale interfaceLocale();

// Reads the "language" setting once and makes it current for L and interfaceLocale, from any
// thread, until the next call or until it is withdrawn; gives the code of the table applied. For
// a process that applies every language change as it happens (the window), so that a list's rows
// do not each read the settings.
QString applyInterfaceLanguage();
void withdrawInterfaceLanguage();
