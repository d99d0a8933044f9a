// sensor_replay_csv PPG.csv [RR.txt]
//
// Replays a recorded colour trace (a header line, then "time in ms, mean R, mean G, mean B" per
// frame) through the frame analysis and the heart-rate decoder. Each frame becomes a 352 x 288 NV12
// frame whose sampled bytes sum to the frame's mean luma and Cb (full-range BT.601) times the sample
// count, rounded, the fraction dithered over the pixels. Prints when the measurement finished and
// its rate; with beat intervals in milliseconds (RR.txt), also the reference rates: the mean over the
// whole recording and over the beats up to the finish.
#include "sensor/KDFHeartRateDecoder.h"
#include "sensor/KDFInlineWorkQueue.h"
#include "sensor/KDFVideoFrameDecoderAnalyzeVideoFrame.h"
#include "support/FrameGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One line of the trace: its time in milliseconds and the frame's mean red, green and blue.
struct Sample {
    double milliseconds;
    double r, g, b;
};

// Skips the first line as the header and turns commas into spaces so the stream can read four
// numbers. Lines that don't parse are dropped, and a missing file gives an empty list, which main
// rejects.
std::vector<Sample> readTrace(const std::string &path)
{
    std::vector<Sample> samples;
    std::ifstream file(path);
    std::string line;
    std::getline(file, line); // header
    while (std::getline(file, line)) {
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream fields(line);
        Sample sample;
        if (fields >> sample.milliseconds >> sample.r >> sample.g >> sample.b)
            samples.push_back(sample);
    }
    return samples;
}

// Reads whitespace-separated numbers until the first one that isn't a number.
std::vector<double> readIntervals(const std::string &path)
{
    std::vector<double> intervals;
    std::ifstream file(path);
    double value = 0;
    while (file >> value)
        intervals.push_back(value);
    return intervals;
}

class Reporter : public KDFHeartRateDecoderDelegate {
public:
    void decoderDidCalculateFrameSignal(KDFHeartRateDecoder &, const KDFFrameSignal &) override {}
    void decoderDidDetectHeartBeat(KDFHeartRateDecoder &) override { ++beats; }
    void decoderDidUpdateHeartRate(KDFHeartRateDecoder &, int) override {}
    // Only changes to finger-on are counted. Changes to finger-off add nothing.
    void decoderDidUpdateFingerPosition(KDFHeartRateDecoder &, bool on) override { fingerChanges += on ? 1 : 0; }
    void decoderDidUpdateProgress(KDFHeartRateDecoder &, float) override {}
    void decoderDidFinishMeasurement(KDFHeartRateDecoder &, const std::any &) override { finished = true; }
    void decoderDidFailMeasurement(KDFHeartRateDecoder &) override { failed = true; }

    int beats = 0;
    int fingerChanges = 0;
    bool finished = false;
    bool failed = false;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::cerr << "usage: sensor_replay_csv PPG.csv [RR.txt]\n";
        return 2;
    }
    const std::vector<Sample> samples = readTrace(argv[1]);
    if (samples.empty()) {
        std::cerr << "no frames in " << argv[1] << "\n";
        return 1;
    }

    // One clock shared with the decoder: monotonicSeconds reads now, which the loop sets from each
    // sample's time.
    double now = 0.0;
    std::vector<KDFFinishedMeasurement> finished;
    KDFHeartRateDecoderEnvironment environment;
    environment.operationQueue = std::make_unique<KDFInlineWorkQueue>();
    // postToMainQueue runs the call at once, so delegate callbacks happen on this thread, and the
    // flags checked inside the loop can already reflect the frame just added.
    environment.postToMainQueue = [](std::function<void()> call) { call(); };
    environment.monotonicSeconds = [&now] { return now; };
    // Each finished measurement is stored. The report prints the first one.
    environment.createMeasurementRecord = [&finished](const KDFFinishedMeasurement &measurement) {
        finished.push_back(measurement);
        return std::any();
    };
    KDFHeartRateDecoder decoder(std::move(environment), 1);
    Reporter reporter;
    decoder.setDelegate(&reporter);

    FrameGenerator generator(1);
    KDFMemoryPixelBuffer buffer = generator.makeBuffer();
    const double count = FrameGenerator::kSampleCount;
    decoder.startFrameOperationQueue();
    double finishedAt = -1.0;
    for (const Sample &sample : samples) {
        // Full-range BT.601 luma and Cb, clamped to 0 to 255. For example, R 200, G 40, B 30 gives
        // luma 86.7 and Cb 95.99, and each is multiplied by the sample count and rounded.
        const double luma = std::clamp(0.299 * sample.r + 0.587 * sample.g + 0.114 * sample.b, 0.0, 255.0);
        const double cb = std::clamp(128.0 - 0.168736 * sample.r - 0.331264 * sample.g + 0.5 * sample.b, 0.0, 255.0);
        generator.writeSampledSums(buffer, std::uint32_t(std::llround(luma * count)), std::uint32_t(std::llround(cb * count)));
        // now is set before the frame is added, so the decoder's clock and the frame's millisecond
        // timestamp agree.
        now = sample.milliseconds / 1000.0;
        const KDFTime time = KDFTime::make(std::int64_t(std::llround(sample.milliseconds)), 1000);
        decoder.addFrameToOperationQueue(KDFVideoFrameDecoderAnalyzeVideoFrame(buffer, time));
        // Keeps the time of the first frame after which the measurement had finished.
        if (reporter.finished && finishedAt < 0)
            finishedAt = now;
        if (reporter.failed)
            break;
    }

    std::printf("frames %zu, %.1f s\n", samples.size(), samples.back().milliseconds / 1000.0);
    if (!finished.empty())
        std::printf("finished after %.2f s: %d bpm (%d beats)\n", finishedAt, finished.front().heartRateValue, reporter.beats);
    else if (reporter.failed)
        std::printf("failed (time-out) after %.2f s, %d beats\n", now, reporter.beats);
    else
        std::printf("not finished, %d beats, window rate %d\n", reporter.beats, decoder.validHeartRate());

    if (argc > 2) {
        const std::vector<double> intervals = readIntervals(argv[2]);
        if (!intervals.empty()) {
            // The reference rate is 60000 divided by the mean interval. For example, a mean of 800
            // ms gives 75 bpm.
            const double mean = std::accumulate(intervals.begin(), intervals.end(), 0.0) / intervals.size();
            std::printf("reference: %.1f bpm over %zu beats", 60000.0 / mean, intervals.size());
            if (finishedAt > 0) {
                // Counts the whole beats that end at or before the finish. With 800 ms beats and a
                // finish at 20 s, that is 25 beats, because 25 × 800 = 20000 is not beyond it.
                double elapsed = 0.0, sum = 0.0;
                std::size_t n = 0;
                for (double interval : intervals) {
                    if (elapsed + interval > finishedAt * 1000.0)
                        break;
                    elapsed += interval;
                    sum += interval;
                    ++n;
                }
                if (n > 0)
                    std::printf(", %.1f bpm over the %zu beats up to the finish", 60000.0 / (sum / n), n);
                // Walks back from the last beat before the finish, adding beats until they cover
                // at least 10 s. With 800 ms beats this takes 13, since 12 beats reach only 9600
                // ms.
                double last = 0.0;
                std::size_t m = 0;
                for (std::size_t k = n; k > 0 && last < 10000.0; --k, ++m)
                    last += intervals[k - 1];
                if (m > 0)
                    std::printf(", %.1f bpm over the last %zu beats before it", 60000.0 / (last / m), m);
            }
            std::printf("\n");
        }
    }
    return 0;
}
