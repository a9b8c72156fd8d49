#pragma once

#include "support/exception.h"

// Raised when a window class has no stored form description, or when the
// description names something the class lacks.
class EResNotFound : public Exception
{
public:
    using Exception::Exception;
};
