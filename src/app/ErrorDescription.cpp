/*
 * Rethrows the stored exception to find its type and picks the matching text; the pointer must not
 * be null, and anything not derived from std::exception passes through to the caller.
 */
#include "ErrorDescription.h"

#include "AudioError.h"
#include "CancellationError.h"
#include "Localization.h"
#include "PlatformError.h"

QString errorDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AudioError& audio) {
        return audio.errorDescription();
    } catch (const PlatformError& platform) {
        return platform.message();
    } catch (const CancellationError&) {
        return L(QStringLiteral("error.cancelled"));
    } catch (const std::exception& other) {
        return QString::fromLocal8Bit(other.what());
    }
}
