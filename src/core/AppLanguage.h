#pragma once

#include <QList>
#include <QString>

class TextCatalog;

// An interface language: the code stored in the "language" setting and the language's own name.
struct AppLanguage {
    QString code;
    QString name;

    // The languages offered, in their fixed order, keeping those whose table ships; read afresh.
    static QList<AppLanguage> available();
    static QList<AppLanguage> available(const TextCatalog& catalog);
};
