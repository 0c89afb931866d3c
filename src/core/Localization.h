#pragma once

#include <QString>

// The text for a key in the current interface language, or the key itself when no table has it.
// The "language" setting is read anew on every call.
QString L(const QString& key);
