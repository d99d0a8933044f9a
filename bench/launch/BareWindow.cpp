// launch-bare-window: a bare Qt Widgets program, built with Qt Widgets alone, that shows one
// 320 x 568 window and reports its first paint (the baseline of bench_launch).
#include "FirstPaintProbe.h"

int main(int argc, char **argv)
{
    return launchprobe::showBareWindow(argc, argv);
}
