/*
 * Pairs an edit mode with a text, comparable and convertible to JSON.
 */
#pragma once

#include "JsonCodec.h"

#include <QString>

struct TagEdit {
    enum class Mode { keep, apply, clear };

    Mode mode = Mode::keep;
    QString value;

    bool operator==(const TagEdit& other) const;
};

template <> struct EnumNames<TagEdit::Mode> {
    /* Listed in enumerator order: clear is 2 and names[2] is "clear". */
    static constexpr std::array<std::string_view, 3> names{"keep", "apply", "clear"};
};

Json toJson(const TagEdit& value);
void fromJson(const Json& json, TagEdit& value);
