// The C handle of a suite log and the lookup of its records by 1-based index.
#pragma once

#include <testreport/TestSuiteLog.h>
#include <testreport/testreport.h>

struct tr_suite
{
    template <class... Args>
    explicit tr_suite(Args&&... args) : log(std::forward<Args>(args)...)
    {
    }

    CTestSuiteLog log;
};

namespace testreport::capi
{

CTestSuiteLog& Suite(tr_suite* suite);
const CTestSuiteLog& Suite(const tr_suite* suite);

// The record at `index`; TR_ERANGE when there is none. The reference lives until the next
// record is added.
CTestLog& Record(tr_suite* suite, int index);
const CTestLog& Record(const tr_suite* suite, int index);

} // namespace testreport::capi
