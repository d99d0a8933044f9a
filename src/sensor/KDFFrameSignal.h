#pragma once
// KDFFrameSignal is one filtered pulse sample: the filter output for one frame and that frame's time
// in seconds. Also used for the extremes of the pulse curve. A plain value.
struct KDFFrameSignal {
    double filterValue = 0.0;
    double timestamp = 0.0;
};
