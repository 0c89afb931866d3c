#pragma once

#include <QString>

#include <exception>

// The text a person is shown for an error: the localised message of an AudioError, the
// library's own message for anything else.
QString errorText(const std::exception& error);
