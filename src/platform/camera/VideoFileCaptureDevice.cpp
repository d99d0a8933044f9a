/*
 * Decodes a video file with FFmpeg for the recorded-device read loop. open builds a fresh Decoder,
 * which opens the container, picks the best video stream and opens its codec. readFrame pulls the
 * next picture from Decoder::next, scales and converts it into the frame's NV12 planes and turns
 * its timestamp into microseconds; close destroys the Decoder. Each open makes a new Decoder, so
 * every start reads from the file's beginning.
 */
#include "platform/camera/VideoFileCaptureDevice.h"

#include "platform/ConsoleLog.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

// Owns every FFmpeg object of one pass over the file; the destructor frees whatever open got as
// far as creating.
struct VideoFileCaptureDevice::Decoder {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwsContext *scaler = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *decoded = nullptr;
    int stream = -1;
    AVRational timeBase{1, 1000};
    bool draining = false;
    std::int64_t fallbackPts = 0;

    ~Decoder()
    {
        sws_freeContext(scaler);
        av_frame_free(&decoded);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    bool open(const QString &path, QString *error)
    {
        const QByteArray file = QFile::encodeName(path);
        if (avformat_open_input(&format, file.constData(), nullptr, nullptr) < 0) {
            if (error)
                *error = QStringLiteral("cannot open %1").arg(path);
            return false;
        }
        if (avformat_find_stream_info(format, nullptr) < 0) {
            if (error)
                *error = QStringLiteral("no stream information in %1").arg(path);
            return false;
        }
        const AVCodec *decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder) {
            if (error)
                *error = QStringLiteral("no video stream in %1").arg(path);
            return false;
        }
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0
            || avcodec_open2(codec, decoder, nullptr) < 0) {
            if (error)
                *error = QStringLiteral("cannot decode the video of %1").arg(path);
            return false;
        }
        // Timestamps come in the stream's own units, kept here for the rescaling in readFrame.
        timeBase = format->streams[stream]->time_base;
        packet = av_packet_alloc();
        decoded = av_frame_alloc();
        return packet && decoded;
    }

    // The next decoded frame, or false at the end.
    bool next()
    {
        // The decoder answers EAGAIN when it needs input: packets are read until it yields a
        // picture, packets of other streams are dropped, and at the end of the file a null packet
        // starts draining so the frames it still holds come out before AVERROR_EOF. Any other
        // error ends the stream.
        for (;;) {
            const int received = avcodec_receive_frame(codec, decoded);
            if (received == 0)
                return true;
            if (received == AVERROR_EOF)
                return false;
            if (received != AVERROR(EAGAIN))
                return false;
            // Once draining has started there is no more input, so a further EAGAIN ends the
            // stream instead of looping.
            if (draining)
                return false;
            const int read = av_read_frame(format, packet);
            if (read < 0) {
                draining = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
    }
};

VideoFileCaptureDevice::VideoFileCaptureDevice(QString path)
    : RecordedCaptureDevice(QStringLiteral("file:") + path, QFileInfo(path).fileName())
    , m_path(std::move(path))
{
}

VideoFileCaptureDevice::~VideoFileCaptureDevice()
{
    stopStreaming();
}

bool VideoFileCaptureDevice::canOpen(const QString &path, QString *error)
{
    // A throwaway decoder: the file is opened and closed again on return.
    Decoder decoder;
    return decoder.open(path, error);
}

bool VideoFileCaptureDevice::open()
{
    m_decoder = std::make_unique<Decoder>();
    QString error;
    if (!m_decoder->open(m_path, &error)) {
        ConsoleLog::log(QStringLiteral("Video file camera: %1").arg(error));
        // A failed open leaves no decoder, so readFrame answers false.
        m_decoder.reset();
        return false;
    }
    return true;
}

void VideoFileCaptureDevice::close()
{
    m_decoder.reset();
}

bool VideoFileCaptureDevice::readFrame(VideoFrame &frame)
{
    if (!m_decoder || !m_decoder->next())
        return false;
    AVFrame *src = m_decoder->decoded;
    // Reuses the scaler while source size, source format and frame size stay the same, and
    // rebuilds it when any of them changes mid-stream.
    m_decoder->scaler = sws_getCachedContext(m_decoder->scaler, src->width, src->height,
                                             static_cast<AVPixelFormat>(src->format), frame.width, frame.height,
                                             AV_PIX_FMT_NV12, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_decoder->scaler)
        return false;
    // Full-range output, whatever range the source has.
    int *invTable = nullptr;
    int *table = nullptr;
    int srcRange = 0;
    int dstRange = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    if (sws_getColorspaceDetails(m_decoder->scaler, &invTable, &srcRange, &table, &dstRange, &brightness, &contrast,
                                 &saturation) >= 0) {
        // Source range from the picture's own tag (JPEG means full range), destination always
        // full; the conversion tables stay as the scaler has them. If the details cannot be read,
        // the scaler's default ranges stand.
        srcRange = src->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        sws_setColorspaceDetails(m_decoder->scaler, invTable, srcRange, table, 1, brightness, contrast, saturation);
    }
    // NV12 has two planes, luma and interleaved Cb/Cr; the unused slots stay null.
    std::uint8_t *planes[4] = {frame.luma.data(), frame.chroma.data(), nullptr, nullptr};
    int strides[4] = {static_cast<int>(frame.lumaBytesPerRow), static_cast<int>(frame.chromaBytesPerRow), 0, 0};
    sws_scale(m_decoder->scaler, src->data, src->linesize, 0, src->height, planes, strides);

    std::int64_t pts = src->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = m_decoder->fallbackPts;
    // A following frame without a timestamp continues from this one: after 3000 it gets 3001.
    m_decoder->fallbackPts = pts + 1;
    // Presentation time in microseconds.
    frame.timescale = 1000000;
    // With a time base of 1/90000, pts 90000 becomes 1000000 microseconds, one second.
    frame.timeValue = av_rescale_q(pts, m_decoder->timeBase, AVRational{1, 1000000});
    return true;
}
