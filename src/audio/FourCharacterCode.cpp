/*
 * Names an audio codec in three steps: AAC by its profile, linear PCM under one shared code, and
 * the rest through a table. Codes are kept as 32-bit numbers and become text only on return.
 */
#include "FourCharacterCode.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <array>
#include <utility>

namespace {

constexpr quint32 code(const char (&text)[5]) {
    return fourCharacterCodeValue(text);
}

constexpr auto knownCodes = std::to_array<std::pair<AVCodecID, quint32>>({
    {AV_CODEC_ID_MP1, code(".mp1")},          {AV_CODEC_ID_MP2, code(".mp2")},
    {AV_CODEC_ID_MP3, code(".mp3")},          {AV_CODEC_ID_ALAC, code("alac")},
    {AV_CODEC_ID_FLAC, code("flac")},         {AV_CODEC_ID_OPUS, code("opus")},
    {AV_CODEC_ID_AC3, code("ac-3")},          {AV_CODEC_ID_EAC3, code("ec-3")},
    {AV_CODEC_ID_AMR_NB, code("samr")},       {AV_CODEC_ID_AMR_WB, code("sawb")},
    {AV_CODEC_ID_ILBC, code("ilbc")},         {AV_CODEC_ID_QDMC, code("QDMC")},
    {AV_CODEC_ID_QDM2, code("QDM2")},         {AV_CODEC_ID_QCELP, code("Qclp")},
    {AV_CODEC_ID_MACE3, code("MAC3")},        {AV_CODEC_ID_MACE6, code("MAC6")},
    {AV_CODEC_ID_ADPCM_IMA_QT, code("ima4")}, {AV_CODEC_ID_PCM_ALAW, code("alaw")},
    {AV_CODEC_ID_PCM_MULAW, code("ulaw")},
});

// A profile that is unset or not listed also gives "aac ", so that text alone does not prove
// AAC-LC.
quint32 aacCode(int profile) {
    switch (profile) {
    case FF_PROFILE_AAC_HE:
        return code("aach");
    case FF_PROFILE_AAC_HE_V2:
        return code("aacp");
    case FF_PROFILE_AAC_LD:
        return code("aacl");
    case FF_PROFILE_AAC_ELD:
        return code("aace");
    default:
        return code("aac ");
    }
}

// Goes by FFmpeg's "pcm_" name prefix, minus the logarithmic formats that share it. A-law and
// mu-law then find their own table entries, while VIDC ends as "Unknown".
bool isLinearPCM(AVCodecID id) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(id);
    return descriptor && QByteArray(descriptor->name).startsWith("pcm_") &&
           id != AV_CODEC_ID_PCM_ALAW && id != AV_CODEC_ID_PCM_MULAW && id != AV_CODEC_ID_PCM_VIDC;
}

} // namespace

QString fourCharacterCodeText(quint32 value) {
    QString text;
    // Shifts of 24, 16, 8 and 0 take the bytes from the top: 0x6C70636D gives 'l', 'p', 'c', 'm'.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const quint8 byte = quint8(value >> shift);
        if (byte >= 0x80)
            return QStringLiteral("Unknown");
        text.append(QChar(byte));
    }
    return text;
}

QString fourCharacterCode(const AVCodecParameters& codec) {
    if (codec.codec_id == AV_CODEC_ID_AAC)
        return fourCharacterCodeText(aacCode(codec.profile));
    if (isLinearPCM(codec.codec_id))
        return fourCharacterCodeText(code("lpcm"));
    for (const auto& [id, value] : knownCodes) {
        if (id == codec.codec_id)
            return fourCharacterCodeText(value);
    }
    return QStringLiteral("Unknown");
}
