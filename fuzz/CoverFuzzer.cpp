// Any bytes as a picked cover picture: the import gives an upright JPEG of at most 512 pixels a
// side and 131,072 bytes in the source folder, or a clean error.
#include "AudioError.h"
#include "FuzzSupport.h"
#include "MetadataService.h"
#include "PlatformError.h"
#include "Workspace.h"

#include <QFile>
#include <QImage>
#include <QUrl>

// Only AudioError and PlatformError count as a clean refusal. Another exception type leaves this
// function uncaught and stops the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The scratch folder outlives each input, so it is emptied first. A cover left by an earlier
    // input could otherwise satisfy the checks below.
    FuzzSupport::reset(FuzzSupport::scratch());
    const Workspace workspace(FuzzSupport::scratch() + QStringLiteral("/workspace"));
    workspace.prepare();
    const QString picked = FuzzSupport::scratch() + QStringLiteral("/picked");
    QFile file(picked);
    FuzzSupport::require(file.open(QIODevice::WriteOnly), "the picture is written");
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    // Closing flushes QFile's buffer. The import opens the picture by its path and could miss the
    // last bytes otherwise.
    file.close();

    QString name;
    try {
        name = MetadataService(workspace).importCoverNow(QUrl::fromLocalFile(picked));
    } catch (const AudioError&) {
        return 0;
    } catch (const PlatformError&) {
        return 0;
    }
    QFile cover(workspace.sources() + QLatin1Char('/') + name);
    FuzzSupport::require(cover.open(QIODevice::ReadOnly), "the cover is in the source folder");
    const QByteArray jpeg = cover.readAll();
    FuzzSupport::require(jpeg.size() <= 131'072, "the cover is at most 131,072 bytes");
    const QImage image = QImage::fromData(jpeg, "JPEG");
    // The bytes must both decode as JPEG and begin with FF D8, the marker that opens a JPEG
    // stream.
    FuzzSupport::require(!image.isNull() && jpeg.startsWith("\xFF\xD8"), "the cover is a JPEG");
    FuzzSupport::require(image.width() <= 512 && image.height() <= 512,
                         "the cover is at most 512 pixels a side");
    return 0;
}
