// The base utility library's exceptions; both carry a message and are thrown by value.
#pragma once

#include <baseutil/Export.h>

#include <stdexcept>

class BASEUTIL_API CZKException : public std::runtime_error
{
public:
    explicit CZKException(const char* message);
};

class BASEUTIL_API CZKRunTimeException : public CZKException
{
public:
    explicit CZKRunTimeException(const char* message);
};
