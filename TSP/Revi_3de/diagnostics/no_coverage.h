#pragma once
// REVI3DE_NO_COVERAGE marks a function that only checks (a test aid, a fuzz harness's
// bookkeeping): the coverage instrumentation that guides a fuzzer leaves it out, so its loops
// and comparisons neither count as what is fuzzed nor pay for their tracing. Clang names the
// instrumentation "coverage" in its no_sanitize attribute; elsewhere the mark is empty.
#if defined(__clang__)
#define REVI3DE_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define REVI3DE_NO_COVERAGE
#endif
