// Costs of the sensor's hot path: the analysis of one 352 x 288 frame beside a plain loop that reads
// the same sampled bytes, the decoder per frame, and analysis plus decoder over a replayed stream.
#include "sensor/KDFHeartRateDecoder.h"
#include "sensor/KDFInlineWorkQueue.h"
#include "sensor/KDFVideoFrameDecoderAnalyzeVideoFrame.h"
#include "support/FrameGenerator.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A 72-bpm fingertip stream with a little noise.
FrameGenerator pulseStream(double seconds)
{
    FrameGenerator generator(2024);
    FrameGenerator::Segment finger;
    finger.seconds = seconds;
    finger.bpm = 72;
    finger.noise = 0.02;
    finger.rateJitter = 0.01;
    generator.addSegment(finger);
    return generator;
}

std::vector<KDFMemoryPixelBuffer> renderFrames(int count, std::vector<KDFTime> &times)
{
    FrameGenerator generator = pulseStream(count / 30.0 + 1.0);
    std::vector<KDFMemoryPixelBuffer> buffers;
    FrameGenerator::Frame frame;
    for (int i = 0; i < count; ++i) {
        buffers.push_back(generator.makeBuffer());
        generator.next(buffers.back(), frame);
        times.push_back(frame.time);
    }
    return buffers;
}

// A decoder that never completes, on an inline queue, with a clock that stands still.
std::unique_ptr<KDFHeartRateDecoder> makeDecoder()
{
    KDFHeartRateDecoderEnvironment environment;
    environment.operationQueue = std::make_unique<KDFInlineWorkQueue>();
    environment.postToMainQueue = [](std::function<void()> call) { call(); };
    environment.monotonicSeconds = [] { return 0.0; };
    environment.wallClockSeconds = [] { return 0.0; };
    auto decoder = std::make_unique<KDFHeartRateDecoder>(std::move(environment), 0);
    decoder->startFrameOperationQueue();
    return decoder;
}

// Frames shifted by whole passes of the recording, so times keep increasing however long it runs.
KDFAnalyzedFrame shifted(KDFAnalyzedFrame frame, std::int64_t pass, double passSeconds)
{
    frame.time = KDFTime::fromSeconds(frame.time.seconds() + pass * passSeconds, frame.time.timescale);
    return frame;
}

void BM_AnalyzeFrame(benchmark::State &state)
{
    std::vector<KDFTime> times;
    std::vector<KDFMemoryPixelBuffer> buffers = renderFrames(8, times);
    std::size_t i = 0;
    for (auto _ : state) {
        KDFAnalyzedFrame frame = KDFVideoFrameDecoderAnalyzeVideoFrame(buffers[i], times[i]);
        benchmark::DoNotOptimize(frame);
        i = (i + 1) % buffers.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnalyzeFrame);

// The floor: every sampled luma byte and the Cb byte beside it read into one sum, nothing else.
void BM_PlainReadSampledBytes(benchmark::State &state)
{
    std::vector<KDFTime> times;
    std::vector<KDFMemoryPixelBuffer> buffers = renderFrames(8, times);
    std::size_t i = 0;
    for (auto _ : state) {
        const KDFMemoryPixelBuffer &buffer = buffers[i];
        const std::uint8_t *luma = buffer.baseAddressOfPlane(0);
        const std::uint8_t *chroma = buffer.baseAddressOfPlane(1);
        const std::size_t lumaStride = buffer.bytesPerRowOfPlane(0);
        const std::size_t chromaStride = buffer.bytesPerRowOfPlane(1);
        const int width = buffer.width();
        const int height = buffer.height();
        std::uint32_t sum = 0;
        for (int row = 0; row < height; row += 2) {
            const std::uint8_t *lumaRow = luma + std::size_t(row) * lumaStride;
            const std::uint8_t *chromaRow = chroma + std::size_t(row / 2) * chromaStride;
            for (int column = 0; column < width; column += 2)
                sum += lumaRow[column] + chromaRow[column];
        }
        benchmark::DoNotOptimize(sum);
        i = (i + 1) % buffers.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainReadSampledBytes);

void BM_DecoderPerFrame(benchmark::State &state)
{
    std::vector<KDFAnalyzedFrame> frames;
    FrameGenerator generator = pulseStream(120.0);
    FrameGenerator::Frame frame;
    while (generator.nextSums(frame))
        frames.push_back({frame.time, frame.lumaSum, 86});
    const double passSeconds = frames.size() / 30.0;
    std::unique_ptr<KDFHeartRateDecoder> decoder = makeDecoder();
    std::size_t i = 0;
    std::int64_t pass = 0;
    for (auto _ : state) {
        decoder->addFrameToOperationQueue(pass == 0 ? frames[i] : shifted(frames[i], pass, passSeconds));
        if (++i == frames.size()) {
            i = 0;
            ++pass;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bpm"] = decoder->validHeartRate();
}
BENCHMARK(BM_DecoderPerFrame);

// Frames replayed through analysis and decoder, one core.
void BM_ReplayAnalysisAndDecoder(benchmark::State &state)
{
    std::vector<KDFTime> times;
    std::vector<KDFMemoryPixelBuffer> buffers = renderFrames(300, times);
    const double passSeconds = buffers.size() / 30.0;
    std::unique_ptr<KDFHeartRateDecoder> decoder = makeDecoder();
    std::size_t i = 0;
    std::int64_t pass = 0;
    for (auto _ : state) {
        const KDFAnalyzedFrame frame = KDFVideoFrameDecoderAnalyzeVideoFrame(buffers[i], times[i]);
        decoder->addFrameToOperationQueue(pass == 0 ? frame : shifted(frame, pass, passSeconds));
        if (++i == buffers.size()) {
            i = 0;
            ++pass;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bpm"] = decoder->validHeartRate();
}
BENCHMARK(BM_ReplayAnalysisAndDecoder);

} // namespace

BENCHMARK_MAIN();
