#pragma once

#include <QString>

#include <exception>

// The text the user is shown for a caught error: the localised "error.<code>" of an AudioError,
// the platform's own message otherwise.
QString errorDescription(const std::exception_ptr& error);
