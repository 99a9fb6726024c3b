// The error of the package builder and the package reader: a message naming the file at fault.
#pragma once

#include "Exception.h"

class EPackaging : public Exception { public: using Exception::Exception; };
