#pragma once
// Options of the bounded fuzz tests, read from the environment (KD_FUZZ_ITERATIONS, KD_FUZZ_SEED,
// ...): a positive whole number, or the fallback when the variable is unset or not one.
#include <QtGlobal>

inline int fuzzOption(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}
