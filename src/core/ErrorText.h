#pragma once

#include <QString>

#include <exception>

// The text a person is shown for an error: the localised message of an AudioError or of a
// cancellation, that of diskFull for a write the volume had no room for wherever it failed, the
// library's own message for anything else.
QString errorText(const std::exception& error);
// The same for a caught error that was kept; empty when nothing was caught.
QString errorText(const std::exception_ptr& error);
