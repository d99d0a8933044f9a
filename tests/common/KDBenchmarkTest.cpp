/*
 * With a fake clock installed, tic stores a message and the current time. toc returns the elapsed
 * time once and then nothing, and stop also returns the elapsed time.
 */
#include "common/KDBenchmark.h"

#include "support/FakeClock.h"

#include <gtest/gtest.h>

TEST(KDBenchmark, TicTocMeasuresOnTheMonotonicClock)
{
    FakeClock clock;
    ScopedClock scoped(clock);
    // Consumes any running benchmark, so the next toc must be empty.
    KDBenchmark::toc(); // whatever an earlier test left
    EXPECT_EQ(KDBenchmark::toc(), std::nullopt);

    KDBenchmark::tic();
    EXPECT_EQ(KDBenchmark::sharedKDBenchmark().message(), "Benchmark");
    EXPECT_EQ(KDBenchmark::sharedKDBenchmark().date(), clock.now());
    clock.advance(1500);
    EXPECT_EQ(KDBenchmark::toc(), 1500);
    EXPECT_TRUE(KDBenchmark::sharedKDBenchmark().message().isNull());
    EXPECT_EQ(KDBenchmark::toc(), std::nullopt);

    KDBenchmark::tic("load");
    EXPECT_EQ(KDBenchmark::sharedKDBenchmark().message(), "load");
    clock.advance(20);
    EXPECT_EQ(KDBenchmark::sharedKDBenchmark().stop(), 20);
}
