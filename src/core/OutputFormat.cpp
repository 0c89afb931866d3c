#include "OutputFormat.h"

QString formatTitle(OutputFormat format) {
    return rawValue(format).toUpper();
}
