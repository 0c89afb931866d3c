#pragma once

#include <QUrl>

// A video picked from the user's videos, as a temporary copy that the import then takes in. The
// picker deletes the copy once that import has finished.
struct PickedMovie {
    QUrl url;

    // Copies the received file into the system's temporary folder as "<UUID>.<its extension>"
    // (the extension as it was; no dot without one). Throws AudioError unsupported for a URL that
    // is not a local file, PlatformError when the copy fails.
    static PickedMovie transferRepresentation(const QUrl& received);

    friend bool operator==(const PickedMovie&, const PickedMovie&) = default;
};
