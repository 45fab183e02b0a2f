// Stream failures of fragment files.
#include "testlog/StreamFailure.h"

#include <ios>

namespace testreport
{

void ThrowStreamFailure(const std::string& text)
{
    throw std::ios_base::failure(text, std::make_error_code(std::io_errc::stream));
}

} // namespace testreport
