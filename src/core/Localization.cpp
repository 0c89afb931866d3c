#include "Localization.h"

QString L(const QString& key) {
    return key;
}
