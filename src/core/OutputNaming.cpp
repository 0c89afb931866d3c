/*
 * Builds output names from a template or a job's name. Both functions pass their result through
 * safeName last, so characters brought in by tags or original names are covered too.
 */
#include "OutputNaming.h"

#include "FileNames.h"
#include "MediaSource.h"

#include <array>
#include <utility>

namespace OutputNaming {

QString render(const QString& nameTemplate, const MediaSource& source, OutputFormat format,
               qint64 index, qint64 part) {
    // With part 2, "{name}-{part}" for "Talk.wav" becomes "Talk-002"; an index of 1234 keeps all
    // four digits.
    const std::array<std::pair<QLatin1StringView, QString>, 6> replacements{{
        {QLatin1StringView("{name}"), nameWithoutExtension(source.originalName)},
        {QLatin1StringView("{title}"), source.tags.title},
        {QLatin1StringView("{artist}"), source.tags.artist},
        {QLatin1StringView("{index}"), QString::asprintf("%03lld", static_cast<long long>(index))},
        {QLatin1StringView("{part}"), QString::asprintf("%03lld", static_cast<long long>(part))},
        {QLatin1StringView("{format}"), rawValue(format)},
    }};
    QString text = nameTemplate;
    // Every occurrence of a placeholder is replaced; unknown ones stay in the text.
    for (const auto& [placeholder, value] : replacements)
        text.replace(placeholder, value);
    return safeName(text);
}

QString title(const QString& name, const MediaSource& first) {
    return safeName(name.isEmpty() ? nameWithoutExtension(first.originalName) : name);
}

} // namespace OutputNaming
