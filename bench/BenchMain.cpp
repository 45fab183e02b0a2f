// The benchmark programs' entry point: a scratch HOME around the benchmark run.
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>

// Runs the registered benchmarks inside a scratch folder and turns an exception that reaches it
// into exit status 1, cleaning up either way.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Returns before InitScratch, so there is no folder to remove.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    int status = 0;
    try
    {
        bench::InitScratch();
        benchmark::RunSpecifiedBenchmarks();
    }
    catch (const std::exception& failure)
    {
        std::fprintf(stderr, "benchmark failed: %s\n", failure.what());
        status = 1;
    }
    benchmark::Shutdown();
    bench::RemoveScratch();
    CTestSuiteLog::TestSuiteLogCleanup();
    return status;
}
