// The base utility library's exceptions.
#include <baseutil/Exceptions.h>

CZKException::CZKException(const char* message) : std::runtime_error(message ? message : "")
{
}

CZKRunTimeException::CZKRunTimeException(const char* message) : CZKException(message)
{
}
