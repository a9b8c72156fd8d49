#include "app/log/backtrace.h"

#include "support/exception.h"

namespace app {

std::string BackTraceOf(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Exception *>(&e); own && !own->RaisedAt().Empty())
        return DescribeFrames(own->RaisedAt().Frames());
    return DescribeFrames(StackTrace::Capture().Frames());
}

} // namespace app
